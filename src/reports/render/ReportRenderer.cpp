#include "reports/render/ReportRenderer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QThread>

#include "base/SafeOutput.h"
#include "base/UserError.h"
#include "reports/Maps.h"
#include "reports/ReportFramework.h"
#include "reports/render/LayoutThreads.h"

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

double MmToLayout(double mm) {
    return mm / 25.4 * kLayoutDpi;
}

// The PDF engine builds every page in buffers that it frees once the page is compressed and
// written, and a payslip run lays out thousands of short-lived documents. With glibc's
// default trimming each of those frees hands memory back to the kernel only to fault it in
// again a moment later, which cost as much as drawing the pages. Keeping it is cheaper.
void KeepFreedHeapMemory() {
#if defined(__GLIBC__)
    static const bool once = [] {
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
        mallopt(M_TOP_PAD, 16 * 1024 * 1024);
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        return true;
    }();
    (void)once;
#endif
}

// The PDF writer's output going straight into the file's safe temporary copy, in pieces: a
// map or a payslip batch of thousands of pages never holds its whole PDF in memory.
class SafeOutputDevice : public QIODevice {
public:
    explicit SafeOutputDevice(const std::filesystem::path& file) : out_(file) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }
    // Throws what a write met (a full disk), or what making the file whole meets.
    void commit() {
        if (!failure_) flushPiece();
        if (failure_) std::rethrow_exception(failure_);
        out_.commit();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (failure_) return -1;
        piece_.append(data, std::size_t(size));
        if (piece_.size() >= kPiece) flushPiece();
        return failure_ ? -1 : size;
    }

private:
    static constexpr std::size_t kPiece = 1 << 20;
    // The failure is kept for commit(): an exception must not cross the PDF writer's frames.
    void flushPiece() {
        try {
            out_.write(piece_);
        } catch (...) {
            failure_ = std::current_exception();
        }
        piece_.clear();
    }
    SafeOutputFile out_;
    std::string piece_;
    std::exception_ptr failure_;
};

// A PDF drawn page after page by `print` (false: a page could not be made), written in the
// safe way as it is drawn; the pages drawn, or a UserError naming the file.
int WritePdfAsDrawn(const std::filesystem::path& file, const QString& title,
                    const std::function<bool(QPagedPaintDevice&, int&)>& print) {
    SafeOutputDevice device(file);
    int drawn = 0;
    {
        QPdfWriter writer(&device);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Tavernix"));
        if (!title.isEmpty()) writer.setTitle(title);
        if (!print(writer, drawn)) throw UserError("Não foi possível escrever o ficheiro \"" + file.string() + "\".");
    }
    device.commit();
    return drawn;
}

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

