/*
 * Tests the main window's behaviour at sign-in, for users and keys, commands and page buttons,
 * company choice, view options, themes, the settings window, grid export and printing, and the
 * busy window. Each test builds a fresh Desktop: a new installation, data module and main window,
 * with dialogs and opened URLs recorded instead of shown. A reply queued with `dialogs.answer`
 * must be in place before the action that shows the box. `OnNextModal` must be armed before the
 * call that opens a modal window, because its timer only runs inside that window's own exec loop.
 * Windows opened by commands are swapped for recorders through `registerWindow` and
 * `registerPageWindow`.
 */
#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPrinter>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <QSpinBox>

#include "DesktopFixture.h"
#include "base/AccessKeys.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "base/ui/BusyWindow.h"
#include "base/ui/DateField.h"
#include "base/ui/ScreenFit.h"
#include "payroll/tax/IrsTables.h"
#include "payroll/tax/LawParameters.h"
#include "shell/Commands.h"
#include "shell/ui/SettingsWindow.h"
#include "shell/ui/SplashWindow.h"
#include "shell/ui/TavernixApplication.h"
#include "shell/ui/Themes.h"
#include "shell/ui/UsersWindow.h"
#include "store/Database.h"
#include "store/PaySettings.h"
#include "store/TaxScripts.h"

using namespace tavernix;
using namespace tavernix::test;
using tavernix::shell::Command;
using tavernix::shell::Page;

TEST(DesktopSignIn, EmptyNameSignsInAsNormalAndShowsTheCompanyList) {
    Desktop d;
    EXPECT_EQ(d.form->currentPage(), Page::SignIn);
    EXPECT_FALSE(d.form->topDockVisible());
    // A leap day set before sign-in is carried into the identity's work date and the status text
    // "29-02-2024".
    d.workDate()->setDate(QDate(2024, 2, 29));
    d.signIn("", "");
    // An empty name raises no box at all.
    EXPECT_TRUE(d.dialogs.shown.empty());
    EXPECT_EQ(d.id->SignedUserName, "NORMAL");
    EXPECT_FALSE(d.id->SignedUserIsSupervisor);
    EXPECT_EQ(d.id->WorkDate, Date(2024, 2, 29));
    EXPECT_EQ(d.form->currentPage(), Page::Companies);
    EXPECT_FALSE(d.form->topDockVisible()) << "the company list has no top menus";
    EXPECT_EQ(d.form->statusItem(Command::ChangeUser)->text(), "U:1 P:1");
    EXPECT_TRUE(d.form->statusItem(Command::ChangeUser)->toolTip().startsWith("Utilizador = NORMAL\nPosto # 1 = "));
    EXPECT_EQ(d.form->statusItem(Command::ChangeWorkDate)->text(), "29-02-2024");
    // The status item for showing the side menu once is visible after sign-in.
    EXPECT_FALSE(d.form->statusItem(Command::SideMenuOnce)->isHidden());
}

