#include "shell/ui/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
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
#include "base/ui/KeyboardRules.h"
#include "shell/GridExport.h"
#include "shell/SignIn.h"
#include "shell/ui/MainWindowParts.h"
#include "shell/ui/RowTableModel.h"
#include "shell/ui/SettingsWindow.h"
#include "shell/ui/SplashWindow.h"
#include "shell/ui/TaxTablePage.h"
#include "shell/ui/Themes.h"
#include "shell/ui/UsersWindow.h"
#include "store/server/Connection.h"

namespace tavernix::ui {

// ---------------------------------------------------------------------------- building

QAction* MainWindow::command(QMenu* menu, const QString& caption, shell::Command number, const QKeySequence& key) {
    QAction* a = menu->addAction(caption);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, number] { ExecuteOption(number); });
    return a;
}

void MainWindow::buildMenus() {
    using C = shell::Command;
    QMenuBar* bar = menuBar();
    QMenu* files = bar->addMenu("&Ficheiros");
    command(files, "Gestão de firmas", C::Companies, QKeySequence("Ctrl+G"));
    command(files, "Ficheiro de &Funcionários", C::Employees, QKeySequence("Ctrl+F"));
    files->addSeparator();
    command(files, "Mudar de Firma", C::Companies);
    files->addSeparator();
    command(files, "Sair do programa", C::Exit, QKeySequence("Ctrl+X"));

    QMenu* tables = bar->addMenu("&Tabelas");
    for (C n : {C::AllowancesAndAbsences, C::Professions, C::JobSituations, C::Qualifications, C::Unions,
                C::LabourAgreements, C::TaxTable})
        command(tables, q(shell::FindCommand(n)->caption), n);
    tables->addSeparator();
    for (C n : {C::Categories, C::CostCentres, C::SocialSecurityCentres, C::Contracts, C::Establishments,
                C::PaymentMethods, C::Regimes, C::Insurers})
        command(tables, q(shell::FindCommand(n)->caption), n);
    tables->addSeparator();
    command(tables, "Grupos de Abonos e Faltas", C::ItemGroups);

    processingMenu_ = bar->addMenu("&Processamento: ");
    command(processingMenu_, "Processamento normal", C::ProcessNormal);
    command(processingMenu_, "Processamento especial", C::ProcessSpecial);
    command(processingMenu_, "Processamento em lote", C::BatchProcessing);
    QAction* pick = processingMenu_->addAction("Seleccionar processamento");
    connect(pick, &QAction::triggered, this,
            [this] { openWindow("ProcessamentosEfectuados", shell::Page::Processing, false, {}, false); });
    processingMenu_->addSeparator();
    command(processingMenu_, "Emitir recibos", C::Payslips);
    command(processingMenu_, "Declaração anual de rendimentos", C::AnnualIncome);

    QMenu* maps = bar->addMenu("&Mapas");
    for (C n : {C::Dmr, C::SocialSecurityMap, C::SocialSecurityDeclaration, C::TaxSettlementMap, C::PayrollSheet,
                C::AccountingMap, C::BankTransfers})
        command(maps, q(shell::FindCommand(n)->caption), n);
    maps->addSeparator();
    for (C n : {C::UnionMap, C::MonthlyChangesMap, C::MonthlyTotals, C::InsuranceMap, C::HolidayMap,
                C::AllowancesAndAbsencesMap, C::StaffTables, C::EmployeeSheets})
        command(maps, q(shell::FindCommand(n)->caption), n);
    command(maps, "Sobretaxa 3,5% 2013", C::Surcharge2013)->setVisible(false);

    QMenu* utils = bar->addMenu("&Utilitários");
    command(utils, "Copias de segurança", C::Backups);
    command(utils, "Manutenção de ficheiros", C::Maintenance);
    command(utils, "Configurar programa", C::Settings);
    utils->addSeparator();
    command(utils, "Mudar de Utilizador", C::ChangeUserFromMenu);
    command(utils, "Configurar chaves de acesso", C::AccessKeys);
    utils->addSeparator();
    QMenu* view = utils->addMenu("&Visualizar");
    viewActions_[C::ToggleSideMenu] = command(view, "Menu Lateral", C::ToggleSideMenu);
    viewActions_[C::ToggleTitleTabs] = command(view, "Barra de titulos", C::ToggleTitleTabs);
    viewActions_[C::ToggleToolbars] = command(view, "Barras de ferramentas", C::ToggleToolbars);
    for (C n : {C::ToggleSideMenu, C::ToggleTitleTabs, C::ToggleToolbars})
        viewActions_[n]->setCheckable(true);
    viewActions_[C::ToggleTitleTabs]->setEnabled(false);
    viewActions_[C::ToggleToolbars]->setEnabled(false);
    view->addSeparator();
    command(view, "VISUALIZAR - Repor opções por defeito", C::ResetView);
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
    command(help, "Instruções do programa", C::Instructions, QKeySequence(Qt::Key_F1));
    command(help, "Instruções ON-LINE", C::InstructionsOnline);
    command(help, "Instruções em formato PDF", C::InstructionsPdf);
    help->addSeparator();
    command(help, "Página do Tavernix", C::ProgramWebPage);
    command(help, "Portal das Finanças", C::TaxPortal);
    command(help, "Segurança Social", C::SocialSecurityPortal);
    QMenu* mail = help->addMenu("Enviar E-Mail");
    command(mail, "Suporte e erros", C::SupportAndErrors);
    help->addSeparator();
    command(help, "Procurar actualização", C::CheckForUpdate);
    command(help, "Suporte remoto on-line", C::RemoteSupport);
    help->addSeparator();
    command(help, "Acerca do Tavernix ...", C::AboutFromMenu);
    for (QAction* top : bar->actions())
        if (top->menu()) AssignAltLetters(top->menu());
    // F10 opens the menus, as on Windows, for a clerk who keeps both hands on the keyboard.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, [bar] {
        for (QAction* a : bar->actions())
            if (a->isVisible() && a->isEnabled()) {
                bar->setFocus(Qt::ShortcutFocusReason);
                bar->setActiveAction(a);
                return;
            }
    });
}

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
        if (it.number == shell::Command::Calculator) toolbar_->addSeparator();
        QAction* a = toolbar_->addAction(style()->standardIcon(it.icon), q(it.caption));
        a->setToolTip(q(it.hint));
        const shell::Command n = it.number;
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
            list->setObjectName(QString("Grupo%1").arg(shell::CommandNumber(group.command)));
            for (const auto& item : group.items)
                list->addItem(QString(q(item.caption)).remove('&'));
            list->setFixedHeight(list->sizeHintForRow(0) * static_cast<int>(group.items.size()) + 6);
            list->setFrameShape(QFrame::NoFrame);
            inner->addWidget(list);
            layout->addWidget(box);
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
    auto item = [&](shell::Command number, const QString& text, const QString& hint, bool checkable) {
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
    // Which data every station of the installation works on: its files, or the server.
    std::string where = " - Rede", hint = "Versão de rede";
    try {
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
    item(C::About, q(id_.ProgramName + " " + id_.VersionText + where), q(hint), false)->setObjectName("EstadoDados");
    item(C::SideMenuOnce, "Menu", "Mostrar/Ocultar menu lateral", true)->hide();
    item(C::FullScreen, "Ecrã", "Activar/Desactivar écrã inteiro", false);
    item(C::ChangeUser, "U:", "Utilizador e Posto de Trabalho", false);
    item(C::ChangeWorkDate, q(id_.WorkDate.toDisplay()), "Data de Trabalho", false);
}

QWidget* MainWindow::buildSmallToolbar(QWidget* parent) {
    using C = shell::Command;
    auto* bar = new QMenuBar(parent);
    QMenu* files = bar->addMenu("&Ficheiros");
    command(files, "&Sair do programa", C::Exit);
    QMenu* support = bar->addMenu("S&uporte");
    QMenu* problems = support->addMenu("&Resolução de Problemas");
    command(problems, "VISUALIZAR - Repor opções por defeito", C::ResetView);
    connect(problems->addAction("TEMAS - Drumlin (normal)"), &QAction::triggered, this, [this] { ApplyTheme(13); });
    connect(problems->addAction("TEMAS - Desactivar Temas"), &QAction::triggered, this, [this] { ApplyTheme(99); });
    command(support, "Procurar actualização", C::CheckForUpdate);
    command(support, "Suporte remoto on-line", C::RemoteSupport);
    QMenu* help = bar->addMenu("&Ajuda");
    command(help, "&Instruções do programa", C::Instructions);

    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addStretch();
    auto* helpButton =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), "Instruções           F1", row);
    helpButton->setFocusPolicy(Qt::NoFocus);
    connect(helpButton, &QPushButton::clicked, this, [this] { openHelp(helpForPage(currentPage())); });
    auto* exitButton =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), "Sair do programa Ctrl+X         ", row);
    exitButton->setFocusPolicy(Qt::NoFocus);
    connect(exitButton, &QPushButton::clicked, this, [this] { ExecuteOption(C::Exit); });
    layout->addWidget(helpButton);
    layout->addWidget(exitButton);
    // The menu bar is hidden on these pages, so their keys live on the page itself.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), parent, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, this, [this] { openHelp(helpForPage(currentPage())); });
    auto* ctrlX = new QShortcut(QKeySequence("Ctrl+X"), parent, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(ctrlX, &QShortcut::activated, this, [this] { ExecuteOption(C::Exit); });
    return row;
}