std::optional<std::string> LoadTemplateText(const std::filesystem::path& systemFolder,
                                            const std::string& templateName) {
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

RenderedReport::RenderedReport(PageSetup setup, QString styleSheet)
    : setup_(setup), styleSheet_(std::move(styleSheet)) {}
RenderedReport::~RenderedReport() = default;

std::shared_ptr<QTextDocument> RenderedReport::layOut(const std::string& html) {
    auto doc = makeDocument(html);
    htmls_.push_back(html);
    return doc;
}

std::shared_ptr<QTextDocument> RenderedReport::makeDocument(const std::string& html) const {
    auto doc = std::make_shared<QTextDocument>();
    doc->documentLayout()->setPaintDevice(LayoutDevice());
    doc->setUndoRedoEnabled(false);
    doc->setDocumentMargin(0);
    if (!styleSheet_.isEmpty()) doc->setDefaultStyleSheet(styleSheet_);
    const QPageLayout layout = setup_.layout();
    const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
    doc->setPageSize(QSizeF(MmToLayout(paint.width()), MmToLayout(paint.height())));
    doc->setHtml(QString::fromStdString(html));
    return doc;
}

std::shared_ptr<QTextDocument> RenderedReport::layOutFor(const std::string& html, QThread* owner) const {
    auto doc = makeDocument(html);
    doc->pageCount(); // forces the layout here rather than when first drawn
    if (QThread::currentThread() == owner) return doc;
    // A finished layout arms a zero-length timer on this thread's dispatcher; moving the
    // document does not take it along, so it is let fire here, or the owner would later stop
    // it from the wrong thread. Only this helper thread's own events are processed.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->processEvents(QEventLoop::AllEvents);
    doc->moveToThread(owner);
    return doc;
}

std::vector<std::shared_ptr<QTextDocument>> RenderedReport::layOutAll(const std::vector<std::string>& htmls,
                                                                      Progress& progress) {
    KeepFreedHeapMemory();
    std::vector<std::shared_ptr<QTextDocument>> docs(htmls.size());
    // Documents are independent of each other, so they are parsed and laid out on every core;
    // each one is then handed to the calling thread, which draws and owns it.
    QThread* const owner = QThread::currentThread();
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    const auto work = [&] {
        for (std::size_t i; !stop && (i = next.fetch_add(1)) < htmls.size();) {
            docs[i] = layOutFor(htmls[i], owner);
        }
    };
    // The calling thread reports (only it may touch the progress window) and passes a stop
    // on to the helpers.
    const auto workAndReport = [&] {
        for (std::size_t i; !stop && (i = next.fetch_add(1)) < htmls.size();) {
            docs[i] = layOutFor(htmls[i], owner);
            if (!progress.advance((long long)std::min(next.load(), htmls.size()))) stop = true;
        }
    };
    LayoutThreads& threads = LayoutThreads::instance();
    const std::size_t helpers = std::min(threads.capacity() - 1, htmls.size() / 16);
    LayoutThreads::Batch batch(threads, helpers, work);
    try {
        workAndReport();
    } catch (...) {
        stop = true; // the helpers end at their next document; the batch waits for them
        throw;
    }
    batch.wait();
    if (stop) throw WorkCancelled();
    htmls_.insert(htmls_.end(), htmls.begin(), htmls.end());
    return docs;
}

void RenderedReport::addPages(const std::shared_ptr<QTextDocument>& document, const QString& caption) {
    for (int p = 0, n = document->pageCount(); p < n; ++p)
        pages_.push_back({document, p, caption});
}

void RenderedReport::drawPage(QPainter& painter, QTextDocument& document, int documentPage, const QString& caption,
                              double deviceDpi) const {
    const double scale = deviceDpi / kLayoutDpi;
    const QSizeF size = document.pageSize();
    painter.save();
    painter.scale(scale, scale);
    painter.translate(0, -documentPage * size.height());
    document.drawContents(&painter, QRectF(QPointF(0, documentPage * size.height()), size));
    painter.restore();
    if (!caption.isEmpty()) {
        // The copy caption sits in the top margin, right-aligned, out of the template's way.
        painter.save();
        QFont font(QStringLiteral("Sans Serif"));
        font.setPointSizeF(7);
        font.setItalic(true);
        painter.setFont(font);
        painter.setPen(QColor(90, 90, 90));
        const double top = setup_.margins[0] / 25.4 * deviceDpi;
        const QRectF band(0, -top, size.width() * scale, top);
        painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter, caption);
        painter.restore();
    }
}

void RenderedReport::drawPage(QPainter& painter, const Page& page, double deviceDpi) const {
    drawPage(painter, *page.document, page.documentPage, page.caption, deviceDpi);
}

bool RenderedReport::printAsLaidOut(QPagedPaintDevice& device, std::size_t count,
                                    const std::function<std::string(std::size_t)>& htmlOf, int& pagesDrawn,
                                    Progress& progress) {
    return printGroupsAsLaidOut(
        device, count, [&](std::size_t i) { return std::vector<std::string>{htmlOf(i)}; },
        [](const std::vector<std::shared_ptr<QTextDocument>>& docs, const DrawPageFn& draw) {
            for (int p = 0, n = docs.front()->pageCount(); p < n; ++p)
                if (!draw(*docs.front(), p, {})) return false;
            return true;
        },
        pagesDrawn, progress);
}

