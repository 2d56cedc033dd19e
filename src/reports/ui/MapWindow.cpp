/*
 * Shows a prepared map to the user and offers the developer's result grid. ShowMap hides the
 * shared busy window, then hands the map to a test presenter if one is set, opens the template in
 * the system editor when the "Editar Mapa" option is on, or otherwise runs a modal print preview
 * whose toolbar, when it has one, gains export actions. Each export goes through ExportWith, which
 * asks for the file name, adds a missing suffix and reports the outcome in a dialog. Developer
 * mode is read from TAVERNIX_DEVELOPER at start-up and can be switched later; ShowMapResults shows
 * its grid only while it is on.
 */
#include "reports/ui/MapWindow.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/SafeOutput.h"
#include "base/UserError.h"
#include "base/ui/BusyWindow.h"
#include "base/ui/ProgressWindow.h"
#include "base/ui/ScreenFit.h"
#include "reports/render/ReportRenderer.h"

namespace tavernix::reports::ui {

namespace {

// Read once at static initialisation: only the value 1 turns it on, and an unset or non-numeric
// variable reads as 0, so the mode stays off until SetDeveloperMode(true).
bool developerMode = qEnvironmentVariableIntValue("TAVERNIX_DEVELOPER") == 1;
// Empty until SetMapPresenter gives it a function; while it holds one, ShowMap hands every map to
// it and opens no window at all.
MapPresenter presenter;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string S(const QString& s) {
    return s.toStdString();
}

// A cancelled file dialog returns an empty name, so nothing is written and no dialog appears. The
// suffix check ignores case, so "mapa.PDF" is kept as typed while "mapa" becomes "mapa.pdf". Any
// other exception shows its what() text in the error dialog.
void ExportWith(QWidget* parent, const QString& filter, const QString& suffix,
                const std::function<void(const std::string&)>& write) {
    QString file = QFileDialog::getSaveFileName(parent, QStringLiteral("Exportar"), QString(), filter);
    if (file.isEmpty()) return;
    if (!file.endsWith(suffix, Qt::CaseInsensitive)) file += suffix;
    try {
        write(S(file));
        ShowDialog("Exportação terminada. O mapa foi gravado em:\r\n" + S(QDir::toNativeSeparators(file)),
                   DialogKind::Information, Ok, std::string("Exportar"));
    } catch (const WorkCancelled&) {
        QFile::remove(file); // stopped by the user: no half-written file is left behind
    } catch (const std::exception& e) {
        ShowDialog(std::string("ERRO NA EXPORTAÇÃO\r\n\r\nNão use este ficheiro !!!\r\n\r\n") + e.what(),
                   DialogKind::Error, Ok);
    }
}

// The lambdas capture report and rows by reference; both stay alive because ShowMap runs the
// dialog with exec() before it returns. PDF, HTML, PNG and ODT come from the rendered report, CSV
// and XLSX from the dataset rows.
void AddExports(QPrintPreviewDialog& dialog, const render::RenderedReport& report, const Dataset& rows) {
    auto* bar = dialog.findChild<QToolBar*>();
    if (!bar) return;
    bar->addSeparator();
    QWidget* parent = &dialog;
    bar->addAction(QStringLiteral("PDF"), parent, [&report, parent] {
        ExportWith(parent, QStringLiteral("PDF (*.pdf)"), QStringLiteral(".pdf"), [&](const std::string& f) {
            tavernix::ui::ProgressWindow progress(parent);
            // A false result from writePdf is turned into an error naming the file, so it reaches
            // ExportWith's error dialog instead of the success message.
            if (!report.writePdf(f, {}, progress))
                throw UserError("Não foi possível escrever o ficheiro \"" + f + "\".");
        });
    });
    bar->addAction(QStringLiteral("HTML"), parent, [&report, parent] {
        ExportWith(parent, QStringLiteral("HTML (*.html)"), QStringLiteral(".html"),
                   [&](const std::string& f) { WriteFileSafely(f, report.html()); });
    });
    bar->addAction(QStringLiteral("CSV"), parent, [&rows, parent] {
        ExportWith(parent, QStringLiteral("CSV (*.csv)"), QStringLiteral(".csv"),
                   [&](const std::string& f) { ExportCsv(rows, f); });
    });
    bar->addAction(QStringLiteral("XLSX"), parent, [&rows, parent] {
        ExportWith(parent, QStringLiteral("Excel (*.xlsx)"), QStringLiteral(".xlsx"),
                   [&](const std::string& f) { ExportXlsx(rows, f); });
    });
    bar->addAction(QStringLiteral("PNG"), parent, [&report, parent] {
        ExportWith(parent, QStringLiteral("Imagem PNG (*.png)"), QStringLiteral(".png"), [&](const std::string& f) {
            // One image per page: name.png, name_2.png, ...
            const QString base = Q(f).chopped(4);
            for (int p = 0; p < report.pageCount(); ++p) {
                const QString name = p == 0 ? Q(f) : QStringLiteral("%1_%2.png").arg(base).arg(p + 1);
                render::SaveImageSafely(report.pageImage(p, 150), S(name));
            }
        });
    });
    bar->addAction(QStringLiteral("ODT"), parent, [&report, parent] {
        ExportWith(parent, QStringLiteral("OpenDocument (*.odt)"), QStringLiteral(".odt"), [&](const std::string& f) {
            auto doc = report.combinedDocument();
            render::SaveDocumentSafely(*doc, f, "odf");
        });
    });
}

} // namespace

std::string PreviewTitle(const PreparedMap& map) {
    if (!map.title.empty()) return map.title;
    // "Recibos_1_A4.FR3" reads "Recibos 1 A4": better than a file name when a caller gave none.
    std::string name = std::filesystem::path(map.templateName).stem().string();
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

bool DeveloperMode() {
    return developerMode;
}
void SetDeveloperMode(bool on) {
    developerMode = on;
}
void SetMapPresenter(MapPresenter p) {
    presenter = std::move(p);
}

void ShowMap(ProgramIdentity& id, const PreparedMap& map, const render::RenderedReport* report, const Dataset& rows,
             QWidget* parent) {
    // The work is done: the clerk reads the preview, not "A Calcular... aguarde".
    if (auto& busy = tavernix::ui::Busy(); busy.isVisible()) busy.hide();
    // The presenter comes first, then the editor option, then the preview; with no presenter, the
    // option off and a null report, nothing is shown.
    if (presenter) {
        presenter(map, report, rows);
    } else if (DeveloperOptions().editMap) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(Q(map.templateFile.string())));
    } else if (report) {
        QPrinter printer(QPrinter::HighResolution);
        // The printer takes the report's own page layout, so the preview pages have the report's
        // paper size and orientation.
        printer.setPageLayout(report->setup().layout());
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setWindowTitle(Q(PreviewTitle(map)));
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [report, &dialog](QPrinter* p) {
            // A fresh progress window, parented to the preview, is created for each paint request,
            // because the preview asks for painting again when it is redrawn or printed.
            tavernix::ui::ProgressWindow progress(&dialog);
            try {
                report->print(*p, 0, -1, progress);
            } catch (const WorkCancelled&) {
                // The preview or print stops where the user stopped it.
            }
        });
        AddExports(dialog, *report, rows);
        // 1000x800 is shrunk to the room available: on a screen leaving 1280x720, the preview
        // opens at 1000x720.
        dialog.resize(QSize(1000, 800).boundedTo(tavernix::ui::RoomOnScreen(&dialog)));
        dialog.exec();
    }
    // Runs after every branch, presenter and editor included.
    id.RestoreCurrentFolder();
    if (auto* main = QApplication::activeWindow()) main->activateWindow();
}

