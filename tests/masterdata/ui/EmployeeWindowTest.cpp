#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "../Installation.h"
#include "base/Dialogs.h"
#include "masterdata/Employees.h"
#include "masterdata/TableAccess.h"
#include "masterdata/ui/EmployeeWindow.h"
#include "masterdata/ui/FormBinder.h"
#include "masterdata/ui/NewCompanyWindow.h"

using namespace tavernix;
using namespace tavernix::masterdata;
using namespace tavernix::masterdata::ui;

namespace {

struct EmployeeWindowFixture : ::testing::Test {
    test::Installation inst;
    CompanyDatabases dbs{inst.common(), inst.company()};
    ScriptedDialogService dialogs;

    void SetUp() override {
        store::Row r = NewEmployeeRecord(dbs, {1, "Ana Sousa", 900, 0});
        r.set("SOCI", 1234.0);
        r.set("SIND", 1.5);
        SaveNewEmployee(dbs, r);
    }

    // Runs the checks inside the window's own event loop, then closes it.
    void inWindow(EmployeeWindow& form, const std::function<void()>& checks, int number = 1) {
        QTimer::singleShot(0, &form, [&] {
            checks();
            if (form.isVisible()) form.done(QDialog::Rejected);
        });
        form.showEmployee(number);
    }

    static void type(FormBinder& b, const char* column, const QString& text) {
        auto* e = b.lineEdit(column);
        e->setText(text);
        emit e->textEdited(text);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(e, &out);
    }

    static void choose(FormBinder& b, const char* column, long long code) {
        auto* c = b.comboBox(column);
        b.setValue(column, code);
        emit c->activated(c->currentIndex());
    }
};

} // namespace

TEST_F(EmployeeWindowFixture, SalaryAndHoursGiveTheHourlyWage) {
    EmployeeWindow form(dbs, "001");
    inWindow(form, [&] {
        auto& b = form.binder();
        EXPECT_EQ(form.windowTitle(), " Ficha do Funcionário - Consulta de registo");
        EXPECT_EQ(form.exitButton()->text(), "&Sair");
        EXPECT_FALSE(form.cancelButton()->isEnabled());

        type(b, "VENC", "1000,00");
        EXPECT_EQ(b.lineEdit("VMED")->text(), "1000,00");
        EXPECT_EQ(b.lineEdit("HORA")->text(), "5,77");
        EXPECT_EQ(form.state(), EmployeeWindow::State::Edit);
        EXPECT_EQ(form.windowTitle(), " Ficha do Funcionário - Edição de registo");
        EXPECT_EQ(form.exitButton()->text(), "&Gravar");
        EXPECT_TRUE(form.cancelButton()->isEnabled());

        // Weekly hours 0 leave the hourly wage as it was.
        type(b, "HORS", "0");
        EXPECT_EQ(b.lineEdit("HORA")->text(), "5,77");
        type(b, "HORS", "37,5");
        EXPECT_EQ(b.lineEdit("HORA")->text(), "6,15"); // 12000 / 1950 = 6.1538...

        form.exitButton()->click();
        EXPECT_FALSE(form.isVisible());
    });
    auto e = LoadEmployee(inst.company(), 1);
    EXPECT_EQ(e->optionalNumber("VENC"), 1000);
    EXPECT_EQ(e->optionalNumber("VMED"), 1000);
    EXPECT_EQ(e->optionalNumber("HORS"), 37.5);
    EXPECT_EQ(e->optionalNumber("HORA"), 6.15);
    EXPECT_EQ(dialogs.shown.size(), 0u);
}