bool RenderedReport::printGroupsAsLaidOut(QPagedPaintDevice& device, std::size_t count, const GroupHtmlFn& htmlsOf,
                                          const DrawGroupFn& drawGroup, int& pagesDrawn, Progress& progress) {
    KeepFreedHeapMemory();
    pagesDrawn = 0;
    using Group = std::vector<std::shared_ptr<QTextDocument>>;
    std::vector<Group> groups(count);
    std::vector<char> ready(count, 0);
    std::mutex lock;
    std::condition_variable readyOne;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    QThread* const owner = QThread::currentThread();
    // The helpers stay at most `ahead` groups in front of the drawing: laid out faster than
    // they are drawn, documents would pile up and memory grow with the batch.
    const std::size_t ahead = 4 * LayoutThreads::instance().capacity();
    std::size_t drawing = 0; // the group being drawn (under `lock`)
    std::condition_variable drawnOne;
    // Lays out the next group nobody has taken; false when none is left. A helper (`wait`)
    // first waits until the drawing comes near; the drawing thread never waits here.
    const auto layOutNext = [&](bool wait) {
        if (stop) return false;
        if (wait) {
            std::unique_lock guard(lock);
            drawnOne.wait(guard, [&] { return stop || next.load() >= count || next.load() < drawing + ahead; });
            if (stop) return false;
        }
        const std::size_t i = next.fetch_add(1);
        if (i >= count) return false;
        Group group;
        for (const auto& html : htmlsOf(i))
            group.push_back(layOutFor(html, owner));
        {
            const std::lock_guard guard(lock);
            groups[i] = std::move(group);
            ready[i] = 1;
        }
        readyOne.notify_all();
        return true;
    };
    std::exception_ptr helperFailure;
    LayoutThreads& threads = LayoutThreads::instance();
    const std::size_t helpers = std::min(threads.capacity() - 1, count / 4);
    LayoutThreads::Batch batch(threads, helpers, [&] {
        try {
            while (layOutNext(true)) {
            }
        } catch (...) {
            const std::lock_guard guard(lock);
            if (!helperFailure) helperFailure = std::current_exception();
            stop = true;
        }
        readyOne.notify_all();
    });
    // However this ends, the helpers are told to stop before the batch (destroyed after this)
    // waits for them: they use this frame's state.
    struct Stop {
        std::atomic<bool>& stop;
        std::mutex& lock;
        std::condition_variable& drawnOne;
        ~Stop() {
            {
                const std::lock_guard guard(lock);
                stop = true;
            }
            drawnOne.notify_all();
        }
    } stopHelpers{stop, lock, drawnOne};

    device.setPageLayout(setup_.layout());
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const double dpi = device.logicalDpiX();
    const DrawPageFn draw = [&](QTextDocument& doc, int page, const QString& caption) {
        if (pagesDrawn > 0 && !device.newPage()) return false;
        drawPage(painter, doc, page, caption, dpi);
        ++pagesDrawn;
        return true;
    };
    ProgressScope scope(progress, "A imprimir", (long long)count);
    for (std::size_t i = 0; i < count; ++i) {
        Group group;
        for (;;) {
            {
                const std::lock_guard guard(lock);
                if (helperFailure) std::rethrow_exception(helperFailure);
                if (ready[i]) {
                    group = std::move(groups[i]);
                    break;
                }
            }
            // While the group to draw is not ready, this thread lays out one of those after it
            // rather than wait idle; with nothing left to take, it waits for the helpers.
            if (!layOutNext(false)) {
                std::unique_lock guard(lock);
                // Every group up to the last is taken by now, so this one comes or its
                // helper failed.
                readyOne.wait(guard, [&] { return ready[i] || helperFailure; });
            }
        }
        {
            const std::lock_guard guard(lock);
            drawing = i + 1;
        }
        drawnOne.notify_all();
        if (!group.empty() && !drawGroup(group, draw)) return false;
        group.clear();
        if (!scope.advance((long long)i + 1)) {
            painter.end();
            throw WorkCancelled();
        }
    }
    return painter.end();
}

bool RenderedReport::print(QPagedPaintDevice& device, int fromPage, int toPage, Progress& progress) const {
    if (pages_.empty()) return true;
    if (toPage < 0 || toPage >= pageCount()) toPage = pageCount() - 1;
    device.setPageLayout(setup_.layout());
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const double dpi = device.logicalDpiX();
    ProgressScope scope(progress, "A imprimir", toPage - fromPage + 1);
    for (int p = fromPage; p <= toPage; ++p) {
        if (p > fromPage && !device.newPage()) return false;
        drawPage(painter, pages_[std::size_t(p)], dpi);
        if (!scope.advance(p - fromPage + 1)) {
            painter.end();
            throw WorkCancelled();
        }
    }
    return painter.end();
}

bool RenderedReport::writePdf(const std::filesystem::path& file, const QString& title, Progress& progress) const {
    KeepFreedHeapMemory();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Tavernix"));
        if (!title.isEmpty()) writer.setTitle(title);
        if (!print(writer, 0, -1, progress)) return false;
    }
    const QByteArray& bytes = buffer.data();
    WriteFileSafely(file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    return true;
}