TEST(DesktopSignIn, WrongKeyAndUnknownUserKeepTheSignInPage) {
    Desktop d;
    // Queued before the sign-in, so the error box returns at once instead of blocking.
    d.dialogs.answer(Ok);
    d.signIn("supervisor", "errada");
    ASSERT_EQ(d.dialogs.shown.size(), 1u);
    EXPECT_EQ(d.dialogs.shown[0].text, "A Chave de Acesso está errada.");
    EXPECT_EQ(d.dialogs.shown[0].title, " Inicio de Sessão");
    EXPECT_EQ(d.dialogs.shown[0].kind, DialogKind::Error);
    EXPECT_EQ(d.form->currentPage(), Page::SignIn);
    EXPECT_TRUE(d.id->SignedUserName.empty());
    // After a wrong key, focus goes back to the key field so it can be retyped.
    EXPECT_EQ(QApplication::focusWidget(), d.userKey());

    // Enter moves from field to field and then to "&Continuar"; F1 opens the sign-in help.
    d.userName()->setFocus();
    QTest::keyClick(d.userName(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.userKey());
    QTest::keyClick(d.userKey(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), d.workDate());
    QTest::keyClick(d.workDate(), Qt::Key_Return);
    EXPECT_EQ(qobject_cast<QPushButton*>(QApplication::focusWidget())->text(), "&Continuar");
    // The fixture's `openUrl` records URLs, so F1 here launches nothing and the help page it asked
    // for can be checked.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    ASSERT_EQ(d.opened.size(), 1u);
    EXPECT_TRUE(d.opened[0].toLocalFile().endsWith("Entrar_no_programa.html"));

    d.dialogs.answer(Ok);
    d.signIn("ninguem");
    EXPECT_TRUE(d.dialogs.shown.back().text.starts_with("Esse Utilizador não existe."));
    // The unknown-user box and the label on the page both tell how to enter.
    EXPECT_NE(d.dialogs.shown.back().text.find("deixe o nome vazio"), std::string::npos) << "it says how to enter";
    EXPECT_NE(d.form->findChild<QLabel*>("LabelComoEntrar")->text().indexOf("Deixe o nome vazio"), -1);
    // For an unknown user, focus goes to the name field, not the key field.
    EXPECT_EQ(QApplication::focusWidget(), d.userName());
    EXPECT_EQ(d.form->currentPage(), Page::SignIn);
}

TEST(DesktopUsers, TheSupervisorWithoutAKeyIsAskedToSetOneAtSignIn) {
    Desktop d;
    bool seen = false;
    // Armed before `signIn`, because the users editor opens with its own exec loop; this timer
    // finds it there and fills in a key.
    OnNextModal(
        [](QWidget* w) {
            auto* editor = qobject_cast<ui::UsersWindow*>(w);
            ASSERT_NE(editor, nullptr);
            EXPECT_FALSE(editor->nameEdit()->isEnabled()) << "the protected name stays";
            editor->keyEdit()->setText("segredo");
            Desktop::Press(editor->saveButton());
        },
        &seen);
    // "Yes" answers the question about the supervisor having no key, which leads to the editor.
    d.dialogs.answer(Yes);
    d.signIn("supervisor");
    ASSERT_TRUE(seen);
    ASSERT_EQ(d.dialogs.shown.size(), 1u);
    EXPECT_EQ(d.dialogs.shown[0].title, " Chave de Acesso");
    EXPECT_NE(d.dialogs.shown[0].text.find("ainda não tem chave de acesso"), std::string::npos);

    // The empty key no longer opens the supervisor; the new one does, and asks nothing.
    d.form->ExecuteOption(Command::ChangeUser);
    d.dialogs.answer(Ok);
    d.signIn("supervisor");
    // Once a key is set, the empty key is refused.
    EXPECT_EQ(d.dialogs.shown.back().text, "A Chave de Acesso está errada.");
    d.dialogs.shown.clear();
    d.signIn("supervisor", "segredo");
    EXPECT_TRUE(d.id->SignedUserIsSupervisor);
    EXPECT_TRUE(d.dialogs.shown.empty());
}

TEST(DesktopUsers, SupervisorAddsAUserWhoSignsInWithAHashedKeyAndSeesTheButtonsDisabled) {
    Desktop d;
    // "No" declines setting a key, so the supervisor signs in without one.
    d.dialogs.answer(No); // no key for now
    d.signIn("supervisor");
    ASSERT_TRUE(d.id->SignedUserIsSupervisor);
    // Unlike the NORMAL sign-in, the status text here ends with a star.
    EXPECT_EQ(d.form->statusItem(Command::ChangeUser)->text(), "U:2 P:1 *");
    d.form->ExecuteOption(Command::AccessKeys);
    ASSERT_EQ(d.form->currentPage(), Page::Users);
    using PA = shell::PageAction;
    // All four buttons of the users page are enabled for the supervisor.
    for (PA b : {PA::InsertRow, PA::EditRow, PA::DeleteRow, PA::PrintList})
        EXPECT_TRUE(d.form->pageButton(Page::Users, b)->isEnabled()) << static_cast<int>(b);

    bool seen = false;
    OnNextModal(
        [](QWidget* w) {
            auto* editor = qobject_cast<ui::UsersWindow*>(w);
            ASSERT_NE(editor, nullptr);
            EXPECT_FALSE(editor->newLabel()->isHidden());
            // Typed in lower case; the row is found as "MARIA" and signs in as "Maria", so the
            // name is matched without regard to case.
            editor->nameEdit()->setText("maria");
            editor->keyEdit()->setText("abc");
            Desktop::Press(editor->saveButton());
        },
        &seen);
    Desktop::Press(d.form->pageButton(Page::Users, shell::PageAction::InsertRow));
    ASSERT_TRUE(seen);
    // SUPERVISOR, NORMAL and the new user.
    ASSERT_EQ(d.form->model(Page::Users)->rowCount(), 3);
    bool hashed = false;
    for (const auto& row : d.dm->table("Utilizadores").rows())
        if (row.text("UserName") == "MARIA") hashed = IsHashedAccessKey(row.text("UserPass"));
    EXPECT_TRUE(hashed) << "keys are never stored readable";

    // Change user from the users page, sign in as the new user: back on the same page with
    // the edit buttons disabled.
    d.form->ExecuteOption(Command::ChangeUser);
    EXPECT_EQ(d.form->currentPage(), Page::SignIn);
    // Changing user starts with an empty name field.
    EXPECT_TRUE(d.userName()->text().isEmpty());
    d.signIn("Maria", "abc");
    ASSERT_EQ(d.id->SignedUserName, "MARIA");
    // The new user comes back to the page the change started from.
    EXPECT_EQ(d.form->currentPage(), Page::Users);
    EXPECT_TRUE(d.form->topDockVisible());
    // Without supervisor rights the editing buttons are disabled; printing the list stays enabled.
    for (PA b : {PA::InsertRow, PA::EditRow, PA::DeleteRow})
        EXPECT_FALSE(d.form->pageButton(Page::Users, b)->isEnabled()) << static_cast<int>(b);
    EXPECT_TRUE(d.form->pageButton(Page::Users, shell::PageAction::PrintList)->isEnabled());
}

TEST(DesktopUsers, ProtectedUsersKeepNameAndCannotBeDeleted) {
    Desktop d;
    d.dialogs.answer(No); // no key for now
    d.signIn("supervisor");
    d.dialogs.shown.clear();
    d.form->ExecuteOption(Command::AccessKeys);
    auto* grid = d.form->grid(Page::Users);
    auto* model = d.form->model(Page::Users);
    int normal = -1;
    // Finds the NORMAL row by its description, since its position in the grid is not fixed.
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->row(r)->description == "NORMAL") normal = r;
    ASSERT_GE(normal, 0);
    grid->setCurrentIndex(model->index(normal, 0));

    d.dialogs.answer(Ok);
    // Deleting a protected user shows the protected-record box and deletes nothing.
    Desktop::Press(d.form->pageButton(Page::Users, shell::PageAction::DeleteRow));
    ASSERT_EQ(d.dialogs.shown.size(), 1u);
    EXPECT_EQ(d.dialogs.shown[0].text,
              "Os utilizadores SUPERVISOR e NORMAL não\r\npodem ser apagados.\r\n\r\nNo entanto, "
              "pode alterar a chave de acesso\r\npara esses utilizadores. ");
    EXPECT_EQ(d.dialogs.shown[0].title, " Registo protegido");

    bool seen = false;
    OnNextModal(
        [](QWidget* w) {
            auto* editor = qobject_cast<ui::UsersWindow*>(w);
            ASSERT_NE(editor, nullptr);
            // For a protected user, the editor locks both the name and the supervisor box; only
            // the key can change.
            EXPECT_FALSE(editor->nameEdit()->isEnabled());
            EXPECT_FALSE(editor->supervisorBox()->isEnabled());
            EXPECT_EQ(editor->nameEdit()->text(), "NORMAL");
            editor->keyEdit()->setText("nova");
            Desktop::Press(editor->saveButton());
        },
        &seen);
    Desktop::Press(d.form->pageButton(Page::Users, shell::PageAction::EditRow));
    ASSERT_TRUE(seen);
    d.form->ExecuteOption(Command::ChangeUser);
    d.dialogs.answer(Ok);
    // The empty key no longer works after the change.
    d.signIn("normal", "");
    EXPECT_EQ(d.dialogs.shown.back().text, "A Chave de Acesso está errada.");
    // The key was saved as "nova"; the test expects "NOVA" to sign in with it.
    d.signIn("normal", "NOVA");
    EXPECT_EQ(d.id->SignedUserName, "NORMAL");
}

