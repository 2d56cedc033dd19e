/*
 * Builds and runs the main window: a toolbar, a side menu of grouped lists, a stack of pages with
 * a title label and tab, and a status bar of command buttons, all of which route their clicks
 * through ExecuteOption into MainCommands. ListPages owns the table pages and hands their button
 * presses and chosen rows back to MainCommands too. Navigation moves between the sign-in page, the
 * companies page and the working pages, with ShowPage setting the title, print heading and margins
 * that printing reads later. shownPage_, ReturnPage and the saved title carry state between
 * EnterModalOption/LeaveModalOption and sign-in. Lists stay empty until setData supplies the shell
 * data.
 */
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "base/ui/Links.h"
#include "base/ui/QtText.h"
#include "base/ui/ScreenFit.h"
#include "shell/SignIn.h"
#include "shell/ui/ListPages.h"
#include "shell/ui/MainCommands.h"
#include "shell/ui/RowTableModel.h"
#include "shell/ui/SignInPage.h"
#include "shell/ui/SplashWindow.h"
#include "shell/ui/TaxTablePage.h"
#include "shell/ui/Themes.h"
#include "store/server/Connection.h"

namespace tavernix::ui {
namespace {

// Stops repainting of a window for the life of the object.
struct FreezeRedraw {
    // Turns repainting off for the widget until the destructor turns it back on, so the widget
    // must outlive this object.
    explicit FreezeRedraw(QWidget* w) : w_(w) { w_->setUpdatesEnabled(false); }
    ~FreezeRedraw() { w_->setUpdatesEnabled(true); }
    QWidget* w_;
};

} // namespace

// Pause in milliseconds after the splash shows "A abrir a firma", used by OpenCompany only when a
// splash window is set.
int MainWindow::CompanyOpenWaitMs = 500;

// Joins the docs folder with the topic plus ".html", so topic "firmas" becomes
// DocsFolder/firmas.html as a local file URL.
QUrl HelpPageUrl(const ProgramIdentity& id, const std::string& topic) {
    const auto page = id.DocsFolder / (topic + ".html");
    return QUrl::fromLocalFile(QString::fromStdString(page.string()));
}

// Order matters: commands_ and lists_ must exist before the menus and pages are built, and
// ApplyViewOptions needs the menu's view actions, tabs_, sideDock_ and the SideMenuOnce status
// button that the build calls create.
MainWindow::MainWindow(ProgramIdentity& id, MainSettings& main, QWidget* parent)
    : QMainWindow(parent), id_(id), main_(main) {
    setObjectName("Form1");
    setWindowTitle(q(id_.DisplayName));
    // openUrl and startProgram are replaceable members; these defaults open the link and start the
    // program detached with no arguments.
    openUrl = [](const QUrl& url) { OpenLink(url); };
    startProgram = [](const QString& program) { QProcess::startDetached(program, {}); };

    commands_ = new MainCommands(*this);
    lists_ = new ListPages(*this, id_);
    // Page buttons and chosen rows of every list page go to MainCommands, like the menu commands.
    lists_->onAction = [this](shell::Page page, shell::PageAction action) { commands_->pageAction(page, action); };
    lists_->onRowChosen = [this](shell::Page page) { commands_->rowChosen(page); };

    commands_->buildMenus(*menuBar());
    buildToolbar();
    buildSideMenu();
    buildPages();
    buildStatusBar();

    ApplyViewOptions();
    ApplyTheme(id_.ThemeIndex);

    // Creation ends on the sign-in page with the top dock, side menu and tabs hidden.
    showTopDock(false);
    sideDock_->hide();
    tabs_->hide();
    ShowPage(shell::Page::SignIn);
    resize(1024, 740);
}

MainWindow::~MainWindow() = default;

// data may be null; refreshing, captions, company opening and selection all check data_ first.
void MainWindow::setData(shell::ShellData* data) {
    data_ = data;
    signIn_->setData(data);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A stray "Sair" or Ctrl+X must not end a working session on a company unasked.
    if (companyOpened_ && askBeforeExit &&
        ShowDialog("Deseja sair do programa?", DialogKind::Confirmation, Yes | No, std::string(" Sair"), No) != Yes) {
        event->ignore();
        return;
    }
    // Lets pending events run before the company code is read and stored.
    QApplication::processEvents();
    // The live shell data wins; without it the code last kept in the main settings is stored.
    const std::string code = data_ ? data_->currentCompanyCode() : main_.CurrentCompanyCode;
    // Written only when it differs from the stored value, so closing on the same company leaves
    // the settings untouched.
    if (id_.settings().readString(keys::SecInterface, keys::UltimaFirma, "999") != code)
        id_.settings().writeString(keys::SecInterface, keys::UltimaFirma, code);
    event->accept();
}

// ---------------------------------------------------------------------------- building

void MainWindow::buildToolbar() {
    using C = shell::Command;
    toolbar_ = addToolBar("Barra de ferramentas");
    toolbar_->setObjectName("ToolbarPrincipal");
    toolbar_->setMovable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    struct Item {
        const char* caption;
        QStyle::StandardPixmap icon;
        shell::Command number;
        const char* hint;
    };
    const Item items[] = {{"Firmas", QStyle::SP_DirHomeIcon, C::Companies, "Gestão de firmas"},
                          {"Funcionários", QStyle::SP_FileDialogDetailedView, C::Employees, "Ficheiro de funcionários"},
                          {"Processamentos", QStyle::SP_BrowserReload, C::ProcessNormal, "Processamento normal"},
                          {"Calculadora", QStyle::SP_ComputerIcon, C::Calculator, "Calculadora do Windows"},
                          {"Sair", QStyle::SP_DialogCloseButton, C::Exit, "Sair do programa"}};
    for (const auto& it : items) {
        // Puts a separator before Calculadora, splitting the buttons into two groups, and Sair
        // stays in the second.
        if (it.number == shell::Command::Calculator) toolbar_->addSeparator();
        QAction* a = toolbar_->addAction(style()->standardIcon(it.icon), q(it.caption));
        a->setToolTip(q(it.hint));
        // The command is copied into the lambda, because the loop's item does not outlive the
        // loop.
        const shell::Command n = it.number;
        connect(a, &QAction::triggered, this, [this, n] { ExecuteOption(n); });
    }
    toolbar_->addSeparator();
    // Its text is filled by applyCompanyCaptions once a company's data is present.
    companyLabel_ = new QLabel(toolbar_);
    companyLabel_->setObjectName("CompanyLabel");
    companyLabel_->setTextFormat(Qt::PlainText); // a "&" in a company name is shown as it is
    QFont f = companyLabel_->font();
    f.setBold(true);
    companyLabel_->setFont(f);
    toolbar_->addWidget(companyLabel_);
}

void MainWindow::buildSideMenu() {
    sideDock_ = new QDockWidget(this);
    sideDock_->setObjectName("MenuLateral");
    sideDock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
    sideBox_ = new QToolBox(sideDock_);
    sideBox_->setObjectName("MenuLateralSeccoes");
    sideBox_->setMinimumWidth(200);
    // Each section becomes one page of the tool box, and each group in it a titled box holding a
    // list of its items.
    for (const auto& section : shell::SideMenu()) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(2, 2, 2, 2);
        for (const auto& group : section.groups) {
            auto* box = new QGroupBox(q(group.caption), page);
            auto* inner = new QVBoxLayout(box);
            inner->setContentsMargins(2, 2, 2, 2);
            auto* list = new QListWidget(box);
            list->setObjectName(QString("Grupo%1").arg(shell::CommandNumber(group.command)));
            for (const auto& item : group.items)
                list->addItem(QString(q(item.caption)).remove('&'));
            // Sizes the list to its rows so it never scrolls: rows of 20 px and 4 items give 86
            // px, and an empty group gives 6.
            list->setFixedHeight(list->sizeHintForRow(0) * static_cast<int>(group.items.size()) + 6);
            list->setFrameShape(QFrame::NoFrame);
            inner->addWidget(list);
            layout->addWidget(box);
            // Keyed by the group's command, which is also the command run with the clicked row's
            // index.
            sideLists_[group.command] = list;
            const shell::Command number = group.command;
            connect(list, &QListWidget::itemClicked, this,
                    [this, number, list](QListWidgetItem* item) { ExecuteOption(number, list->row(item)); });
            connect(list, &QListWidget::itemActivated, this,
                    [this, number, list](QListWidgetItem* item) { ExecuteOption(number, list->row(item)); });
        }
        layout->addStretch();
        sideBox_->addItem(page, q(section.caption));
    }
    // Switching sections clears every list's selection and puts the new section's name in the
    // dock's title.
    connect(sideBox_, &QToolBox::currentChanged, this, [this](int index) {
        clearSideSelections();
        sideDock_->setWindowTitle(sideBox_->itemText(index));
    });
    sideDock_->setWindowTitle(sideBox_->itemText(0));
    sideDock_->setWidget(sideBox_);
    addDockWidget(Qt::LeftDockWidgetArea, sideDock_);
}

