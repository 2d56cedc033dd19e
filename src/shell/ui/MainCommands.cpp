/*
 * Turns the program's command numbers into actions on the main window. The menus and the small
 * toolbar are built here, each entry bound to execute. execute looks the command up in shell's
 * command table and acts by its kind: it shows a page, opens a registered window, redirects to
 * another command, opens help or a web page, or toggles and saves a view option. Page buttons and
 * row choices from the list pages arrive through pageAction and rowChosen. All the work goes
 * through w_, on the main window's own members (id_, main_, lists_, data_, the side dock), and
 * that window is this object's Qt parent.
 */
#include "shell/ui/MainCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/SettingsKeys.h"
#include "base/ui/KeyboardRules.h"
#include "base/ui/QtText.h"
#include "shell/SignIn.h"
#include "shell/ui/ListPages.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/RowTableModel.h"
#include "shell/ui/SettingsWindow.h"
#include "shell/ui/SplashWindow.h"
#include "shell/ui/UsersWindow.h"

namespace tavernix::ui {
namespace {

// F1 and the help button of the small toolbar: the sign-in page has a topic of its own.
shell::HelpEntry helpForPage(shell::Page page) {
    return page == shell::Page::SignIn ? shell::HelpEntry::SignInPage : shell::HelpEntry::Instructions;
}

} // namespace

// The main window is the parent, so this object goes with it.
MainCommands::MainCommands(MainWindow& window) : QObject(&window), w_(window) {}

QAction* MainCommands::themeAction(int n) const {
    return themeActions_.count(n) ? themeActions_.at(n) : nullptr;
}
QAction* MainCommands::viewAction(shell::Command n) const {
    return viewActions_.count(n) ? viewActions_.at(n) : nullptr;
}

// The same as the overload below, with a keyboard shortcut added.
QAction* MainCommands::command(QMenu* menu, const QString& caption, shell::Command number, const QKeySequence& key) {
    QAction* a = command(menu, caption, number);
    a->setShortcut(key);
    return a;
}

QAction* MainCommands::command(QMenu* menu, const QString& caption, shell::Command number) {
    QAction* a = menu->addAction(caption);
    // The signal calls execute with the number alone, so the item index takes its default.
    connect(a, &QAction::triggered, this, [this, number] { execute(number); });
    return a;
}

void MainCommands::setProcessingCaption(const QString& caption) {
    // Ampersands in the caption are doubled so they show as text, and one is put in front to give
    // the Alt letter: "A&B" becomes "&A&&B". An empty caption brings back the plain title.
    processingMenu_->setTitle(caption.isEmpty() ? QString("&Processamento: ")
                                                : "&" + QString(caption).replace("&", "&&"));
}

// ---------------------------------------------------------------------------- menus

void MainCommands::buildMenus(QMenuBar& bar) {
    using C = shell::Command;
    QMenu* files = bar.addMenu("&Ficheiros");
    command(files, "Gestão de firmas", C::Companies, QKeySequence("Ctrl+G"));
    command(files, "Ficheiro de &Funcionários", C::Employees, QKeySequence("Ctrl+F"));
    files->addSeparator();
    // Does the same as the Ctrl+G entry above.
    command(files, "Mudar de Firma", C::Companies);
    files->addSeparator();
    command(files, "Sair do programa", C::Exit, QKeySequence("Ctrl+X"));

    QMenu* tables = bar.addMenu("&Tabelas");
    // These captions come from the command table rather than from this file.
    for (C n : {C::AllowancesAndAbsences, C::Professions, C::JobSituations, C::Qualifications, C::Unions,
                C::LabourAgreements, C::TaxTable})
        command(tables, q(shell::FindCommand(n)->caption), n);
    tables->addSeparator();
    for (C n : {C::Categories, C::CostCentres, C::SocialSecurityCentres, C::Contracts, C::Establishments,
                C::PaymentMethods, C::Regimes, C::Insurers})
        command(tables, q(shell::FindCommand(n)->caption), n);
    tables->addSeparator();
    command(tables, "Grupos de Abonos e Faltas", C::ItemGroups);

    processingMenu_ = bar.addMenu("&Processamento: ");
    command(processingMenu_, "Processamento normal", C::ProcessNormal);
    command(processingMenu_, "Processamento especial", C::ProcessSpecial);
    command(processingMenu_, "Processamento em lote", C::BatchProcessing);
    // Not a command number: this opens the runs window on the processing page directly.
    QAction* pick = processingMenu_->addAction("Seleccionar processamento");
    connect(pick, &QAction::triggered, this,
            [this] { w_.openWindow(WindowId::Runs, shell::Page::Processing, false, {}, false); });
    processingMenu_->addSeparator();
    command(processingMenu_, "Emitir recibos", C::Payslips);
    command(processingMenu_, "Declaração anual de rendimentos", C::AnnualIncome);

    QMenu* maps = bar.addMenu("&Mapas");
    for (C n : {C::Dmr, C::SocialSecurityMap, C::SocialSecurityDeclaration, C::TaxSettlementMap, C::PayrollSheet,
                C::AccountingMap, C::BankTransfers})
        command(maps, q(shell::FindCommand(n)->caption), n);
    maps->addSeparator();
    for (C n : {C::UnionMap, C::MonthlyChangesMap, C::MonthlyTotals, C::InsuranceMap, C::HolidayMap,
                C::AllowancesAndAbsencesMap, C::StaffTables, C::EmployeeSheets})
        command(maps, q(shell::FindCommand(n)->caption), n);
    command(maps, "Sobretaxa 3,5% 2013", C::Surcharge2013)->setVisible(false);

    QMenu* utils = bar.addMenu("&Utilitários");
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
    // Checkable so they can show their state; two of them are disabled right after.
    for (C n : {C::ToggleSideMenu, C::ToggleTitleTabs, C::ToggleToolbars})
        viewActions_[n]->setCheckable(true);
    viewActions_[C::ToggleTitleTabs]->setEnabled(false);
    viewActions_[C::ToggleToolbars]->setEnabled(false);
    view->addSeparator();
    command(view, "VISUALIZAR - Repor opções por defeito", C::ResetView);
    QMenu* themes = utils->addMenu("&Temas do ecrã");
    auto* themeGroup = new QActionGroup(this);
    // Themes are kept by their number. Hidden themes still join the exclusive group, so checking
    // one theme unchecks all the others.
    for (const auto& t : shell::Themes()) {
        QAction* a = themes->addAction(q(t.caption));
        a->setCheckable(true);
        a->setVisible(!t.hidden);
        themeGroup->addAction(a);
        themeActions_[t.number] = a;
        const int n = t.number;
        connect(a, &QAction::triggered, this, [this, n] { w_.ApplyTheme(n); });
    }
    QMenu* reports = utils->addMenu("Configurar mapas");
    // The style numbers must stay 1 to 4 in this order, because aboutToShow checks the action at
    // position i for style i + 1.
    const std::pair<const char*, int> styles[] = {
        {"Estilo Azul (normal)", 1}, {"Estilo Cinzento", 2}, {"Estilo Monocromático", 3}, {"Estilo Cores Vivas", 4}};
    auto* styleGroup = new QActionGroup(this);
    for (auto [caption, n] : styles) {
        QAction* a = reports->addAction(q(caption));
        a->setCheckable(true);
        styleGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, n] {
            // The chosen style takes effect at once and is written to the settings.
            w_.id_.ReportStyle = n;
            w_.id_.settings().writeInt(keys::SecMapas, keys::EstiloMapas, n);
        });
    }
    // The check marks are synced each time the menu opens, so a style changed anywhere shows
    // correctly.
    connect(reports, &QMenu::aboutToShow, this, [this, styleGroup] {
        const auto actions = styleGroup->actions();
        for (int i = 0; i < actions.size(); ++i)
            actions[i]->setChecked(w_.id_.ReportStyle == i + 1);
    });
    reports->addSeparator();
    QAction* margins = reports->addAction("Configurar margens");
    connect(margins, &QAction::triggered, this,
            [this] { w_.openWindow(WindowId::MapMargins, w_.currentPage(), false, {}, false); });

    QMenu* help = bar.addMenu("&Ajuda");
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
    // Alt letters are given out per top menu, after every entry is in place.
    for (QAction* top : bar.actions())
        if (top->menu()) AssignAltLetters(top->menu());
    // F10 opens the menus, as on Windows, for a clerk who keeps both hands on the keyboard.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &w_);
    connect(f10, &QShortcut::activated, this, [bar = &bar] {
        // Focuses the first visible, enabled top menu; if there is none, F10 does nothing.
        for (QAction* a : bar->actions())
            if (a->isVisible() && a->isEnabled()) {
                bar->setFocus(Qt::ShortcutFocusReason);
                bar->setActiveAction(a);
                return;
            }
    });
}