TEST(DesktopCommands, EveryCommandReachesItsPageWindowOrMessage) {
    Desktop d;
    d.signIn("");
    d.addCompany("002", "Padaria Central");
    ASSERT_TRUE(d.form->OpenCompany("002"));
    std::vector<std::pair<WindowId, QString>> opened; // window and the title shown meanwhile
    // Every window command except Settings gets a recorder. Settings has its own hook,
    // `onSettingsWindow`. Each call checks its parent, that the page is blank while the window is
    // open, and records the title shown meanwhile.
    for (const auto& c : shell::AllCommands())
        if (c.action == shell::CommandAction::Window && c.window != WindowId::Settings)
            d.form->registerWindow(c.window, [&](QWidget& parent, const ui::WindowRequest& r) {
                EXPECT_EQ(&parent, d.form.get()) << WindowName(r.id);
                EXPECT_EQ(d.form->currentPage(), Page::Blank) << WindowName(r.id);
                opened.emplace_back(r.id, d.form->pageTitle());
            });

    for (const auto& c : shell::AllCommands()) {
        if (c.action == shell::CommandAction::Page) {
            // Each page command starts from the same page, so reaching `c.page` is what the
            // command did.
            d.form->ShowPage(Page::Processing);
            d.form->ExecuteOption(c.command);
            EXPECT_EQ(d.form->currentPage(), c.page) << shell::CommandNumber(c.command);
        } else if (c.action == shell::CommandAction::Window && c.command != Command::Settings) {
            // Window commands start from this page, so a missing `thenPage` can be checked as "the
            // page comes back".
            d.form->ShowPage(Page::AllowancesAndAbsences);
            opened.clear();
            d.form->ExecuteOption(c.command);
            ASSERT_EQ(opened.size(), 1u) << shell::CommandNumber(c.command);
            EXPECT_EQ(opened[0].first, c.window);
            EXPECT_EQ(opened[0].second, QString::fromUtf8(c.title)) << shell::CommandNumber(c.command);
            EXPECT_EQ(d.form->currentPage(), c.thenPage.value_or(Page::AllowancesAndAbsences))
                << shell::CommandNumber(c.command);
        }
    }
    // Side-menu groups run their items; "&4. Emissão de recibos" opens the payslips titled "Recibos".
    d.form->ShowPage(Page::Processing);
    opened.clear();
    // Index 3 is the fourth item of the group; indexes start at 0.
    d.form->ExecuteOption(Command::SideGeneral, 3);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, WindowId::Payslips);
    EXPECT_EQ(opened[0].second, "Recibos");
    // Running a side-menu item leaves no row selected.
    EXPECT_EQ(d.form->sideGroupList(Command::SideGeneral)->currentRow(), -1);
    d.form->ExecuteOption(Command::SideCommonTables, 3);
    EXPECT_EQ(d.form->currentPage(), Page::TaxTable);
    d.form->ExecuteOption(Command::SideYearly, 0);
    EXPECT_EQ(d.form->currentPage(), Page::AnnualIncome);

    // Unknown numbers, help, web addresses, the version item.
    d.dialogs.answer(Ok);
    // 307 matches no command: the box says so, with the number in its title.
    d.form->ExecuteOption(static_cast<Command>(307));
    EXPECT_EQ(d.dialogs.shown.back().text, "Opção não disponível");
    EXPECT_EQ(d.dialogs.shown.back().title, "Opcao: 307");
    d.opened.clear();
    d.form->ExecuteOption(Command::Instructions);
    d.form->ExecuteOption(Command::TaxPortal);
    ASSERT_EQ(d.opened.size(), 2u);
    EXPECT_TRUE(d.opened[0].toLocalFile().endsWith("Docs/Apresentacao.html"));
    // The help page must exist in the installed program folder, not just be named.
    EXPECT_TRUE(std::filesystem::exists(d.opened[0].toLocalFile().toStdString())) << "help pages are installed";
    EXPECT_EQ(d.opened[1].toString(), "https://www.portaldasfinancas.gov.pt/");
    d.form->ExecuteOption(Command::Companies);
    const auto beeps = d.dialogs.beeps.size();
    const auto boxes = d.dialogs.shown.size();
    d.form->ExecuteOption(Command::About);
    // On the company list the version item only beeps: one more beep, no new box.
    EXPECT_EQ(d.dialogs.beeps.size(), beeps + 1) << "the version item only beeps on the company list";
    EXPECT_EQ(d.dialogs.shown.size(), boxes);
    // Exit asks first because a company was opened in this session; "Yes" closes the window.
    d.dialogs.answer(Yes); // "Deseja sair do programa?": a company was opened
    d.form->ExecuteOption(Command::Exit);
    EXPECT_EQ(d.dialogs.shown.back().text, "Deseja sair do programa?");
    EXPECT_FALSE(d.form->isVisible());
}

