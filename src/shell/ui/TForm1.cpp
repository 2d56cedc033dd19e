/*
 * Builds and drives the program's main window: menus, a toolbar, a side menu, a status bar and a
 * stack of pages whose stack index equals the page number. Every menu item, toolbar action,
 * side-menu item and status button passes a command number to ExecuteOption, which looks the
 * number up and shows a page, opens a registered window, toggles the view or runs a utility. The
 * list pages fill their tables through data_->list with an ordering kept in order_. The window
 * opens on sign-in page 22, then moves to the company list, and opening a company leads to page
 * 20. Modal options show blank page 0 between EnterModalOption and LeaveModalOption, and ShowPage
 * restores the earlier page afterwards.
 */
#include "shell/ui/TForm1.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDesktopServices>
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

#include "shell/Dialogs.h"
#include "shell/GridExport.h"
#include "shell/Identity.h"
#include "shell/SettingsKeys.h"
#include "shell/SignIn.h"
#include "shell/UserError.h"
#include "shell/ui/RowTableModel.h"
#include "shell/ui/SplashWindow.h"
#include "shell/ui/TFormConfigurar.h"
#include "shell/ui/TFormTabUsers.h"
#include "shell/ui/Themes.h"

namespace tavernix::ui {

// Milliseconds the splash stays painted before a company is opened, giving it time to show before
// the blocking open.
int TForm1::CompanyOpenWaitMs = 500;

// One list page: its grid, the model behind it, the row-count footer and its buttons keyed by
// caption text. pageButton and pageButtonClicked look buttons up by that exact caption, including
// the '&'.
struct TForm1::ListPage {
    QWidget* widget = nullptr;
    QTableView* grid = nullptr;
    RowTableModel* model = nullptr;
    QLabel* footer = nullptr;
    std::map<QString, QPushButton*> buttons;
};

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString q(const char* s) { return QString::fromUtf8(s); }

// Stops repainting of a window for the life of the object.
struct FreezeRedraw {
    // Turns repainting off for the life of the object and back on in the destructor, so a series
    // of layout changes shows as one step.
    explicit FreezeRedraw(QWidget* w) : w_(w) { w_->setUpdatesEnabled(false); }
    ~FreezeRedraw() { w_->setUpdatesEnabled(true); }
    QWidget* w_;
};

// Pages 3 to 19 are the plain tables that get Insert/Edit/Delete/Print buttons and open an
// "Editor<page>" window.
bool isTablePage(int page) { return page >= 3 && page <= 19; }

} // namespace

// Joins DocsFolder with "<topic>.html" and makes it a local-file URL; for example, topic "ajuda"
// gives DocsFolder/ajuda.html.
QUrl HelpPageUrl(const TID& id, const std::string& topic) {
    const auto page = id.DocsFolder / (topic + ".html");
    return QUrl::fromLocalFile(QString::fromStdString(page.string()));
}

// openUrl and startProgram are replaceable members; by default they go to QDesktopServices and a
// detached QProcess.
TForm1::TForm1(TID& id, MainSettings& main, QWidget* parent) : QMainWindow(parent), id_(id), main_(main) {
    setObjectName("Form1");
    setWindowTitle(q(id_.DisplayName));
    openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    startProgram = [](const QString& program) { QProcess::startDetached(program, {}); };

    buildMenus();
    buildToolbar();
    buildSideMenu();
    buildPages();
    buildStatusBar();

    // ApplyViewOptions uses viewActions_, tabs_, sideDock_ and statusItems_, so it must run after
    // all the build steps.
    ApplyViewOptions();
    ApplyTheme(id_.ThemeIndex);

    // Creation ends on the sign-in page with the top dock, side menu and tabs hidden.
    showTopDock(false);
    sideDock_->hide();
    tabs_->hide();
    ShowPage(22);
    resize(1024, 740);
}

TForm1::~TForm1() = default;

// ---------------------------------------------------------------------------- building

QAction* TForm1::command(QMenu* menu, const QString& caption, int number, const QKeySequence& key) {
    // Every menu entry made here goes through ExecuteOption with its number, so the command table
    // decides what happens, not the menu.
    QAction* a = menu->addAction(caption);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, number] { ExecuteOption(number); });
    return a;
}

void TForm1::buildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* files = bar->addMenu("&Ficheiros");
    command(files, "Gestão de firmas", 101, QKeySequence("Ctrl+G"));
    command(files, "Ficheiro de &Funcionários", 102, QKeySequence("Ctrl+F"));
    files->addSeparator();
    // Reuses number 101, so this item does the same thing as "Gestão de firmas".
    command(files, "Mudar de Firma", 101);
    files->addSeparator();
    command(files, "Sair do programa", 9999, QKeySequence("Ctrl+X"));

    QMenu* tables = bar->addMenu("&Tabelas");
    // Captions are taken from the command table for these numbers, so FindCommand must know each
    // of them.
    for (int n : {103, 104, 105, 106, 107, 108, 109}) command(tables, q(shell::FindCommand(n)->caption), n);
    tables->addSeparator();
    for (int n = 110; n <= 117; ++n) command(tables, q(shell::FindCommand(n)->caption), n);
    tables->addSeparator();
    command(tables, "Grupos de Abonos e Faltas", 118);

    // This title is later replaced by applyCompanyCaptions with the open company's caption.
    processingMenu_ = bar->addMenu("&Processamento: ");
    command(processingMenu_, "Processamento normal", 120);
    command(processingMenu_, "Processamento especial", 380);
    QAction* pick = processingMenu_->addAction("Seleccionar processamento");
    connect(pick, &QAction::triggered, this, [this] { openWindow("ProcessamentosEfectuados", 20, false, {}, false); });
    processingMenu_->addSeparator();
    command(processingMenu_, "Emitir recibos", 350);
    command(processingMenu_, "Declaração anual de rendimentos", 121);

    QMenu* maps = bar->addMenu("&Mapas");
    for (int n : {390, 303, 304, 301, 302, 305}) command(maps, q(shell::FindCommand(n)->caption), n);
    maps->addSeparator();
    for (int n : {306, 308, 310, 311, 312, 313, 309, 360}) command(maps, q(shell::FindCommand(n)->caption), n);
    command(maps, "Sobretaxa 3,5% 2013", 370)->setVisible(false);

    QMenu* utils = bar->addMenu("&Utilitários");
    command(utils, "Copias de segurança", 510);
    command(utils, "Manutenção de ficheiros", 520);
    command(utils, "Configurar programa", 530);
    utils->addSeparator();
    command(utils, "Mudar de Utilizador", 560);
    command(utils, "Configurar chaves de acesso", 570);
    utils->addSeparator();
    QMenu* view = utils->addMenu("&Visualizar");
    viewActions_[541] = command(view, "Menu Lateral", 541);
    viewActions_[542] = command(view, "Barra de titulos", 542);
    viewActions_[543] = command(view, "Barras de ferramentas", 543);
    for (int n : {541, 542, 543}) viewActions_[n]->setCheckable(true);
    // The title-tab and toolbar toggles start disabled and only the side-menu toggle can be used;
    // their checked state still follows ShowTitleTabs through ApplyViewOptions.
    viewActions_[542]->setEnabled(false);
    viewActions_[543]->setEnabled(false);
    view->addSeparator();
    command(view, "VISUALIZAR - Repor opções por defeito", 549);
    QMenu* themes = utils->addMenu("&Temas do ecrã");
    themeGroup_ = new QActionGroup(this);
    // Theme actions sit in one exclusive group and are kept in themeActions_ by theme number so
    // ApplyTheme can check the right one; hidden themes stay selectable by number.
    for (const auto& t : shell::Themes()) {
        QAction* a = themes->addAction(q(t.caption));
        a->setCheckable(true);
        a->setVisible(!t.hidden);
        themeGroup_->addAction(a);
        themeActions_[t.number] = a;
        const int n = t.number;
        connect(a, &QAction::triggered, this, [this, n] { ApplyTheme(n); });
    }
    QMenu* reports = utils->addMenu("Configurar mapas");
    const std::pair<const char*, int> styles[] = {{"Estilo Azul (normal)", 1}, {"Estilo Cinzento", 2},
                                                  {"Estilo Monocromático", 3}, {"Estilo Cores Vivas", 4}};
    auto* styleGroup = new QActionGroup(this);
    // Each style is written at once both to id_.ReportStyle and to the settings under
    // SecMapas/EstiloMapas.
    for (auto [caption, n] : styles) {
        QAction* a = reports->addAction(q(caption));
        a->setCheckable(true);
        styleGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, n] {
            id_.ReportStyle = n;
            id_.settings().writeInt(keys::SecMapas, keys::EstiloMapas, n);
        });
    }
    // The checks are set again each time the menu opens, from id_.ReportStyle: action i is checked
    // when the style equals i+1. For example, style 3 checks "Estilo Monocromático", the third
    // action.
    connect(reports, &QMenu::aboutToShow, this, [this, styleGroup] {
        const auto actions = styleGroup->actions();
        for (int i = 0; i < actions.size(); ++i) actions[i]->setChecked(id_.ReportStyle == i + 1);
    });
    reports->addSeparator();
    QAction* margins = reports->addAction("Configurar margens");
    connect(margins, &QAction::triggered, this, [this] { openWindow("MargensMapas", currentPage(), false, {}, false); });

    QMenu* help = bar->addMenu("&Ajuda");
    command(help, "Instruções do programa", 610, QKeySequence(Qt::Key_F1));
    command(help, "Instruções ON-LINE", 635);
    command(help, "Instruções em formato PDF", 636);
    help->addSeparator();
    command(help, "Página do Tavernix", 641);
    command(help, "Portal das Finanças", 642);
    command(help, "Segurança Social", 643);
    QMenu* mail = help->addMenu("Enviar E-Mail");
    command(mail, "Suporte e erros", 651);
    help->addSeparator();
    command(help, "Procurar actualização", 620);
    command(help, "Suporte remoto on-line", 630);
    help->addSeparator();
    command(help, "Acerca do Tavernix ...", 660);
}

