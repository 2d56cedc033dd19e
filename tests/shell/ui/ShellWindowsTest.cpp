#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include "DesktopFixture.h"
#include "shell/ui/QtDialogService.h"
#include "shell/ui/SplashWindow.h"
#include "store/Database.h"

using namespace tavernix;
using namespace tavernix::test;
using tavernix::shell::Command;
using tavernix::shell::Page;

TEST(DesktopSplash, ShowsItsTextsAndClosesByTimerOrClick) {
    ui::SplashWindow splash;
    splash.showWith(400, "Gestão de Pessoal Tavernix");
    EXPECT_EQ(splash.width(), 400);
    EXPECT_EQ(splash.status(), "Programa a carregar ...");
    EXPECT_TRUE(splash.isVisible());
    QTest::mouseClick(&splash, Qt::LeftButton);
    EXPECT_FALSE(splash.isVisible());

    splash.showWith(400, "Gestão de Pessoal Tavernix", "A abrir a firma ...");
    EXPECT_EQ(splash.status(), "A abrir a firma ...");
    splash.setCloseTimer(50);
    for (int i = 0; i < 100 && splash.isVisible(); ++i)
        ui::PaintAndWait(10);
    EXPECT_FALSE(splash.isVisible());
}

TEST(DesktopDialogs, MessageBoxesShowKindTitleButtonsAndDefault) {
    ui::QtDialogService service;
    SetDialogService(&service);
    bool seen = false;
    OnNextModal(
        [](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), " Apagar");
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            EXPECT_EQ(box->text(), "Deseja apagar?\nCódigo 5");
            EXPECT_EQ(box->buttons().size(), 2);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            box->button(QMessageBox::Yes)->click();
        },
        &seen);
    const DialogButton answer =
        ShowDialog("Deseja apagar?\r\nCódigo 5", DialogKind::Confirmation, Yes | No, " Apagar", No);
    SetDialogService(nullptr);
    EXPECT_TRUE(seen);
    EXPECT_EQ(answer, Yes);
}