void MainWindow::buildStatusBar() {
    using C = shell::Command;
    QStatusBar* bar = statusBar();
    auto* light = new QLabel(bar);
    light->setObjectName("StatusLight");
    light->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16));
    light->setToolTip("Verde = Nada pendente para gravar");
    bar->addWidget(light);
    // Creates one flat button that runs its command through ExecuteOption and records it in
    // statusItems_ by command.
    auto item = [&](shell::Command number, const QString& text, const QString& hint, bool checkable) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString("Status%1").arg(shell::CommandNumber(number)));
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setCheckable(checkable);
        connect(b, &QToolButton::clicked, this, [this, number] { ExecuteOption(number); });
        statusItems_[number] = b;
        bar->addWidget(b);
        return b;
    };
    // Which data every station of the installation works on: its files, or the server.
    std::string where = " - Rede", hint = "Versão de rede";
    try {
        // A UserError while reading the choice leaves " - Servidor?" in the text and its message
        // as the hint, so the window still opens.
        const auto choice = store::server::LoadChoice(id_.UserDataPath());
        if (choice.kind == store::server::StoreKind::Server) {
            where = " - " + store::server::DescribeChoice(choice);
            hint = "Versão de rede: dados no " + store::server::DescribeChoice(choice) + " (" + choice.server->text() +
                   ")";
        }
    } catch (const UserError& e) {
        where = " - Servidor?";
        hint = e.what();
    }
    // The name given by the helper is replaced with "EstadoDados" for this button.
    item(C::About, q(id_.ProgramName + " " + id_.VersionText + where), q(hint), false)->setObjectName("EstadoDados");
    // Stays hidden until finishSignIn shows it.
    item(C::SideMenuOnce, "Menu", "Mostrar/Ocultar menu lateral", true)->hide();
    item(C::FullScreen, "Ecrã", "Activar/Desactivar écrã inteiro", false);
    item(C::ChangeUser, "U:", "Utilizador e Posto de Trabalho", false);
    // Shows the work date as it stands now; finishSignIn writes it again after sign-in.
    item(C::ChangeWorkDate, q(id_.WorkDate.toDisplay()), "Data de Trabalho", false);
}