void TForm1::buildToolbar() {
    toolbar_ = addToolBar("Barra de ferramentas");
    toolbar_->setObjectName("ToolbarPrincipal");
    toolbar_->setMovable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    struct Item {
        const char* caption;
        QStyle::StandardPixmap icon;
        int number;
        const char* hint;
    };
    const Item items[] = {{"Firmas", QStyle::SP_DirHomeIcon, 101, "Gestão de firmas"},
                          {"Funcionários", QStyle::SP_FileDialogDetailedView, 102, "Ficheiro de funcionários"},
                          {"Processamentos", QStyle::SP_BrowserReload, 120, "Processamento normal"},
                          {"Calculadora", QStyle::SP_ComputerIcon, 9001, "Calculadora do Windows"},
                          {"Sair", QStyle::SP_DialogCloseButton, 9999, "Sair do programa"}};
    for (const auto& it : items) {
        // Puts a separator before the calculator entry, which splits the file commands from the
        // utilities.
        if (it.number == 9001) toolbar_->addSeparator();
        QAction* a = toolbar_->addAction(style()->standardIcon(it.icon), q(it.caption));
        a->setToolTip(q(it.hint));
        const int n = it.number;
        connect(a, &QAction::triggered, this, [this, n] { ExecuteOption(n); });
    }
    toolbar_->addSeparator();
    companyLabel_ = new QLabel(toolbar_);
    companyLabel_->setObjectName("CompanyLabel");
    // Plain text so that a "&" in a company name is not taken as markup.
    companyLabel_->setTextFormat(Qt::PlainText); // a "&" in a company name is shown as it is
    QFont f = companyLabel_->font();
    f.setBold(true);
    companyLabel_->setFont(f);
    toolbar_->addWidget(companyLabel_);
}

void TForm1::buildSideMenu() {
    sideDock_ = new QDockWidget(this);
    sideDock_->setObjectName("MenuLateral");
    sideDock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
    sideBox_ = new QToolBox(sideDock_);
    sideBox_->setMinimumWidth(200);
    // Each section becomes a QToolBox page, and each group in it becomes a list named
    // "Grupo<number>" kept in sideLists_.
    for (const auto& section : shell::SideMenu()) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(2, 2, 2, 2);
        for (const auto& group : section.groups) {
            auto* box = new QGroupBox(q(group.caption), page);
            auto* inner = new QVBoxLayout(box);
            inner->setContentsMargins(2, 2, 2, 2);
            auto* list = new QListWidget(box);
            list->setObjectName(QString("Grupo%1").arg(group.number));
            // '&' is dropped because list items have no mnemonics; for example, "&Tabelas" shows
            // as "Tabelas".
            for (const auto& item : group.items) list->addItem(QString(q(item.caption)).remove('&'));
            // Fixed to the height of all rows plus 6 so no scrollbar appears; for example, 4 rows
            // of 18 px give 78 px.
            list->setFixedHeight(list->sizeHintForRow(0) * static_cast<int>(group.items.size()) + 6);
            list->setFrameShape(QFrame::NoFrame);
            inner->addWidget(list);
            layout->addWidget(box);
            sideLists_[group.number] = list;
            const int number = group.number;
            // Clicks and activations both send the group number and row index to ExecuteOption,
            // which hands them to sideItemChosen through the SideGroup action.
            connect(list, &QListWidget::itemClicked, this,
                    [this, number, list](QListWidgetItem* item) { ExecuteOption(number, list->row(item)); });
            connect(list, &QListWidget::itemActivated, this,
                    [this, number, list](QListWidgetItem* item) { ExecuteOption(number, list->row(item)); });
        }
        layout->addStretch();
        sideBox_->addItem(page, q(section.caption));
    }
    // Changing section clears the marks in every group and puts the section caption in the dock
    // title.
    connect(sideBox_, &QToolBox::currentChanged, this, [this](int index) {
        clearSideSelections();
        sideDock_->setWindowTitle(sideBox_->itemText(index));
    });
    sideDock_->setWindowTitle(sideBox_->itemText(0));
    sideDock_->setWidget(sideBox_);
    addDockWidget(Qt::LeftDockWidgetArea, sideDock_);
}

