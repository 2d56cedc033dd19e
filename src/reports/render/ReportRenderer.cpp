#include "reports/render/ReportRenderer.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include "reports/ReportFramework.h"

namespace tavernix::reports::render {

namespace {

// Documents are laid out against one fixed high-resolution device, so that a layout does not
// depend on the screen and can be drawn unchanged on a PDF, a printer or an image.
constexpr int kLayoutDpi = 600;

QPaintDevice* LayoutDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = int(kLayoutDpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

double MmToLayout(double mm) { return mm / 25.4 * kLayoutDpi; }

std::string ReadText(const std::filesystem::path& file, bool& ok) {
    std::ifstream in(file, std::ios::binary);
    ok = bool(in);
    if (!ok) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

QPageLayout PageSetup::layout() const {
    const QPageSize size(paper == 1 ? QPageSize::A5 : QPageSize::A4);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(margins[1], margins[0], margins[2], margins[3]),
                       QPageLayout::Millimeter);
}

std::optional<std::string> LoadTemplateText(const std::filesystem::path& systemFolder, const std::string& templateName) {
    bool ok = false;
    std::string text = ReadText(ReportFile(systemFolder, templateName), ok);
    if (!ok) return std::nullopt;
    return text;
}

QString LoadStyleSheet(const std::filesystem::path& systemFolder, int reportStyle) {
    const std::string file = StyleSheetFile(reportStyle);
    if (file.empty()) return {};
    bool ok = false;
    const std::string css = ReadText(systemFolder / file, ok);
    return ok ? QString::fromStdString(css) : QString();
}

std::string RenderTemplate(const std::string& templateText, const kainjow::mustache::data& data) {
    kainjow::mustache::mustache tmpl(templateText);
    if (!tmpl.is_valid()) throw std::runtime_error("Modelo inválido: " + tmpl.error_message());
    return tmpl.render(data);
}

RenderedReport::RenderedReport(PageSetup setup, QString styleSheet) : setup_(setup), styleSheet_(std::move(styleSheet)) {}
RenderedReport::~RenderedReport() = default;

std::shared_ptr<QTextDocument> RenderedReport::layOut(const std::string& html) {
    auto doc = std::make_shared<QTextDocument>();
    doc->documentLayout()->setPaintDevice(LayoutDevice());
    doc->setUndoRedoEnabled(false);
    doc->setDocumentMargin(0);
    if (!styleSheet_.isEmpty()) doc->setDefaultStyleSheet(styleSheet_);
    const QPageLayout layout = setup_.layout();
    const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
    doc->setPageSize(QSizeF(MmToLayout(paint.width()), MmToLayout(paint.height())));
    doc->setHtml(QString::fromStdString(html));
    htmls_.push_back(html);
    return doc;
}

void RenderedReport::addPages(const std::shared_ptr<QTextDocument>& document, const QString& caption) {
    for (int p = 0, n = document->pageCount(); p < n; ++p) pages_.push_back({document, p, caption});
}

void RenderedReport::drawPage(QPainter& painter, const Page& page, double deviceDpi) const {
    const double scale = deviceDpi / kLayoutDpi;
    const QSizeF size = page.document->pageSize();
    painter.save();
    painter.scale(scale, scale);
    painter.translate(0, -page.documentPage * size.height());
    page.document->drawContents(&painter, QRectF(QPointF(0, page.documentPage * size.height()), size));
    painter.restore();
    if (!page.caption.isEmpty()) {
        // The copy caption sits in the top margin, right-aligned, out of the template's way.
        painter.save();
        QFont font(QStringLiteral("Sans Serif"));
        font.setPointSizeF(7);
        font.setItalic(true);
        painter.setFont(font);
        painter.setPen(QColor(90, 90, 90));
        const double top = setup_.margins[0] / 25.4 * deviceDpi;
        const QRectF band(0, -top, size.width() * scale, top);
        painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter, page.caption);
        painter.restore();
    }
}

bool RenderedReport::print(QPagedPaintDevice& device, int fromPage, int toPage) const {
    if (pages_.empty()) return true;
    if (toPage < 0 || toPage >= pageCount()) toPage = pageCount() - 1;
    device.setPageLayout(setup_.layout());
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const double dpi = device.logicalDpiX();
    for (int p = fromPage; p <= toPage; ++p) {
        if (p > fromPage && !device.newPage()) return false;
        drawPage(painter, pages_[std::size_t(p)], dpi);
    }
    return painter.end();
}

bool RenderedReport::writePdf(const std::filesystem::path& file, const QString& title) const {
    QPdfWriter writer(QString::fromStdString(file.string()));
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("Tavernix"));
    if (!title.isEmpty()) writer.setTitle(title);
    if (!print(writer)) return false;
    return true;
}

QImage RenderedReport::pageImage(int page, int dpi) const {
    const QPageLayout layout = setup_.layout();
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    QImage image(int(full.width() / 25.4 * dpi + 0.5), int(full.height() / 25.4 * dpi + 0.5), QImage::Format_RGB32);
    const int dotsPerMeter = int(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    if (page < 0 || page >= pageCount()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(setup_.margins[1] / 25.4 * dpi, setup_.margins[0] / 25.4 * dpi);
    drawPage(painter, pages_[std::size_t(page)], dpi);
    return image;
}

std::string RenderedReport::html() const {
    std::string out = "<html><head><meta charset=\"utf-8\"><style>\n" + styleSheet_.toStdString() + "\n</style></head><body>\n";
    for (std::size_t i = 0; i < htmls_.size(); ++i) {
        out += "<div style=\"page-break-after: always\">\n" + htmls_[i] + "\n</div>\n";
    }
    return out + "</body></html>\n";
}

std::unique_ptr<QTextDocument> RenderedReport::combinedDocument() const {
    auto doc = std::make_unique<QTextDocument>();
    if (!styleSheet_.isEmpty()) doc->setDefaultStyleSheet(styleSheet_);
    doc->setHtml(QString::fromStdString(html()));
    return doc;
}

std::unique_ptr<RenderedReport> RenderPayslips(const PayslipBatch& batch, const std::filesystem::path& systemFolder,
                                               int reportStyle, const std::array<int, 4>& margins) {
    const auto templateText = LoadTemplateText(systemFolder, batch.templateName);
    if (!templateText) return nullptr;
    kainjow::mustache::mustache tmpl(*templateText);
    if (!tmpl.is_valid()) throw std::runtime_error("Modelo inválido " + batch.templateName + ": " + tmpl.error_message());

    PageSetup setup;
    setup.paper = batch.request.paper;
    setup.margins = margins;
    auto report = std::make_unique<RenderedReport>(setup, LoadStyleSheet(systemFolder, reportStyle));

    const int copies = batch.request.copies;
    for (std::size_t i = 0; i < batch.sheets.size();) {
        // The sheets of one employee are laid out once, then printed per copy.
        std::size_t j = i;
        std::vector<std::shared_ptr<QTextDocument>> docs;
        while (j < batch.sheets.size() && batch.sheets[j].employee == batch.sheets[i].employee &&
               batch.sheets[j].number == batch.sheets[i].number) {
            docs.push_back(report->layOut(tmpl.render(PayslipContext(batch, batch.sheets[j]))));
            ++j;
        }
        for (int copy = 1; copy <= copies; ++copy)
            for (const auto& doc : docs) report->addPages(doc, QString::fromStdString(CopyCaption(copy)));
        i = j;
    }
    return report;
}

std::unique_ptr<RenderedReport> RenderMap(const PreparedMap& map, const kainjow::mustache::data& data, const PageSetup& setup) {
    auto report = std::make_unique<RenderedReport>(setup, QString::fromStdString(map.styleSheet));
    report->addPages(report->layOut(RenderTemplate(map.templateText, data)));
    return report;
}

struct GuiApplicationGuard::Impl {
    int argc = 1;
    char name[16] = "tavernix";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
};

GuiApplicationGuard::GuiApplicationGuard() : impl_(std::make_unique<Impl>()) {
    if (QGuiApplication::instance()) return;
    // Rendering without windows: the offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    impl_->app = std::make_unique<QGuiApplication>(impl_->argc, impl_->argv);
}

GuiApplicationGuard::~GuiApplicationGuard() = default;

} // namespace tavernix::reports::render