// A page button does what it is for, whatever its caption says: each opens its own window,
// on the row selected, even with its caption changed.
TEST(DesktopPages, EachPageButtonOpensItsOwnWindowWhateverItsCaption) {
    Desktop d;
    d.addCompany("001", "Padaria Central");
    d.signIn("");
    ASSERT_TRUE(d.form->OpenCompany("001"));
    // Employee 7 is written straight into the company database, so the employee and processing
    // pages have a row to select.
    d.dm->dbFirma().exec("INSERT INTO func (CODI, NOME, ACTIVO) VALUES (7, 'Ana Silva', 'S')");
    std::vector<ui::WindowRequest> opened;
    const auto record = [&](QWidget&, const ui::WindowRequest& r) { opened.push_back(r); };
    using PA = shell::PageAction;
    struct Case {
        Command show;
        Page page;
        PA action;
        WindowId window;
        std::string key; // of the row selected; empty: the window needs none
        bool insert;
    };
    const Case cases[] = {
        {Command::Companies, Page::Companies, PA::EditCompany, WindowId::Company, "001", false},
        {Command::Companies, Page::Companies, PA::NewCompany, WindowId::NewCompany, "", true},
        {Command::Companies, Page::Companies, PA::DeleteCompany, WindowId::DeleteCompany, "001", false},
        {Command::Employees, Page::Employees, PA::EditEmployee, WindowId::Employee, "7", false},
        {Command::Employees, Page::Employees, PA::NewEmployee, WindowId::NewEmployee, "", true},
        {Command::Employees, Page::Employees, PA::DeleteEmployee, WindowId::DeleteEmployee, "7", false},
        {Command::ProcessNormal, Page::Processing, PA::AutomaticProcessing, WindowId::AutomaticProcessing, "", false},
        {Command::ProcessNormal, Page::Processing, PA::ManualProcessing, WindowId::ManualProcessing, "7", false},
        {Command::ProcessNormal, Page::Processing, PA::Runs, WindowId::Runs, "", false},
        {Command::ProcessNormal, Page::Processing, PA::EmployeeRecord, WindowId::Employee, "7", false},
        {Command::AnnualIncome, Page::AnnualIncome, PA::ClearAnnualIncome, WindowId::AnnualIncomeClear, "", false},
        {Command::AnnualIncome, Page::AnnualIncome, PA::RecalculateAnnualIncome, WindowId::AnnualIncomeRecalculate, "",
         false},
        {Command::AnnualIncome, Page::AnnualIncome, PA::CollectiveDeclaration, WindowId::CollectiveDeclaration, "",
         false},
        {Command::Contracts, Page::Contracts, PA::InsertRow, WindowId::TableEditor, "", true},
    };
    for (const auto& c : cases) {
        // Page windows are registered with their page's number; the others are registered plainly.
        if (IsPageWindow(c.window))
            d.form->registerPageWindow(c.window, shell::PageNumber(c.page), record);
        else
            d.form->registerWindow(c.window, record);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(WindowName(c.window));
        d.form->ExecuteOption(c.show);
        ASSERT_EQ(d.form->currentPage(), c.page);
        QPushButton* button = d.form->pageButton(c.page, c.action);
        ASSERT_NE(button, nullptr);
        // The caption is replaced, so a press that still opens the right window shows the button
        // is not matched by its text.
        button->setText(QStringLiteral("Outro texto"));
        opened.clear();
        Desktop::Press(button);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].id, c.window);
        EXPECT_EQ(opened[0].page, shell::PageNumber(c.page));
        // The key is only checked where the window needs a selected row.
        if (!c.key.empty()) {
            EXPECT_EQ(opened[0].key, c.key);
        }
        EXPECT_EQ(opened[0].insertMode, c.insert);
    }
    EXPECT_TRUE(d.dialogs.shown.empty());
}

