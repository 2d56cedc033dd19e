// The record windows as a clerk uses them with the keyboard: Enter between fields, dates
// typed without separators, messages naming fields as the screen does, warnings on wrong
// check digits, and no edit lost by Esc or closing the window.
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "../Installation.h"
#include "base/Dialogs.h"
#include "masterdata/Employees.h"
#include "masterdata/TableAccess.h"
#include "masterdata/ui/EmployeeWindow.h"
#include "masterdata/ui/FormBinder.h"
#include "masterdata/ui/IdentifierWatch.h"

using namespace tavernix;
using namespace tavernix::masterdata;
using namespace tavernix::masterdata::ui;

namespace {

struct RecordKeyboard : ::testing::Test {
    test::Installation inst;
    CompanyDatabases dbs{inst.common(), inst.company()};
    ScriptedDialogService dialogs;

    void SetUp() override {
        store::Row r = NewEmployeeRecord(dbs, {1, "Ana Sousa", 900, 0});
        SaveNewEmployee(dbs, r);
    }

    void inWindow(EmployeeWindow& form, const std::function<void()>& checks) {
        QTimer::singleShot(0, &form, [&] {
            checks();
            if (form.isVisible()) form.done(QDialog::Rejected);
        });
        form.showEmployee(1);
    }

    // Types as a user does: focus, text, then Enter.
    static void typeAndEnter(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
};

} // namespace

TEST_F(RecordKeyboard, EnterMovesToTheNextFieldAndOpensNothing) {
    EmployeeWindow form(dbs, "001");
    inWindow(form, [&] {
        auto& b = form.binder();
        QApplication::setActiveWindow(&form);
        // Any window opened over the record is noted and closed, so a fault fails the test
        // rather than waiting forever.
        QStringList opened;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* m = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (m && m != &form) {
                opened << m->objectName();
                m->done(QDialog::Rejected);
            }
        });
        watch.start(50);
        typeAndEnter(b.lineEdit("NOME"), "Ana Sousa Lima");
        QTest::qWait(150);
        EXPECT_TRUE(opened.isEmpty()) << opened.join(',').toStdString();
        EXPECT_NE(QApplication::focusWidget(), b.lineEdit("NOME"));
        EXPECT_EQ(form.state(), EmployeeWindow::State::Edit);
        typeAndEnter(b.lineEdit("MORA"), "Rua Direita, 1");
        EXPECT_EQ(QApplication::focusWidget(), b.widget("LOCA"));
        QTest::keyClick(b.lineEdit("LOCA"), Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), b.widget("MORA"));
        // The action button keeps its written shortcut; Enter on it presses it.
        EXPECT_EQ(form.exitButton()->text(), "&Gravar");
        EXPECT_EQ(form.exitButton()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_G));
        form.exitButton()->setFocus();
        QTest::keyClick(form.exitButton(), Qt::Key_Return);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(LoadEmployee(inst.company(), 1)->text("MORA"), "Rua Direita, 1");
    EXPECT_EQ(dialogs.shown.size(), 0u);
}

TEST_F(RecordKeyboard, DatesTypedAnyWayAndMessagesUseTheScreenCaptions) {
    EmployeeWindow form(dbs, "001");
    inWindow(form, [&] {
        auto& b = form.binder();
        QApplication::setActiveWindow(&form);
        typeAndEnter(b.lineEdit("NASC"), "12051990");
        EXPECT_EQ(b.lineEdit("NASC")->text(), "12-05-1990"); // shown back in the usual form
        typeAndEnter(b.lineEdit("ULTP"), "1/3/2024");
        typeAndEnter(b.lineEdit("CONI"), "31021990");
        form.exitButton()->click();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, "O campo \"Data de Admissão / Desde\" tem uma data inválida: \"31021990\".");
        EXPECT_TRUE(form.isVisible());
        typeAndEnter(b.lineEdit("CONI"), "01/02/2020");
        form.exitButton()->click();
        EXPECT_FALSE(form.isVisible());
    });
    const auto e = LoadEmployee(inst.company(), 1);
    EXPECT_EQ(e->text("NASC"), "1990-05-12");
    EXPECT_EQ(e->text("ULTP"), "2024-03-01");
    EXPECT_EQ(e->text("CONI"), "2020-02-01");
}

TEST_F(RecordKeyboard, LeavingAnEditedRecordAsksFirst) {
    struct Case {
        DialogButton answer;
        bool staysOpen;
        const char* stored;
    } cases[] = {
        {Cancel, true, "Ana Sousa"},    // stays on the record, edit kept
        {No, false, "Ana Sousa"},       // leaves, the change dropped
        {Yes, false, "Ana Sousa Lima"}, // saves, then leaves
    };
    for (const auto& c : cases) {
        ScriptedDialogService asked;
        asked.answer(c.answer);
        EmployeeWindow form(dbs, "001");
        inWindow(form, [&] {
            QApplication::setActiveWindow(&form);
            auto* name = form.binder().lineEdit("NOME");
            typeAndEnter(name, "Ana Sousa Lima");
            QTest::keyClick(&form, Qt::Key_Escape);
            ASSERT_EQ(asked.shown.size(), 1u);
            EXPECT_EQ(asked.shown[0].text, "Gravar as alterações?");
            EXPECT_EQ(asked.shown[0].buttons, unsigned(Yes | No | Cancel));
            EXPECT_EQ(form.isVisible(), c.staysOpen);
            if (c.staysOpen) {
                EXPECT_EQ(form.state(), EmployeeWindow::State::Edit);
                EXPECT_EQ(name->text(), "Ana Sousa Lima");
            }
        });
        EXPECT_EQ(LoadEmployee(inst.company(), 1)->text("NOME"), c.stored) << c.answer;
    }
    // Browsing, Esc leaves without a question.
    ScriptedDialogService quiet;
    EmployeeWindow form(dbs, "001");
    inWindow(form, [&] {
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_TRUE(quiet.shown.empty());
}

TEST_F(RecordKeyboard, WrongCheckDigitsWarnByNameAndStillSave) {
    EmployeeWindow form(dbs, "001");
    inWindow(form, [&] {
        auto& b = form.binder();
        QApplication::setActiveWindow(&form);
        auto* warning = form.findChild<QLabel*>("AvisoIdentificacao");
        ASSERT_TRUE(warning);
        EXPECT_TRUE(warning->isHidden());
        typeAndEnter(b.lineEdit("NFiscal"), "229876543");
        EXPECT_EQ(warning->text(), "Atenção: o \"Nº Contribuinte\" não é válido (o dígito de controlo não confere).");
        EXPECT_FALSE(warning->isHidden());
        typeAndEnter(b.lineEdit("NSEGSOC"), "20123456784");
        EXPECT_NE(warning->text().indexOf("\"Nº Beneficiário\" não é válido"), -1) << warning->text().toStdString();
        typeAndEnter(b.lineEdit("NSEGSOC"), "20123456783");
        typeAndEnter(b.lineEdit("NFiscal"), "123456789");
        EXPECT_TRUE(warning->isHidden());
        typeAndEnter(b.lineEdit("NFiscal"), "229876543");
        form.exitButton()->click(); // a warning, not a refusal
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(LoadEmployee(inst.company(), 1)->text("NFiscal"), "229876543");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(QtDialogs, SpeakPortuguese) {
    QMessageBox box(QMessageBox::Question, "Tavernix", "?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), "Sim");
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), "Não");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove('&'), "Cancelar");
}