QWidget* MainWindow::buildCompaniesPage() {
    using shell::Page;
    QWidget* page = lists_->build(Page::Companies);
    // Needs the page layout from ListPages to be a QVBoxLayout; the small toolbar goes at position
    // 0 and the heading at 1, above the list.
    auto* box = qobject_cast<QVBoxLayout*>(page->layout());
    box->insertWidget(0, commands_->buildSmallToolbar(page));
    auto* heading = new QLabel("Selecção e Manutenção de Firmas", page);
    QFont f = heading->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    heading->setFont(f);
    box->insertWidget(1, heading);
    onlyActive_ = new QCheckBox("Mostrar só as firmas ativas", page);
    onlyActive_->setObjectName("CheckSoFirmasAtivas");
    box->addWidget(onlyActive_);
    // The choice is saved first, then the company list is refilled, and focus moves to the grid
    // only when the companies page is shown.
    connect(onlyActive_, &QCheckBox::clicked, this, [this](bool on) {
        id_.settings().writeBool(keys::SecConfig, keys::MostrarSoFirmasAtivas, on);
        PositionCompanyList();
        if (currentPage() == Page::Companies) lists_->grid(Page::Companies)->setFocus();
    });
    return page;
}

void MainWindow::buildPages() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    tabs_ = new QTabBar(central);
    tabs_->setObjectName("TabsTitulo");
    // A single tab whose text mirrors the page title; the tab row is only a second place for the
    // title.
    tabs_->addTab(QString());
    titleLabel_ = new QLabel(central);
    titleLabel_->setObjectName("PageTitle");
    titleLabel_->setTextFormat(Qt::PlainText);
    QFont tf = titleLabel_->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 3);
    titleLabel_->setFont(tf);
    stack_ = new QStackedWidget(central);
    layout->addWidget(tabs_);
    layout->addWidget(titleLabel_);
    layout->addWidget(stack_, 1);
    setCentralWidget(central);

    using shell::Page;
    // Stack index equals page number, which currentPage relies on to map the shown index back to a
    // page.
    for (int number = 0; number < shell::kPageCount; ++number) {
        const Page p = shell::PageAt(number);
        QWidget* w = nullptr;
        if (p == Page::Blank) {
            w = new QWidget;
        } else if (p == Page::Companies) {
            w = buildCompaniesPage();
        } else if (p == Page::SignIn) {
            // The sign-in page builds its small menu bar through this factory, so it gets the same
            // menus as the companies page.
            signIn_ = new SignInPage(id_, [this](QWidget* page) { return commands_->buildSmallToolbar(page); });
            signIn_->onSignedIn = [this] { finishSignIn(); };
            signIn_->onExit = [this] { ExecuteOption(shell::Command::Exit); };
            signIn_->onHelp = [this] { commands_->openHelp(shell::HelpEntry::SignInPage); };
            w = signIn_;
        } else {
            w = lists_->build(p);
        }
        stack_->addWidget(w);
    }
    // The dated tax tables are built on the tax table page's own grid, model and footer and sit at
    // layout position 1, above the grid.
    taxTable_ = new TaxTablePage(lists_->widget(Page::TaxTable), lists_->grid(Page::TaxTable),
                                 lists_->model(Page::TaxTable), lists_->footer(Page::TaxTable));
    qobject_cast<QVBoxLayout*>(lists_->widget(Page::TaxTable)->layout())->insertWidget(1, taxTable_);
    // A title change while another page is shown is dropped; ShowPage fetches the title again when
    // the tax table page opens.
    connect(taxTable_, &TaxTablePage::titleChanged, this, [this](const QString& title) {
        if (currentPage() != Page::TaxTable) return;
        titleLabel_->setText(title);
        tabs_->setTabText(0, title);
        PrintTitle = title;
    });
}