QWidget* MainCommands::buildSmallToolbar(QWidget* parent) {
    using C = shell::Command;
    // A separate menu bar for the pages on which the main one is hidden.
    auto* bar = new QMenuBar(parent);
    QMenu* files = bar->addMenu("&Ficheiros");
    command(files, "&Sair do programa", C::Exit);
    QMenu* support = bar->addMenu("S&uporte");
    QMenu* problems = support->addMenu("&Resolução de Problemas");
    command(problems, "VISUALIZAR - Repor opções por defeito", C::ResetView);
    // Themes 13 and 99 are applied directly here, not through command numbers.
    connect(problems->addAction("TEMAS - Drumlin (normal)"), &QAction::triggered, this, [this] { w_.ApplyTheme(13); });
    connect(problems->addAction("TEMAS - Desactivar Temas"), &QAction::triggered, this, [this] { w_.ApplyTheme(99); });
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
        new QPushButton(w_.style()->standardIcon(QStyle::SP_DialogHelpButton), "Instruções           F1", row);
    // NoFocus, so a click doesn't pull focus away from the page's fields.
    helpButton->setFocusPolicy(Qt::NoFocus);
    connect(helpButton, &QPushButton::clicked, this, [this] { openHelp(helpForPage(w_.currentPage())); });
    auto* exitButton = new QPushButton(w_.style()->standardIcon(QStyle::SP_DialogCloseButton),
                                       "Sair do programa Ctrl+X         ", row);
    exitButton->setFocusPolicy(Qt::NoFocus);
    connect(exitButton, &QPushButton::clicked, this, [this] { execute(C::Exit); });
    layout->addWidget(helpButton);
    layout->addWidget(exitButton);
    // The menu bar is hidden on these pages, so their keys live on the page itself.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), parent, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, this, [this] { openHelp(helpForPage(w_.currentPage())); });
    auto* ctrlX = new QShortcut(QKeySequence("Ctrl+X"), parent, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(ctrlX, &QShortcut::activated, this, [this] { execute(C::Exit); });
    return row;
}

// ---------------------------------------------------------------------------- dispatcher

void MainCommands::execute(shell::Command command, int item) {
    using A = shell::CommandAction;
    using shell::Command;
    using shell::Page;
    ProgramIdentity& id = w_.id_;
    const shell::CommandInfo* c = shell::FindCommand(command);
    // A number missing from the command table shows the unavailable message under that command's
    // title.
    if (!c) {
        ShowDialog(shell::UnavailableText(), DialogKind::Warning, Ok, shell::UnavailableTitle(command));
        return;
    }
    switch (c->action) {
    case A::Page:
        // Side-menu choices are cleared before the page changes.
        w_.clearSideSelections();
        w_.showPageCommand(c->page);
        break;
    case A::Window:
        if (command == Command::Settings) {
            // Settings open between EnterModalOption and LeaveModalOption, outside the window
            // registry.
            w_.EnterModalOption(q(c->title));
            openSettingsWindow(false);
            w_.LeaveModalOption();
            break;
        }
        // An unregistered window says "Opção não disponível" (openWindow) rather than nothing.
        w_.openWindow(c->window, w_.currentPage(), false, q(c->title), true);
        // Some commands move to a page once openWindow returns.
        if (c->thenPage) w_.ShowPage(*c->thenPage);
        break;
    case A::Redirect:
        // Redirects run the target command with the default item.
        execute(c->target);
        break;
    case A::Help:
        openHelp(c->help);
        break;
    case A::Web:
        w_.openUrl(QUrl(q(shell::WebAddressFor(id.settings(), c->webKey))));
        break;
    case A::ToggleSideMenu:
        // Each toggle flips its flag, applies it to the window, then writes it to the settings.
        id.ShowSideMenu = !id.ShowSideMenu;
        w_.ApplyViewOptions();
        id.settings().writeBool(keys::SecInterface, keys::MostrarMenuLateral, id.ShowSideMenu);
        break;
    case A::ToggleTitleTabs:
        id.ShowTitleTabs = !id.ShowTitleTabs;
        w_.ApplyViewOptions();
        id.settings().writeBool(keys::SecInterface, keys::MostrarAbas, id.ShowTitleTabs);
        break;
    case A::ToggleToolbars:
        id.ShowToolbars = !id.ShowToolbars;
        w_.ApplyViewOptions();
        id.settings().writeBool(keys::SecInterface, keys::MostrarBarra, id.ShowToolbars);
        break;
    case A::ResetView:
        // All three flags are set to true and written to the settings.
        id.ShowSideMenu = id.ShowTitleTabs = id.ShowToolbars = true;
        id.settings().writeBool(keys::SecInterface, keys::MostrarMenuLateral, true);
        id.settings().writeBool(keys::SecInterface, keys::MostrarAbas, true);
        id.settings().writeBool(keys::SecInterface, keys::MostrarBarra, true);
        break;
    case A::Update:
        if (!w_.runUpdate) {
            ShowDialog(shell::UnavailableText(), DialogKind::Warning, Ok, shell::UnavailableTitle(command));
            break;
        }
        // A result of -1 from runUpdate closes the main window.
        if (w_.runUpdate() == -1) w_.close();
        break;
    case A::About:
        // On the companies and sign-in pages this only beeps.
        if (w_.currentPage() == Page::Companies || w_.currentPage() == Page::SignIn) {
            BeepWarning();
            break;
        }
        ShowDialog(id.DisplayName + "\r\n\r\nVersão " + id.VersionText + "\r\nPublicação " + id.PublicationDate,
                   DialogKind::Information, Ok, "Acerca do " + id.ProgramName);
        break;
    case A::SideMenuOnce:
        if (w_.currentPage() == Page::Companies || w_.currentPage() == Page::SignIn) {
            BeepWarning();
            break;
        }
        // Flips the dock's visibility, then sets the status item's check mark to the dock's new
        // hidden state.
        w_.sideDock_->setVisible(w_.sideDock_->isHidden());
        w_.statusItems_[Command::SideMenuOnce]->setChecked(w_.sideDock_->isHidden());
        break;
    case A::FullScreen:
        // Switches between maximised and normal size.
        if (w_.isMaximized())
            w_.showNormal();
        else
            w_.showMaximized();
        break;
    case A::ChangeUser:
        // The argument is false for changing the user and true for changing the work date.
        w_.signInAgain(false);
        break;
    case A::ChangeWorkDate:
        w_.signInAgain(true);
        break;
    case A::Calculator:
        runCalculator();
        break;
    case A::Exit:
        w_.close();
        break;
    case A::SideGroup:
        // item is the position within the side group; only this case uses it.
        sideItemChosen(command, item);
        break;
    }
}

void MainCommands::runCalculator() {
#ifdef Q_OS_WIN
    // On Windows this starts the system calculator. Elsewhere it starts the first of the listed
    // calculators found on the path, or shows the unavailable message if none is.
    w_.startProgram("calc.exe");
#else
    for (const char* program : {"gnome-calculator", "kcalc", "galculator", "xcalc"})
        if (!QStandardPaths::findExecutable(program).isEmpty()) {
            w_.startProgram(program);
            return;
        }
    ShowDialog(shell::UnavailableText(), DialogKind::Warning, Ok, shell::UnavailableTitle(shell::Command::Calculator));
#endif
}

void MainCommands::sideItemChosen(shell::Command group, int index) {
    const shell::SideGroup* g = shell::FindSideGroup(group);
    // An unknown group or an index out of range is ignored.
    if (!g || index < 0 || index >= static_cast<int>(g->items.size())) return;
    const shell::SideItem& it = g->items[static_cast<size_t>(index)];
    const shell::CommandInfo* c = shell::FindCommand(it.command);
    // Page commands return early and leave the side list's choice marked, unlike windows and
    // utilities below.
    if (c && c->action == shell::CommandAction::Page) {
        w_.showPageCommand(c->page);
        return;
    }
    // A window command whose item has a title and whose window is registered opens under the
    // item's title; anything else goes through execute.
    if (c && c->action == shell::CommandAction::Window && it.title && w_.hasWindow(c->window)) {
        w_.openWindow(c->window, w_.currentPage(), false, q(it.title), true);
    } else {
        execute(it.command);
    }
    // Windows and utilities leave no choice marked behind them.
    if (auto* list = w_.sideGroupList(group)) {
        // Signals are blocked so that clearing the list doesn't fire a new choice.
        const QSignalBlocker block(list);
        list->clearSelection();
        list->setCurrentRow(-1);
    }
}

void MainCommands::openHelp(shell::HelpEntry entry) {
    // The help entry is mapped to a topic and opened as a URL built from the identity.
    const std::string topic = shell::HelpTopicFor(entry);
    w_.openUrl(HelpPageUrl(w_.id_, topic));
}

void MainCommands::openSettingsWindow(bool pressSave) {
    SettingsWindow window(&w_, w_.id_, w_.main_, w_.taxChoice_);
    if (w_.commonDatabase) window.setCommonDatabase(w_.commonDatabase());
    window.prepare();
    // pressSave shows the window, lets it paint for 100 ms and saves, with no user input.
    if (pressSave) {
        window.show();
        PaintAndWait(100);
        window.save();
        return;
    }
    // The window is local and destroyed when this returns, so onSettingsWindow has to do all its
    // work with it during the call.
    if (w_.onSettingsWindow) {
        window.show();
        w_.onSettingsWindow(window);
        return;
    }
    // Otherwise the window runs modally until the user closes it.
    window.exec();
}

// ---------------------------------------------------------------------------- page buttons

void MainCommands::rowChosen(shell::Page page) {
    // The dated tables of the tax-table page are read only.
    if (page == shell::Page::TaxTable && w_.main_.Irs2023T2) return;
    // Pages with no row action ignore Enter and double clicks.
    if (const auto action = shell::RowAction(page)) pageAction(page, *action);
}

void MainCommands::pageAction(shell::Page page, shell::PageAction action) {
    using PA = shell::PageAction;
    using shell::Page;
    // Counted once, before the switch, for the needRow checks.
    const bool empty = !w_.lists_->model(page)->rowCount();
    auto open = [&](WindowId window) { w_.openWindow(window, page, false, {}, false); };
    // The windows of the row selected: nothing to open on an empty list.
    auto needRow = [&](WindowId window) {
        if (empty)
            BeepWarning();
        else
            open(window);
    };
    switch (action) {
    case PA::SelectCompany:
        w_.SelectCompany();
        break;
    case PA::EditCompany:
        needRow(WindowId::Company);
        break;
    case PA::NewCompany:
        // New records open in insert mode and need no row.
        w_.openWindow(WindowId::NewCompany, page, true, {}, false);
        break;
    case PA::DeleteCompany:
        needRow(WindowId::DeleteCompany);
        break;
    case PA::EditEmployee:
    // Both actions open the employee window on the current row.
    case PA::EmployeeRecord:
        needRow(WindowId::Employee);
        break;
    case PA::NewEmployee:
        w_.openWindow(WindowId::NewEmployee, page, true, {}, false);
        break;
    case PA::DeleteEmployee:
        needRow(WindowId::DeleteEmployee);
        break;
    case PA::EmployeeSheets:
        execute(shell::Command::EmployeeSheets);
        break;
    case PA::AutomaticProcessing:
        open(WindowId::AutomaticProcessing);
        break;
    case PA::ManualProcessing:
        needRow(WindowId::ManualProcessing);
        break;
    case PA::Runs:
        open(WindowId::Runs);
        break;
    case PA::ProcessingHelp:
        openHelp(shell::HelpEntry::ProcessingPage);
        break;
    case PA::ViewAnnualIncome:
        needRow(WindowId::AnnualIncomeView);
        break;
    case PA::ClearAnnualIncome:
        open(WindowId::AnnualIncomeClear);
        break;
    case PA::RecalculateAnnualIncome:
        open(WindowId::AnnualIncomeRecalculate);
        break;
    case PA::IndividualDeclaration:
        needRow(WindowId::IndividualDeclaration);
        break;
    case PA::CollectiveDeclaration:
        open(WindowId::CollectiveDeclaration);
        break;
    case PA::AnnualIncomeHelp:
        openHelp(shell::HelpEntry::AnnualIncomePage);
        break;
    case PA::InsertRow:
        tableInsertEdit(page, true);
        break;
    case PA::EditRow:
        tableInsertEdit(page, false);
        break;
    case PA::DeleteRow:
        tableDelete(page);
        break;
    case PA::PrintList:
        w_.PrintCurrentGrid();
        break;
    }
}

void MainCommands::tableInsertEdit(shell::Page page, bool insert) {
    using shell::Page;
    const shell::ListRow* row = w_.currentRow(page);
    // Editing needs a current row; inserting doesn't.
    if (!insert && !row) {
        BeepWarning();
        return;
    }
    // On the users page only a supervisor may insert or edit; anyone else gets nothing, not even a
    // beep.
    if (page == Page::Users && !w_.id_.SignedUserIsSupervisor) return;
    // Locked rows refuse editing only on the payment-methods and insurers pages.
    if (!insert && (page == Page::PaymentMethods || page == Page::Insurers) && row->locked) {
        ShowDialog("Este código não pode ser editado.", DialogKind::Warning, Ok, " Registo protegido");
        return;
    }
    // Set before any editor opens.
    w_.InsertMode = insert;
    if (page == Page::Users) {
        shell::UserRecord user;
        if (!insert)
            for (const auto& u : w_.data_->users())
                if (u.id == row->key) user = u;
        UsersWindow editor(&w_, *w_.data_, insert, user, w_.windowTitle());
        editor.exec();
        // The page is read again after the user editor closes.
        w_.RefreshPage();
    } else if (page == Page::ItemGroups) {
        // Item groups can't be inserted here: only editing opens their window.
        if (!insert) w_.openWindow(WindowId::ItemGroupEditor, Page::ItemGroups, false, {}, false);
    } else {
        w_.openWindow(WindowId::TableEditor, page, insert, {}, false);
    }
    // Focus goes back to the page's grid afterwards.
    w_.lists_->grid(page)->setFocus();
}

void MainCommands::tableDelete(shell::Page page) {
    const shell::ListRow* row = w_.currentRow(page);
    // Beeps when there is no current row or no data.
    if (!row || !w_.data_) {
        BeepWarning();
        return;
    }
    if (page == shell::Page::Users) {
        if (!w_.id_.SignedUserIsSupervisor) return;
        for (const auto& u : w_.data_->users())
            if (u.id == row->key && shell::DeleteUserConfirmed(*w_.data_, u)) w_.RefreshPage();
        return;
    }
    // Locked rows can't be deleted on any page but the users page, which returned above.
    if (row->locked) {
        ShowDialog("Este código não pode ser apagado.", DialogKind::Warning, Ok, " Registo protegido");
        return;
    }
    const std::string key = row->key;
    // A deletion window registered for this page number takes over the whole deletion.
    if (w_.hasWindow(WindowId::TableDelete, shell::PageNumber(page))) {
        w_.openWindow(WindowId::TableDelete, page, false, {}, false);
        return;
    }
    // Otherwise the user confirms with the code and description shown, and a successful deletion
    // beeps and reloads the page.
    if (!shell::ConfirmDeleteItem("Código " + key, row->description)) return;
    if (w_.data_->deleteRow(page, key)) {
        BeepWarning();
        w_.RefreshPage();
    }
}

} // namespace tavernix::ui