TEST(DesktopCommands, NoCommandIsSilentWithTheWindowsOfThisBuild) {
    Desktop d;
    d.signIn("");
    d.addCompany("002", "Padaria Central");
    ASSERT_TRUE(d.form->OpenCompany("002"));
    // These windows must be registered by `ConnectDesktop` in the fixture.
    for (WindowId id : {WindowId::AutomaticProcessing, WindowId::ManualProcessing, WindowId::Runs,
                        WindowId::SpecialProcessing, WindowId::Employee, WindowId::Payslips, WindowId::EmployeePayslip})
        EXPECT_TRUE(d.form->hasWindow(id)) << WindowName(id);
    // Every window command of the table has its window in this build...
    std::vector<const shell::CommandInfo*> windowCommands;
    for (const auto& c : shell::AllCommands())
        if (c.action == shell::CommandAction::Window && c.command != Command::Settings) {
            windowCommands.push_back(&c);
            EXPECT_TRUE(d.form->hasWindow(c.window)) << shell::CommandNumber(c.command);
        }
    // A guard that the command table really was walked.
    ASSERT_GE(windowCommands.size(), 20u);
    // ...and a build without a command's window says so rather than doing nothing: a main
    // window none of the windows was registered with.
    ui::MainWindow bare(*d.id, d.main);
    bare.setData(d.data.get());
    for (const shell::CommandInfo* c : windowCommands) {
        const auto before = d.dialogs.shown.size();
        // One reply queued for each command, since each must show exactly one box.
        d.dialogs.answer(Ok);
        bare.ExecuteOption(c->command);
        ASSERT_EQ(d.dialogs.shown.size(), before + 1) << shell::CommandNumber(c->command) << " does nothing";
        EXPECT_EQ(d.dialogs.shown.back().text, "Opção não disponível") << shell::CommandNumber(c->command);
    }
    // The update command runs the update check (replaced here: a test reaches no server).
    ASSERT_TRUE(bool(d.form->runUpdate));
    int checks = 0;
    // The comma expression counts the call and then returns 0.
    d.form->runUpdate = [&checks] { return ++checks, 0; };
    d.form->ExecuteOption(Command::CheckForUpdate);
    EXPECT_EQ(checks, 1);
}

TEST(DesktopCommands, SelectingACompanyAndComingBack) {
    Desktop d;
    d.addCompany("001", "Padaria & Filhos, Lda");
    // Added inactive; it is shown grey and italic and is filtered out below.
    d.addCompany("002", "Oficina Antiga", false);
    d.signIn("");
    ASSERT_EQ(d.form->currentPage(), Page::Companies);
    auto* model = d.form->model(Page::Companies);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(d.footer(Page::Companies)->text(), "2 Firmas");
    EXPECT_EQ(model->data(model->index(1, 1), Qt::ForegroundRole).value<QColor>(), QColor(160, 160, 160));
    EXPECT_TRUE(model->data(model->index(1, 1), Qt::FontRole).value<QFont>().italic());

    // Ticking the box leaves only active companies and stores the choice in the settings.
    Desktop::Press(d.find<QCheckBox>("CheckSoFirmasAtivas"));
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_TRUE(d.id->settings().readBool(keys::SecConfig, keys::MostrarSoFirmasAtivas, false));

    d.form->grid(Page::Companies)->setCurrentIndex(model->index(0, 0));
    // Opens the first remaining row, company "001", and moves to its processing page.
    d.form->SelectCompany();
    EXPECT_EQ(d.dm->CurrentCompanyCode, "001");
    EXPECT_EQ(d.form->currentPage(), Page::Processing);
    EXPECT_TRUE(d.form->topDockVisible());
    // The & is shown as written, not taken as an access key.
    EXPECT_EQ(d.find<QLabel>("CompanyLabel")->text(), "001 - Padaria & Filhos, Lda") << "a & is shown as it is";
    EXPECT_EQ(d.form->sideGroupList(Command::SideGeneral)->currentRow(), 1);

    // Change the working date from the processing page: the page comes back.
    d.form->ExecuteOption(Command::ChangeWorkDate);
    EXPECT_EQ(d.form->currentPage(), Page::SignIn);
    EXPECT_FALSE(d.form->topDockVisible());
    EXPECT_EQ(QApplication::focusWidget(), d.workDate());
    d.workDate()->setDate(QDate(2024, 5, 31));
    // Confirming returns to the processing page with the new date.
    d.form->BtnLoginClick();
    EXPECT_EQ(d.form->currentPage(), Page::Processing);
    EXPECT_TRUE(d.form->topDockVisible());
    EXPECT_EQ(d.id->WorkDate, Date(2024, 5, 31));

    d.form->ExecuteOption(Command::Companies);
    EXPECT_EQ(d.form->currentPage(), Page::Companies);
    EXPECT_FALSE(d.form->topDockVisible());
    EXPECT_TRUE(d.find<QDockWidget>("MenuLateral")->isHidden());
    // With a company opened in the session, leaving asks first; "Não" keeps the program open.
    const auto asked = d.dialogs.shown.size();
    d.dialogs.answer(No);
    // `close()` asks because a company was opened; "No" keeps the window open.
    d.form->close();
    ASSERT_EQ(d.dialogs.shown.size(), asked + 1);
    EXPECT_EQ(d.dialogs.shown.back().text, "Deseja sair do programa?");
    EXPECT_TRUE(d.form->isVisible());
    d.dialogs.answer(Yes);
    d.form->close();
    EXPECT_FALSE(d.form->isVisible());
    // Read back from the file, so the last company was really written when the window closed.
    Settings again(d.id->SettingsFile());
    EXPECT_EQ(again.readString(keys::SecInterface, keys::UltimaFirma, ""), "001");
}

