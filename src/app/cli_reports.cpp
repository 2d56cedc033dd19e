#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <QImage>
#include <fmt/format.h>

#include "app/cli_register.h"
#include "reports/PayslipData.h"
#include "reports/ReportFramework.h"
#include "reports/render/ReportRenderer.h"
#include "base/Date.h"
#include "base/Identity.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "store/CompanySession.h"
#include "store/DataModule.h"
#include "store/Database.h"

namespace tavernix {

namespace {

namespace fs = std::filesystem;
using namespace reports;
using namespace keys;

struct PayslipOptions {
    std::string company;
    std::string date;
    std::string pdf;
    std::string pngDir;
    std::optional<int> format;
    std::string paper;
    std::optional<int> copies;
    std::optional<long long> first;
    int from = 1;
    int to = 9999;
};


// Writes beside the target and renames, so that a failed print never leaves half a file
// under the name the user asked for.
void WritePdfAtomically(const render::RenderedReport& report, const fs::path& target, const QString& title) {
    fs::path tmp = target;
    tmp += ".tmp";
    if (!report.writePdf(tmp, title)) {
        std::error_code ec;
        fs::remove(tmp, ec);
        throw UserError("Não foi possível escrever o ficheiro \"" + target.string() + "\".");
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw UserError("Não foi possível escrever o ficheiro \"" + target.string() + "\".");
    }
}

void RunPayslips(CliContext& ctx, const PayslipOptions& o) {
    ProgramIdentity& id = ctx.identity();
    const std::string company = store::CompanyCodeOf(o.company);
    const Date date = ParseCliDate(o.date, "--date");
    if (o.pdf.empty() && o.pngDir.empty()) throw UserError("Indique o ficheiro PDF (--pdf) ou a pasta das imagens (--png).");

    Settings& settings = id.settings();
    PayslipRequest request;
    request.companyCode = company;
    request.processingDate = date;
    request.format = o.format ? *o.format - 1 : settings.readInt(SecRecibos, TipoImpresso, 0);
    if (request.format < 0 || request.format > 2) request.format = 0;
    if (!o.paper.empty()) {
        if (o.paper != "A4" && o.paper != "A5" && o.paper != "a4" && o.paper != "a5")
            throw UserError("O papel deve ser A4 ou A5 (--paper).");
        request.paper = (o.paper == "A5" || o.paper == "a5") ? 1 : 0;
    } else {
        request.paper = settings.readInt(SecRecibos, TipoPapel, 0) == 1 ? 1 : 0;
    }
    request.copies = o.copies ? *o.copies : settings.readInt(SecRecibos, NumeroCopias, 2);
    if (request.copies < 1 || request.copies > 9) throw UserError("O número de vias deve estar entre 1 e 9 (--copies).");
    const long long first = o.first ? *o.first : ProposedFirstPayslipNumber(date);
    if (first < 1 || first > 99999999) throw UserError("O número do próximo recibo deve estar entre 1 e 99999999 (--first).");
    request.firstNumber = int(first);
    if (o.from < 1 || o.from > 9999 || o.to < 1 || o.to > 9999)
        throw UserError("Os números de funcionário devem estar entre 1 e 9999 (--from, --to).");
    request.fromEmployee = o.from;
    request.toEmployee = o.to;

    store::CompanySession session(id.UserDataPath(), id.SystemFolder, company);
    store::Database& common = session.common();
    store::Database& companyDb = session.company();

    render::GuiApplicationGuard gui;
    PayslipBatch batch;
    std::unique_ptr<render::RenderedReport> report;
    try {
        const Record firm = ReadCompanyRecord(common, company);
        CompanyIdentity identity{firm.count("NOME") ? firm.at("NOME") : std::string{}, company,
                                 firm.count("NFISCAL") ? firm.at("NFISCAL") : std::string{}};
        batch = LoadPayslipBatch(companyDb, common, id.SystemFolder, request, ProgramVariables(id, identity, date));
        report = render::RenderPayslips(batch, id.SystemFolder, id.ReportStyle, id.ReportMargins);
    } catch (const std::exception& e) {
        ReleaseMapData(companyDb);
        throw UserError(std::string(kPayslipErrorText) + "\r\n\r\n" + e.what(), kPayslipErrorTitle);
    }
    ReleaseMapData(companyDb);
    if (!report) throw UserError("O modelo \"" + batch.templateName + "\" não existe na pasta System/Reports.");
    if (report->pageCount() == 0)
        throw UserError("Não há recibos a imprimir em " + date.toDisplay() + " para os funcionários " +
                        std::to_string(o.from) + " a " + std::to_string(o.to) + ".");

    if (!o.pdf.empty()) WritePdfAtomically(*report, o.pdf, QString::fromStdString("Recibos " + date.toDisplay()));
    if (!o.pngDir.empty()) {
        std::error_code ec;
        fs::create_directories(o.pngDir, ec);
        const fs::path png = fs::path(o.pngDir) / (fs::path(batch.templateName).stem().string() + ".png");
        if (!report->pageImage(0, 150).save(QString::fromStdString(png.string()), "PNG"))
            throw UserError("Não foi possível escrever a imagem \"" + png.string() + "\".");
    }
    const int payslips = batch.nextNumber - request.firstNumber;
    std::printf("%d recibo(s), %d página(s). Próximo recibo: %d\n", payslips, report->pageCount(), batch.nextNumber);
}

} // namespace

void RegisterReportCommands(CLI::App& app, CliContext& ctx) {
    auto opts = std::make_shared<PayslipOptions>();
    auto* cmd = app.add_subcommand("payslips", "Imprime os recibos de um processamento para PDF");
    cmd->add_option("--company", opts->company, "Firma (001 a 999)")->required();
    cmd->add_option("--date", opts->date, "Data do processamento")->required();
    cmd->add_option("--pdf", opts->pdf, "Ficheiro PDF a escrever");
    cmd->add_option("--png", opts->pngDir, "Pasta onde escrever a primeira página em PNG");
    cmd->add_option("--format", opts->format, "Formato: 1 Normal, 2 Verde, 3 Pré-impresso")->check(CLI::Range(1, 3));
    cmd->add_option("--paper", opts->paper, "Papel: A4 ou A5");
    cmd->add_option("--copies", opts->copies, "Número de vias (1 a 9)");
    cmd->add_option("--first", opts->first, "Número do primeiro recibo");
    cmd->add_option("--from", opts->from, "Desde o funcionário");
    cmd->add_option("--to", opts->to, "Até ao funcionário");
    cmd->callback([opts, &ctx] { RunPayslips(ctx, *opts); });
}

} // namespace tavernix