void TForm1::buildStatusBar() {
    QStatusBar* bar = statusBar();
    auto* light = new QLabel(bar);
    light->setObjectName("StatusLight");
    light->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16));
    light->setToolTip("Verde = Nada pendente para gravar");
    bar->addWidget(light);
    // Each status button runs its number through ExecuteOption and is kept in statusItems_, where
    // ApplyViewOptions, finishSignIn and ExecuteOption read it.
    auto item = [&](int number, const QString& text, const QString& hint, bool checkable) {
        auto* b = new QToolButton(bar);
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setCheckable(checkable);
        connect(b, &QToolButton::clicked, this, [this, number] { ExecuteOption(number); });
        statusItems_[number] = b;
        bar->addWidget(b);
        return b;
    };
    item(2191, q(id_.ProgramName + " " + id_.VersionText + " - Rede"), "Versão de rede", false);
    // The side-menu toggle stays hidden until finishSignIn shows it.
    item(2194, "Menu", "Mostrar/Ocultar menu lateral", true)->hide();
    item(2197, "Ecrã", "Activar/Desactivar écrã inteiro", false);
    item(2198, "U:", "Utilizador e Posto de Trabalho", false);
    item(2199, q(id_.WorkDate.toDisplay()), "Data de Trabalho", false);
}

// A compact menu bar with exit and help buttons, placed on pages 1 and 22 where the main menu bar
// and toolbar are hidden.
QWidget* TForm1::buildSmallToolbar(QWidget* parent) {
    auto* bar = new QMenuBar(parent);
    QMenu* files = bar->addMenu("&Ficheiros");
    command(files, "&Sair do programa", 9999);
    QMenu* support = bar->addMenu("S&uporte");
    QMenu* problems = support->addMenu("&Resolução de Problemas");
    command(problems, "VISUALIZAR - Repor opções por defeito", 549);
    connect(problems->addAction("TEMAS - Drumlin (normal)"), &QAction::triggered, this, [this] { ApplyTheme(13); });
    connect(problems->addAction("TEMAS - Desactivar Temas"), &QAction::triggered, this, [this] { ApplyTheme(99); });
    command(support, "Procurar actualização", 620);
    command(support, "Suporte remoto on-line", 630);
    QMenu* help = bar->addMenu("&Ajuda");
    command(help, "&Instruções do programa", 610);

    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addStretch();
    auto* helpButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), "Instruções           F1", row);
    helpButton->setFocusPolicy(Qt::NoFocus);
    // Help opens topic 422 when on the sign-in page and topic 610 elsewhere.
    connect(helpButton, &QPushButton::clicked, this, [this] { openHelp(currentPage() == 22 ? 422 : 610); });
    auto* exitButton =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), "Sair do programa Ctrl+X         ", row);
    exitButton->setFocusPolicy(Qt::NoFocus);
    connect(exitButton, &QPushButton::clicked, this, [this] { ExecuteOption(9999); });
    layout->addWidget(helpButton);
    layout->addWidget(exitButton);
    return row;
}

// The ListPage is owned by lists_ through a unique_ptr, so the reference returned stays valid
// after the move into the map.
TForm1::ListPage& TForm1::makeListPage(int page, const std::vector<QString>& buttons) {
    auto lp = std::make_unique<ListPage>();
    lp->widget = new QWidget;
    auto* layout = new QVBoxLayout(lp->widget);
    lp->grid = new QTableView(lp->widget);
    lp->grid->setObjectName(QString("Grid%1").arg(page));
    lp->model = new RowTableModel(lp->grid);
    lp->grid->setModel(lp->model);
    lp->grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    lp->grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lp->grid->setAlternatingRowColors(true);
    lp->grid->verticalHeader()->hide();
    lp->grid->verticalHeader()->setDefaultSectionSize(22);
    lp->grid->horizontalHeader()->setStretchLastSection(true);
    lp->grid->horizontalHeader()->setDefaultSectionSize(140);
    lp->grid->horizontalHeader()->setSectionsClickable(true);
    lp->grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter makes Enter on the grid act like a double-click.
    lp->grid->installEventFilter(this);
    // A header click asks the model to sort, and the model answers through onSortRequested; the
    // field name is stored in order_ and the page is read again, so the data query does the
    // ordering.
    connect(lp->grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, page](int column) { lists_[page]->model->sort(column, Qt::AscendingOrder); });
    lp->model->onSortRequested = [this, page](const std::string& field) {
        order_[page] = field;
        RefreshPage();
    };
    connect(lp->grid, &QTableView::doubleClicked, this, [this, page] { gridActivated(page); });
    connect(lp->grid, &QWidget::customContextMenuRequested, this,
            [this, page](const QPoint& pos) { showGridMenu(page, pos); });
    lp->footer = new QLabel(lp->widget);
    lp->footer->setObjectName(QString("Footer%1").arg(page));
    lp->footer->setTextFormat(Qt::PlainText);
    auto* buttonRow = new QHBoxLayout;
    for (const QString& caption : buttons) {
        auto* b = new QPushButton(caption, lp->widget);
        connect(b, &QPushButton::clicked, this, [this, page, caption] { pageButtonClicked(page, caption); });
        lp->buttons[caption] = b;
        buttonRow->addWidget(b);
    }
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    layout->addWidget(lp->grid, 1);
    layout->addWidget(lp->footer);
    auto& ref = *lp;
    lists_[page] = std::move(lp);
    return ref;
}

// Pages are added in index order, so stack index p is page p, which currentPage, ShowPage and
// lists_ all rely on.
void TForm1::buildPages() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    tabs_ = new QTabBar(central);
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

    for (int p = 0; p < shell::kPageCount; ++p) {
        QWidget* w = nullptr;
        if (p == 0) {
            // Page 0 stays blank and is shown while a modal option runs.
            w = new QWidget;
        } else if (p == 1) {
            auto& lp = makeListPage(1, {"&Seleccionar", "&Editar / Ver", "&Nova Firma", "Apagar Firma", "&Imprimir"});
            // The small toolbar and heading are put above the button row, and the active-companies
            // checkbox goes below the footer.
            auto* box = qobject_cast<QVBoxLayout*>(lp.widget->layout());
            box->insertWidget(0, buildSmallToolbar(lp.widget));
            auto* heading = new QLabel("Selecção e Manutenção de Firmas", lp.widget);
            QFont f = heading->font();
            f.setPointSize(f.pointSize() + 4);
            f.setBold(true);
            heading->setFont(f);
            box->insertWidget(1, heading);
            onlyActive_ = new QCheckBox("Mostrar só as firmas ativas", lp.widget);
            box->addWidget(onlyActive_);
            // The choice is saved, and the company list is placed again on the current company
            // under the new filter.
            connect(onlyActive_, &QCheckBox::clicked, this, [this](bool on) {
                id_.settings().writeBool(keys::SecConfig, keys::MostrarSoFirmasAtivas, on);
                PositionCompanyList();
                if (currentPage() == 1) lists_[1]->grid->setFocus();
            });
            w = lp.widget;
        } else if (p == 2) {
            w = makeListPage(2, {"&Editar / Ver", "&Novo Funcionário", "Apagar  Funcionário", "Imprimir"}).widget;
        } else if (p == 20) {
            auto& lp = makeListPage(20, {"Processamento Automatico", "Processamento Manual", "Processamentos efectuados",
                                         "Ficha do Funcionário", "Ajuda"});
            w = lp.widget;
        } else if (p == 21) {
            auto& lp = makeListPage(21, {"&Ver / Editar", "Limpar", "&Recalcular", "Individual", "Colectiva", "Ajuda"});
            w = lp.widget;
        } else if (p == 22) {
            w = buildSignInPage();
        } else {
            // Table pages 3 to 19 share one set of buttons, which ShowPage hides or disables on
            // pages 9 and 19.
            w = makeListPage(p, {"&Inserir", "&Editar", "Apagar", "Imprimir"}).widget;
        }
        stack_->addWidget(w);
    }
}