TEST(DesktopView, SideMenuToolbarsAndMinimumSizes) {
    Desktop d;
    // The written minimums, unless the screen is smaller (the offscreen one is 800×600).
    const QSize room = ui::RoomOnScreen(d.form.get());
    d.id->ShowSideMenu = false;
    d.form->ApplyViewOptions();
    // With the side menu hidden the minimum is 796 wide and 700 high; showing the menu raises the
    // width to 990, and hiding the toolbars lowers the height to 655.
    EXPECT_EQ(d.form->minimumWidth(), std::min(796, room.width()));
    EXPECT_EQ(d.form->minimumHeight(), std::min(700, room.height()));
    d.form->ExecuteOption(Command::ToggleSideMenu);
    EXPECT_TRUE(d.id->ShowSideMenu);
    EXPECT_FALSE(d.find<QDockWidget>("MenuLateral")->isHidden());
    // The status item is the opposite of the menu: ticked only while the menu is hidden.
    EXPECT_FALSE(d.form->statusItem(Command::SideMenuOnce)->isChecked());
    EXPECT_EQ(d.form->minimumWidth(), std::min(990, room.width()));
    d.form->ExecuteOption(Command::ToggleSideMenu);
    EXPECT_TRUE(d.find<QDockWidget>("MenuLateral")->isHidden());
    EXPECT_TRUE(d.form->statusItem(Command::SideMenuOnce)->isChecked())
        << "the status item is ticked while the menu is hidden";
    EXPECT_EQ(d.form->minimumWidth(), std::min(796, room.width()));
    EXPECT_FALSE(d.id->settings().readBool(keys::SecInterface, keys::MostrarMenuLateral, true));
    d.form->ExecuteOption(Command::ToggleSideMenu);
    EXPECT_TRUE(d.form->viewAction(Command::ToggleSideMenu)->isChecked());
    EXPECT_TRUE(d.id->settings().readBool(keys::SecInterface, keys::MostrarMenuLateral, false));
    d.form->ExecuteOption(Command::ToggleToolbars);
    EXPECT_EQ(d.form->minimumHeight(), std::min(655, room.height()));
    EXPECT_FALSE(d.id->settings().readBool(keys::SecInterface, keys::MostrarBarra, true));
    d.form->ExecuteOption(Command::ToggleTitleTabs);
    EXPECT_TRUE(d.find<QTabBar>("TabsTitulo")->isHidden());
    // Resetting the view brings back both the toolbar and the title tabs, in the settings as well.
    d.form->ExecuteOption(Command::ResetView);
    EXPECT_TRUE(d.id->settings().readBool(keys::SecInterface, keys::MostrarBarra, false));
    EXPECT_TRUE(d.id->settings().readBool(keys::SecInterface, keys::MostrarAbas, false));
}

TEST(DesktopView, ThemesAreStoredCheckedAndPainted) {
    Desktop d;
    for (const auto& t : shell::Themes()) {
        // Each theme is kept in the identity and the settings, ticked in its menu, and painted
        // into the application palette.
        d.form->ApplyTheme(t.number);
        EXPECT_EQ(d.id->ThemeIndex, t.number);
        EXPECT_EQ(d.id->settings().readInt(keys::SecInterface, keys::TemaActivo, -1), t.number);
        EXPECT_TRUE(d.form->themeAction(t.number)->isChecked()) << t.caption;
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), ui::ThemeWindowColor(t.number)) << t.caption;
    }
    // An unknown theme number falls back to 13.
    d.form->ApplyTheme(250);
    EXPECT_EQ(d.id->ThemeIndex, 13);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), ui::ThemeWindowColor(13));
    // The application palette is shared by the whole test process, so the test leaves theme 13
    // applied.
    d.form->ApplyTheme(13);
}

