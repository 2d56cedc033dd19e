#include "shell/ui/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "base/ui/DateField.h"
#include "base/ui/ProgressWindow.h"
#include "shell/GridExport.h"
#include "shell/SignIn.h"
#include "shell/ui/MainWindowParts.h"
#include "shell/ui/RowTableModel.h"
#include "shell/ui/SettingsWindow.h"
#include "shell/ui/SplashWindow.h"
#include "shell/ui/Themes.h"
#include "shell/ui/UsersWindow.h"

namespace tavernix::ui {

// ---------------------------------------------------------------------------- grids

namespace {

shell::GridContent gridContent(const RowTableModel& model, const QTableView& grid, bool selectionOnly) {
    shell::GridContent g;
    for (const auto& c : model.data().columns) {
        g.headers.push_back(c.label);
        g.kinds.push_back(c.amount    ? shell::GridCellKind::Amount
                          : c.date    ? shell::GridCellKind::Date
                          : c.numeric ? shell::GridCellKind::Number
                                      : shell::GridCellKind::Text);
    }
    const auto selected = grid.selectionModel() ? grid.selectionModel()->selectedRows() : QModelIndexList();
    for (int r = 0; r < model.rowCount(); ++r) {
        if (selectionOnly) {
            bool in = false;
            for (const auto& i : selected)
                in = in || i.row() == r;
            if (!in) continue;
        }
        g.rows.push_back(model.row(r)->cells);
    }
    return g;
}

} // namespace

void MainWindow::ExportGrid(shell::Page page, bool selectionOnly, const QString& fileName, int typeIndex) {
    const auto type = shell::GridTypeFromFilterIndex(typeIndex);
    const std::string name = shell::WithGridExtension(fileName.toStdString(), type);
    ProgressWindow progress(this);
    try {
        const auto content = gridContent(*lists_[page]->model, *lists_[page]->grid, selectionOnly);
        shell::SaveGrid(content, type, name, progress);
        progress.end();
        ShowDialog("Lista gravada em:\r\n" + QDir::toNativeSeparators(q(name)).toStdString(), DialogKind::Information,
                   Ok, std::string(" Gravar lista"));
    } catch (const WorkCancelled&) {
    } catch (const UserError& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, e.title());
    }
}

void MainWindow::updateTotals(shell::Page page) {
    if (!lists_.count(page)) return;
    auto& lp = *lists_[page];
    lp.totals->setText(q(shell::GridTotalsText(gridContent(*lp.model, *lp.grid, false))));
}

void MainWindow::showGridMenu(shell::Page page, const QPoint& pos) {
    auto& lp = *lists_[page];
    QMenu menu(this);
    // The grids are read-only: cutting, pasting and deleting are not offered.
    for (const char* hidden : {"Cor&tar selecção", "C&olar selecção", "&Apagar selecção", "&Prévisualizar"})
        menu.addAction(hidden)->setVisible(false);
    QAction* copy = menu.addAction("&Copiar selecção");
    QAction* all = menu.addAction("Seleccionar &Tudo");
    menu.addSeparator();
    QAction* saveSel = menu.addAction("&Gravar selecção como ...");
    QAction* saveAll = menu.addAction("Gravar t&udo como ...");
    const bool hasRows = lp.model->rowCount() > 0;
    copy->setEnabled(hasRows);
    saveSel->setEnabled(hasRows);
    QAction* chosen = menu.exec(lp.grid->viewport()->mapToGlobal(pos));
    if (chosen == copy) {
        const auto g = gridContent(*lp.model, *lp.grid, true);
        QString text;
        for (const auto& r : g.rows) {
            QStringList cells;
            for (const auto& c : r)
                cells << q(c);
            text += cells.join('\t') + '\n';
        }
        QGuiApplication::clipboard()->setText(text);
    } else if (chosen == all) {
        lp.grid->selectAll();
    } else if (chosen == saveSel || chosen == saveAll) {
        QStringList filters = q(shell::GridExportFilter()).split('|');
        QStringList qtFilters;
        for (int i = 0; i + 1 < filters.size(); i += 2)
            qtFilters << filters[i];
        QString selected = qtFilters.first();
        const QString start = QDir(q(id_.DocumentsFolder.string())).filePath("Ficheiro1");
        const QString file = QFileDialog::getSaveFileName(this, chosen->text(), start, qtFilters.join(";;"), &selected);
        id_.RestoreCurrentFolder();
        if (!file.isEmpty()) ExportGrid(page, chosen == saveSel, file, static_cast<int>(qtFilters.indexOf(selected)));
    }
}

void MainWindow::PrintCurrentGrid(QPrinter* target) {
    const shell::Page page = currentPage();
    if (!lists_.count(page)) return;
    auto& lp = *lists_[page];
    QPrinter own(QPrinter::HighResolution);
    QPrinter* printer = target ? target : &own;
    printer->setPageMargins(QMarginsF(PrintMarginLeft * 2.5, 10, PrintMarginRight * 2.5, 10), QPageLayout::Millimeter);
    if (!target) {
        QPrintDialog dialog(printer, this);
        if (dialog.exec() != QDialog::Accepted) {
            lp.grid->setFocus();
            return;
        }
    }
    QString html = "<html><body><h3 align=\"center\">" + PrintTitle.toHtmlEscaped() +
                   "</h3><p>&nbsp;</p><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><tr>";
    for (const auto& c : lp.model->data().columns)
        html += "<th>" + q(c.label).toHtmlEscaped() + "</th>";
    html += "</tr>";
    for (const auto& r : lp.model->data().rows) {
        html += r.inactive ? "<tr style=\"color:#a0a0a0; font-style:italic\">" : "<tr>";
        for (const auto& c : r.cells)
            html += "<td>" + q(c).toHtmlEscaped() + "</td>";
        html += "</tr>";
    }
    html += "</table><p>" + lp.footer->text().toHtmlEscaped() + "</p></body></html>";
    QTextDocument doc;
    doc.setHtml(html);
    doc.print(printer);
    lp.grid->setFocus();
}

} // namespace tavernix::ui