QWidget* TForm1::buildSignInPage() {
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    outer->addWidget(buildSmallToolbar(page));
    outer->addStretch();
    auto* panel = new QGroupBox("Inicio de Sessão", page);
    panel->setObjectName("PainelLogin");
    panel->setMaximumWidth(420);
    auto* form = new QVBoxLayout(panel);
    auto addField = [&](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, panel);
        label->setBuddy(field);
        form->addWidget(label);
        form->addWidget(field);
    };
    userName_ = new QLineEdit(panel);
    userName_->setObjectName("EditUserName");
    // Name and key are limited to 20 characters; the key field turns its text to upper case
    // through MakeUpperCaseField.
    userName_->setMaxLength(20);
    addField("&Nome do Utilizador", userName_);
    userKey_ = new QLineEdit(panel);
    userKey_->setObjectName("EditUserPass");
    userKey_->setMaxLength(20);
    userKey_->setEchoMode(QLineEdit::Password);
    MakeUpperCaseField(userKey_);
    addField("&Palavra Chave", userKey_);
    workDate_ = new QDateEdit(panel);
    workDate_->setObjectName("EditWorkDate");
    workDate_->setCalendarPopup(true);
    workDate_->setDisplayFormat("dd-MM-yyyy");
    workDate_->setDate(QDate(id_.WorkDate.year(), id_.WorkDate.month(), id_.WorkDate.day()));
    // The event filter moves Enter on the date to the Continue button.
    workDate_->installEventFilter(this);
    addField("&Data de Trabalho", workDate_);
    auto* buttons = new QHBoxLayout;
    continue_ = new QPushButton("&Continuar", panel);
    continue_->setDefault(true);
    auto* exitButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QString(), panel);
    exitButton->setToolTip("Sair do programa");
    auto* helpButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), QString(), panel);
    helpButton->setToolTip("Instruções");
    buttons->addWidget(continue_);
    buttons->addStretch();
    buttons->addWidget(helpButton);
    buttons->addWidget(exitButton);
    form->addLayout(buttons);
    connect(continue_, &QPushButton::clicked, this, &TForm1::BtnLoginClick);
    connect(exitButton, &QPushButton::clicked, this, [this] { ExecuteOption(9999); });
    connect(helpButton, &QPushButton::clicked, this, [this] { openHelp(422); });
    // Enter moves from field to field.
    connect(userName_, &QLineEdit::returnPressed, this, [this] { userKey_->setFocus(); });
    connect(userKey_, &QLineEdit::returnPressed, this, [this] { workDate_->setFocus(); });
    auto* centre = new QHBoxLayout;
    centre->addStretch();
    centre->addWidget(panel);
    centre->addStretch();
    outer->addLayout(centre);
    outer->addStretch(2);
    return page;
}

// Enter on the date field moves focus to Continue; Enter on any list grid acts as activation of
// that page. Everything else goes to the base class.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && watched == workDate_) {
            continue_->setFocus();
            return true;
        }
        for (auto& [page, lp] : lists_)
            if (watched == lp->grid && enter) {
                gridActivated(page);
                return true;
            }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------- pages

int TForm1::currentPage() const { return stack_->currentIndex(); }
QString TForm1::pageTitle() const { return titleLabel_->text(); }
// These accessors return null for a page or number that was never built, instead of inserting into
// the maps.
QTableView* TForm1::grid(int page) const { return lists_.count(page) ? lists_.at(page)->grid : nullptr; }
RowTableModel* TForm1::model(int page) const { return lists_.count(page) ? lists_.at(page)->model : nullptr; }
QLabel* TForm1::footer(int page) const { return lists_.count(page) ? lists_.at(page)->footer : nullptr; }
QPushButton* TForm1::pageButton(int page, const QString& caption) const {
    if (!lists_.count(page)) return nullptr;
    auto& b = lists_.at(page)->buttons;
    auto it = b.find(caption);
    return it == b.end() ? nullptr : it->second;
}
QToolButton* TForm1::statusItem(int n) const { return statusItems_.count(n) ? statusItems_.at(n) : nullptr; }
QAction* TForm1::themeAction(int n) const { return themeActions_.count(n) ? themeActions_.at(n) : nullptr; }
QAction* TForm1::viewAction(int n) const { return viewActions_.count(n) ? viewActions_.at(n) : nullptr; }
QListWidget* TForm1::sideGroupList(int g) const { return sideLists_.count(g) ? sideLists_.at(g) : nullptr; }
bool TForm1::topDockVisible() const { return !toolbar_->isHidden() && !menuBar()->isHidden(); }

// Returns the model row at the grid's current index; the model decides what an invalid index
// gives.
const shell::ListRow* TForm1::currentRow(int page) const {
    if (!lists_.count(page)) return nullptr;
    const auto& lp = *lists_.at(page);
    return lp.model->row(lp.grid->currentIndex().row());
}

void TForm1::showTopDock(bool show) {
    menuBar()->setVisible(show);
    toolbar_->setVisible(show);
}

// An out-of-range page falls back to the company list. shownPage_ tracks the page last shown
// through here, which can differ from the stack while a modal option shows page 0.
void TForm1::ShowPage(int page) {
    if (page < 0 || page >= shell::kPageCount) page = 1;
    const int leaving = shownPage_;
    if (leaving != page) {
        // What a page sets up on its table stops when the user leaves it.
        if (leaving == 2) ResetListIndex();
        if (leaving == 1) order_[1].clear();
    }
    shownPage_ = page;
    stack_->setCurrentIndex(page);
    const auto& info = shell::Page(page);
    QString title = q(info.title);
    // Page 9's title depends on the IRS table choice and zone in main_.
    if (page == 9) title = q(shell::IncomeTaxPageTitle(main_.Irs2023T2 != 0, main_.IrsZone));
    if (page == 20 && data_) {
        applyCompanyCaptions();
        const auto c = data_->captions();
        if (!c.pageTitle.empty()) title = q(c.pageTitle);
    }
    titleLabel_->setText(title);
    tabs_->setTabText(0, title);
    // A non-empty print heading for the page wins; otherwise the screen title is printed.
    PrintTitle = *info.printHeading ? q(info.printHeading) : title;
    PrintMarginLeft = info.marginLeft;
    PrintMarginRight = info.marginRight;
    // With the 2023 tables on, the edit buttons of page 9 are hidden, and they are shown again
    // when that choice is off.
    if (page == 9 && main_.Irs2023T2) {
        // The 2023 tables change only through their scripts.
        for (const char* b : {"&Inserir", "&Editar", "Apagar"}) lists_[9]->buttons[b]->hide();
    } else if (page == 9) {
        for (const char* b : {"&Inserir", "&Editar", "Apagar"}) lists_[9]->buttons[b]->show();
    }
    // Only a supervisor may insert, edit or delete on page 19, the users table.
    if (page == 19)
        for (const char* b : {"&Inserir", "&Editar", "Apagar"})
            lists_[19]->buttons[b]->setEnabled(id_.SignedUserIsSupervisor);
    RefreshPage();
    if (lists_.count(page)) lists_[page]->grid->setFocus();
}