// ---------------------------------------------------------------------------- what tests and wiring reach

shell::Page MainWindow::currentPage() const {
    // Reads the stack, not shownPage_, which is Blank during a modal option while the stack still
    // shows index 0.
    return shell::PageAt(stack_->currentIndex());
}
QString MainWindow::pageTitle() const {
    return titleLabel_->text();
}
QTableView* MainWindow::grid(shell::Page page) const {
    return lists_->grid(page);
}
RowTableModel* MainWindow::model(shell::Page page) const {
    return lists_->model(page);
}
QPushButton* MainWindow::pageButton(shell::Page page, shell::PageAction action) const {
    return lists_->button(page, action);
}
QToolButton* MainWindow::statusItem(shell::Command n) const {
    // Null for a command with no status button.
    return statusItems_.count(n) ? statusItems_.at(n) : nullptr;
}
QAction* MainWindow::themeAction(int n) const {
    return commands_->themeAction(n);
}
QAction* MainWindow::viewAction(shell::Command n) const {
    return commands_->viewAction(n);
}
QListWidget* MainWindow::sideGroupList(shell::Command g) const {
    return sideLists_.count(g) ? sideLists_.at(g) : nullptr;
}
bool MainWindow::topDockVisible() const {
    // Uses isHidden, so the answer holds even before the window itself is shown.
    return !toolbar_->isHidden() && !menuBar()->isHidden();
}
const shell::ListRow* MainWindow::currentRow(shell::Page page) const {
    return lists_->currentRow(page);
}

