#include "shell/ui/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateEdit>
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

// ---------------------------------------------------------------------------- building

QAction* MainWindow::command(QMenu* menu, const QString& caption, int number, const QKeySequence& key) {
    QAction* a = menu->addAction(caption);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, number] { ExecuteOption(number); });
    return a;
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* files = bar->addMenu("&Ficheiros");
    command(files, "Gestão de firmas", 101, QKeySequence("Ctrl+G"));
    command(files, "Ficheiro de &Funcionários", 102, QKeySequence("Ctrl+F"));
    files->addSeparator();
    command(files, "Mudar de Firma", 101);
    files->addSeparator();
    command(files, "Sair do programa", 9999, QKeySequence("Ctrl+X"));

    QMenu* tables = bar->addMenu("&Tabelas");
    for (int n : {103, 104, 105, 106, 107, 108, 109})
        command(tables, q(shell::FindCommand(n)->caption), n);
    tables->addSeparator();
    for (int n = 110; n <= 117; ++n)
        command(tables, q(shell::FindCommand(n)->caption), n);
    tables->addSeparator();
    command(tables, "Grupos de Abonos e Faltas", 118);

    processingMenu_ = bar->addMenu("&Processamento: ");
    command(processingMenu_, "Processamento normal", 120);
    command(processingMenu_, "Processamento especial", 380);
    QAction* pick = processingMenu_->addAction("Seleccionar processamento");
    connect(pick, &QAction::triggered, this, [this] { openWindow("ProcessamentosEfectuados", 20, false, {}, false); });
    processingMenu_->addSeparator();
    command(processingMenu_, "Emitir recibos", 350);
    command(processingMenu_, "Declaração anual de rendimentos", 121);

    QMenu* maps = bar->addMenu("&Mapas");
    for (int n : {390, 303, 304, 301, 302, 305})
        command(maps, q(shell::FindCommand(n)->caption), n);
    maps->addSeparator();
    for (int n : {306, 308, 310, 311, 312, 313, 309, 360})
        command(maps, q(shell::FindCommand(n)->caption), n);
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
    for (int n : {541, 542, 543})
        viewActions_[n]->setCheckable(true);
    viewActions_[542]->setEnabled(false);
    viewActions_[543]->setEnabled(false);
    view->addSeparator();
    command(view, "VISUALIZAR - Repor opções por defeito", 549);
    QMenu* themes = utils->addMenu("&Temas do ecrã");
    themeGroup_ = new QActionGroup(this);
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
    const std::pair<const char*, int> styles[] = {
        {"Estilo Azul (normal)", 1}, {"Estilo Cinzento", 2}, {"Estilo Monocromático", 3}, {"Estilo Cores Vivas", 4}};
    auto* styleGroup = new QActionGroup(this);
    for (auto [caption, n] : styles) {
        QAction* a = reports->addAction(q(caption));
        a->setCheckable(true);
        styleGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, n] {
            id_.ReportStyle = n;
            id_.settings().writeInt(keys::SecMapas, keys::EstiloMapas, n);
        });
    }
    connect(reports, &QMenu::aboutToShow, this, [this, styleGroup] {
        const auto actions = styleGroup->actions();
        for (int i = 0; i < actions.size(); ++i)
            actions[i]->setChecked(id_.ReportStyle == i + 1);
    });
    reports->addSeparator();
    QAction* margins = reports->addAction("Configurar margens");
    connect(margins, &QAction::triggered, this,
            [this] { openWindow("MargensMapas", currentPage(), false, {}, false); });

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