// Reads the current page's rows with its ordering and filters. It then places the cursor on the
// row it was on, found by key, or for a fresh company list on the current company. A read error
// leaves the grid empty and shows the message.
void TForm1::RefreshPage() {
    const int page = currentPage();
    if (!lists_.count(page) || !data_) return;
    shell::ListQuery query;
    query.orderBy = order_[page];
    query.onlyActiveCompanies = onlyActive_->isChecked();
    query.irs2023T2 = main_.Irs2023T2 != 0;
    query.irsZone = main_.IrsZone;
    auto& lp = *lists_[page];
    // The key is read before setData replaces the rows, so the same record can be found again
    // after reloading.
    const std::string keep = currentRow(page) ? currentRow(page)->key : std::string();
    try {
        lp.model->setData(data_->list(page, query));
    } catch (const std::exception& e) {
        lp.model->setData({});
        ShowDialog(e.what(), DialogKind::Error, Ok);
    }
    lp.footer->setText(q(shell::FooterText(page, lp.model->rowCount())));
    if (lp.model->rowCount() > 0) lp.grid->resizeColumnsToContents();
    else lp.grid->horizontalHeader()->resizeSections(QHeaderView::Interactive);
    lp.grid->horizontalHeader()->setStretchLastSection(true);
    int select = 0;
    // On the company list with no row kept, the target is the open company's code. Otherwise it is
    // the kept key, and the last row with an equal key is chosen.
    const std::string want = page == 1 && keep.empty() ? (data_ ? data_->currentCompanyCode() : "") : keep;
    for (int r = 0; r < lp.model->rowCount(); ++r)
        if (lp.model->row(r)->key == want) select = r;
    if (page == 1 && keep.empty()) {
        // On the first code not below the current company.
        for (int r = lp.model->rowCount() - 1; r >= 0; --r)
            if (lp.model->row(r)->key >= want) select = r;
    }
    if (lp.model->rowCount() > 0) lp.grid->setCurrentIndex(lp.model->index(select, 0));
}

// Drops the ordering of the page on the stack; it is read again only when that page is the one
// ShowPage last showed.
void TForm1::ResetListIndex() {
    order_[currentPage()].clear();
    if (shownPage_ == currentPage()) RefreshPage();
}

// RefreshPage always works on the page on the stack, so page 1 is put on the stack briefly and
// then put back. Clearing the current index makes RefreshPage place the cursor on the current
// company.
void TForm1::PositionCompanyList() {
    order_[1].clear();
    if (!data_) return;
    const int shown = currentPage();
    stack_->setCurrentIndex(1);
    lists_[1]->grid->setCurrentIndex({});
    RefreshPage();
    stack_->setCurrentIndex(shown);
}

void TForm1::applyCompanyCaptions() {
    if (!data_) return;
    const auto c = data_->captions();
    companyLabel_->setText(q(c.label));
    // '&' is doubled so Qt shows it instead of taking it as a mnemonic; an empty caption falls
    // back to the default title.
    processingMenu_->setTitle(c.menuCaption.empty() ? QString("&Processamento: ")
                                                    : q(c.menuCaption).replace("&", "&&"));
}

void TForm1::clearSideSelections() {
    for (auto& [n, list] : sideLists_) {
        // Signals are blocked so clearing the marks does not reach handlers connected to the
        // lists.
        const QSignalBlocker block(list);
        list->clearSelection();
        list->setCurrentRow(-1);
    }
}

void TForm1::showPageCommand(int page) {
    // The company list is shown on its own, without menu bar, toolbar, side menu or tabs; it has
    // its own small toolbar. Redraw is frozen so the changes show at once.
    if (page == 1) {
        FreezeRedraw freeze(this);
        showTopDock(false);
        sideDock_->hide();
        tabs_->hide();
        ShowPage(1);
        return;
    }
    ShowPage(page);
}

// ---------------------------------------------------------------------------- dispatcher

void TForm1::ExecuteOption(int number, int item) {
    using A = shell::CommandAction;
    const shell::CommandInfo* c = shell::FindCommand(number);
    // Numbers not in the command table show a warning titled for that number and do nothing more.
    if (!c) {
        ShowDialog(shell::UnavailableText(), DialogKind::Warning, Ok, shell::UnavailableTitle(number));
        return;
    }
    switch (c->action) {
    case A::Page:
        clearSideSelections();
        showPageCommand(c->page);
        break;
    case A::Window:
        // Option 530 opens the settings dialog inside the modal bracket, so page 0 and the
        // option's title show while it runs.
        if (number == 530) {
            EnterModalOption(q(c->title));
            openSettingsWindow(false);
            LeaveModalOption();
            break;
        }
        // Window commands with no registered handler are ignored.
        if (!hasWindow(c->window)) break;
        openWindow(c->window, currentPage(), false, q(c->title), true);
        // Some windows move to a fixed page after they close.
        if (c->thenPage >= 0) ShowPage(c->thenPage);
        break;
    case A::Redirect: ExecuteOption(c->target); break;
    case A::Help: openHelp(c->target); break;
    case A::Web: openUrl(QUrl(q(shell::WebAddressFor(id_.settings(), c->webKey)))); break;
    case A::ToggleSideMenu:
        // Each toggle flips the flag, applies it and saves it under SecInterface.
        id_.ShowSideMenu = !id_.ShowSideMenu;
        ApplyViewOptions();
        id_.settings().writeBool(keys::SecInterface, keys::MostrarMenuLateral, id_.ShowSideMenu);
        break;
    case A::ToggleTitleTabs:
        id_.ShowTitleTabs = !id_.ShowTitleTabs;
        ApplyViewOptions();
        id_.settings().writeBool(keys::SecInterface, keys::MostrarAbas, id_.ShowTitleTabs);
        break;
    case A::ToggleToolbars:
        id_.ShowToolbars = !id_.ShowToolbars;
        ApplyViewOptions();
        id_.settings().writeBool(keys::SecInterface, keys::MostrarBarra, id_.ShowToolbars);
        break;
    case A::ResetView:
        // Resets the three view flags in memory and in the settings without calling
        // ApplyViewOptions.
        id_.ShowSideMenu = id_.ShowTitleTabs = id_.ShowToolbars = true;
        id_.settings().writeBool(keys::SecInterface, keys::MostrarMenuLateral, true);
        id_.settings().writeBool(keys::SecInterface, keys::MostrarAbas, true);
        id_.settings().writeBool(keys::SecInterface, keys::MostrarBarra, true);
        break;
    case A::Update:
        // An update runner that returns -1 closes the main window.
        if (runUpdate && runUpdate() == -1) close();
        break;
    case A::About:
        // About and the one-time side-menu toggle beep and do nothing on the company list and
        // sign-in pages.
        if (currentPage() == 1 || currentPage() == 22) {
            BeepWarning();
            break;
        }
        ShowDialog(id_.DisplayName + "\r\n\r\nVersão " + id_.VersionText + "\r\nPublicação " + id_.PublicationDate,
                   DialogKind::Information, Ok, "Acerca do " + id_.ProgramName);
        break;
    case A::SideMenuOnce:
        if (currentPage() == 1 || currentPage() == 22) {
            BeepWarning();
            break;
        }
        // Shows or hides the dock for this session only, without changing ShowSideMenu or the
        // settings; the status button stays checked while the menu is hidden.
        sideDock_->setVisible(sideDock_->isHidden());
        statusItems_[2194]->setChecked(sideDock_->isHidden());
        break;
    case A::FullScreen:
        if (isMaximized()) showNormal();
        else showMaximized();
        break;
    case A::ChangeUser: signInAgain(false); break;
    case A::ChangeWorkDate: signInAgain(true); break;
    case A::Calculator:
#ifdef Q_OS_WIN
        startProgram("calc.exe");
#else
        // Outside Windows, the first calculator found on the PATH is started; if none is found,
        // nothing happens.
        for (const char* program : {"gnome-calculator", "kcalc", "galculator", "xcalc"})
            if (!QStandardPaths::findExecutable(program).isEmpty()) {
                startProgram(program);
                break;
            }
#endif
        break;
    case A::Exit: close(); break;
    case A::SideGroup: sideItemChosen(number, item); break;
    }
}