// The single route for toolbar, side menu, status bar and sign-in commands; item is the chosen
// side-menu row, or -1 when none.
void MainWindow::ExecuteOption(shell::Command command, int item) {
    commands_->execute(command, item);
}

void MainWindow::PrintCurrentGrid(QPrinter* printer) {
    // Uses the heading and margins that the last ShowPage set.
    lists_->print(currentPage(), PrintTitle, PrintMarginLeft, PrintMarginRight, printer);
}

void MainWindow::ExportGrid(shell::Page page, bool selectionOnly, const QString& fileName, int typeIndex) {
    lists_->exportGrid(page, selectionOnly, fileName, typeIndex);
}

// ---------------------------------------------------------------------------- the frame

void MainWindow::showTopDock(bool show) {
    menuBar()->setVisible(show);
    toolbar_->setVisible(show);
}

void MainWindow::clearSideSelections() {
    for (auto& [n, list] : sideLists_) {
        // Blocks the list's signals so clearing the selection and current row emits nothing.
        const QSignalBlocker block(list);
        list->clearSelection();
        list->setCurrentRow(-1);
    }
}

// Must pair with LeaveModalOption; a second call before leaving overwrites the saved title and
// ReturnPage. Setting shownPage_ to Blank keeps ShowPage from treating the return as leaving the
// employees page.
void MainWindow::EnterModalOption(const QString& title) {
    savedTitle_ = titleLabel_->text();
    ReturnPage = currentPage();
    titleLabel_->setText(title);
    tabs_->setTabText(0, title);
    stack_->setCurrentIndex(0);
    shownPage_ = shell::Page::Blank;
}

void MainWindow::LeaveModalOption() {
    titleLabel_->setText(savedTitle_);
    tabs_->setTabText(0, savedTitle_);
    // With no page remembered, the companies page is shown.
    ShowPage(ReturnPage.value_or(shell::Page::Companies));
}

void MainWindow::ApplyViewOptions() {
    viewAction(shell::Command::ToggleSideMenu)->setChecked(id_.ShowSideMenu);
    viewAction(shell::Command::ToggleTitleTabs)->setChecked(id_.ShowTitleTabs);
    tabs_->setVisible(id_.ShowTitleTabs);
    // Acts only when the dock's state disagrees with the option, since hidden equals
    // wanted-visible exactly then; the status button is checked when the side menu is off.
    if (sideDock_->isHidden() == id_.ShowSideMenu) {
        sideDock_->setVisible(id_.ShowSideMenu);
        statusItems_[shell::Command::SideMenuOnce]->setChecked(!id_.ShowSideMenu);
    }
    const auto [w, h] = shell::MinimumWindowSize(id_.ShowSideMenu, id_.ShowToolbars);
    // The written minimum gives way to a smaller screen (a laptop at 125 % has 1093×614).
    setMinimumSize(QSize(w, h).boundedTo(RoomOnScreen(this)));
}