void ShowMapResults(const std::string& caption, const Dataset& rows, const std::string& sqlText, bool modal,
                    QWidget* parent) {
    if (!DeveloperMode()) return;
    // WA_DeleteOnClose deletes the dialog once it is closed, which matters for the non-modal
    // show() that returns at once.
    auto* window = new QDialog(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(Q(caption));
    auto* layout = new QVBoxLayout(window);
    auto* grid = new QTableWidget(int(rows.rows.size()), int(rows.columns.size()), window);
    for (int c = 0; c < int(rows.columns.size()); ++c)
        grid->setHorizontalHeaderItem(c, new QTableWidgetItem(Q(rows.columns[std::size_t(c)])));
    for (int r = 0; r < int(rows.rows.size()); ++r)
        for (int c = 0; c < int(rows.rows[std::size_t(r)].size()); ++c) {
            const auto& cell = rows.rows[std::size_t(r)][std::size_t(c)];
            // A double cell is shown with QString::number and any other cell is read as a string;
            // cells missing from a short row stay blank.
            const QString text = std::holds_alternative<double>(cell) ? QString::number(std::get<double>(cell))
                                                                      : Q(std::get<std::string>(cell));
            grid->setItem(r, c, new QTableWidgetItem(text));
        }
    auto* memo = new QPlainTextEdit(Q(sqlText), window);
    memo->setReadOnly(true);
    memo->setMaximumHeight(160);
    layout->addWidget(grid);
    layout->addWidget(memo);
    // Without a primary screen the geometry falls back to 1280x800.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1280, 800);
    // Fixed width of 1278 at the screen's top-left, height capped at 700 or the screen's height,
    // whichever is smaller.
    window->setGeometry(screen.left(), screen.top(), 1278, std::min(700, screen.height()));
    if (modal)
        window->exec();
    else
        window->show();
}

} // namespace tavernix::reports::ui