// Ignores an unknown group or an index out of its range. Page items keep their mark in the list;
// other items clear it after they run.
void TForm1::sideItemChosen(int group, int index) {
    const shell::SideGroup* g = shell::FindSideGroup(group);
    if (!g || index < 0 || index >= static_cast<int>(g->items.size())) return;
    const shell::SideItem& it = g->items[static_cast<size_t>(index)];
    const shell::CommandInfo* c = shell::FindCommand(it.command);
    if (c && c->action == shell::CommandAction::Page) {
        showPageCommand(c->page);
        return;
    }
    // Window items that carry their own title open in the modal bracket under that title; other
    // items go through the normal dispatcher.
    if (c && c->action == shell::CommandAction::Window && it.title && hasWindow(c->window)) {
        openWindow(c->window, currentPage(), false, q(it.title), true);
    } else {
        ExecuteOption(it.command);
    }
    // Windows and utilities leave no choice marked behind them.
    if (auto* list = sideGroupList(group)) {
        const QSignalBlocker block(list);
        list->clearSelection();
        list->setCurrentRow(-1);
    }
}

// Saves the title and the page to return to, then shows blank page 0 under the option's title.
// shownPage_ becomes 0, so the ShowPage in LeaveModalOption sees a change from page 0 and does not
// reset the ordering of page 1 or 2.
void TForm1::EnterModalOption(const QString& title) {
    savedTitle_ = titleLabel_->text();
    ReturnPage = currentPage();
    titleLabel_->setText(title);
    tabs_->setTabText(0, title);
    stack_->setCurrentIndex(0);
    shownPage_ = 0;
}

void TForm1::LeaveModalOption() {
    titleLabel_->setText(savedTitle_);
    tabs_->setTabText(0, savedTitle_);
    ShowPage(ReturnPage);
}

// The dock is changed only when its state differs from ShowSideMenu; the status button is checked
// when the menu is hidden. The minimum size follows the side-menu and toolbar flags.
void TForm1::ApplyViewOptions() {
    viewActions_[541]->setChecked(id_.ShowSideMenu);
    viewActions_[542]->setChecked(id_.ShowTitleTabs);
    tabs_->setVisible(id_.ShowTitleTabs);
    if (sideDock_->isHidden() == id_.ShowSideMenu) {
        sideDock_->setVisible(id_.ShowSideMenu);
        statusItems_[2194]->setChecked(!id_.ShowSideMenu);
    }
    const auto [w, h] = shell::MinimumWindowSize(id_.ShowSideMenu, id_.ShowToolbars);
    setMinimumSize(w, h);
}

void TForm1::ApplyTheme(int theme) {
    theme = shell::NormalizeTheme(theme);
    // Writes the setting only when the theme changes or the key is missing, then checks the
    // matching action and applies the palette.
    if (theme != id_.ThemeIndex || !id_.settings().keyExists(keys::SecInterface, keys::TemaActivo)) {
        id_.ThemeIndex = theme;
        id_.settings().writeInt(keys::SecInterface, keys::TemaActivo, theme);
    }
    if (auto* a = themeAction(theme)) a->setChecked(true);
    ApplyThemePalette(theme);
}

// ---------------------------------------------------------------------------- sign-in

void TForm1::BtnLoginClick() {
    if (!data_) return;
    const QDate d = workDate_->date();
    const auto r = shell::AttemptSignIn(*data_, id_, userName_->text().toStdString(), userKey_->text().toStdString(),
                                        Date(d.year(), d.month(), d.day()));
    if (!r.ok) {
        QLineEdit* focus = r.focus == shell::SignInFocus::Key ? userKey_ : userName_;
        focus->setFocus();
        focus->selectAll();
        return;
    }
    finishSignIn();
}

// Restores the active-companies filter, places the company list, and fills the user and date
// status buttons.
void TForm1::finishSignIn() {
    onlyActive_->setChecked(id_.settings().readBool(keys::SecConfig, keys::MostrarSoFirmasAtivas, false));
    PositionCompanyList();
    statusItems_[2198]->setText(q(shell::UserStatusText(id_)));
    statusItems_[2198]->setToolTip(q(shell::UserStatusHint(id_)).replace('\r', '\n'));
    statusItems_[2199]->setText(q(id_.WorkDate.toDisplay()));
    statusItems_[2194]->show();
    {
        FreezeRedraw freeze(this);
        // On first sign-in, or coming from the company list or sign-in page, the company list is
        // shown with the top dock still hidden. Otherwise the top dock comes back and the page
        // left before re-signing in is shown again.
        if (ReturnPage == -1 || ReturnPage == 1 || ReturnPage == 22) {
            sideBox_->setCurrentIndex(0);
            if (auto* list = sideGroupList(1111)) {
                const QSignalBlocker block(list);
                list->setCurrentRow(0);
            }
            ReturnPage = 1;
        } else {
            showTopDock(true);
            ApplyViewOptions();
        }
        ShowPage(ReturnPage);
    }
    Settings& s = id_.settings();
    // When the IRS table year key exists and equals 2023, but the TabelaIrs2023v3 key is missing,
    // the settings window is opened and saved without user input.
    if (s.readInt(keys::SecConfig, keys::TabelaIrsAno, 2023) == 2023 && s.keyExists(keys::SecConfig, keys::TabelaIrsAno) &&
        !s.keyExists(keys::SecConfig, keys::TabelaIrs2023v3)) {
        EnterModalOption("Configuração");
        openSettingsWindow(true);
        LeaveModalOption();
    }
}