TEST(DesktopSettingsWindow, ProposesTheWageAndHandsOverToTheTableChoice) {
    Desktop d;
    Settings& s = d.id->settings();
    // An obsolete setting is written before sign-in; by the time the settings window opens it must
    // be gone.
    s.writeString(keys::SecConfig, keys::ObsoletoTabelaCorrente, "2012");
    d.signIn("");
    bool ran = false;
    d.form->onSettingsWindow = [&](QDialog& w) {
        ran = true;
        auto& c = dynamic_cast<ui::SettingsWindow&>(w);
        EXPECT_EQ(w.windowTitle(), " Tavernix");
        EXPECT_EQ(d.form->pageTitle(), "Configuração");
        EXPECT_FALSE(s.keyExists(keys::SecConfig, keys::ObsoletoTabelaCorrente));
        // 0 means withholding follows the processing date, as the year field's text says.
        EXPECT_EQ(c.year(), 0) << "a new installation withholds by the processing date";
        EXPECT_EQ(c.yearEdit()->text(), "pela data do processamento");
        EXPECT_FALSE(c.semesterVisible());
        EXPECT_FALSE(c.surtaxGroup()->isEnabled()) << "surtax disabled by default";
        bool ias = false;
        for (int r = 0; r < c.parametersTable()->rowCount(); ++r)
            if (c.parametersTable()->item(r, 0)->text() == "IAS" &&
                c.parametersTable()->item(r, 2)->text() == "2023-01-01") {
                ias = true;
                // Parameter values are shown with a decimal comma, but stored unchanged (checked
                // after the window closes).
                EXPECT_EQ(c.parametersTable()->item(r, 3)->text(), "480,43") << "a decimal comma";
            }
        EXPECT_TRUE(ias);
        c.setZone(1);
        c.setYear(2017);
        // Zone 1 in 2017 gives 584.85.
        EXPECT_DOUBLE_EQ(c.minimumWage(), 584.85);
        EXPECT_FALSE(c.semesterVisible());
        c.setYear(2024);
        EXPECT_DOUBLE_EQ(c.minimumWage(), 861.00) << "from the yearly parameters of the zone";
        c.setYear(2017);
        // No script for that year: the rounding and wage are written, the window stays.
        d.dialogs.answer(Ok);
        // 2017 has no table script: the box appears and the window stays. The wage is still
        // written in hundredths: 584.85 is stored as 58485.
        c.save();
        EXPECT_EQ(d.dialogs.shown.back().text, "A tabela do ano 2017 não se encontra disponível");
        EXPECT_EQ(d.dialogs.shown.back().title, " Ficheiro não encontrado");
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(s.readInt(keys::SecConfig, keys::SalarioMinimo, 0), 58485);
        EXPECT_EQ(s.readInt(keys::SecConfig, keys::TabelaIrsAno, -1), 0) << "the year held stays";
        // A later year withholds by the processing date, with no question.
        const std::size_t asked = d.dialogs.shown.size();
        // A year with a script closes the window on save, with no question.
        c.setYear(2026);
        // The yearly parameters went through the first save unchanged (shown as "966.000").
        EXPECT_DOUBLE_EQ(c.minimumWage(), 966.00);
        c.save();
        EXPECT_EQ(d.dialogs.shown.size(), asked);
        EXPECT_FALSE(w.isVisible());
    };
    d.form->ExecuteOption(Command::Settings);
    ASSERT_TRUE(ran);
    for (const auto& p : store::LoadParameters(d.dm->dbComum())) {
        if (p.CODI == "IAS" && p.INICIO == "2023-01-01") {
            EXPECT_DOUBLE_EQ(p.VALO, 480.43) << "saved back as it was read";
        }
    }
    EXPECT_EQ(d.form->currentPage(), Page::Companies);
    EXPECT_EQ(s.readInt(keys::SecConfig, keys::TabelaIrsAno, 0), 2026);
    EXPECT_EQ(s.readInt(keys::SecConfig, keys::Irs2023T2, 0), 1);
    EXPECT_EQ(d.main.Irs2023T2, 1);
    EXPECT_EQ(d.main.IrsZone, 1);
    // Kept with the data: a lost settings file brings them back, never the defaults.
    const int wage = s.readInt(keys::SecConfig, keys::SalarioMinimo, 0);
    // With the settings file gone, `LoadPaySettings` recovers zone, year and wage from the common
    // database.
    std::filesystem::remove(d.id->settings().file());
    Settings lost(d.id->settings().file());
    const MainSettings held = store::LoadPaySettings(d.dm->dbComum(), lost);
    EXPECT_EQ(held.IrsZone, 1);
    EXPECT_EQ(held.IrsTableYear, 2026);
    EXPECT_EQ(PaySettingValue(held, keys::SalarioMinimo), wage);
}

