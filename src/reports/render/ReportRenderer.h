#pragma once
// Lays report templates out with QTextDocument and draws them on any paged device: the PDF
// writer of the command line, the printer of the preview, images for PNG export. A payslip
// sheet is laid out once and drawn for every copy, because layout is what costs.

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QPageLayout>
#include <QString>

class QThread;

#include "base/Progress.h"
#include "reports/PayslipData.h"

class QPagedPaintDevice;
class QPainter;
class QTextDocument;

namespace tavernix::reports {
class MapPager;
}

namespace tavernix::reports::render {

struct PageSetup {
    int paper = 0;                              // 0 A4, 1 A5
    std::array<int, 4> margins{10, 10, 10, 10}; // mm: top, left, right, bottom (the "Mapas" settings)
    QPageLayout layout() const;
};

// The text of a template, or nothing when its file is missing (a missing template prints
// nothing and says nothing).
std::optional<std::string> LoadTemplateText(const std::filesystem::path& systemFolder, const std::string& templateName);
// The CSS of a report style; empty when the style has no sheet or its file is missing.
QString LoadStyleSheet(const std::filesystem::path& systemFolder, int reportStyle);

// A rendered report: its pages, each one laid-out document plus the copy caption printed on
// it. Pages that repeat a document share it.
class RenderedReport {
public:
    struct Page {
        std::shared_ptr<QTextDocument> document;
        int documentPage = 0; // page inside a document longer than one page
        QString caption;      // top-right caption ("Original", "Duplicado"...), may be empty
    };

    RenderedReport(PageSetup setup, QString styleSheet);
    ~RenderedReport();

    const PageSetup& setup() const { return setup_; }
    int pageCount() const { return int(pages_.size()); }

    // Lays one HTML document out for this page setup, with the report's style sheet.
    std::shared_ptr<QTextDocument> layOut(const std::string& html);
    // Lays many documents out at once, in the order given, spread over the machine's cores.
    // `progress` counts the documents laid out; a stop throws WorkCancelled.
    std::vector<std::shared_ptr<QTextDocument>> layOutAll(const std::vector<std::string>& htmls,
                                                          Progress& progress = NoProgress());
    // Appends every page of a laid-out document, with a caption on each.
    void addPages(const std::shared_ptr<QTextDocument>& document, const QString& caption = {});

    // Lays out `count` documents, whose HTML `htmlOf` gives (it is called on any thread), on
    // every core and draws every page of each on `device` in order, each as soon as it and
    // those before it are ready: the drawing runs alongside the layout rather than after
    // it, and no document is kept once drawn. Returns false when the device could not
    // start or a new page could not be made; `pagesDrawn` counts what was drawn.
    bool printAsLaidOut(QPagedPaintDevice& device, std::size_t count,
                        const std::function<std::string(std::size_t)>& htmlOf, int& pagesDrawn,
                        Progress& progress = NoProgress());

    // Draws one page of a laid-out document with its caption on the next page of the device;
    // false when a new page could not be made.
    using DrawPageFn = std::function<bool(QTextDocument& document, int page, const QString& caption)>;
    using GroupHtmlFn = std::function<std::vector<std::string>(std::size_t)>;
    using DrawGroupFn =
        std::function<bool(const std::vector<std::shared_ptr<QTextDocument>>& documents, const DrawPageFn& draw)>;
    // The same for documents that print together: group i's documents (htmlsOf(i), called on
    // any thread) are laid out together and handed to drawGroup, which draws their pages in
    // any order and as many times as it wants (the copies of a payslip), then dropped.
    bool printGroupsAsLaidOut(QPagedPaintDevice& device, std::size_t count, const GroupHtmlFn& htmlsOf,
                              const DrawGroupFn& drawGroup, int& pagesDrawn, Progress& progress = NoProgress());