// Remembers the page to return to and hides the whole frame, once only; a second call while
// already on page 22 keeps the first return page.
void TForm1::signInAgain(bool focusDate) {
    if (currentPage() != 22) {
        FreezeRedraw freeze(this);
        ReturnPage = currentPage();
        ShowPage(22);
        showTopDock(false);
        sideDock_->hide();
        tabs_->hide();
    }
    // Changing the work date keeps the name and key typed before, while changing user clears both.
    if (focusDate) {
        workDate_->setFocus();
    } else {
        userName_->clear();
        userKey_->clear();
        userName_->setFocus();
    }
}

// ---------------------------------------------------------------------------- windows

void TForm1::openSettingsWindow(bool pressSave) {
    TFormConfigurar window(this, id_, main_, taxChoice_);
    window.prepare();
    // In automatic mode the window is shown, painted for 100 ms and saved, with no user step.
    if (pressSave) {
        window.show();
        PaintAndWait(100);
        window.save();
        return;
    }
    // A registered hook receives the shown, non-blocking window; otherwise the dialog runs
    // modally.
    if (onSettingsWindow) {
        window.show();
        onSettingsWindow(window);
        return;
    }
    window.exec();
}

// Looks up a handler by id and passes it the page, the key of that page's current row (empty if
// none) and the insert flag. Modal calls are bracketed by Enter/LeaveModalOption; other calls
// refresh the current page afterwards.
void TForm1::openWindow(const std::string& id, int page, bool insertMode, const QString& title, bool modal) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    WindowRequest request{id, page, currentRow(page) ? currentRow(page)->key : std::string(), insertMode};
    if (modal) EnterModalOption(title);
    it->second(*this, request);
    if (modal) LeaveModalOption();
    else RefreshPage();
}

void TForm1::openHelp(int number) {
    const std::string topic = shell::HelpTopicFor(number);
    openUrl(HelpPageUrl(id_, topic));
}

// Runs on a double-click or Enter in a grid, and chooses each page's default action; table pages
// open their edit window.
void TForm1::gridActivated(int page) {
    switch (page) {
    case 1: SelectCompany(); break;
    case 2: pageButtonClicked(2, "&Editar / Ver"); break;
    case 20: pageButtonClicked(20, "Processamento Manual"); break;
    case 21: pageButtonClicked(21, "&Ver / Editar"); break;
    default:
        if (isTablePage(page)) tableInsertEdit(page, false);
    }
}

void TForm1::SelectCompany() {
    const shell::ListRow* row = currentRow(1);
    if (!row || !data_) {
        BeepWarning();
        return;
    }
    OpenCompany(row->key);
}

// Shows the splash first and waits CompanyOpenWaitMs so it is painted before the blocking open. A
// UserError shows its message, and the dialog title is left out when the error has none. On
// success the company code is kept and the side menu's second item in group 1111 is marked. Then
// page 20 shows with the top dock. The splash is closed either way.
bool TForm1::OpenCompany(std::string code) {
    ResetListIndex();
    if (splash_) {
        splash_->showWith(400, q(id_.DisplayName), "A abrir a firma ...");
        PaintAndWait(CompanyOpenWaitMs);
    }
    bool ok = false;
    try {
        ok = data_->openCompany(code);
    } catch (const UserError& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, e.title().empty() ? std::nullopt : std::optional(e.title()));
    }
    if (ok) {
        FreezeRedraw freeze(this);
        main_.CurrentCompanyCode = code;
        sideBox_->setCurrentIndex(0);
        if (auto* list = sideGroupList(1111)) {
            const QSignalBlocker block(list);
            list->setCurrentRow(1);
        }
        ShowPage(20);
        showTopDock(true);
        ApplyViewOptions();
    } else {
        lists_[1]->grid->setFocus();
    }
    if (splash_) splash_->close();
    return ok;
}

void TForm1::pageButtonClicked(int page, const QString& caption) {
    // needRow only checks that the list has rows, not that one is current; an empty list beeps.
    const bool empty = !lists_[page]->model->rowCount();
    auto needRow = [&](const char* window) {
        if (empty) BeepWarning();
        else openWindow(window, page, false, {}, false);
    };
    if (page == 1) {
        if (caption == "&Seleccionar") SelectCompany();
        else if (caption == "&Editar / Ver") needRow("Firma");
        else if (caption == "&Nova Firma") openWindow("NovaFirma", 1, true, {}, false);
        else if (caption == "Apagar Firma") needRow("ApagarFirma");
        else if (caption == "&Imprimir") PrintCurrentGrid();
        return;
    }
    if (page == 2) {
        if (caption == "&Editar / Ver") needRow("Funcionario");
        else if (caption == "&Novo Funcionário") openWindow("NovoFuncionario", 2, true, {}, false);
        else if (caption == "Apagar  Funcionário") needRow("ApagarFuncionario");
        else if (caption == "Imprimir") ExecuteOption(360);
        return;
    }
    if (page == 20) {
        if (caption == "Processamento Automatico") openWindow("ProcessamentoAutomatico", 20, false, {}, false);
        else if (caption == "Processamento Manual") needRow("ProcessamentoManual");
        else if (caption == "Processamentos efectuados") openWindow("ProcessamentosEfectuados", 20, false, {}, false);
        else if (caption == "Ficha do Funcionário") needRow("Funcionario");
        else if (caption == "Ajuda") openHelp(420);
        return;
    }
    if (page == 21) {
        if (caption == "&Ver / Editar") needRow("AcumuladosVer");
        else if (caption == "Limpar") openWindow("AcumuladosLimpar", 21, false, {}, false);
        else if (caption == "&Recalcular") openWindow("AcumuladosRecalcular", 21, false, {}, false);
        else if (caption == "Individual") needRow("DeclaracaoIndividual");
        else if (caption == "Colectiva") openWindow("DeclaracaoColectiva", 21, false, {}, false);
        else if (caption == "Ajuda") openHelp(421);
        else ShowDialog("Opção ainda não implementada.", DialogKind::Warning, Ok, "Informação");
        return;
    }
    // Captions not matched on the table pages are ignored.
    if (caption == "&Inserir") tableInsertEdit(page, true);
    else if (caption == "&Editar") tableInsertEdit(page, false);
    else if (caption == "Apagar") tableDelete(page);
    else if (caption == "Imprimir") PrintCurrentGrid();
}

void TForm1::tableInsertEdit(int page, bool insert) {
    const shell::ListRow* row = currentRow(page);
    if (!insert && !row) {
        BeepWarning();
        return;
    }
    if (page == 19 && !id_.SignedUserIsSupervisor) return;
    // Locked rows on pages 15 and 17 can be inserted next to but not edited.
    if (!insert && (page == 15 || page == 17) && row->locked) {
        ShowDialog("Este código não pode ser editado.", DialogKind::Warning, Ok, " Registo protegido");
        return;
    }
    InsertMode = insert;
    // Users are edited in their own dialog, filled from the user whose id matches the row key.
    if (page == 19) {
        shell::UserRecord user;
        if (!insert)
            for (const auto& u : data_->users())
                if (u.id == row->key) user = u;
        TFormTabUsers editor(this, *data_, insert, user, windowTitle());
        editor.exec();
        RefreshPage();
    } else if (page == 18) {
        // Page 18 has no insert window, and editing opens the group editor.
        if (!insert) openWindow("EditorGrupos", 18, false, {}, false);
    } else {
        // The window id is built from the page number; for example, page 7 opens "Editor7".
        openWindow("Editor" + std::to_string(page), page, insert, {}, false);
    }
    lists_[page]->grid->setFocus();
}