void SaveImageSafely(const QImage& image, const std::filesystem::path& file) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw UserError("Não foi possível escrever a imagem \"" + file.string() + "\".");
    WriteFileSafely(file, std::string_view(buffer.data().constData(), std::size_t(buffer.data().size())));
}

void SaveDocumentSafely(QTextDocument& document, const std::filesystem::path& file, const QByteArray& format) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&buffer, format);
    if (!writer.write(&document)) throw UserError("Não foi possível escrever o ficheiro \"" + file.string() + "\".");
    WriteFileSafely(file, std::string_view(buffer.data().constData(), std::size_t(buffer.data().size())));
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
    std::string out =
        "<html><head><meta charset=\"utf-8\"><style>\n" + styleSheet_.toStdString() + "\n</style></head><body>\n";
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

namespace {

// The sheets of each payslip, [first, last) in the batch's order: an employee's sheets print
// together, copy after copy.
std::vector<std::pair<std::size_t, std::size_t>> PayslipGroups(const PayslipBatch& batch) {
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    for (std::size_t i = 0; i < batch.sheets.size();) {
        std::size_t j = i;
        while (j < batch.sheets.size() && batch.sheets[j].employee == batch.sheets[i].employee &&
               batch.sheets[j].number == batch.sheets[i].number)
            ++j;
        groups.emplace_back(i, j);
        i = j;
    }
    return groups;
}

std::optional<kainjow::mustache::mustache> PayslipTemplate(const PayslipBatch& batch,
                                                           const std::filesystem::path& systemFolder) {
    const auto templateText = LoadTemplateText(systemFolder, batch.templateName);
    if (!templateText) return std::nullopt;
    kainjow::mustache::mustache tmpl(*templateText);
    if (!tmpl.is_valid())
        throw std::runtime_error("Modelo inválido " + batch.templateName + ": " + tmpl.error_message());
    return tmpl;
}

} // namespace

std::unique_ptr<RenderedReport> RenderPayslips(const PayslipBatch& batch, const std::filesystem::path& systemFolder,
                                               int reportStyle, const std::array<int, 4>& margins, Progress& progress) {
    auto tmpl = PayslipTemplate(batch, systemFolder);
    if (!tmpl) return nullptr;

    PageSetup setup;
    setup.paper = batch.request.paper;
    setup.margins = margins;
    auto report = std::make_unique<RenderedReport>(setup, LoadStyleSheet(systemFolder, reportStyle));

    // Every sheet is rendered first and laid out in one go; then each employee's sheets are
    // laid out once and repeated per copy.
    std::vector<std::string> htmls;
    htmls.reserve(batch.sheets.size());
    const long long sheets = (long long)batch.sheets.size();
    ProgressScope scope(progress, "A preparar os recibos", 2 * sheets);
    for (const auto& sheet : batch.sheets) {
        htmls.push_back(tmpl->render(PayslipContext(batch, sheet)));
        if (!scope.advance((long long)htmls.size())) throw WorkCancelled();
    }
    struct Offset : Progress {
        Progress& to;
        long long base;
        Offset(Progress& t, long long b) : to(t), base(b) {}
        void begin(std::string_view, long long) override {}
        bool advance(long long done, std::string_view note) override { return to.advance(base + done, note); }
        void end() override {}
    } layout(progress, sheets);
    const auto docs = report->layOutAll(htmls, layout);

    const int copies = batch.request.copies;
    for (const auto& [first, last] : PayslipGroups(batch))
        for (int copy = 1; copy <= copies; ++copy)
            for (std::size_t k = first; k < last; ++k)
                report->addPages(docs[k], QString::fromStdString(CopyCaption(copy)));
    return report;
}