void MainWindow::buildToolbar() {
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
        if (it.number == 9001) toolbar_->addSeparator();
        QAction* a = toolbar_->addAction(style()->standardIcon(it.icon), q(it.caption));
        a->setToolTip(q(it.hint));
        const int n = it.number;
        connect(a, &QAction::triggered, this, [this, n] { ExecuteOption(n); });
    }
    toolbar_->addSeparator();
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
    sideBox_->setMinimumWidth(200);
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
            for (const auto& item : group.items)
                list->addItem(QString(q(item.caption)).remove('&'));
            list->setFixedHeight(list->sizeHintForRow(0) * static_cast<int>(group.items.size()) + 6);
            list->setFrameShape(QFrame::NoFrame);
            inner->addWidget(list);
            layout->addWidget(box);
            sideLists_[group.number] = list;
            const int number = group.number;
            connect(list, &QListWidget::itemClicked, this,
                    [this, number, list](QListWidgetItem* item) { ExecuteOption(number, list->row(item)); });
            connect(list, &QListWidget::itemActivated, this,
                    [this, number, list](QListWidgetItem* item) { ExecuteOption(number, list->row(item)); });
        }
        layout->addStretch();
        sideBox_->addItem(page, q(section.caption));
    }
    connect(sideBox_, &QToolBox::currentChanged, this, [this](int index) {
        clearSideSelections();
        sideDock_->setWindowTitle(sideBox_->itemText(index));
    });
    sideDock_->setWindowTitle(sideBox_->itemText(0));
    sideDock_->setWidget(sideBox_);
    addDockWidget(Qt::LeftDockWidgetArea, sideDock_);
}

void MainWindow::buildStatusBar() {
    QStatusBar* bar = statusBar();
    auto* light = new QLabel(bar);
    light->setObjectName("StatusLight");
    light->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16));
    light->setToolTip("Verde = Nada pendente para gravar");
    bar->addWidget(light);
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
    item(2194, "Menu", "Mostrar/Ocultar menu lateral", true)->hide();
    item(2197, "Ecrã", "Activar/Desactivar écrã inteiro", false);
    item(2198, "U:", "Utilizador e Posto de Trabalho", false);
    item(2199, q(id_.WorkDate.toDisplay()), "Data de Trabalho", false);
}

QWidget* MainWindow::buildSmallToolbar(QWidget* parent) {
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
    auto* helpButton =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), "Instruções           F1", row);
    helpButton->setFocusPolicy(Qt::NoFocus);
    connect(helpButton, &QPushButton::clicked, this, [this] { openHelp(currentPage() == 22 ? 422 : 610); });
    auto* exitButton =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), "Sair do programa Ctrl+X         ", row);
    exitButton->setFocusPolicy(Qt::NoFocus);
    connect(exitButton, &QPushButton::clicked, this, [this] { ExecuteOption(9999); });
    layout->addWidget(helpButton);
    layout->addWidget(exitButton);
    // The menu bar is hidden on these pages, so their keys live on the page itself.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), parent, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, this, [this] { openHelp(currentPage() == 22 ? 422 : 610); });
    auto* ctrlX = new QShortcut(QKeySequence("Ctrl+X"), parent, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(ctrlX, &QShortcut::activated, this, [this] { ExecuteOption(9999); });
    return row;
}

MainWindow::ListPage& MainWindow::makeListPage(int page, const std::vector<QString>& buttons) {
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
    // Any column sorts, with the arrow showing which and which way; until a title is
    // clicked the page keeps the order its data comes in.
    lp->grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    lp->grid->horizontalHeader()->setSortIndicatorShown(true);
    lp->grid->setSortingEnabled(true);
    lp->grid->setContextMenuPolicy(Qt::CustomContextMenu);
    lp->grid->installEventFilter(this);
    connect(lp->grid->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this, page] { updateTotals(page); });
    connect(lp->grid, &QTableView::doubleClicked, this, [this, page] { gridActivated(page); });
    connect(lp->grid, &QWidget::customContextMenuRequested, this,
            [this, page](const QPoint& pos) { showGridMenu(page, pos); });
    lp->footer = new QLabel(lp->widget);
    lp->footer->setObjectName(QString("Footer%1").arg(page));
    lp->footer->setTextFormat(Qt::PlainText);
    lp->totals = new QLabel(lp->widget);
    lp->totals->setObjectName(QString("Totals%1").arg(page));
    lp->totals->setTextFormat(Qt::PlainText);
    lp->totals->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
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
    auto* footerRow = new QHBoxLayout;
    footerRow->addWidget(lp->footer);
    footerRow->addStretch();
    footerRow->addWidget(lp->totals);
    layout->addLayout(footerRow);
    auto& ref = *lp;
    lists_[page] = std::move(lp);
    return ref;
}