// The yearly values by zone, each with its source, and Madeira's disputed November halving,
// which the user turns off at the keyboard.
TEST(DesktopSettingsWindow, MadeirasNovemberHalvingIsTheUsersChoice) {
    Desktop d;
    d.signIn("");
    bool ran = false;
    d.form->onSettingsWindow = [&](QDialog& w) {
        ran = true;
        auto& c = dynamic_cast<ui::SettingsWindow&>(w);
        QTableWidget* t = c.parametersTable();
        bool madeiraWage = false;
        // Looks for Madeira's own 2026 minimum wage of 980, with its regional source in column 4.
        for (int r = 0; r < t->rowCount(); ++r)
            madeiraWage |= t->item(r, 0)->text() == "SMN" && t->item(r, 1)->text() == "2" &&
                           t->item(r, 2)->text() == "2026-01-01" && t->item(r, 3)->text() == "980" &&
                           t->item(r, 4)->text().contains("DLR 1/2026/M");
        EXPECT_TRUE(madeiraWage) << "Madeira's own minimum wage with its source";
        QCheckBox* box = c.madeiraNovemberBox();
        EXPECT_TRUE(box->isChecked()) << "shipped on, with the regional despacho as its source";
        box->setFocus();
        // Space on the focused box turns the halving off.
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_FALSE(box->isChecked());
        c.setYear(2026);
        c.save();
        EXPECT_FALSE(w.isVisible());
    };
    d.form->ExecuteOption(Command::Settings);
    ASSERT_TRUE(ran);
    const payroll::LawParameters p = payroll::LawParameters::Load(d.dm->dbComum());
    // With the box off, Madeira's withholding percent on 2026-11-30 is back to 100, while the
    // Azores keep 50.
    EXPECT_EQ(p.value(payroll::param::IrsWithheldPercent, payroll::kZoneMadeira, Date(2026, 11, 30)), 100.0);
    EXPECT_EQ(p.value(payroll::param::IrsWithheldPercent, payroll::kZoneAzores, Date(2026, 11, 30)), 50.0);
}

TEST(DesktopSettingsWindow, SignInRefreshesThe2023TableOnce) {
    Desktop d;
    Settings& s = d.id->settings();
    // A 2023 table year written before sign-in.
    s.writeInt(keys::SecConfig, keys::TabelaIrsAno, 2023);
    d.signIn("");
    // Sign-in sets the 2023 refresh flag to 1 without showing a box.
    EXPECT_EQ(s.readInt(keys::SecConfig, keys::Irs2023T2, 0), 1);
    EXPECT_EQ(d.form->currentPage(), Page::Companies);
    EXPECT_TRUE(d.dialogs.shown.empty());
}

TEST(DesktopGrids, ModelExportAndPrint) {
    Desktop d;
    d.addCompany("001", "Café Central");
    d.addCompany("002", "Oficina \"A\"; Filhos");
    d.signIn("");
    auto* model = d.form->model(Page::Companies);
    // Fatal mode aborts the test at the first breach of the item-model rules, including during the
    // sorting below.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model->rowCount(), 2);
    // Clicking the name title orders by name, with the arrow on that title; clicking again
    // reverses the order.
    auto* header = d.form->grid(Page::Companies)->horizontalHeader();
    // Clicks 5 pixels inside the given header section, halfway down.
    const auto click = [header](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    click(1);
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    // Sorting by name puts "Café Central" before "Oficina".
    EXPECT_EQ(model->row(0)->key, "001");
    EXPECT_EQ(model->row(1)->key, "002");
    click(1);
    EXPECT_EQ(model->row(0)->key, "002");
    // Back to ordering by the first column before exporting.
    click(0);

    const QString base = QString::fromStdString((d.dir.path() / "Ficheiro1").string());
    d.form->ExportGrid(Page::Companies, false, base, 1);
    const std::string csv = ReadFile(d.dir.path() / "Ficheiro1.CSV");
    // Fields are joined by semicolons.
    EXPECT_NE(csv.find("001;Café Central"), std::string::npos);
    // The name holds a quote and a semicolon, so it is wrapped in quotes and each inner quote is
    // doubled.
    EXPECT_NE(csv.find("\"Oficina \"\"A\"\"; Filhos\""), std::string::npos);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const auto pdf = d.dir.path() / "firmas.pdf";
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    EXPECT_EQ(d.form->PrintTitle, "Lista de Firmas");
    d.form->PrintCurrentGrid(&printer);
    // A PDF over 1000 bytes shows the grid was really printed, not just an empty file made.
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
}

TEST(DesktopShell, BusyWindowTurnsAndUncaughtErrorsAreShown) {
    // This test has no Desktop; the error box is recorded by this service.
    ScriptedDialogService dialogs;
    auto& busy = ui::Busy();
    busy.setText("A imprimir");
    busy.show();
    const int before = busy.indicator()->angle();
    // Paints and waits 20 ms at a time, up to 30 times (600 ms), until the indicator has turned.
    for (int i = 0; i < 30 && busy.indicator()->angle() == before; ++i)
        ui::PaintAndWait(20);
    EXPECT_NE(busy.indicator()->angle(), before);
    busy.hide();
    // Hiding the busy window restores its default text "A Calcular" and width 220.
    EXPECT_EQ(busy.text(), "A Calcular");
    EXPECT_EQ(busy.width(), 220);

    dialogs.answer(Ok);
    // The exception is caught and shown as an error box, and the call reports false.
    const bool handled = ui::DeliverGuarded([]() -> bool { throw std::runtime_error("Divisão por zero"); });
    EXPECT_FALSE(handled);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find("Divisão por zero"), std::string::npos);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);
}