void MainWindow::ApplyTheme(int theme) {
    // Written back when the normalized theme differs, or when no theme is stored yet, so the key
    // always exists afterwards.
    theme = shell::NormalizeTheme(theme);
    if (theme != id_.ThemeIndex || !id_.settings().keyExists(keys::SecInterface, keys::TemaActivo)) {
        id_.ThemeIndex = theme;
        id_.settings().writeInt(keys::SecInterface, keys::TemaActivo, theme);
    }
    // Themes with no menu action are still applied to the palette.
    if (auto* a = themeAction(theme)) a->setChecked(true);
    ApplyThemePalette(theme);
}

void MainWindow::applyCompanyCaptions() {
    // Without shell data the label and menu caption keep their last text.
    if (!data_) return;
    const auto c = data_->captions();
    companyLabel_->setText(q(c.label));
    commands_->setProcessingCaption(q(c.menuCaption));
}

// ---------------------------------------------------------------------------- pages

void MainWindow::ShowPage(shell::Page page) {
    using shell::Page;
    // Any value outside Blank..SignIn in enum order falls back to the companies page.
    if (page < Page::Blank || page > Page::SignIn) page = Page::Companies;
    const Page leaving = shownPage_;
    // What a page sets up on its table stops when the user leaves it.
    if (leaving != page && leaving == Page::Employees) ResetListIndex();
    shownPage_ = page;
    stack_->setCurrentIndex(shell::PageNumber(page));
    const auto& info = shell::PageInfoOf(page);
    QString title = q(info.title);
    if (page == Page::TaxTable) title = showIncomeTaxPage();
    if (page == Page::Processing && data_) {
        applyCompanyCaptions();
        const auto c = data_->captions();
        // An empty caption keeps the page's fixed title.
        if (!c.pageTitle.empty()) title = q(c.pageTitle);
    }
    titleLabel_->setText(title);
    tabs_->setTabText(0, title);
    // An empty print heading means the shown title is printed instead.
    PrintTitle = *info.printHeading ? q(info.printHeading) : title;
    PrintMarginLeft = info.marginLeft;
    PrintMarginRight = info.marginRight;
    // Only a supervisor may add, edit or delete users; others see the buttons disabled.
    if (page == Page::Users)
        for (auto action : {shell::PageAction::InsertRow, shell::PageAction::EditRow, shell::PageAction::DeleteRow})
            lists_->button(Page::Users, action)->setEnabled(id_.SignedUserIsSupervisor);
    // Refreshes after the stack switch because RefreshPage works on currentPage.
    RefreshPage();
    if (lists_->has(page)) lists_->grid(page)->setFocus();
    if (page == Page::SignIn) signIn_->focusName();
}

QString MainWindow::showIncomeTaxPage() {
    // The dated tables, unless a year's percentage table was chosen in the settings: that one
    // is the older list, which the user may edit.
    const bool dated = main_.Irs2023T2 != 0;
    // The editable list's buttons show only when the dated tables are not in use.
    for (auto action : {shell::PageAction::InsertRow, shell::PageAction::EditRow, shell::PageAction::DeleteRow})
        lists_->button(shell::Page::TaxTable, action)->setVisible(!dated);
    taxTable_->setVisible(dated);
    if (!dated) return q(shell::IncomeTaxPageTitle(false, main_.IrsZone));
    // Without a commonDatabase callback the tables are asked for with a null database.
    taxTable_->showFor(commonDatabase ? commonDatabase() : nullptr, id_.WorkDate, main_.IrsZone);
    return taxTable_->title();
}