TEST(DesktopPages, EmployeesProcessingFilterAndEmptyLists) {
    Desktop d;
    d.addCompany("001", "Padaria Central");
    d.signIn("");
    d.form->grid(Page::Companies)->setCurrentIndex(d.form->model(Page::Companies)->index(0, 0));
    d.form->SelectCompany();
    ASSERT_EQ(d.dm->CurrentCompanyCode, "001");

    // Empty lists: the buttons that need a row only beep.
    d.form->ExecuteOption(Command::Employees);
    auto beeps = d.dialogs.beeps.size();
    Desktop::Press(d.form->pageButton(Page::Employees, shell::PageAction::EditEmployee));
    Desktop::Press(d.form->pageButton(Page::Employees, shell::PageAction::DeleteEmployee));
    EXPECT_EQ(d.dialogs.beeps.size(), beeps + 2);
    EXPECT_TRUE(d.dialogs.shown.empty());

    d.dm->dbFirma().exec("INSERT INTO func (CODI, NOME, ACTIVO, VENC) VALUES (1, 'Ana Silva', 'S', 2450), "
                         "(2, 'Rui Costa', 'N', 980), (3, 'Bruno Dias', 'S', 1234567.125)");
    d.form->ExecuteOption(Command::Employees);
    auto* employees = d.form->model(Page::Employees);
    ASSERT_EQ(employees->rowCount(), 3);
    EXPECT_EQ(d.footer(Page::Employees)->text(), "3 Funcionários ");
    EXPECT_EQ(d.find<QLabel>("Totals2")->text(), "Total: Vencimento Mensal 1.237.997,13");
    EXPECT_TRUE(employees->data(employees->index(1, 1), Qt::FontRole).value<QFont>().italic());
    EXPECT_FALSE(employees->data(employees->index(0, 1), Qt::FontRole).value<QFont>().italic());
    // Ordered by name from the column title, back in code order after leaving the page;
    // amounts order by value, not as text ("12.000,00" after "980,00").
    auto* header = d.form->grid(Page::Employees)->horizontalHeader();
    const auto click = [header](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    click(1);
    EXPECT_EQ(employees->row(0)->description, "Ana Silva");
    // The salary column reads the same under any locale (this program also runs under
    // LANG=pt_PT.UTF-8, see tests/CMakeLists.txt).
    EXPECT_EQ(employees->data(employees->index(0, 3), Qt::DisplayRole).toString().toStdString(), "2.450,00");
    EXPECT_EQ(employees->data(employees->index(1, 3), Qt::DisplayRole).toString().toStdString(), "1.234.567,13");
    EXPECT_EQ(employees->row(1)->description, "Bruno Dias");
    click(3);
    EXPECT_EQ(employees->row(0)->key, "2");
    EXPECT_EQ(employees->row(2)->key, "3");
    EXPECT_EQ(d.form->grid(Page::Employees)->horizontalHeader()->sortIndicatorSection(), 3);

    d.form->ExecuteOption(Command::ProcessNormal);
    auto* active = d.form->model(Page::Processing);
    ASSERT_EQ(active->rowCount(), 2) << "the processing page lists active employees only";
    EXPECT_EQ(d.footer(Page::Processing)->text(), "2  Funcionários Activos ");
    d.form->ExecuteOption(Command::Employees);
    EXPECT_EQ(employees->rowCount(), 3);
    EXPECT_EQ(employees->row(1)->key, "2");

    // Page 18 lists only the groups 31 to 99, every time it is shown.
    for (int pass = 0; pass < 2; ++pass) {
        d.form->ExecuteOption(Command::ItemGroups);
        auto* groups = d.form->model(Page::ItemGroups);
        ASSERT_GT(groups->rowCount(), 0);
        for (int r = 0; r < groups->rowCount(); ++r) {
            const int code = std::stoi(groups->row(r)->key);
            EXPECT_TRUE(code >= 31 && code <= 99) << code;
        }
        d.form->ExecuteOption(Command::AllowancesAndAbsences);
    }
}

// A company another station removed from the list meanwhile: the window says what a command
// says, and the company that was open stays open; never the default company in its place.
TEST(DesktopPages, ACompanyNoLongerListedIsToldAsTheCommandsTellIt) {
    Desktop d;
    d.signIn("");
    d.addCompany("002", "Padaria Central");
    ASSERT_TRUE(d.form->OpenCompany("002"));
    d.dm->dbComum().exec("DELETE FROM firm WHERE CODI = '002'");
    const std::size_t before = d.dialogs.shown.size();
    EXPECT_FALSE(d.form->OpenCompany("002"));
    ASSERT_EQ(d.dialogs.shown.size(), before + 1);
    EXPECT_EQ(d.dialogs.shown.back().text, "A firma 002 não existe.");
    EXPECT_EQ(d.dialogs.shown.back().kind, DialogKind::Error);
    EXPECT_EQ(d.dm->CurrentCompanyCode, "002");
    EXPECT_TRUE(d.dm->companyOpen());
}

TEST(DesktopPages, ProtectedRowsOfTablePages) {
    Desktop d;
    d.signIn("");
    d.addCompany("002", "Padaria Central");
    ASSERT_TRUE(d.form->OpenCompany("002"));
    d.form->ExecuteOption(Command::PaymentMethods);
    auto* model = d.form->model(Page::PaymentMethods);
    int locked = -1;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->row(r)->locked) locked = r;
    if (locked < 0) {
        d.dm->dbFirma().exec("INSERT INTO paga (CODI, DESC, LOCK) VALUES (90, 'Numerário', 1)");
        d.form->RefreshPage();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->row(r)->locked) locked = r;
    }
    ASSERT_GE(locked, 0);
    d.form->grid(Page::PaymentMethods)->setCurrentIndex(model->index(locked, 0));
    d.dialogs.answer(Ok);
    d.dialogs.answer(Ok);
    Desktop::Press(d.form->pageButton(Page::PaymentMethods, shell::PageAction::EditRow));
    Desktop::Press(d.form->pageButton(Page::PaymentMethods, shell::PageAction::DeleteRow));
    ASSERT_EQ(d.dialogs.shown.size(), 2u);
    EXPECT_EQ(d.dialogs.shown[0].text, "Este código não pode ser editado.");
    EXPECT_EQ(d.dialogs.shown[1].text, "Este código não pode ser apagado.");
    EXPECT_EQ(d.dialogs.shown[1].title, " Registo protegido");
    const int rows = model->rowCount();

    // An unprotected row asks, and "no" keeps it.
    d.form->ExecuteOption(Command::Contracts);
    auto* contracts = d.form->model(Page::Contracts);
    if (contracts->rowCount() == 0) {
        d.dm->dbFirma().exec("INSERT INTO cont (CODI, DESC) VALUES (1, 'Sem termo')");
        d.form->RefreshPage();
    }
    const int before = contracts->rowCount();
    const QString code = QString::fromStdString("Código " + contracts->row(0)->key);
    auto answer = [&](const char* button, bool* seen) {
        OnNextModal(
            [code, button](QWidget* w) {
                bool shown = false;
                for (auto* label : w->findChildren<QLabel*>())
                    shown = shown || label->text() == code;
                EXPECT_TRUE(shown) << "the confirmation names the code";
                for (auto* b : w->findChildren<QAbstractButton*>())
                    if (b->text() == button) b->click();
            },
            seen);
    };
    bool seen = false;
    answer("&Sair", &seen);
    Desktop::Press(d.form->pageButton(Page::Contracts, shell::PageAction::DeleteRow));
    EXPECT_TRUE(seen);
    EXPECT_EQ(contracts->rowCount(), before);
    answer("&Apagar", &seen);
    Desktop::Press(d.form->pageButton(Page::Contracts, shell::PageAction::DeleteRow));
    EXPECT_TRUE(seen);
    EXPECT_EQ(contracts->rowCount(), before - 1);
    EXPECT_EQ(model->rowCount(), rows);
}
