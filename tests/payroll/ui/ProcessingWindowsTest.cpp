/*
 * Drives the payroll processing windows mostly by keyboard, as a clerk would, on the demonstration
 * company processed up to its November run. The tests check both what each window shows and what
 * it writes to the company and common files. Demo builds the company, opens it in a data module
 * and offers queries over proc, obse, func and firm. Registry stands in for the main window, and a
 * scripted dialog service answers and records every question. A modal dialog is driven by arming
 * WhenModal before the call that opens it, and a run goes on while the test waits, so RunEnds is
 * awaited before anything written is checked.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <SQLiteCpp/Statement.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/MainSettings.h"
#include "base/MoneyText.h"
#include "base/ui/DateField.h"
#include "base/ui/WindowRegistry.h"
#include "payroll/Demo.h"
#include "payroll/ui/DeleteRunsDialog.h"
#include "payroll/ui/IrsOverrideDialog.h"
#include "payroll/ui/LayoffWindow.h"
#include "payroll/ui/ManualLineDialog.h"
#include "payroll/ui/ManualProcessingWindow.h"
#include "payroll/ui/NormalProcessingWindow.h"
#include "payroll/ui/ObservationDialog.h"
#include "payroll/ui/RunsWindow.h"
#include "payroll/ui/SingleItemRunWindow.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "support/TestSupport.h"

using namespace tavernix;
using namespace tavernix::payroll;
using namespace tavernix::payroll::ui;
using tavernix::test::RunCli;
using tavernix::test::TempDir;

namespace {

// Stands in for the main window: records what the processing windows ask of it.
struct Registry : tavernix::ui::WindowRegistry {
    // Counts calls to refreshAfterChange: the tests expect one after a finished run and none after
    // a stopped or refused one.
    int refreshes = 0;
    // Keeps each window request in the order asked; the payslip test reads its id and key.
    std::vector<tavernix::ui::WindowRequest> opened;
    // Registration is ignored and hasWindow answers false, so these overrides only record.
    void registerWindow(WindowId, tavernix::ui::WindowOpener) override {}
    void registerPageWindow(WindowId, int, tavernix::ui::WindowOpener) override {}
    bool hasWindow(WindowId, int) const override { return false; }
    void openRequest(QWidget&, const tavernix::ui::WindowRequest& r) override { opened.push_back(r); }
    void refreshAfterChange() override { ++refreshes; }
};

// The demonstration company, processed for November 2026, open in a data module.
struct Demo {
    // Members are built in declaration order: the home folder, the identity over it, then the demo
    // run that needs the identity, then the module started from it. Moving them breaks that chain.
    TempDir home;
    ScriptedDialogService dialogs;
    std::unique_ptr<ProgramIdentity> id = std::make_unique<ProgramIdentity>(home.path());
    // runDate is the date the tests treat as the current run, the November one.
    DemoResult demo = RunDemo(*id, Date(2026, 12, 17));
    std::unique_ptr<store::DataModule> dm;
    Registry registry;

    Demo() {
        // Setting ProcessingDate after Start makes every window open on the demo's run.
        dm = std::make_unique<store::DataModule>(*id);
        dm->Start("001");
        dm->ProcessingDate = demo.runDate;
    }
    double sum(const std::string& where) {
        // coalesce turns a filter that matches no line into 0 instead of null.
        store::engine::Statement q(dm->dbFirma().sql(), "SELECT coalesce(sum(TOTA), 0) FROM proc WHERE " + where);
        q.executeStep();
        return q.getColumn(0).getDouble();
    }
    int count(const std::string& sql) {
        // Reads the first column of the first row, so the query must return a row.
        store::engine::Statement q(dm->dbFirma().sql(), sql);
        q.executeStep();
        return q.getColumn(0).getInt();
    }
    // Every stored line (of the rows `where` picks), one text per line, in a fixed order.
    std::vector<std::string> lines(const std::string& where = "1") {
        std::vector<std::string> out;
        // Ordering by the first six columns by position gives two snapshots of the same data the
        // same order, so they compare as equal.
        store::engine::Statement q(dm->dbFirma().sql(),
                                   "SELECT * FROM proc WHERE " + where + " ORDER BY 1, 2, 3, 4, 5, 6");
        while (q.executeStep()) {
            std::string row;
            for (int c = 0; c < q.getColumnCount(); ++c)
                row += q.getColumn(c).getString() + "|";
            out.push_back(row);
        }
        return out;
    }
    // What a run writes besides its lines: observations, employee notes and the company's row.
    std::string rest() {
        // Each group_concat gives one text (empty when there are no rows), and the company's row
        // in firm follows with its three fields.
        std::string out;
        for (const char* sql : {"SELECT group_concat(C_FUNC || DATA || OBSS, ';') FROM obse",
                                "SELECT group_concat(CODI || ':' || coalesce(VMED, ''), ';') FROM func"}) {
            store::engine::Statement q(dm->dbFirma().sql(), sql);
            q.executeStep();
            out += q.getColumn(0).getString() + "\n";
        }
        store::engine::Statement firm(dm->dbComum().sql(),
                                      "SELECT DAT_PROC, DIA_VENC, DIA_ALIM FROM firm WHERE CODI = '001'");
        firm.executeStep();
        for (int c = 0; c < 3; ++c)
            out += firm.getColumn(c).getString() + "|";
        return out;
    }
};

// Waits for the run the window started to end and be shown.
[[nodiscard]] bool RunEnds(ProcessingWizard& w, int ms = 60000) {
    // qWaitFor keeps processing events, so the run's progress and its end reach the window while
    // this waits; it returns false after `ms`.
    return QTest::qWaitFor([&] { return !w.running(); }, ms);
}

// Runs `drive` on the modal dialog that opens next, failing when none opens.
void WhenModal(std::function<void(QWidget&)> drive, bool* seen) {
    *seen = false;
    // A zero timer fires the next time events are processed, which is inside the modal dialog's
    // own loop once the dialog opens. If no modal widget is active then, seen stays false for the
    // caller to assert.
    QTimer::singleShot(0, [drive = std::move(drive), seen] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        *seen = true;
        // Activating the dialog lets its keyboard shortcuts and focus work as on the desktop.
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        drive(*w);
    });
}

void Type(QWidget* w, const QString& text) {
    w->setFocus();
    // Selecting first makes the typed keys replace the field's text instead of adding to it.
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) s->selectAll();
    QTest::keyClicks(w, text);
}

double Shown(ManualProcessingWindow& w, TotalsLine line) {
    // The totals labels are named "Total" followed by the TotalsLine value.
    auto* label = w.findChild<QLabel*>(QString("Total%1").arg(static_cast<int>(line)));
    EXPECT_NE(label, nullptr);
    // A missing label gives 0 after the failure above is reported.
    return label ? *ParseAmount(label->text().toStdString()) : 0.0;
}

// Activates the window so its Alt letters reach it, as they do on the desktop.
void Activate(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

void Alt(QWidget& w, Qt::Key letter) {
    // Sent to the focus widget, since that is where the Alt letter is resolved; with no focus it
    // goes to the window.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, letter, Qt::AltModifier);
    QTest::qWait(150); // a button's Alt letter presses it after its animation
}

TEST(NormalProcessingWindow, NovemberToDecemberByKeyboardAloneWithEnterNeverRunning) {
    Demo d;
    const Date december(2026, 12, 31);
    NormalProcessingWindow w(*d.id, *d.dm, &d.registry);
    Activate(w);
    EXPECT_EQ(w.objectName(), "TFormProcAuto");
    // The defaults are 30 salary days and an upper employee number of 9999, so a plain run takes
    // every employee.
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("salaryDays"))->text(), "30");
    EXPECT_EQ(w.findChild<QSpinBox*>(QStringLiteral("toEmployee"))->value(), 9999);
    EXPECT_EQ(w.findChild<tavernix::ui::DateField*>(QStringLiteral("runDate"))->date(), QDate(2026, 11, 30))
        << "the current run";

    // "Continuar" has the focus on the first page; Enter presses the button the focus is on.
    EXPECT_EQ(QApplication::focusWidget(), w.findChild<QPushButton*>(QStringLiteral("continueButton")));
    // Enter presses "Continuar", which shows the data page, index 1, with the focus on the date.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(w.findChild<QStackedWidget*>(QStringLiteral("pages"))->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), w.findChild<tavernix::ui::DateField*>(QStringLiteral("runDate")));
    QTest::qWait(20); // the date is selected once the focus has settled
    QTest::keyClicks(w.findChild<tavernix::ui::DateField*>(QStringLiteral("runDate")),
                     "31122026"); // typed over 30-11-2026
    EXPECT_EQ(w.findChild<tavernix::ui::DateField*>(QStringLiteral("runDate"))->date(), QDate(2026, 12, 31));
    // Enter in a field moves the focus on to the next one, as Tab would.
    QTest::keyClick(w.findChild<tavernix::ui::DateField*>(QStringLiteral("runDate")), Qt::Key_Return);
    EXPECT_EQ(w.findChild<tavernix::ui::DateField*>(QStringLiteral("runDate"))->text(), "31-12-2026");
    EXPECT_EQ(QApplication::focusWidget(), w.findChild<QLineEdit*>(QStringLiteral("salaryDays")));
    QTest::keyClick(w.findChild<QLineEdit*>(QStringLiteral("salaryDays")), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.findChild<QLineEdit*>(QStringLiteral("mealDays")));
    QTest::keyClicks(w.findChild<QLineEdit*>(QStringLiteral("mealDays")), "20"); // over the selected 22
    // A row of Enters goes round the fields and never lands on "Processar".
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w.findChild<QStackedWidget*>(QStringLiteral("pages"))->currentIndex(), 1);
    EXPECT_NE(qobject_cast<QPushButton*>(QApplication::focusWidget()),
              w.findChild<QPushButton*>(QStringLiteral("processButton")));
    // Nothing stored on the new date proves none of the Enters started a run.
    EXPECT_EQ(d.count("SELECT count(*) FROM proc WHERE DATA = '2026-12-31'"), 0);
    // No button is default or auto-default, which is why Enter in a field never presses one.
    for (auto* b : w.findChildren<QPushButton*>())
        EXPECT_FALSE(b->isDefault() || b->autoDefault()) << b->text().toStdString();

    // Employees 2 to 4, so three are processed.
    Type(w.findChild<QSpinBox*>(QStringLiteral("fromEmployee")), "2");
    QTest::keyClick(w.findChild<QSpinBox*>(QStringLiteral("fromEmployee")), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.findChild<QSpinBox*>(QStringLiteral("toEmployee")));
    Type(w.findChild<QSpinBox*>(QStringLiteral("toEmployee")), "4");
    // Alt+P is "Processar"; page 2 shows the progress of the run.
    Alt(w, Qt::Key_P);

    ASSERT_EQ(w.findChild<QStackedWidget*>(QStringLiteral("pages"))->currentIndex(), 2);
    ASSERT_TRUE(RunEnds(w));
    // The bar counts employees: 3 of 3 for numbers 2 to 4.
    EXPECT_EQ(w.findChild<QProgressBar*>(QStringLiteral("Progresso"))->value(), 3);
    EXPECT_EQ(w.findChild<QProgressBar*>(QStringLiteral("Progresso"))->maximum(), 3);
    std::vector<QString> lines;
    for (int i = 0; i < w.findChild<QListWidget*>(QStringLiteral("Lista"))->count(); ++i)
        lines.push_back(w.findChild<QListWidget*>(QStringLiteral("Lista"))->item(i)->text());
    ASSERT_EQ(lines.size(), 7u) << "three employees and the closing lines";
    EXPECT_TRUE(lines[0].startsWith("   2  -  ")) << lines[0].toStdString();
    EXPECT_EQ(lines[5], "   Processados 3 funcionários.");
    // A run on a later date becomes the current one, and the main window is refreshed once.
    EXPECT_EQ(d.dm->ProcessingDate, december);
    EXPECT_EQ(d.registry.refreshes, 1);
    EXPECT_EQ(d.count("SELECT count(DISTINCT C_FUNC) FROM proc WHERE DATA = '2026-12-31'"), 3);
    store::engine::Statement firm(d.dm->dbComum().sql(), "SELECT DAT_PROC, DIA_ALIM FROM firm WHERE CODI = '001'");
    ASSERT_TRUE(firm.executeStep());
    EXPECT_EQ(firm.getColumn(0).getString(), "2026-12-31");
    // The meal days typed for the run are stored in the company's row, along with the run date.
    EXPECT_EQ(firm.getColumn(1).getDouble(), 20);
    EXPECT_TRUE(d.dialogs.shown.empty()) << "a new date replaces nothing and asks nothing";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // "&Terminar" has the focus
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST(NormalProcessingWindow, ARunOverAnExistingDateAsksNamingWhatWouldBeLost) {
    Demo d;
    // Employee 1 has a line typed in manual processing and an observation in November.
    d.dm->dbFirma().exec("INSERT INTO proc (C_FUNC, DATA, C_REND, C_GRUP, C_TIPO, C_ABON, QUAN, VALO, TOTA) "
                         "VALUES (1, '2026-11-30', 1, 0, 'A', 12, 1, 150, 150)");
    d.dm->dbFirma().exec("INSERT INTO obse (C_FUNC, DATA, OBSS) VALUES (1, '2026-11-30', 'Faltou dia 3')");
    const double before = d.sum("DATA = '2026-11-30'");
    NormalProcessingWindow w(*d.id, *d.dm, &d.registry);
    Activate(w);
    Alt(w, Qt::Key_C);
    // Scripts the reply to the next question.
    d.dialogs.answer(No);
    Alt(w, Qt::Key_P);
    // One question is asked before anything is deleted, and it names each thing the replaced run
    // would lose.
    ASSERT_EQ(d.dialogs.shown.size(), 1u);
    const std::string& text = d.dialogs.shown[0].text;
    EXPECT_NE(text.find("Já existe um processamento com a data 30-11-2026"), std::string::npos) << text;
    EXPECT_NE(text.find("1 linha que este processamento não refaz"), std::string::npos) << text;
    EXPECT_NE(text.find("1 observação"), std::string::npos) << text;
    EXPECT_NE(text.find("IRS alterados à mão"), std::string::npos) << text;
    // The default answer is No, so an Enter keeps the stored run.
    EXPECT_EQ(d.dialogs.shown[0].defaultButton, No);
    EXPECT_EQ(w.findChild<QStackedWidget*>(QStringLiteral("pages"))->currentIndex(), 1)
        << "refused: the data page stays";
    // Refused: the lines and the observation are still there.
    EXPECT_DOUBLE_EQ(d.sum("DATA = '2026-11-30'"), before);
    EXPECT_EQ(d.count("SELECT count(*) FROM obse WHERE DATA = '2026-11-30'"), 1);

    // Yes lets the run replace the date; its observation goes with it.
    d.dialogs.answer(Yes);
    Alt(w, Qt::Key_P);
    EXPECT_EQ(w.findChild<QStackedWidget*>(QStringLiteral("pages"))->currentIndex(), 2);
    ASSERT_TRUE(RunEnds(w));
    EXPECT_EQ(d.count("SELECT count(*) FROM obse WHERE DATA = '2026-11-30'"), 0);
}

TEST(SingleItemRunWindow, AChristmasRunDatedBeforeTheMonthsRunLeavesTheMonthsRunCurrent) {
    Demo d;
    d.dialogs.answer(No);
    {
        NormalProcessingWindow w(*d.id, *d.dm, &d.registry);
        Activate(w);
        Alt(w, Qt::Key_C);
        QTest::qWait(20);
        QTest::keyClicks(w.findChild<tavernix::ui::DateField*>(QStringLiteral("runDate")), "31/12/2026");
        Alt(w, Qt::Key_P);
        ASSERT_EQ(w.findChild<QStackedWidget*>(QStringLiteral("pages"))->currentIndex(), 2);
        ASSERT_TRUE(RunEnds(w));
    }
    SingleItemRunWindow w(*d.id, *d.dm, &d.registry);
    Activate(w);
    Alt(w, Qt::Key_C);
    QTest::qWait(20);
    QTest::keyClicks(w.findChild<tavernix::ui::DateField*>(QStringLiteral("runDate")), "18-12-2026");
    // Item 5 is the only item the run pays, on a date before the month's run.
    w.findChild<QSpinBox*>(QStringLiteral("itemCode"))->setValue(5);
    Alt(w, Qt::Key_P);
    ASSERT_EQ(w.findChild<QStackedWidget*>(QStringLiteral("pages"))->currentIndex(), 2);
    ASSERT_TRUE(RunEnds(w));
    EXPECT_GT(d.count("SELECT count(*) FROM proc WHERE DATA = '2026-12-18'"), 0);
    // A single-item run dated before the current run leaves the current run in place, both in the
    // module and in the company's DAT_PROC.
    EXPECT_EQ(d.dm->ProcessingDate, Date(2026, 12, 31));
    store::engine::Statement firm(d.dm->dbComum().sql(), "SELECT DAT_PROC FROM firm WHERE CODI = '001'");
    ASSERT_TRUE(firm.executeStep());
    EXPECT_EQ(firm.getColumn(0).getString(), "2026-12-31");
}

TEST(NormalProcessingWindow, BadDayCountsKeepTheDataPageAndWriteNothing) {
    Demo d;
    NormalProcessingWindow w(*d.id, *d.dm, &d.registry);
    w.show();
    // The button slots are called directly, so this test does not depend on focus or shortcuts.
    w.continueClicked();
    struct Case {
        QLineEdit* edit;
        const char* typed;
        const char* field;
    } cases[] = {{w.findChild<QLineEdit*>(QStringLiteral("salaryDays")), "trinta", "Dias de Vencimento"},
                 {w.findChild<QLineEdit*>(QStringLiteral("salaryDays")), "inf", "Dias de Vencimento"},
                 {w.findChild<QLineEdit*>(QStringLiteral("salaryDays")), "32", "Dias de Vencimento"},
                 {w.findChild<QLineEdit*>(QStringLiteral("mealDays")), "1e308", "Dias de Alimentação"},
                 {w.findChild<QLineEdit*>(QStringLiteral("mealDays")), "-1", "Dias de Alimentação"},
                 {w.findChild<QLineEdit*>(QStringLiteral("mealDays")), "1.234,56", "Dias de Alimentação"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Both fields are reset to valid counts first, so only the field under test holds a bad
        // value.
        Type(w.findChild<QLineEdit*>(QStringLiteral("salaryDays")), "30");
        Type(w.findChild<QLineEdit*>(QStringLiteral("mealDays")), "22");
        Type(c.edit, c.typed);
        d.dialogs.shown.clear();
        w.processClicked();
        EXPECT_EQ(w.findChild<QStackedWidget*>(QStringLiteral("pages"))->currentIndex(), 1);
        // Exactly one message, naming the bad field in quotes.
        ASSERT_EQ(d.dialogs.shown.size(), 1u);
        EXPECT_NE(d.dialogs.shown[0].text.find(std::string("\"") + c.field + "\""), std::string::npos)
            << d.dialogs.shown[0].text;
        // The focus returns to the bad field, which can only be seen when the window is active;
        // here it is shown without being activated.
        EXPECT_TRUE(c.edit->hasFocus() || !w.isActiveWindow());
    }
    // No refresh means no run was started by any of the cases.
    EXPECT_EQ(d.registry.refreshes, 0);
}

TEST(SingleItemRunWindow, OneChosenItemIsPaidToTheRangeWithTheTypedQuantity) {
    Demo d;
    SingleItemRunWindow w(*d.id, *d.dm, &d.registry);
    w.show();
    EXPECT_EQ(w.objectName(), "TFormProcEspecial");
    // The item list offers only items that are paid, not deductions.
    for (int i = 0; i < w.findChild<QComboBox*>(QStringLiteral("itemList"))->count(); ++i)
        EXPECT_NE(w.findChild<QComboBox*>(QStringLiteral("itemList"))->itemText(i), "Adiantamento")
            << "deductions are not offered";
    w.continueClicked();
    w.findChild<tavernix::ui::DateField*>(QStringLiteral("runDate"))->setDate(QDate(2026, 12, 15));
    // Typing a code selects the matching item in the list.
    Type(w.findChild<QSpinBox*>(QStringLiteral("itemCode")), "12"); // "Prémio de produtividade": one unit of value 1,00
    EXPECT_EQ(w.findChild<QComboBox*>(QStringLiteral("itemList"))->currentText(), "Prémio de produtividade");
    Type(w.findChild<QLineEdit*>(QStringLiteral("quantity")),
         "250"); // a quantity the item cannot take is refused, never ignored
    Type(w.findChild<QSpinBox*>(QStringLiteral("toEmployee")), "2");
    // The run starts and refuses the quantity itself, so the test waits for it to end. It then
    // finds the data page again and nothing stored on that date.
    w.processClicked();
    ASSERT_TRUE(RunEnds(w)); // the run itself refuses it, before writing anything
    EXPECT_EQ(w.findChild<QStackedWidget*>(QStringLiteral("pages"))->currentIndex(), 1);
    ASSERT_FALSE(d.dialogs.shown.empty());
    EXPECT_NE(d.dialogs.shown.back().text.find("não aceita outra quantidade"), std::string::npos)
        << d.dialogs.shown.back().text;
    EXPECT_DOUBLE_EQ(d.sum("DATA = '2026-12-15'"), 0);
    Type(w.findChild<QLineEdit*>(QStringLiteral("quantity")), "30");
    w.processClicked();
    ASSERT_TRUE(RunEnds(w));
    // The count of processed employees is the list's second-last line.
    EXPECT_EQ(w.findChild<QListWidget*>(QStringLiteral("Lista"))
                  ->item(w.findChild<QListWidget*>(QStringLiteral("Lista"))->count() - 2)
                  ->text(),
              "   Processados 2 funcionários.");
    // Employees 1 to 2, each paid one unit of 1,00.
    EXPECT_DOUBLE_EQ(d.sum("DATA = '2026-12-15' AND C_ABON = 12"), 2 * 1.00);
    // This run is dated after the current one, so it becomes the current run, unlike the
    // earlier-dated run in the Christmas test.
    EXPECT_EQ(d.dm->ProcessingDate, Date(2026, 12, 15));

    // A second window with no item chosen is refused before any run starts.
    SingleItemRunWindow none(*d.id, *d.dm, &d.registry);
    none.continueClicked();
    none.processClicked(); // code 0
    EXPECT_EQ(none.findChild<QStackedWidget*>(QStringLiteral("pages"))->currentIndex(), 1);
    ASSERT_FALSE(d.dialogs.shown.empty());
    EXPECT_EQ(d.dialogs.shown.back().text, "Indique o abono a processar.");
}

// The demonstration company with copies of its active employees and their automatic items,
// numbered after its own, until it has at least `employees` active ones.
void Grow(Demo& d, int employees) {
    store::Database& db = d.dm->dbFirma();
    // Each pass adds `step`, one more than the highest number, so copied numbers never meet
    // existing or earlier copies.
    const int step = d.count("SELECT max(CODI) FROM func") + 1;
    // All the copies go in one transaction and one commit.
    db.exec("BEGIN");
    // upper() makes both "s" and "S" count as active.
    db.exec("CREATE TEMP TABLE f AS SELECT * FROM func WHERE upper(ACTIVO) = 'S'");
    db.exec("CREATE TEMP TABLE a AS SELECT * FROM auto WHERE C_FUNC IN (SELECT CODI FROM temp.f)");
    // Each pass shifts the copies by `step` again and inserts them, adding n active employees.
    // Starting from n, the count ends at the first multiple of n that reaches `employees`.
    for (int n = d.count("SELECT count(*) FROM temp.f"), active = n; active < employees; active += n) {
        db.exec("UPDATE temp.f SET CODI = CODI + " + std::to_string(step));
        db.exec("UPDATE temp.a SET C_FUNC = C_FUNC + " + std::to_string(step));
        db.exec("INSERT INTO func SELECT * FROM temp.f");
        db.exec("INSERT INTO auto SELECT * FROM temp.a");
    }
    db.exec("DROP TABLE temp.f");
    db.exec("DROP TABLE temp.a");
    db.exec("COMMIT");
}

// Starts a run of December (a new date) or of November (the current run, replaced after a
// yes) by keyboard, up to employee `to`, and waits until some employees are written.
void StartRun(Demo& d, NormalProcessingWindow& w, bool december, int to = 9999) {
    Activate(w);
    Alt(w, Qt::Key_C);
    QTest::qWait(20);
    // The date field takes the digits without separators.
    if (december) QTest::keyClicks(w.findChild<tavernix::ui::DateField*>(QStringLiteral("runDate")), "31122026");
    // Yes is scripted before the question that replacing the November run asks.
    if (!december) d.dialogs.answer(Yes); // "Deseja substituir o processamento de 30-11-2026?"
    Type(w.findChild<QSpinBox*>(QStringLiteral("toEmployee")), QString::number(to));
    w.findChild<QPushButton*>(QStringLiteral("processButton"))
        ->setFocus(); // Space presses at once, where Alt+P waits for the button's animation
    QTest::keyClick(w.findChild<QPushButton*>(QStringLiteral("processButton")), Qt::Key_Space);
    // The run goes on after the key press returns, so the window must already report it as
    // running.
    ASSERT_TRUE(w.running());
    // Waiting for the first employee makes the stop come after the run has started writing.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w.findChild<QProgressBar*>(QStringLiteral("Progresso"))->value() >= 1; }, 60000));
    EXPECT_NE(QApplication::focusWidget(), w.findChild<QPushButton*>(QStringLiteral("cancelButton")))
        << "Enter must not stop the run";
}

TEST(NormalProcessingWindow, AStoppedRunKeepsNothingAndAFullOneWritesWhatTheCommandLineWrites) {
    Demo d;
    // Large enough that a stop asked as soon as the first employees show comes long before
    // the end, even on a busy machine.
    Grow(d, 6000);
    // Snapshots of everything a run writes, to compare after each stop.
    const auto lines = d.lines();
    const std::string rest = d.rest();
    const std::string stopped = "O processamento foi cancelado. Nada foi gravado.";
    {
        // Esc asks first: "Não" goes on, "Sim" stops between two employees.
        NormalProcessingWindow w(*d.id, *d.dm, &d.registry);
        StartRun(d, w, true);
        // The maximum is the number of employees in range, here over 5000 after Grow.
        EXPECT_GT(w.findChild<QProgressBar*>(QStringLiteral("Progresso"))->maximum(), 5000) << "employee n of N";
        d.dialogs.shown.clear();
        d.dialogs.answer(No);
        // Esc during a run asks before stopping; No lets it go on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_EQ(d.dialogs.shown.size(), 1u);
        EXPECT_EQ(d.dialogs.shown[0].text.substr(0, 32), "Deseja cancelar o processamento?");
        EXPECT_EQ(d.dialogs.shown[0].defaultButton, No);
        EXPECT_TRUE(w.running() && w.isVisible());
        d.dialogs.answer(Yes);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(RunEnds(w));
        // Three dialogs in all: the two questions and the message that the run was stopped.
        ASSERT_EQ(d.dialogs.shown.size(), 3u);
        EXPECT_EQ(d.dialogs.shown[2].text, stopped);
        EXPECT_LT(w.findChild<QProgressBar*>(QStringLiteral("Progresso"))->value(),
                  w.findChild<QProgressBar*>(QStringLiteral("Progresso"))->maximum())
            << "stopped half-way";
        EXPECT_EQ(w.findChild<QListWidget*>(QStringLiteral("Lista"))
                      ->item(w.findChild<QListWidget*>(QStringLiteral("Lista"))->count() - 1)
                      ->text()
                      .toStdString(),
                  stopped);
        EXPECT_TRUE(w.isVisible());
        // processed() stays false after a stop.
        EXPECT_FALSE(w.processed());
    }
    // A stopped run keeps no line, observation, employee note or company change.
    EXPECT_EQ(d.lines(), lines);
    EXPECT_EQ(d.rest(), rest);
    {
        // "Cancelar" (focus and Space) stops without a question, here over November's run,
        // which stays as it was.
        NormalProcessingWindow w(*d.id, *d.dm, &d.registry);
        // Runs over November: after the stop, the replaced run must still be intact.
        StartRun(d, w, false);
        d.dialogs.shown.clear();
        w.findChild<QPushButton*>(QStringLiteral("cancelButton"))->setFocus();
        QTest::keyClick(w.findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::Key_Space);
        ASSERT_TRUE(RunEnds(w));
        // "Cancelar" stops with no question; only the stopped message is shown.
        ASSERT_EQ(d.dialogs.shown.size(), 1u);
        EXPECT_EQ(d.dialogs.shown[0].text, stopped);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // a run no longer going: Esc closes
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(d.lines(), lines);
    EXPECT_EQ(d.rest(), rest);
    // Neither stop moved the current run or refreshed the main window.
    EXPECT_EQ(d.dm->ProcessingDate, d.demo.runDate);
    EXPECT_EQ(d.registry.refreshes, 0);

    // To the end, then the command line's run of the same date and range over it: the same lines.
    NormalProcessingWindow w(*d.id, *d.dm, &d.registry);
    // Stops at employee 800, so the run ends while still writing a few thousand lines.
    StartRun(d, w, true, 800);
    ASSERT_TRUE(RunEnds(w));
    EXPECT_EQ(w.findChild<QProgressBar*>(QStringLiteral("Progresso"))->value(),
              w.findChild<QProgressBar*>(QStringLiteral("Progresso"))->maximum());
    EXPECT_GT(w.findChild<QProgressBar*>(QStringLiteral("Progresso"))->maximum(), 500);
    EXPECT_TRUE(w.processed());
    EXPECT_EQ(d.dm->ProcessingDate, Date(2026, 12, 31));
    const auto december = d.lines("DATA = '2026-12-31'");
    EXPECT_GT(december.size(), 2000u);
    // The same date and range from the command line, run over the window's result.
    const auto cli = RunCli({"--home", d.home.path().string(), "process", "normal", "--company", "001", "--date",
                             "31-12-2026", "--to", "800"});
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    // Replacing the run from the command line writes the same lines the window wrote.
    EXPECT_EQ(d.lines("DATA = '2026-12-31'"), december);
}

TEST(ManualProcessingWindow, AnAbsenceAndAnAllowanceTypedAtTheKeyboardRecomputeAtOnceAndAreSavedOnLeaving) {
    Demo d;
    // The last argument is the employee the window opens on.
    ManualProcessingWindow w(*d.id, *d.dm, &d.registry, 1);
    // start() fails when there is no current run, as the deletion test shows.
    ASSERT_TRUE(w.start());
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(w.objectName(), "TFormProcManual");
    const double net = Shown(w, TotalsLine::Net);
    const double ss = Shown(w, TotalsLine::SocialSecurity);
    const double stored = d.sum("C_FUNC = 1 AND DATA = '2026-11-30' AND C_TIPO = 'A'");
    // Snapshots before editing: totals shown, lines stored and rows in the grid.
    const int rows = w.findChild<QTableWidget*>(QStringLiteral("Grelha"))->rowCount();

    bool seen = false;
    // Armed before the Insert key that opens the line dialog.
    WhenModal(
        [](QWidget& dialog) {
            auto& line = dynamic_cast<ManualLineDialog&>(dialog);
            EXPECT_EQ(line.objectName(), "TFormProcManualEdit");
            EXPECT_TRUE(line.findChild<QComboBox*>(QStringLiteral("itemList"))->hasFocus());
            // Shift+Tab from the item list reaches the code field.
            QTest::keyClick(line.findChild<QComboBox*>(QStringLiteral("itemList")), Qt::Key_Tab,
                            Qt::ShiftModifier);                 // to "Cód."
            QTest::keyClicks(QApplication::focusWidget(), "3"); // the meal allowance first
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // The meal allowance fills its quantity with the meal days.
            const QString mealDays = line.findChild<QLineEdit*>(QStringLiteral("quantity"))->text();
            EXPECT_GT(*ParseAmount(mealDays.toStdString()), 0);
            line.findChild<QSpinBox*>(QStringLiteral("code"))->setFocus();
            line.findChild<QSpinBox*>(QStringLiteral("code"))->selectAll();
            QTest::keyClicks(line.findChild<QSpinBox*>(QStringLiteral("code")), "32"); // "Falta (dias vencimento)"
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(*ParseAmount(line.findChild<QLineEdit*>(QStringLiteral("quantity"))->text().toStdString()), 0)
                << "the absence does not inherit the " << mealDays.toStdString() << " meal days";
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // to "Quantidade"
            EXPECT_EQ(QApplication::focusWidget(), line.findChild<QLineEdit*>(QStringLiteral("quantity")));
            EXPECT_FALSE(line.findChild<QLineEdit*>(QStringLiteral("unitValue"))->isEnabled())
                << "the daily salary is computed";
            line.findChild<QLineEdit*>(QStringLiteral("quantity"))->selectAll();
            QTest::keyClicks(line.findChild<QLineEdit*>(QStringLiteral("quantity")), "2");
            // Enter in the quantity field does not save the line.
            QTest::keyClick(line.findChild<QLineEdit*>(QStringLiteral("quantity")), Qt::Key_Return);
            EXPECT_TRUE(line.isVisible()) << "Enter is not \"Gravar\"";
            // Alt+G presses "Gravar".
            QTest::keyClick(line.findChild<QLineEdit*>(QStringLiteral("quantity")), Qt::Key_G, Qt::AltModifier);
            QTest::qWait(150);
        },
        &seen);
    // Insert in the grid opens the line dialog.
    QTest::keyClick(w.findChild<QTableWidget*>(QStringLiteral("Grelha")), Qt::Key_Insert);
    ASSERT_TRUE(seen);
    ASSERT_EQ(w.findChild<QTableWidget*>(QStringLiteral("Grelha"))->rowCount(), rows + 1);
    // The new line is added as the last row, with its code in column 0 and its total in column 4.
    EXPECT_EQ(w.findChild<QTableWidget*>(QStringLiteral("Grelha"))->item(rows, 0)->text(), "32");
    const double absence =
        *ParseAmount(w.findChild<QTableWidget*>(QStringLiteral("Grelha"))->item(rows, 4)->text().toStdString());
    EXPECT_GT(absence, 0);
    // An absence lowers the social security and the net at once, before anything is saved.
    EXPECT_LT(Shown(w, TotalsLine::SocialSecurity), ss) << "the deductions follow at once";
    EXPECT_LT(Shown(w, TotalsLine::Net), net);

    WhenModal(
        [](QWidget& dialog) {
            auto& line = dynamic_cast<ManualLineDialog&>(dialog);
            Type(line.findChild<QSpinBox*>(QStringLiteral("code")),
                 "12"); // "Prémio de produtividade": the user's unit value
            QTest::keyClick(line.findChild<QSpinBox*>(QStringLiteral("code")), Qt::Key_Tab);
            // Item 12 has no quantity to type; the user gives its unit value.
            EXPECT_FALSE(line.findChild<QLineEdit*>(QStringLiteral("quantity"))->isEnabled());
            Type(line.findChild<QLineEdit*>(QStringLiteral("unitValue")), "150,00");
            QTest::keyClick(line.findChild<QLineEdit*>(QStringLiteral("unitValue")), Qt::Key_Tab);
            EXPECT_EQ(line.findChild<QLineEdit*>(QStringLiteral("total"))->text(), "150,00");
            // Saved through the slot rather than the keyboard.
            line.saveClicked();
        },
        &seen);
    w.insertClicked();
    ASSERT_TRUE(seen);
    const double afterBoth = Shown(w, TotalsLine::Net);
    // Earnings are shown as the sum of the salary, meal and other lines.
    EXPECT_NEAR(Shown(w, TotalsLine::Earnings),
                Shown(w, TotalsLine::Salary) + Shown(w, TotalsLine::Meal) + Shown(w, TotalsLine::Other), 1e-9);
    EXPECT_DOUBLE_EQ(d.sum("C_FUNC = 1 AND DATA = '2026-11-30' AND C_TIPO = 'A'"), stored) << "not written yet";
    EXPECT_TRUE(w.manual().changed());

    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_PageDown, Qt::ControlModifier); // the next employee: saves employee 1
    EXPECT_EQ(w.manual().employeeNumber(), 2);
    // Moving to employee 2 wrote both new lines of employee 1.
    EXPECT_DOUBLE_EQ(d.sum("C_FUNC = 1 AND DATA = '2026-11-30' AND C_ABON = 12"), 150.00);
    EXPECT_DOUBLE_EQ(d.sum("C_FUNC = 1 AND DATA = '2026-11-30' AND C_ABON = 32"), absence);
    QTest::keyClick(&w, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Shown(w, TotalsLine::Net), afterBoth) << "what was saved is what was shown";

    // The payslip is asked of the main window through the registry, keyed by the employee number.
    w.payslipClicked();
    ASSERT_EQ(d.registry.opened.size(), 1u);
    EXPECT_EQ(d.registry.opened[0].id, WindowId::EmployeePayslip);
    EXPECT_EQ(d.registry.opened[0].key, "1");
    // Esc closes at once, since the lines were already saved and nothing asks.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(d.dialogs.shown.empty());
}

TEST(ManualProcessingWindow, AnIrsOverrideIsShownAndStoredAndAnObservationIsWrittenAtOnce) {
    Demo d;
    ManualProcessingWindow w(*d.id, *d.dm, &d.registry, 1);
    ASSERT_TRUE(w.start());
    w.show();
    const double net = Shown(w, TotalsLine::Net);
    const double irs = Shown(w, TotalsLine::Irs);
    bool seen = false;
    WhenModal(
        [irs](QWidget& dialog) {
            auto& box = dynamic_cast<IrsOverrideDialog&>(dialog);
            EXPECT_EQ(box.objectName(), "TFormProcManualAlteraIRS");
            // The dialog opens with the IRS now shown and the focus on the new value.
            EXPECT_EQ(*ParseAmount(box.findChild<QLineEdit*>(QStringLiteral("currentValue"))->text().toStdString()),
                      irs);
            EXPECT_TRUE(box.findChild<QLineEdit*>(QStringLiteral("newValue"))->hasFocus());
            box.findChild<QLineEdit*>(QStringLiteral("newValue"))->selectAll();
            QTest::keyClicks(box.findChild<QLineEdit*>(QStringLiteral("newValue")), "12,34");
            // Alt+A presses the dialog's accepting button.
            QTest::keyClick(box.findChild<QLineEdit*>(QStringLiteral("newValue")), Qt::Key_A, Qt::AltModifier);
            QTest::qWait(150);
        },
        &seen);
    w.irsClicked();
    ASSERT_TRUE(seen);
    EXPECT_DOUBLE_EQ(Shown(w, TotalsLine::Irs), 12.34);
    // The net moves by the difference between the old IRS and the override.
    EXPECT_NEAR(Shown(w, TotalsLine::Net), net + irs - 12.34, 1e-9);

    WhenModal(
        [](QWidget& dialog) {
            auto& obs = dynamic_cast<ObservationDialog&>(dialog);
            EXPECT_EQ(obs.objectName(), "TFormProcManualObs");
            QTest::keyClicks(obs.findChild<QPlainTextEdit*>(QStringLiteral("memo")), "Faltou dia 3");
            // Ctrl+Enter saves the observation; a plain Enter would add a line to the text.
            QTest::keyClick(obs.findChild<QPlainTextEdit*>(QStringLiteral("memo")), Qt::Key_Return,
                            Qt::ControlModifier);
        },
        &seen);
    w.observationClicked();
    ASSERT_TRUE(seen);
    // The observation is written as soon as its dialog closes, not when the window is left.
    EXPECT_EQ(d.count("SELECT count(*) FROM obse WHERE C_FUNC = 1 AND OBSS = 'Faltou dia 3'"), 1);

    w.accept(); // "&Sair"
    // The IRS line, group 31, is stored with the amount typed.
    EXPECT_DOUBLE_EQ(d.sum("C_FUNC = 1 AND DATA = '2026-11-30' AND C_GRUP = 31"), 12.34);
    EXPECT_EQ(d.count("SELECT count(*) FROM obse WHERE C_FUNC = 1"), 1) << "saving the lines keeps the observation";
}

TEST(ManualProcessingWindow, AnIrsAmountBeyondTheBoundIsToldAndTypedAgain) {
    Demo d;
    ManualProcessingWindow w(*d.id, *d.dm, &d.registry, 1);
    ASSERT_TRUE(w.start());
    w.show();
    const double irs = Shown(w, TotalsLine::Irs);
    bool first = false, second = false;
    WhenModal(
        [&second](QWidget& dialog) {
            auto& box = dynamic_cast<IrsOverrideDialog&>(dialog);
            box.findChild<QLineEdit*>(QStringLiteral("newValue"))->selectAll();
            // An amount too large for the IRS field, which is refused and reopens the dialog.
            QTest::keyClicks(box.findChild<QLineEdit*>(QStringLiteral("newValue")), "999999999999999999999,99");
            // Enter never presses a button: the clerk moves to "Alterar" and presses it.
            box.findChild<QPushButton*>(QStringLiteral("changeButton"))->setFocus();
            QTest::keyClick(box.findChild<QPushButton*>(QStringLiteral("changeButton")), Qt::Key_Space);
            // Refused: the dialog comes back for the amount to be typed again.
            WhenModal(
                [](QWidget& again) {
                    auto& box = dynamic_cast<IrsOverrideDialog&>(again);
                    box.findChild<QLineEdit*>(QStringLiteral("newValue"))->selectAll();
                    QTest::keyClicks(box.findChild<QLineEdit*>(QStringLiteral("newValue")), "9.999.999,99");
                    box.findChild<QPushButton*>(QStringLiteral("changeButton"))->setFocus();
                    QTest::keyClick(box.findChild<QPushButton*>(QStringLiteral("changeButton")), Qt::Key_Space);
                },
                &second);
        },
        &first);
    w.irsClicked();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // One message, naming the "Valor de IRS" field.
    ASSERT_EQ(d.dialogs.shown.size(), 1u);
    EXPECT_NE(d.dialogs.shown[0].text.find("\"Valor de IRS\""), std::string::npos) << d.dialogs.shown[0].text;
    EXPECT_NE(Shown(w, TotalsLine::Irs), irs);
    // The second amount, within the bound, is the one shown.
    EXPECT_DOUBLE_EQ(Shown(w, TotalsLine::Irs), 9999999.99);
}

TEST(ManualProcessingWindow, LinesChangedElsewhereWhileEditedAreToldReadAgainAndNotOverwritten) {
    Demo d;
    ManualProcessingWindow w(*d.id, *d.dm, &d.registry, 1);
    ASSERT_TRUE(w.start());
    w.show();
    bool seen = false;
    WhenModal(
        [&](QWidget& dialog) {
            // Armed inside the first dialog's handler, the inner WhenModal fires once the reopened
            // dialog runs its loop.
            auto& obs = dynamic_cast<IrsOverrideDialog&>(dialog);
            obs.findChild<QLineEdit*>(QStringLiteral("newValue"))->selectAll();
            QTest::keyClicks(obs.findChild<QLineEdit*>(QStringLiteral("newValue")), "12,34");
            QTest::keyClick(obs.findChild<QLineEdit*>(QStringLiteral("newValue")), Qt::Key_A, Qt::AltModifier);
            QTest::qWait(150);
        },
        &seen);
    w.irsClicked();
    ASSERT_TRUE(seen);
    // Another station's run of the same date lands meanwhile.
    d.dm->dbFirma().exec("UPDATE proc SET TOTA = 999 WHERE C_FUNC = 1 AND DATA = '2026-11-30' AND C_GRUP = 31");
    d.dialogs.shown.clear();
    w.accept(); // "&Sair": the save is refused and the window stays, showing what is stored now
    ASSERT_EQ(d.dialogs.shown.size(), 1u);
    EXPECT_NE(d.dialogs.shown[0].text.find("foram alterados noutro posto depois de lidos aqui."), std::string::npos)
        << d.dialogs.shown[0].text;
    EXPECT_NE(d.dialogs.shown[0].text.find("Os movimentos actuais foram lidos de novo"), std::string::npos);
    EXPECT_TRUE(w.isVisible());
    EXPECT_DOUBLE_EQ(d.sum("C_FUNC = 1 AND DATA = '2026-11-30' AND C_GRUP = 31"), 999);
    EXPECT_DOUBLE_EQ(Shown(w, TotalsLine::Irs), 999);
    // After the lines are read again the window holds no change, so the second Sair closes it.
    EXPECT_FALSE(w.manual().changed());
    w.accept();
    EXPECT_FALSE(w.isVisible());
}

TEST(ManualProcessingWindow, DeletingALineAsksFirstAndWithoutARunThereIsNoWindow) {
    Demo d;
    ManualProcessingWindow w(*d.id, *d.dm, &d.registry, 1);
    ASSERT_TRUE(w.start());
    w.show();
    const int rows = w.findChild<QTableWidget*>(QStringLiteral("Grelha"))->rowCount();
    w.findChild<QTableWidget*>(QStringLiteral("Grelha"))->setFocus();
    w.findChild<QTableWidget*>(QStringLiteral("Grelha"))->selectRow(0);
    d.dialogs.answer(No);
    // Delete in the grid asks first, with No as the default button.
    QTest::keyClick(w.findChild<QTableWidget*>(QStringLiteral("Grelha")), Qt::Key_Delete);
    ASSERT_EQ(d.dialogs.shown.size(), 1u);
    EXPECT_EQ(d.dialogs.shown[0].text, "Deseja apagar este Abono / Desconto ?");
    EXPECT_EQ(d.dialogs.shown[0].title, "Apagar registo");
    EXPECT_EQ(d.dialogs.shown[0].defaultButton, No);
    // Refused: the row stays.
    EXPECT_EQ(w.findChild<QTableWidget*>(QStringLiteral("Grelha"))->rowCount(), rows);
    d.dialogs.answer(Yes);
    // Yes removes the selected row.
    w.deleteClicked();
    EXPECT_EQ(w.findChild<QTableWidget*>(QStringLiteral("Grelha"))->rowCount(), rows - 1);

    // With no current run there is nothing to edit, so start() fails with a message titled after
    // the window.
    d.dm->ProcessingDate = Date{};
    ManualProcessingWindow none(*d.id, *d.dm, &d.registry, 1);
    EXPECT_FALSE(none.start());
    EXPECT_EQ(d.dialogs.shown.back().title, "Processamento Manual");
}

TEST(LayoffWindow, FiguresOfTheLineDialogsCalculator) {
    // The two values are the minimum wage and the cap, as the zone test's label shows.
    LayoffWindow w(LayoffValues{760.00, 2280.00, {}});
    EXPECT_EQ(w.objectName(), "TFormCalcLayoff");
    w.setPay(1000);
    w.findChild<QLineEdit*>(QStringLiteral("percent"))->setText("50");
    w.recalculate();
    // 50 % of a pay of 1000 is 500.00.
    EXPECT_EQ(w.results[0]->text(), "500,00");
    // The amount is raised to the 760.00 minimum.
    EXPECT_EQ(w.results[1]->text(), "760,00");
    // 760 − 500 = 260.00 is the part above the share paid.
    EXPECT_EQ(w.results[2]->text(), "260,00");
    // The 260.00 is split 70 % and 30 %, giving 182.00 and 78.00.
    EXPECT_EQ(w.results[3]->text(), "182,00");
    EXPECT_EQ(w.results[4]->text(), "78,00");
    EXPECT_EQ(w.results[5]->text(), "15,0");
    EXPECT_EQ(w.results[9]->text(), "17,34");
    EXPECT_EQ(w.results[10]->text(), "260,10");
}

// The window takes the zone's dated values, as the command line and the runs: Madeira 2026.
TEST(LayoffWindow, TheZonesMinimumWageAndCap) {
    Demo d;
    // Zone 3 gives this employee the zone's own values.
    d.dm->dbFirma().exec("UPDATE func SET ZONA = 3 WHERE CODI = 1");
    ManualSession session(*d.dm, MainSettings{});
    // Values are looked up for the employee on the given date.
    session->load(1, Date(2026, 6, 30));
    LayoffWindow w(session->layoffValues());
    EXPECT_EQ(w.findChild<QLabel*>("ValoresDoAno")->text(),
              "Salário mínimo: 980,00 €; retribuição máxima garantida: 2.940,00 €");
    w.setPay(5000);
    w.findChild<QLineEdit*>(QStringLiteral("percent"))->setText("0");
    w.recalculate();
    // At 0 % a pay of 5000 is held to the 2940.00 cap.
    EXPECT_EQ(w.results[1]->text(), "2.940,00");
}

TEST(RunsWindow, ChoosingARunAndDeletingARangeAfterConfirmation) {
    Demo d;
    const int months = d.count("SELECT count(DISTINCT DATA) FROM proc");
    // Two runs dated before the November one, plus an observation on a date with no lines.
    d.dm->dbFirma().exec("INSERT INTO proc (C_FUNC, DATA, C_TIPO, C_GRUP, C_ABON, TOTA) VALUES "
                         "(1, '2026-11-10', 'A', 1, 1, 10), (1, '2026-11-20', 'A', 1, 1, 10);"
                         "INSERT INTO obse (C_FUNC, DATA, OBSS) VALUES (1, '2026-11-15', 'sem linhas')");
    {
        RunsWindow w(*d.dm, &d.registry);
        w.show();
        EXPECT_EQ(w.objectName(), "TFormProcEfectuados");
        ASSERT_EQ(w.findChild<QTableWidget*>(QStringLiteral("grid"))->rowCount(), months + 2);
        // Runs are listed by date, so the current November run is the last row and the one
        // selected.
        EXPECT_EQ(w.findChild<QTableWidget*>(QStringLiteral("grid"))->currentRow(), months + 1) << "the current run";
        QTest::keyClick(w.findChild<QTableWidget*>(QStringLiteral("grid")), Qt::Key_Up);
        // Up moves to the run before; Enter selects it and closes the window as accepted.
        QTest::keyClick(w.findChild<QTableWidget*>(QStringLiteral("grid")), Qt::Key_Return); // "&Seleccionar"
        EXPECT_EQ(d.dm->ProcessingDate, Date(2026, 11, 20));
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    RunsWindow w(*d.dm, &d.registry);
    w.show();
    // A new window opens on the chosen run.
    EXPECT_EQ(w.findChild<QTableWidget*>(QStringLiteral("grid"))->currentRow(), months);
    // Cancelled, then an unticked box: nothing goes.
    w.onConfirmation = [](QDialog& c) {
        c.show();
        auto& confirm = dynamic_cast<DeleteRunsDialog&>(c);
        EXPECT_EQ(confirm.objectName(), "TFormApagarProcessamento");
        // Deleting stays disabled until the confirmation box is ticked.
        EXPECT_FALSE(confirm.findChild<QPushButton*>(QStringLiteral("deleteButton"))->isEnabled());
        QTest::keyClick(&confirm, Qt::Key_Escape);
        return confirm.result();
    };
    w.deleteClicked();
    // Cancelled: both added runs are still listed.
    EXPECT_EQ(int(w.runs().size()), months + 2);
    w.onConfirmation = [](QDialog& c) {
        c.show();
        auto& confirm = dynamic_cast<DeleteRunsDialog&>(c);
        // The range ends at the chosen run.
        EXPECT_EQ(confirm.to(), Date(2026, 11, 20));
        confirm.findChild<tavernix::ui::DateField*>(QStringLiteral("fromDate"))
            ->setDate(QDate(2026, 11, 1)); // widened to the start of the month
        QTest::keyClick(confirm.findChild<QCheckBox*>(QStringLiteral("confirmBox")), Qt::Key_Space);
        EXPECT_TRUE(confirm.findChild<QPushButton*>(QStringLiteral("deleteButton"))->isEnabled());
        confirm.findChild<QPushButton*>(QStringLiteral("deleteButton"))->click();
        return confirm.result();
    };
    w.deleteClicked();
    // Both runs in the widened range are gone.
    ASSERT_EQ(int(w.runs().size()), months);
    EXPECT_EQ(w.runs().back(), Date(2026, 11, 30));
    EXPECT_EQ(w.findChild<QTableWidget*>(QStringLiteral("grid"))->currentRow(), months - 1)
        << "the first run after the range";
    EXPECT_EQ(d.count("SELECT count(*) FROM obse WHERE DATA = '2026-11-15'"), 0) << "observations without lines too";
    EXPECT_EQ(d.dm->ProcessingDate, Date(2026, 11, 20)) << "the current run stays chosen";
}

} // namespace

TEST(EscAsks, TypedObservationsAndManualLinesAreNotLostOnEsc) {
    Demo d;
    {
        // The observation dialog opened with empty text.
        ObservationDialog obs(QString{});
        Activate(obs);
        QTest::keyClicks(obs.findChild<QPlainTextEdit*>(QStringLiteral("memo")), "Faltou dia 3");
        // Esc after typing asks whether to save; Cancel keeps the dialog open on the text.
        d.dialogs.answer(Cancel);
        QTest::keyClick(obs.findChild<QPlainTextEdit*>(QStringLiteral("memo")), Qt::Key_Escape);
        ASSERT_EQ(d.dialogs.shown.size(), 1u);
        EXPECT_EQ(d.dialogs.shown[0].text, "Gravar as alterações?");
        EXPECT_TRUE(obs.isVisible()) << "Cancelar stays on the text";
        d.dialogs.answer(Yes);
        QTest::keyClick(obs.findChild<QPlainTextEdit*>(QStringLiteral("memo")), Qt::Key_Escape);
        EXPECT_EQ(obs.result(), QDialog::Accepted) << "Sim keeps it";
    }
    d.dialogs.shown.clear();
    ManualProcessingWindow w(*d.id, *d.dm, &d.registry, 1);
    ASSERT_TRUE(w.start());
    Activate(w);
    const double stored = d.sum("C_FUNC = 1 AND DATA = '2026-11-30' AND C_GRUP = 31");
    bool seen = false;
    WhenModal(
        [](QWidget& dialog) {
            auto& box = dynamic_cast<IrsOverrideDialog&>(dialog);
            box.findChild<QLineEdit*>(QStringLiteral("newValue"))->selectAll();
            QTest::keyClicks(box.findChild<QLineEdit*>(QStringLiteral("newValue")), "12,34");
            QTest::keyClick(box.findChild<QLineEdit*>(QStringLiteral("newValue")), Qt::Key_A, Qt::AltModifier);
            QTest::qWait(150);
        },
        &seen);
    w.irsClicked();
    ASSERT_TRUE(seen);
    // The IRS override left a change, so Esc asks; No closes without writing.
    d.dialogs.answer(No);
    QTest::keyClick(w.findChild<QTableWidget*>(QStringLiteral("Grelha")), Qt::Key_Escape);
    ASSERT_EQ(d.dialogs.shown.size(), 1u);
    EXPECT_EQ(d.dialogs.shown[0].text, "Gravar as alterações?");
    EXPECT_FALSE(w.isVisible());
    EXPECT_DOUBLE_EQ(d.sum("C_FUNC = 1 AND DATA = '2026-11-30' AND C_GRUP = 31"), stored) << "Não: nothing written";
}