void TForm1::tableDelete(int page) {
    const shell::ListRow* row = currentRow(page);
    if (!row || !data_) {
        BeepWarning();
        return;
    }
    if (page == 19) {
        if (!id_.SignedUserIsSupervisor) return;
        // Each user whose id matches the row is offered for deletion, and the page is refreshed
        // after each confirmed deletion.
        for (const auto& u : data_->users())
            if (u.id == row->key && shell::DeleteUserConfirmed(*data_, u)) RefreshPage();
        return;
    }
    if (row->locked) {
        ShowDialog("Este código não pode ser apagado.", DialogKind::Warning, Ok, " Registo protegido");
        return;
    }
    const std::string key = row->key;
    if (!shell::ConfirmDeleteItem("Código " + key, row->description)) return;
    // Only a successful deletion beeps and reloads the list.
    if (data_->deleteRow(page, key)) {
        BeepWarning();
        RefreshPage();
    }
}

// ---------------------------------------------------------------------------- grids

namespace {

// Headers come from the model columns, and rows from the model in model order. With selectionOnly,
// a row is kept only when its index is among the selected rows.
shell::GridContent gridContent(const RowTableModel& model, const QTableView& grid, bool selectionOnly) {
    shell::GridContent g;
    for (const auto& c : model.data().columns) g.headers.push_back(c.label);
    const auto selected = grid.selectionModel() ? grid.selectionModel()->selectedRows() : QModelIndexList();
    for (int r = 0; r < model.rowCount(); ++r) {
        if (selectionOnly) {
            bool in = false;
            for (const auto& i : selected) in = in || i.row() == r;
            if (!in) continue;
        }
        g.rows.push_back(model.row(r)->cells);
    }
    return g;
}

} // namespace

// The filter index chooses the export type, and WithGridExtension sets the file name to match that
// type. Save errors reported as UserError are shown as a dialog.
void TForm1::ExportGrid(int page, bool selectionOnly, const QString& fileName, int typeIndex) {
    const auto type = shell::GridTypeFromFilterIndex(typeIndex);
    const std::string name = shell::WithGridExtension(fileName.toStdString(), type);
    try {
        shell::SaveGrid(gridContent(*lists_[page]->model, *lists_[page]->grid, selectionOnly), type, name);
    } catch (const UserError& e) {
        ShowDialog(e.what(), DialogKind::Error, Ok, e.title());
    }
}

void TForm1::showGridMenu(int page, const QPoint& pos) {
    auto& lp = *lists_[page];
    QMenu menu(this);
    // The grids are read-only: cutting, pasting and deleting are not offered.
    for (const char* hidden : {"Cor&tar selecção", "C&olar selecção", "&Apagar selecção", "&Prévisualizar"})
        menu.addAction(hidden)->setVisible(false);
    QAction* copy = menu.addAction("&Copiar selecção");
    QAction* all = menu.addAction("Seleccionar &Tudo");
    menu.addSeparator();
    QAction* saveSel = menu.addAction("Gravar selecção como ...");
    QAction* saveAll = menu.addAction("Gravar tudo como ...");
    const bool hasRows = lp.model->rowCount() > 0;
    // Copying and saving the selection are disabled on an empty grid; saving everything stays
    // available.
    copy->setEnabled(hasRows);
    saveSel->setEnabled(hasRows);
    QAction* chosen = menu.exec(lp.grid->viewport()->mapToGlobal(pos));
    if (chosen == copy) {
        const auto g = gridContent(*lp.model, *lp.grid, true);
        QString text;
        // Copies the selected rows as tab-separated cells, one line per row, for pasting into a
        // spreadsheet.
        for (const auto& r : g.rows) {
            QStringList cells;
            for (const auto& c : r) cells << q(c);
            text += cells.join('\t') + '\n';
        }
        QGuiApplication::clipboard()->setText(text);
    } else if (chosen == all) {
        lp.grid->selectAll();
    } else if (chosen == saveSel || chosen == saveAll) {
        QStringList filters = q(shell::GridExportFilter()).split('|');
        QStringList qtFilters;
        // The export filter holds description and pattern pairs split by '|'; only the
        // descriptions, at even positions, become Qt filters. The chosen one's position is passed
        // on as the type index.
        for (int i = 0; i + 1 < filters.size(); i += 2) qtFilters << filters[i];
        QString selected = qtFilters.first();
        const QString start = QDir(q(id_.DocumentsFolder.string())).filePath("Ficheiro1");
        const QString file = QFileDialog::getSaveFileName(this, chosen->text(), start, qtFilters.join(";;"), &selected);
        // Put back after the file dialog, so the program's current folder stays as before.
        id_.RestoreCurrentFolder();
        if (!file.isEmpty()) ExportGrid(page, chosen == saveSel, file, static_cast<int>(qtFilters.indexOf(selected)));
    }
}

// A given printer is used with no dialog; otherwise a dialog asks for one, and cancelling returns
// focus to the grid.
void TForm1::PrintCurrentGrid(QPrinter* target) {
    const int page = currentPage();
    if (!lists_.count(page)) return;
    auto& lp = *lists_[page];
    QPrinter own(QPrinter::HighResolution);
    QPrinter* printer = target ? target : &own;
    // Margins are taken as page units times 2.5 mm; for example, 4 gives 10 mm, with 10 mm at top
    // and bottom.
    printer->setPageMargins(QMarginsF(PrintMarginLeft * 2.5, 10, PrintMarginRight * 2.5, 10), QPageLayout::Millimeter);
    if (!target) {
        QPrintDialog dialog(printer, this);
        if (dialog.exec() != QDialog::Accepted) {
            lp.grid->setFocus();
            return;
        }
    }
    // The title, headers and cells are HTML-escaped. Inactive rows print grey and italic, as on
    // screen, with the footer text below the table.
    QString html = "<html><body><h3 align=\"center\">" + PrintTitle.toHtmlEscaped() +
                   "</h3><p>&nbsp;</p><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><tr>";
    for (const auto& c : lp.model->data().columns) html += "<th>" + q(c.label).toHtmlEscaped() + "</th>";
    html += "</tr>";
    for (const auto& r : lp.model->data().rows) {
        html += r.inactive ? "<tr style=\"color:#a0a0a0; font-style:italic\">" : "<tr>";
        for (const auto& c : r.cells) html += "<td>" + q(c).toHtmlEscaped() + "</td>";
        html += "</tr>";
    }
    html += "</table><p>" + lp.footer->text().toHtmlEscaped() + "</p></body></html>";
    QTextDocument doc;
    doc.setHtml(html);
    doc.print(printer);
    lp.grid->setFocus();
}

void TForm1::closeEvent(QCloseEvent* event) {
    QApplication::processEvents();
    // Saves the open company's code, or main_'s code without data, as the last company, writing
    // only when the stored value differs.
    const std::string code = data_ ? data_->currentCompanyCode() : main_.CurrentCompanyCode;
    if (id_.settings().readString(keys::SecInterface, keys::UltimaFirma, "999") != code)
        id_.settings().writeString(keys::SecInterface, keys::UltimaFirma, code);
    event->accept();
}

} // namespace tavernix::ui