TEST_F(EmployeeWindowFixture, EnablingRulesFollowTheCodes) {
    EmployeeWindow form(dbs, "001");
    inWindow(form, [&] {
        auto& b = form.binder();
        auto enabled = [&](const char* c) { return b.widget(c)->isEnabled(); };
        // New employees start with union 1, insurer 1, contract 1 and payment 2.
        EXPECT_FALSE(enabled("SOCI"));
        EXPECT_FALSE(enabled("SIND"));
        EXPECT_FALSE(enabled("SEGU"));
        EXPECT_FALSE(enabled("CONF"));
        EXPECT_FALSE(enabled("BANC"));
        EXPECT_FALSE(enabled("CONT"));
        // Disabled fields keep their stored values.
        EXPECT_EQ(b.lineEdit("SOCI")->text(), "1234");
        EXPECT_EQ(b.lineEdit("SIND")->text(), "1,50");

        choose(b, "C_PAGA", 3);
        EXPECT_TRUE(enabled("BANC"));
        EXPECT_TRUE(enabled("CONT"));
        choose(b, "C_PAGA", 1);
        EXPECT_FALSE(enabled("BANC"));
        choose(b, "C_CONT", 2);
        EXPECT_TRUE(enabled("CONF"));
        EXPECT_EQ(form.state(), EmployeeWindow::State::Edit);

        form.cancelButton()->click();
        EXPECT_EQ(form.state(), EmployeeWindow::State::Browse);
        EXPECT_FALSE(enabled("CONF"));
    });
    EXPECT_EQ(LoadEmployee(inst.company(), 1)->optionalInteger("C_CONT"), 1);
}

TEST_F(EmployeeWindowFixture, SavingWithARequiredFieldEmptyKeepsTheEdit) {
    EmployeeWindow form(dbs, "001");
    inWindow(form, [&] {
        type(form.binder(), "HORS", "");
        form.exitButton()->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.state(), EmployeeWindow::State::Edit);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);
        EXPECT_NE(dialogs.shown[0].text.find("\"Horas por Semana\" é de preenchimento obrigatório"), std::string::npos);
        // What the user typed is still there.
        EXPECT_EQ(form.binder().lineEdit("HORS")->text(), "");
        EXPECT_EQ(form.binder().lineEdit("NOME")->text(), "Ana Sousa");
    });
    EXPECT_EQ(LoadEmployee(inst.company(), 1)->optionalNumber("HORS"), 40);
}

TEST_F(EmployeeWindowFixture, CancellingANewEmployeeKeepsTheDialogItems) {
    NewEmployee n{2, "Rui", 800, 6};
    AddNewEmployeeAutomaticItems(inst.company(), n);
    EmployeeWindow form(dbs, "001");
    QTimer::singleShot(0, &form, [&] {
        EXPECT_EQ(form.windowTitle(), " Ficha do Funcionário - Novo registo");
        EXPECT_EQ(form.exitButton()->text(), "&Gravar");
        form.cancelButton()->click();
    });
    EXPECT_EQ(form.showNew(NewEmployeeRecord(dbs, n)), QDialog::Rejected);
    EXPECT_FALSE(LoadEmployee(inst.company(), 2));
    EXPECT_EQ(CountRows(inst.company(), "auto", {{"C_FUNC", 2LL}}), 2);
}

TEST(NewCompanyDialog, NormalisesAndRefuses) {
    test::Installation inst;
    ScriptedDialogService dialogs;
    NewCompanyWindow dlg(inst.common());
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_EQ(dlg.numberEdit()->text(), "002");
        dlg.numberEdit()->setText("1");
        dlg.confirmarClick();
        EXPECT_EQ(dlg.numberEdit()->text(), "001");
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, "Já existe uma firma com esse número");
        // The one reading of a company code, with its one message.
        dlg.numberEdit()->setText("0");
        dlg.confirmarClick();
        ASSERT_EQ(dialogs.shown.size(), 2u);
        EXPECT_EQ(dialogs.shown[1].text, "Código de firma inválido: \"0\" (use 001 a 999).");
        EXPECT_TRUE(dlg.isVisible());
        dlg.numberEdit()->setText("7");
        dlg.confirmarClick();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.code(), "007");
}
