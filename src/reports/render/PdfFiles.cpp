#include "reports/render/PdfFiles.h"

#include <QString>

#include "base/UserError.h"
#include "reports/render/ReportRenderer.h"

namespace tavernix::reports::render {

namespace {

std::string Escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

} // namespace

PdfFiles::PdfFiles(std::filesystem::path systemFolder, int reportStyle, std::array<int, 4> margins)
    : systemFolder_(std::move(systemFolder)), reportStyle_(reportStyle), margins_(margins) {}

int PdfFiles::payslips(const PayslipBatch& batch, const std::filesystem::path& file) {
    if (batch.sheets.empty())
        throw UserError("Não há recibos a imprimir em " + batch.request.processingDate.toDisplay() + ".");
    // Every document is laid out, drawn and dropped while this thread lives: text laid out
    // here points into this thread's font cache, which ends with the thread.
    return WritePayslipsPdf(batch, systemFolder_, reportStyle_, margins_, file,
                            QString::fromStdString("Recibos " + batch.request.processingDate.toDisplay()));
}

int PdfFiles::map(const PreparedMap& map, const std::vector<kainjow::mustache::data>& pages,
                  const std::filesystem::path& file, const std::string& title) {
    PageSetup setup;
    setup.margins = margins_;
    return WriteMapPdf(map, pages, setup, file, QString::fromStdString(title));
}

int PdfFiles::table(const std::string& title, const std::vector<std::string>& headers,
                    const std::vector<std::vector<std::string>>& rows, const std::filesystem::path& file) {
    std::string html = "<h3>" + Escaped(title) +
                       "</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\" "
                       "style=\"font-size:7pt\"><thead><tr>";
    for (const auto& h : headers)
        html += "<th>" + Escaped(h) + "</th>";
    html += "</tr></thead>";
    for (const auto& row : rows) {
        html += "<tr>";
        for (const auto& cell : row)
            html += "<td>" + Escaped(cell) + "</td>";
        html += "</tr>";
    }
    html += "</table>";
    PageSetup setup;
    setup.margins = margins_;
    RenderedReport report(setup, {});
    report.addPages(report.layOut(html));
    if (!report.writePdf(file, QString::fromStdString(title)))
        throw UserError("Não foi possível escrever o ficheiro \"" + file.string() + "\".");
    return report.pageCount();
}

} // namespace tavernix::reports::render
