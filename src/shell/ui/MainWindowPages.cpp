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
#include "shell/GridExport.h"
#include "shell/SignIn.h"
#include "shell/ui/MainWindowParts.h"
#include "shell/ui/RowTableModel.h"
#include "shell/ui/SettingsWindow.h"
#include "shell/ui/SplashWindow.h"
#include "shell/ui/TaxTablePage.h"
#include "shell/ui/Themes.h"
#include "shell/ui/UsersWindow.h"

namespace tavernix::ui {

// ---------------------------------------------------------------------------- pages

shell::Page MainWindow::currentPage() const {
    return shell::PageAt(stack_->currentIndex());
}
QString MainWindow::pageTitle() const {
    return titleLabel_->text();
}
QTableView* MainWindow::grid(shell::Page page) const {
    return lists_.count(page) ? lists_.at(page)->grid : nullptr;
}
RowTableModel* MainWindow::model(shell::Page page) const {
    return lists_.count(page) ? lists_.at(page)->model : nullptr;
}
QLabel* MainWindow::footer(shell::Page page) const {
    return lists_.count(page) ? lists_.at(page)->footer : nullptr;
}
QLabel* MainWindow::totals(shell::Page page) const {
    return lists_.count(page) ? lists_.at(page)->totals : nullptr;
}
QPushButton* MainWindow::pageButton(shell::Page page, const QString& caption) const {
    if (!lists_.count(page)) return nullptr;
    auto& b = lists_.at(page)->buttons;
    auto it = b.find(caption);
    return it == b.end() ? nullptr : it->second;
}
QToolButton* MainWindow::statusItem(shell::Command n) const {
    return statusItems_.count(n) ? statusItems_.at(n) : nullptr;
}
QAction* MainWindow::themeAction(int n) const {
    return themeActions_.count(n) ? themeActions_.at(n) : nullptr;
}
QAction* MainWindow::viewAction(shell::Command n) const {
    return viewActions_.count(n) ? viewActions_.at(n) : nullptr;
}
QListWidget* MainWindow::sideGroupList(shell::Command g) const {
    return sideLists_.count(g) ? sideLists_.at(g) : nullptr;
}
bool MainWindow::topDockVisible() const {
    return !toolbar_->isHidden() && !menuBar()->isHidden();
}

const shell::ListRow* MainWindow::currentRow(shell::Page page) const {
    if (!lists_.count(page)) return nullptr;
    const auto& lp = *lists_.at(page);
    return lp.model->row(lp.grid->currentIndex().row());
}

void MainWindow::showTopDock(bool show) {
    menuBar()->setVisible(show);
    toolbar_->setVisible(show);
}

void MainWindow::ShowPage(shell::Page page) {
    using shell::Page;
    if (page < Page::Blank || page > Page::SignIn) page = Page::Companies;
    const Page leaving = shownPage_;
    if (leaving != page) {
        // What a page sets up on its table stops when the user leaves it.
        if (leaving == Page::Employees) ResetListIndex();
        if (leaving == Page::Companies) order_[Page::Companies].clear();
    }
    shownPage_ = page;
    stack_->setCurrentIndex(shell::PageNumber(page));
    const auto& info = shell::PageInfoOf(page);
    QString title = q(info.title);
    if (page == Page::TaxTable) title = showIncomeTaxPage();
    if (page == Page::Processing && data_) {
        applyCompanyCaptions();
        const auto c = data_->captions();
        if (!c.pageTitle.empty()) title = q(c.pageTitle);
    }
    titleLabel_->setText(title);
    tabs_->setTabText(0, title);
    PrintTitle = *info.printHeading ? q(info.printHeading) : title;
    PrintMarginLeft = info.marginLeft;
    PrintMarginRight = info.marginRight;
    if (page == Page::Users)
        for (const char* b : {"&Inserir", "&Editar", "Apagar"})
            lists_[Page::Users]->buttons[b]->setEnabled(id_.SignedUserIsSupervisor);
    RefreshPage();
    if (lists_.count(page)) lists_[page]->grid->setFocus();
}

QString MainWindow::showIncomeTaxPage() {
    // The dated tables, unless a year's percentage table was chosen in the settings: that one
    // is the older list, which the user may edit.
    const bool dated = main_.Irs2023T2 != 0;
    for (const char* b : {"&Inserir", "&Editar", "Apagar"})
        lists_[shell::Page::TaxTable]->buttons[b]->setVisible(!dated);
    taxTable_->setVisible(dated);
    if (!dated) return q(shell::IncomeTaxPageTitle(false, main_.IrsZone));
    taxTable_->showFor(commonDatabase ? commonDatabase() : nullptr, id_.WorkDate, main_.IrsZone);
    return taxTable_->title();
}

void MainWindow::RefreshPage() {
    using shell::Page;
    const Page page = currentPage();
    if (!lists_.count(page) || !data_) return;
    if (page == Page::TaxTable && taxTable_->isVisibleTo(lists_[Page::TaxTable]->widget))
        return; // filled by the dated tables
    shell::ListQuery query;
    query.orderBy = order_[page];
    query.onlyActiveCompanies = onlyActive_->isChecked();
    query.irs2023T2 = main_.Irs2023T2 != 0;
    query.irsZone = main_.IrsZone;
    auto& lp = *lists_[page];
    const std::string keep = currentRow(page) ? currentRow(page)->key : std::string();
    try {
        lp.model->setData(data_->list(page, query));
    } catch (const std::exception& e) {
        lp.model->setData({});
        ShowDialog(e.what(), DialogKind::Error, Ok);
    }
    lp.footer->setText(q(shell::FooterText(page, lp.model->rowCount())));
    updateTotals(page);
    if (lp.model->rowCount() > 0)
        lp.grid->resizeColumnsToContents();
    else
        lp.grid->horizontalHeader()->resizeSections(QHeaderView::Interactive);
    lp.grid->horizontalHeader()->setStretchLastSection(true);
    int select = 0;
    const std::string want =
        page == Page::Companies && keep.empty() ? (data_ ? data_->currentCompanyCode() : "") : keep;
    for (int r = 0; r < lp.model->rowCount(); ++r)
        if (lp.model->row(r)->key == want) select = r;
    if (page == Page::Companies && keep.empty()) {
        // On the first code not below the current company.
        for (int r = lp.model->rowCount() - 1; r >= 0; --r)
            if (lp.model->row(r)->key >= want) select = r;
    }
    if (lp.model->rowCount() > 0) lp.grid->setCurrentIndex(lp.model->index(select, 0));
}

void MainWindow::ResetListIndex() {
    order_[currentPage()].clear();
    if (lists_.count(currentPage())) {
        auto& lp = *lists_[currentPage()];
        lp.model->clearSort();
        lp.grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    }
    if (shownPage_ == currentPage()) RefreshPage();
}

void MainWindow::PositionCompanyList() {
    using shell::Page;
    order_[Page::Companies].clear();
    if (!data_) return;
    const Page shown = currentPage();
    stack_->setCurrentIndex(shell::PageNumber(Page::Companies));
    lists_[Page::Companies]->grid->setCurrentIndex({});
    RefreshPage();
    stack_->setCurrentIndex(shell::PageNumber(shown));
}

void MainWindow::applyCompanyCaptions() {
    if (!data_) return;
    const auto c = data_->captions();
    companyLabel_->setText(q(c.label));
    processingMenu_->setTitle(c.menuCaption.empty() ? QString("&Processamento: ")
                                                    : "&" + q(c.menuCaption).replace("&", "&&"));
}

void MainWindow::clearSideSelections() {
    for (auto& [n, list] : sideLists_) {
        const QSignalBlocker block(list);
        list->clearSelection();
        list->setCurrentRow(-1);
    }
}

void MainWindow::showPageCommand(shell::Page page) {
    if (page == shell::Page::Companies) {
        FreezeRedraw freeze(this);
        showTopDock(false);
        sideDock_->hide();
        tabs_->hide();
        ShowPage(shell::Page::Companies);
        return;
    }
    ShowPage(page);
}

} // namespace tavernix::ui