void MainWindow::buildPages() {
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
            w = new QWidget;
        } else if (p == 1) {
            auto& lp = makeListPage(1, {"&Seleccionar", "&Editar / Ver", "&Nova Firma", "Apagar Firma", "&Imprimir"});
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
            connect(onlyActive_, &QCheckBox::clicked, this, [this](bool on) {
                id_.settings().writeBool(keys::SecConfig, keys::MostrarSoFirmasAtivas, on);
                PositionCompanyList();
                if (currentPage() == 1) lists_[1]->grid->setFocus();
            });
            w = lp.widget;
        } else if (p == 2) {
            w = makeListPage(2, {"&Editar / Ver", "&Novo Funcionário", "Apagar  Funcionário", "Imprimir"}).widget;
        } else if (p == 20) {
            auto& lp = makeListPage(20, {"Processamento Automatico", "Processamento Manual",
                                         "Processamentos efectuados", "Ficha do Funcionário", "Ajuda"});
            w = lp.widget;
        } else if (p == 21) {
            auto& lp = makeListPage(21, {"&Ver / Editar", "Limpar", "&Recalcular", "Individual", "Colectiva", "Ajuda"});
            w = lp.widget;
        } else if (p == 22) {
            w = buildSignInPage();
        } else {
            w = makeListPage(p, {"&Inserir", "&Editar", "Apagar", "Imprimir"}).widget;
        }
        stack_->addWidget(w);
    }
    auto& irs = *lists_[9];
    taxTable_ = new TaxTablePage(irs.widget, irs.grid, irs.model, irs.footer);
    qobject_cast<QVBoxLayout*>(irs.widget->layout())->insertWidget(1, taxTable_);
    connect(taxTable_, &TaxTablePage::titleChanged, this, [this](const QString& title) {
        if (currentPage() != 9) return;
        titleLabel_->setText(title);
        tabs_->setTabText(0, title);
        PrintTitle = title;
    });
}

QWidget* MainWindow::buildSignInPage() {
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
    // "Limpar" leaves the field empty (the lowest date shown as a blank); an empty date keeps
    // the working date in use.
    workDate_->setMinimumDate(QDate(1900, 1, 1));
    workDate_->setSpecialValueText(" ");
    auto* calendar = new QCalendarWidget(workDate_);
    auto* calendarButtons = new QWidget(calendar);
    auto* calendarRow = new QHBoxLayout(calendarButtons);
    calendarRow->setContentsMargins(4, 2, 4, 4);
    auto* todayButton = new QPushButton("Hoje", calendarButtons);
    auto* clearButton = new QPushButton("Limpar", calendarButtons);
    calendarRow->addWidget(todayButton);
    calendarRow->addStretch();
    calendarRow->addWidget(clearButton);
    if (auto* box = qobject_cast<QBoxLayout*>(calendar->layout())) box->addWidget(calendarButtons);
    workDate_->setCalendarWidget(calendar);
    connect(todayButton, &QPushButton::clicked, this, [this, calendar] {
        workDate_->setDate(QDate::currentDate());
        calendar->window()->hide();
    });
    connect(clearButton, &QPushButton::clicked, this, [this, calendar] {
        workDate_->setDate(workDate_->minimumDate());
        calendar->window()->hide();
    });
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
    connect(continue_, &QPushButton::clicked, this, &MainWindow::BtnLoginClick);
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

} // namespace tavernix::ui