void MainWindow::RefreshPage() {
    using shell::Page;
    const Page page = currentPage();
    // Pages without a list, and any page before data is set, are left as they are.
    if (!lists_->has(page) || !data_) return;
    // isVisibleTo checks against the page widget, so it works before the page is on screen.
    if (page == Page::TaxTable && taxTable_->isVisibleTo(lists_->widget(Page::TaxTable)))
        return; // filled by the dated tables
    shell::ListQuery query;
    query.onlyActiveCompanies = onlyActive_->isChecked();
    query.irs2023T2 = main_.Irs2023T2 != 0;
    query.irsZone = main_.IrsZone;
    // Only the companies page gets the current company's code; other pages get an empty string.
    lists_->refresh(page, *data_, query, page == Page::Companies ? data_->currentCompanyCode() : std::string());
}

void MainWindow::ResetListIndex() {
    lists_->clearSort(currentPage());
    // Refreshes only when the shown page is the stack's page, which is false during a modal
    // option.
    if (shownPage_ == currentPage()) RefreshPage();
}

void MainWindow::PositionCompanyList() {
    using shell::Page;
    if (!data_) return;
    const Page shown = currentPage();
    // RefreshPage fills whichever page is current, so the stack switches to Companies for the
    // refill and back; no title or shownPage_ change follows.
    stack_->setCurrentIndex(shell::PageNumber(Page::Companies));
    // Clears the grid's current row before the refill.
    lists_->grid(Page::Companies)->setCurrentIndex({});
    RefreshPage();
    stack_->setCurrentIndex(shell::PageNumber(shown));
}

void MainWindow::showPageCommand(shell::Page page) {
    // The companies page hides the top dock, side menu and tabs; other pages keep the frame as it
    // is.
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

// ---------------------------------------------------------------------------- windows

void MainWindow::registerWindow(WindowId id, WindowOpener opener) {
    // Registering an id again replaces its opener.
    windows_[{id, 0}] = std::move(opener);
}

void MainWindow::registerPageWindow(WindowId id, int page, WindowOpener opener) {
    windows_[{id, page}] = std::move(opener);
}

bool MainWindow::hasWindow(WindowId id, int page) const {
    // Windows that are not per-page are stored under page 0, so the page given here is ignored for
    // them.
    return windows_.count({id, IsPageWindow(id) ? page : 0}) != 0;
}

void MainWindow::openRequest(QWidget& parent, const WindowRequest& request) {
    auto it = windows_.find({request.id, IsPageWindow(request.id) ? request.page : 0});
    // Looks up the same key as hasWindow.
    if (it == windows_.end()) {
        // A command whose window is not part of this build says so rather than doing nothing.
        ShowDialog(shell::UnavailableText(), DialogKind::Warning, Ok, std::string("Informação"));
        return;
    }
    it->second(parent, request);
}

void MainWindow::openWindow(WindowId id, shell::Page page, bool insertMode, const QString& title, bool modal) {
    if (!hasWindow(id, shell::PageNumber(page))) {
        ShowDialog(shell::UnavailableText(), DialogKind::Warning, Ok, std::string("Informação"));
        return;
    }
    // The request carries the key of the page's current row, or an empty key when no row is
    // current.
    WindowRequest request{id, shell::PageNumber(page), currentRow(page) ? currentRow(page)->key : std::string(),
                          insertMode};
    // A modal window shows the blank page under the given title and restores the page as soon as
    // openRequest returns; otherwise the page is only refreshed.
    if (modal) EnterModalOption(title);
    openRequest(*this, request);
    if (modal)
        LeaveModalOption();
    else
        RefreshPage();
}

void MainWindow::refreshAfterChange() {
    applyCompanyCaptions();
    RefreshPage();
}

// ---------------------------------------------------------------------------- companies

void MainWindow::SelectCompany() {
    // With no chosen row or no shell data it only beeps.
    const shell::ListRow* row = currentRow(shell::Page::Companies);
    if (!row || !data_) {
        BeepWarning();
        return;
    }
    OpenCompany(row->key);
}

bool MainWindow::OpenCompany(std::string code) {
    // Clears the sort of the page shown now and refreshes it.
    ResetListIndex();
    if (splash_) {
        splash_->showWith(400, q(id_.DisplayName), "A abrir a firma ...");
        PaintAndWait(CompanyOpenWaitMs);
    }
    bool ok = false;
    try {
        // A UserError shows its message, titled only if it has a title, and leaves ok false.
        ok = data_->openCompany(code);
    } catch (const UserError& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, e.title().empty() ? std::nullopt : std::optional(e.title()));
    }
    // A successful open marks a session, so closing now asks first, and stores the code that
    // closeEvent saves.
    if (ok) {
        companyOpened_ = true;
        FreezeRedraw freeze(this);
        main_.CurrentCompanyCode = code;
        sideBox_->setCurrentIndex(0);
        // Selects the second row of the general group with signals blocked, so the selection shows
        // without running its command.
        if (auto* list = sideGroupList(shell::Command::SideGeneral)) {
            const QSignalBlocker block(list);
            list->setCurrentRow(1);
        }
        ShowPage(shell::Page::Processing);
        showTopDock(true);
        ApplyViewOptions();
    } else {
        // On failure the user stays on the companies grid to pick again.
        lists_->grid(shell::Page::Companies)->setFocus();
    }
    if (splash_) splash_->close();
    return ok;
}