int WritePayslipsPdf(const PayslipBatch& batch, const std::filesystem::path& systemFolder, int reportStyle,
                     const std::array<int, 4>& margins, const std::filesystem::path& file, const QString& title,
                     Progress& progress) {
    const auto tmpl = PayslipTemplate(batch, systemFolder);
    if (!tmpl) throw UserError("O modelo \"" + batch.templateName + "\" não existe na pasta System/Reports.");
    PageSetup setup;
    setup.paper = batch.request.paper;
    setup.margins = margins;
    RenderedReport report(setup, LoadStyleSheet(systemFolder, reportStyle));
    const auto groups = PayslipGroups(batch);
    std::vector<QString> captions;
    for (int copy = 1; copy <= batch.request.copies; ++copy)
        captions.push_back(QString::fromStdString(CopyCaption(copy)));
    // Called on any thread: a template of its own per call, as for the maps.
    const auto htmlsOf = [&](std::size_t g) {
        kainjow::mustache::mustache own(*tmpl);
        std::vector<std::string> htmls;
        for (std::size_t k = groups[g].first; k < groups[g].second; ++k)
            htmls.push_back(own.render(PayslipContext(batch, batch.sheets[k])));
        return htmls;
    };
    const auto drawCopies = [&](const std::vector<std::shared_ptr<QTextDocument>>& docs,
                                const RenderedReport::DrawPageFn& draw) {
        for (const auto& caption : captions)
            for (const auto& doc : docs)
                for (int p = 0, n = doc->pageCount(); p < n; ++p)
                    if (!draw(*doc, p, caption)) return false;
        return true;
    };
    return WritePdfAsDrawn(file, title, [&](QPagedPaintDevice& device, int& drawn) {
        return report.printGroupsAsLaidOut(device, groups.size(), htmlsOf, drawCopies, drawn, progress);
    });
}

std::unique_ptr<RenderedReport> RenderMap(const PreparedMap& map, const kainjow::mustache::data& data,
                                          const PageSetup& setup) {
    auto report = std::make_unique<RenderedReport>(setup, QString::fromStdString(map.styleSheet));
    report->addPages(report->layOut(RenderTemplate(map.templateText, data)));
    return report;
}

int WriteMapPdf(const PreparedMap& map, const std::vector<kainjow::mustache::data>& pages, const PageSetup& setup,
                const std::filesystem::path& file, const QString& title, Progress& progress) {
    {
        kainjow::mustache::mustache tmpl(map.templateText);
        if (!tmpl.is_valid()) throw std::runtime_error("Modelo inválido: " + tmpl.error_message());
    }
    RenderedReport report(setup, QString::fromStdString(map.styleSheet));
    // Called on any thread: each page gets a template of its own (reading one is cheap next
    // to laying the page out).
    const auto htmlOf = [&](std::size_t i) {
        kainjow::mustache::mustache tmpl(map.templateText);
        return tmpl.render(pages[i]);
    };
    return WritePdfAsDrawn(file, title, [&](QPagedPaintDevice& device, int& drawn) {
        return report.printAsLaidOut(device, pages.size(), htmlOf, drawn, progress);
    });
}

int WriteMapPdf(const PreparedMap& map, MapPager& pager, const PageSetup& setup, const std::filesystem::path& file,
                const QString& title, Progress& progress) {
    {
        kainjow::mustache::mustache tmpl(map.templateText);
        if (!tmpl.is_valid()) throw std::runtime_error("Modelo inválido: " + tmpl.error_message());
    }
    RenderedReport report(setup, QString::fromStdString(map.styleSheet));
    // Pages are asked for from any thread and nearly in order (the layout runs only a few
    // pages ahead of the drawing), while the pager makes them strictly in order: pages made
    // before they are asked for wait here, so that few are ever held.
    std::mutex lock;
    std::map<std::size_t, kainjow::mustache::data> waiting;
    std::size_t made = 0;
    const auto htmlOf = [&](std::size_t i) {
        kainjow::mustache::data page;
        {
            const std::lock_guard guard(lock);
            while (made <= i) {
                waiting.emplace(made, pager.next());
                ++made;
            }
            auto it = waiting.find(i);
            page = std::move(it->second);
            waiting.erase(it);
        }
        kainjow::mustache::mustache tmpl(map.templateText);
        return tmpl.render(page);
    };
    return WritePdfAsDrawn(file, title, [&](QPagedPaintDevice& device, int& drawn) {
        return report.printAsLaidOut(device, pager.pageCount(), htmlOf, drawn, progress);
    });
}

std::unique_ptr<RenderedReport>
RenderMapPages(const PreparedMap& map, const std::vector<kainjow::mustache::data>& pages, const PageSetup& setup) {
    auto report = std::make_unique<RenderedReport>(setup, QString::fromStdString(map.styleSheet));
    kainjow::mustache::mustache tmpl(map.templateText);
    if (!tmpl.is_valid()) throw std::runtime_error("Modelo inválido: " + tmpl.error_message());
    std::vector<std::string> htmls;
    htmls.reserve(pages.size());
    for (const auto& page : pages)
        htmls.push_back(tmpl.render(page));
    for (const auto& doc : report->layOutAll(htmls))
        report->addPages(doc);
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