MainWindow::ListPage& MainWindow::makeListPage(shell::Page page, const std::vector<QString>& buttons) {
    auto lp = std::make_unique<ListPage>();
    lp->widget = new QWidget;
    auto* layout = new QVBoxLayout(lp->widget);
    lp->grid = new QTableView(lp->widget);
    lp->grid->setObjectName(QString("Grid%1").arg(shell::PageNumber(page)));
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
    lp->footer->setObjectName(QString("Footer%1").arg(shell::PageNumber(page)));
    lp->footer->setTextFormat(Qt::PlainText);
    lp->totals = new QLabel(lp->widget);
    lp->totals->setObjectName(QString("Totals%1").arg(shell::PageNumber(page)));
    lp->totals->setTextFormat(Qt::PlainText);
    lp->totals->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* buttonRow = new QHBoxLayout;
    // The menu bar's letters (Ficheiros, Tabelas, Processamento, Mapas, Utilitários, Ajuda)
    // stay the menus'; the buttons take the letters left.
    QString used = QStringLiteral("FTPMUA");
    for (const QString& caption : buttons) {
        auto* b = new QPushButton(WithAltLetter(caption, used), lp->widget);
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

    using shell::Page;
    for (int number = 0; number < shell::kPageCount; ++number) {
        const Page p = shell::PageAt(number);
        QWidget* w = nullptr;
        if (p == Page::Blank) {
            w = new QWidget;
        } else if (p == Page::Companies) {
            auto& lp = makeListPage(Page::Companies,
                                    {"&Seleccionar", "&Editar / Ver", "&Nova Firma", "Apagar Firma", "&Imprimir"});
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
                if (currentPage() == Page::Companies) lists_[Page::Companies]->grid->setFocus();
            });
            w = lp.widget;
        } else if (p == Page::Employees) {
            w = makeListPage(Page::Employees, {"&Editar / Ver", "&Novo Funcionário", "Apagar  Funcionário", "Imprimir"})
                    .widget;
        } else if (p == Page::Processing) {
            auto& lp = makeListPage(Page::Processing, {"Processamento Automatico", "Processamento Manual",
                                                       "Processamentos efectuados", "Ficha do Funcionário", "Ajuda"});
            w = lp.widget;
        } else if (p == Page::AnnualIncome) {
            auto& lp = makeListPage(Page::AnnualIncome,
                                    {"&Ver / Editar", "Limpar", "&Recalcular", "Individual", "Colectiva", "Ajuda"});
            w = lp.widget;
        } else if (p == Page::SignIn) {
            w = buildSignInPage();
        } else {
            w = makeListPage(p, {"&Inserir", "&Editar", "Apagar", "Imprimir"}).widget;
        }
        stack_->addWidget(w);
    }
    auto& irs = *lists_[Page::TaxTable];
    taxTable_ = new TaxTablePage(irs.widget, irs.grid, irs.model, irs.footer);
    qobject_cast<QVBoxLayout*>(irs.widget->layout())->insertWidget(1, taxTable_);
    connect(taxTable_, &TaxTablePage::titleChanged, this, [this](const QString& title) {
        if (currentPage() != Page::TaxTable) return;
        titleLabel_->setText(title);
        tabs_->setTabText(0, title);
        PrintTitle = title;
    });
}

QWidget* MainWindow::buildSignInPage() {
    using C = shell::Command;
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
    workDate_ = new tavernix::ui::DateField(panel);
    workDate_->setObjectName("EditWorkDate");
    // An empty date keeps the working date in use ("Limpar" in the calendar empties it).
    workDate_->setAllowEmpty(true);
    if (!id_.WorkDate.isNull())
        workDate_->setDate(QDate(id_.WorkDate.year(), id_.WorkDate.month(), id_.WorkDate.day()));
    LeaveEnterAlone(workDate_);
    workDate_->installEventFilter(this);
    addField("&Data de Trabalho", workDate_);
    auto* hint = new QLabel(q(shell::SignInHint()), panel);
    hint->setObjectName("LabelComoEntrar");
    hint->setWordWrap(true);
    form->addWidget(hint);
    auto* buttons = new QHBoxLayout;
    continue_ = new QPushButton("&Continuar", panel);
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
    connect(exitButton, &QPushButton::clicked, this, [this] { ExecuteOption(C::Exit); });
    connect(helpButton, &QPushButton::clicked, this, [this] { openHelp(shell::HelpEntry::SignInPage); });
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