// ---------------------------------------------------------------------------- sign-in

void MainWindow::BtnLoginClick() {
    signIn_->continueClicked();
}

void MainWindow::finishSignIn() {
    // The "only active" box takes the saved choice before the company list is refilled with it.
    onlyActive_->setChecked(id_.settings().readBool(keys::SecConfig, keys::MostrarSoFirmasAtivas, false));
    PositionCompanyList();
    using shell::Command;
    using shell::Page;
    statusItems_[Command::ChangeUser]->setText(q(shell::UserStatusText(id_)));
    // Turns the hint's carriage returns into line breaks for the tooltip.
    statusItems_[Command::ChangeUser]->setToolTip(q(shell::UserStatusHint(id_)).replace('\r', '\n'));
    statusItems_[Command::ChangeWorkDate]->setText(q(id_.WorkDate.toDisplay()));
    statusItems_[Command::SideMenuOnce]->show();
    {
        FreezeRedraw freeze(this);
        // First sign-in, or a return to companies or sign-in, lands on the companies page with the
        // first general row marked; any other remembered page comes back with its top dock and
        // view options.
        if (!ReturnPage || ReturnPage == Page::Companies || ReturnPage == Page::SignIn) {
            sideBox_->setCurrentIndex(0);
            if (auto* list = sideGroupList(Command::SideGeneral)) {
                const QSignalBlocker block(list);
                list->setCurrentRow(0);
            }
            ReturnPage = Page::Companies;
        } else {
            showTopDock(true);
            ApplyViewOptions();
        }
        // ReturnPage is set on both paths, so it is never empty here.
        ShowPage(*ReturnPage);
    }
    Settings& s = id_.settings();
    // readInt defaults to 2023, so keyExists is what limits this to a year 2023 actually stored;
    // when the newer 2023 key is still missing, settings open with save pressed.
    if (s.readInt(keys::SecConfig, keys::TabelaIrsAno, 2023) == 2023 &&
        s.keyExists(keys::SecConfig, keys::TabelaIrsAno) && !s.keyExists(keys::SecConfig, keys::TabelaIrs2023v3)) {
        EnterModalOption("Configuração");
        commands_->openSettingsWindow(true);
        LeaveModalOption();
    }
}

void MainWindow::signInAgain(bool focusDate) {
    // On the sign-in page already, only the form restarts; otherwise the page is remembered and
    // the frame hidden first.
    if (currentPage() != shell::Page::SignIn) {
        FreezeRedraw freeze(this);
        ReturnPage = currentPage();
        ShowPage(shell::Page::SignIn);
        showTopDock(false);
        sideDock_->hide();
        tabs_->hide();
    }
    signIn_->startAgain(focusDate);
}

} // namespace tavernix::ui