    // Draws every page on the device (its page layout is set from the setup). Returns false
    // when the device could not start or a new page could not be made.
    // `progress` counts the pages drawn; a stop ends the device's output and throws
    // WorkCancelled (the caller removes what was written).
    bool print(QPagedPaintDevice& device, int fromPage = 0, int toPage = -1, Progress& progress = NoProgress()) const;
    // Written through a new owner-only temporary file renamed over the target; a link or a
    // device at the target is refused with a UserError.
    bool writePdf(const std::filesystem::path& file, const QString& title = {},
                  Progress& progress = NoProgress()) const;
    QImage pageImage(int page, int dpi = 150) const;
    // The HTML of the report, one page-broken block per document (HTML export).
    std::string html() const;
    // One document holding every page (ODT export).
    std::unique_ptr<QTextDocument> combinedDocument() const;

private:
    std::shared_ptr<QTextDocument> makeDocument(const std::string& html) const;
    // Lays a document out on the calling thread and hands it over to owner, the thread that
    // draws and destroys it.
    std::shared_ptr<QTextDocument> layOutFor(const std::string& html, QThread* owner) const;
    void drawPage(QPainter& painter, const Page& page, double deviceDpi) const;
    void drawPage(QPainter& painter, QTextDocument& document, int documentPage, const QString& caption,
                  double deviceDpi) const;

    PageSetup setup_;
    QString styleSheet_;
    std::vector<Page> pages_;
    std::vector<std::string> htmls_;
};

// The payslips of a batch as a report: each sheet laid out once and repeated per copy, in
// the order copy 1 (all its sheets), copy 2, ... of each employee. Returns nothing when the
// template is missing.
std::unique_ptr<RenderedReport> RenderPayslips(const PayslipBatch& batch, const std::filesystem::path& systemFolder,
                                               int reportStyle, const std::array<int, 4>& margins,
                                               Progress& progress = NoProgress());

// The same payslips straight to a PDF file, each employee's sheets laid out, drawn for every
// copy and dropped, so that memory does not grow with the batch. Returns the pages written;
// a missing template or a file that cannot be written is a UserError.
int WritePayslipsPdf(const PayslipBatch& batch, const std::filesystem::path& systemFolder, int reportStyle,
                     const std::array<int, 4>& margins, const std::filesystem::path& file, const QString& title = {},
                     Progress& progress = NoProgress());

// Any other map: the prepared template rendered once with its data (MapData) and laid out
// over as many pages as it needs.
std::unique_ptr<RenderedReport> RenderMap(const PreparedMap& map, const kainjow::mustache::data& data,
                                          const PageSetup& setup);

// A paged map: the template describes one printed page and is rendered once per page
// context (Maps.h); the pages are laid out in parallel.
std::unique_ptr<RenderedReport>
RenderMapPages(const PreparedMap& map, const std::vector<kainjow::mustache::data>& pages, const PageSetup& setup);

// A paged map straight to a PDF file, without a preview (the command line): laid out and
// written page after page as with printAsLaidOut, in the same safe way as writePdf. Returns
// the number of pages; a file that cannot be written is a UserError.
int WriteMapPdf(const PreparedMap& map, const std::vector<kainjow::mustache::data>& pages, const PageSetup& setup,
                const std::filesystem::path& file, const QString& title = {}, Progress& progress = NoProgress());

// The same, its pages made by the pager as the layout reaches them: only the pages being laid
// out are held, whatever the length of the map.
int WriteMapPdf(const PreparedMap& map, MapPager& pager, const PageSetup& setup, const std::filesystem::path& file,
                const QString& title = {}, Progress& progress = NoProgress());

// Renders any Mustache template with its data as HTML.
std::string RenderTemplate(const std::string& templateText, const kainjow::mustache::data& data);

// Makes sure a QGuiApplication exists (offscreen when no display is set), for the command
// line and benchmarks.
class GuiApplicationGuard {
public:
    GuiApplicationGuard();
    ~GuiApplicationGuard();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// An image or a document written the same safe way as the PDF (UserError on failure).
void SaveImageSafely(const QImage& image, const std::filesystem::path& file);
void SaveDocumentSafely(QTextDocument& document, const std::filesystem::path& file, const QByteArray& format);

} // namespace tavernix::reports::render
