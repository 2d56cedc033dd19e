/*
 * Tests the withholding engine on two small handmade tables: how a marital situation maps to table
 * codes, how a rate comes from a bracket row, how an amount is rounded, and how IrsStep turns an
 * employee and a run's income bases into the IRS line. Each Withholding is built from a table, a
 * rounding setting and an optional trace callback. The last part stores runs in a throwaway
 * company file and calls AddMonthSummary, then IrsStep, then stores the lines, in that order. That
 * lets a month's several runs add up to the IRS of the whole month in either order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TaxFixtures.h"
#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "payroll/tax/Withholding.h"

using namespace tavernix;
using namespace tavernix::payroll;
using tavernix::test::TempDir;

namespace {

// A small formula table: code 1 is exempt up to 500.00, then 20 % less 100.00 up to
// 5000.00; code 4 uses the deduction formula with 3.00 per dependant; code 2 has no rows.
IrsTable smallFormulaTable() {
    // Each row gives a code, an upper limit, a rate in percent and a fixed deduction, then the
    // fields of the deduction formula and the amount per dependant. A bracket covers incomes above
    // the code's previous limit up to its own, as the 500.00 and 500.01 cases show.
    return IrsTable::Formula({
        {1, 500.00, 0, 0, 0, 0, 0},
        {1, 5000.00, 20, 100.00, 0, 0, 0},
        {4, 1000.00, 20, 0, 2, 1200.00, 3.00},
        {4, 2000.00, 30, 150.00, 0, 0, 3.00},
        {5, 1000.00, 20, 100.00, 0, 0, 3.00},
    });
}

// The older table is read, not computed: each bracket holds one ready rate per dependant count,
// from none up to five or more.
IrsTable smallPercentageTable() {
    PercentageBracket a{1, 700.00, {0, 0, 0, 0, 0, 0}};
    PercentageBracket b{1, 1000.00, {10.5, 9, 8, 7, 6, 5}};
    PercentageBracket c{2, 1000.00, {4, 3, 2, 1, 0.5, 0.2}};
    return IrsTable::Percentage({b, c, a}); // out of order on purpose: lookup must not care
}

// A single employee with no dependants; VENC is the salary whose table rate the steps below also
// apply to subsidies.
IrsEmployee single(double venc) {
    IrsEmployee e;
    e.CODI = 7;
    e.NOME = "Maria Silva";
    e.CASA = "N";
    e.TITU = 0;
    e.DEFI = "N";
    e.DEPE = 0;
    e.VENC = venc;
    return e;
}

} // namespace

TEST(WithholdingSituation, KeysAndCodesOfBothTables) {
    struct Case {
        const char* married;
        int holders;
        const char* disabled;
        int dependants;
        int formulaCode;
        int percentageCode;
    };
    // Each case gives the married flag, holders, disabled flag and dependants, then the expected
    // code in the formula table and in the percentage table. A 0 means the situation has no code
    // there, as for three holders or a lowercase "n": the flags are compared as typed.
    const Case cases[] = {
        {"N", 0, "N", 0, 1, 1},
        {"N", 1, "N", 3, 2, 1},
        {"N", 2, "N", 3, 0, 1},
        {"S", 2, "N", 1, 3, 3},
        {"S", 1, "N", 0, 4, 2},
        {"S", 0, "N", 0, 4, 0}, // married with 0 holders: like 1 holder in 2023, no table in
                                // the older one
        {"S", 1, "N", 12, 5, 2},
        {"N", 1, "S", 0, 6, 4},
        {"N", 0, "S", 2, 7, 4},
        {"S", 2, "S", 2, 8, 6},
        {"S", 1, "S", 0, 9, 5},
        {"S", 0, "S", 1, 10, 0},
        {"S", 3, "N", 0, 0, 0},
        {"n", 0, "N", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.married) + std::to_string(c.holders) + c.disabled + std::to_string(c.dependants));
        EXPECT_EQ(FormulaSituationCode(FormulaSituationKey(c.married, c.holders, c.disabled, c.dependants)),
                  c.formulaCode);
        EXPECT_EQ(PercentageSituationCode(PercentageSituationKey(c.married, c.holders, c.disabled)), c.percentageCode);
    }
    // The key joins the inputs, with the dependant count reduced to whether there are any: twelve
    // dependants give "S".
    EXPECT_EQ(FormulaSituationKey("S", 1, "N", 12), "S1NS");
    EXPECT_STREQ(FormulaSituationDescription(8), "Casado 2 titulares, com dependentes - Deficiente");
    EXPECT_STREQ(PercentageSituationDescription(3), "Casado - 2 Titulares");
}

TEST(WithholdingRate, FormulaArithmeticAndBrackets) {
    // The rate is (income × bracket rate − deduction) / income, rounded to two decimals. For
    // 1234.56 that is (246.91 − 100.00) / 1234.56 = 11.90 %; for 5000.00 it is (1000 − 100) / 5000
    // = 18 %.
    Withholding w(smallFormulaTable(), 0);
    struct Case {
        const char* what;
        const char* married;
        int holders;
        int dependants;
        double income;
        double rate;
    };
    const Case cases[] = {
        {"fixed deduction: 20 % of 1000.00 less 100.00", "N", 0, 0, 1000.00, 10.00},
        {"exempt bracket, income at its limit", "N", 0, 0, 500.00, 0.0},
        {"one cent above the exempt limit uses the next bracket", "N", 0, 0, 500.01, 0.0},
        {"rounded to two decimals", "N", 0, 0, 1234.56, 11.90},
        {"income at the last limit", "N", 0, 0, 5000.00, 18.00},
        {"income above the last limit: the top bracket is open", "N", 0, 0, 5000.01, 18.00},
        {"formula deduction: 200 - 0.2 x 2 x 200 = 120", "S", 1, 0, 1000.00, 12.00},
        {"one cent above uses the next bracket of code 4", "S", 1, 0, 1000.01, 15.00},
        {"code without rows", "N", 0, 2, 1000.00, 0.0},
        {"income 0", "N", 0, 0, 0.0, 0.0},
        {"negative income (absences above the salary)", "S", 1, 0, -50.0, 0.0},
        {"dependants deducted: 100 - 2 x 3.00 on 1000.00", "S", 1, 2, 1000.00, 9.40},
        {"dependants capped at 9: 100 - 9 x 3.00", "S", 1, 12, 1000.00, 7.30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The dependant cases fall on code 5, whose row takes 3.00 per dependant off the
        // deduction: 200 − 100 − 2 × 3 = 94 on 1000.00 gives 9.40 %, and with the cap 200 − 100 −
        // 27 = 73 gives 7.30 %.
        EXPECT_DOUBLE_EQ(w.WithholdingRate(c.married, c.holders, "N", c.dependants, c.income, ""), c.rate);
    }
}

TEST(WithholdingRate, OlderPercentageTable) {
    // Sorting does not matter here: the brackets were handed over out of order. The rate is the
    // column for the dependant count, taken from the first bracket whose limit reaches the income.
    Withholding w(smallPercentageTable(), 0);
    EXPECT_DOUBLE_EQ(w.WithholdingRate("N", 1, "N", 0, 1000.00, ""), 10.5); // at the limit, as stored
    EXPECT_DOUBLE_EQ(w.WithholdingRate("N", 1, "N", 0, 700.00, ""), 0.0);
    EXPECT_DOUBLE_EQ(w.WithholdingRate("N", 1, "N", 0, 700.01, ""), 10.5);
    // 800.00 lies above the 700.00 limit, so it takes the 1000.00 bracket of code 1, and three
    // dependants pick its 7.
    EXPECT_DOUBLE_EQ(w.WithholdingRate("N", 1, "N", 3, 800.00, ""), 7.0);
    EXPECT_DOUBLE_EQ(w.WithholdingRate("N", 1, "N", 12, 800.00, ""), 5.0); // 5 or more
    EXPECT_DOUBLE_EQ(w.WithholdingRate("N", 1, "N", -1, 800.00, ""), 0.0); // a negative count
    EXPECT_DOUBLE_EQ(w.WithholdingRate("N", 1, "N", 0, 1000.01, ""),
                     10.5); // above the last limit: the top bracket is open
    // Married with one holder is code 2, whose only bracket gives 0.5 for four dependants.
    EXPECT_DOUBLE_EQ(w.WithholdingRate("S", 1, "N", 4, 999.00, ""), 0.5);
    EXPECT_DOUBLE_EQ(w.WithholdingRate("S", 0, "N", 0, 999.00, ""), 0.0); // "S0N" is in no list
}

TEST(WithholdingRate, DeveloperTrace) {
    std::string log;
    // The callback receives the trace in pieces; the lambda joins them into one log.
    Withholding w(smallFormulaTable(), 0, [&](const std::string& t) { log += t; });
    // The trace prints Dep: 9 for twelve dependants, so the cap applies before the figures are
    // traced; amounts come in Portuguese format.
    EXPECT_DOUBLE_EQ(w.WithholdingRate("S", 1, "N", 12, 1000.00, "Ana (vencimento)"), 7.30);
    EXPECT_EQ(log, "Ana (vencimento)\n"
                   "   Casado: S   Titulares: 1   Dep: 9\n"
                   "Valor para apuramento\t1.000,00\n"
                   "nTaxaMarginal\t20,00 %\n"
                   "nValorAbater\t100,00\n"
                   "nFator\t0\n"
                   "nValorBase\t0,00\n"
                   "nValorDependente\t3,00\n"
                   "\n"
                   "Taxa efetiva IRS\t7,30 %\n" +
                       RepeatText("-", 60) + "\n");

    log.clear();
    // 400.00 lies in the exempt bracket, so the marginal rate is 0 and the trace stops after it.
    w.WithholdingRate("N", 0, "N", 0, 400.00, "Rui");
    EXPECT_EQ(log.find("Taxa efetiva IRS"), std::string::npos) << "a zero marginal rate ends the trace early";
    EXPECT_NE(log.find("nTaxaMarginal\t0,00 %\n"), std::string::npos);

    // The older table writes no trace.
    log.clear();
    Withholding old(smallPercentageTable(), 0, [&](const std::string& t) { log += t; });
    old.WithholdingRate("N", 0, "N", 0, 800.00, "Rui");
    EXPECT_TRUE(log.empty());
}

TEST(WithholdingRounding, BySetting) {
    struct Case {
        int setting;
        double amount, rounded;
    };
    // Setting 0 cuts to the euro toward zero (−12.70 → −12.00). Setting 1 rounds to the nearest
    // euro with halves up (87.49 → 87, 87.50 → 88). Setting 2 rounds to the cent. The unknown 9
    // behaves like 0.
    const Case cases[] = {{0, 87.99, 87.00}, {1, 87.99, 88.00},  {2, 87.99, 87.99},   {1, 87.49, 87.00},
                          {1, 87.50, 88.00}, {2, 87.995, 88.00}, {0, -12.70, -12.00}, {9, 87.99, 87.00}};
    for (const auto& c : cases) {
        Withholding w(smallFormulaTable(), c.setting);
        EXPECT_DOUBLE_EQ(w.RoundWithholding(c.amount), c.rounded) << c.setting << " " << c.amount;
    }
}

TEST(IrsStep, Group10IsTaxedAtTheRateOfTheOtherIncome) {
    // The scripted service records every dialog; its empty list proves the step asked nothing.
    ScriptedDialogService dialogs;
    Withholding w(smallFormulaTable(), 2);
    IrsBases bases;
    // add takes the group, the type, the total and the subject value.
    bases.add(1, "A", 1000.00, 1000.00);
    bases.add(10, "A", 300.00, 300.00);
    const auto r = w.IrsStep(single(1000.00), bases, {});
    EXPECT_DOUBLE_EQ(r.salaryRate, 10.00); // looked up for 1000.00, not 1300.00 (which gives 12.31)
    EXPECT_DOUBLE_EQ(r.line.TOTA, 130.00);
    EXPECT_DOUBLE_EQ(r.line.VALO, 1300.00);
    // QUAN holds the rate applied, VALO the taxed base and TOTA the withholding: 1300.00 × 10 % =
    // 130.00.
    EXPECT_DOUBLE_EQ(r.line.QUAN, 10.00);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(IrsStep, SubsidiesAreTaxedAtTheTableRateOfTheSalaryEvenWithAFixedRate) {
    ScriptedDialogService dialogs;
    Withholding w(smallFormulaTable(), 2);
    IrsEmployee e = single(2000.00); // table rate for 2000.00: (400 - 100) / 2000 = 15 %
    // IRS sets a fixed rate for the salary; OBSS holds the note text, which stays as given here.
    e.IRS = 10.00;
    e.OBSS = "10.00 %";
    IrsBases bases;
    bases.add(1, "A", 1000.00, 1000.00);
    bases.add(4, "A", 500.00, 0.00); // a subsidy counts with its total, whatever its subject value
    bases.add(20, "B", 100.00, 100.00);
    // The salary base is 1000.00 less the group-20 type-B 100.00, which gives runBase 900.00 at
    // the fixed 10 %. The 500.00 subsidy takes the table rate of VENC, so VALO is 900 + 500.
    const auto r = w.IrsStep(e, bases, {});
    EXPECT_DOUBLE_EQ(r.salaryRate, 10.00);
    EXPECT_DOUBLE_EQ(r.subsidiesRate, 15.00);
    EXPECT_DOUBLE_EQ(r.runBase, 900.00);
    EXPECT_DOUBLE_EQ(r.line.VALO, 1400.00);
    EXPECT_DOUBLE_EQ(r.line.TOTA, 90.00 + 75.00);
    EXPECT_EQ(r.note, "10.00 %");
    EXPECT_FALSE(r.noteChanged);
}

TEST(IrsStep, OnlySubsidyLinesAndNothingSubject) {
    ScriptedDialogService dialogs;
    Withholding w(smallFormulaTable(), 0);
    IrsEmployee e = single(1000.00);
    e.OBSS = "12.00 %";
    IrsBases subsidyOnly;
    subsidyOnly.add(5, "A", 1000.00, 1000.00);
    // With no group-1 base the salary rate is looked up for 0, and the note is rewritten to "0 %".
    // The group-5 subsidy still gets VENC's table rate: 20 % of 1000.00 less 100.00 is 100.00,
    // which is 10 %.
    auto r = w.IrsStep(e, subsidyOnly, {});
    EXPECT_DOUBLE_EQ(r.salaryRate, 0.0); // looked up for 0
    EXPECT_EQ(r.note, "0 %");
    EXPECT_TRUE(r.noteChanged);
    EXPECT_DOUBLE_EQ(r.subsidiesRate, 10.00);
    EXPECT_DOUBLE_EQ(r.line.TOTA, 100.00);

    // With no bases at all, the step still returns a line.
    r = w.IrsStep(e, IrsBases{}, {});
    EXPECT_DOUBLE_EQ(r.line.TOTA, 0.0); // the line is still written, with 0
    EXPECT_DOUBLE_EQ(r.line.VALO, 0.0);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(IrsStep, MonthSummaryNetsEarlierRunsAndGivesTheNotice) {
    ScriptedDialogService dialogs;
    std::string log;
    Withholding w(smallFormulaTable(), 0, [&](const std::string& t) { log += t; });
    IrsEmployee e = single(1500.00);
    IrsBases bases;
    bases.add(1, "A", 1000.00, 1000.00);
    const MonthSummary earlier{500.00, 0.00}; // an advance of 500.00 earlier, exempt on its own
    // The earlier run's base joins this run's for the rate and the amount. runIrs is the month's
    // IRS less the 0.00 withheld before, while VALO stays this run's own 1000.00.
    const auto r = w.IrsStep(e, bases, earlier);
    // The month as a whole: 1500.00 at (300 - 100) / 1500 = 13.33 % -> 199.95 -> 199 (euro down).
    EXPECT_DOUBLE_EQ(r.salaryRate, 13.33);
    EXPECT_DOUBLE_EQ(r.monthIrs, 199.00);
    EXPECT_DOUBLE_EQ(r.runIrs, 199.00);
    EXPECT_DOUBLE_EQ(r.line.VALO, 1000.00);
    // The engine opens no dialog: the notice goes back to the caller.
    EXPECT_TRUE(dialogs.shown.empty());
    // The notice comes back as text for the caller to show; its labels are compared as the engine
    // spells them.
    ASSERT_EQ(r.notices.size(), 1u);
    const std::string& text = r.notices[0];
    EXPECT_EQ(text.rfind("Funcionário com Acumulados Mensais", 0), 0u);
    for (const char* part : {"Funcionário : 7 - Maria Silva", "SUJEITO", "RETIDO", "Acumulado Anterior :", "500,00 €",
                             "Acululado Mensal :", "1.500,00 €", "199,00 €", "Acumulado Actual :", "1.000,00 €",
                             "Taxa Mensal Aplicada : 13,33 %"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // The trace ends with the employee's name, the run's IRS and a rule of 45 equals signs.
    EXPECT_NE(log.find("Maria Silva: 199,00\n" + RepeatText("=", 45) + "\n"), std::string::npos);
}

TEST(IrsStep, NoDialogWhenTheRunHasNoSubjectIncomeOfItsOwn) {
    ScriptedDialogService dialogs;
    Withholding w(smallFormulaTable(), 0);
    IrsBases bases;
    bases.add(1, "A", 0.40, 0.40); // rounds to no euro of its own
    const auto r = w.IrsStep(single(1500.00), bases, MonthSummary{1500.00, 199.00});
    EXPECT_TRUE(dialogs.shown.empty());
    // 1500.40 at 13.34 % is 200.15 for the month: one euro more than the earlier 199.00.
    EXPECT_DOUBLE_EQ(r.salaryRate, 13.34);
    // Setting 0 cuts the month's 200.15 to 200.00 before the earlier 199.00 is taken off.
    EXPECT_DOUBLE_EQ(r.runIrs, 1.00);
}

// ---------------------------------------------------------------- the month through stored runs

namespace {

// A fresh company file with a proc table of just the columns these tests write.
struct Company {
    TempDir dir;
    std::unique_ptr<store::Database> db;
    Company() {
        db = std::make_unique<store::Database>(dir.path() / "Firma001.abs", store::Database::Mode::CreateIfMissing);
        db->exec("CREATE TABLE proc (C_FUNC INTEGER, DATA TEXT, C_ABON INTEGER, C_GRUP INTEGER, C_TIPO TEXT, "
                 "C_REND INTEGER, QUAN REAL, VALO REAL, TOTA REAL, VSUJ REAL, MREF TEXT, covid INTEGER)");
    }
    void store(int employee, const Date& date, int item, int group, const std::string& type, double quan, double valo,
               double tota, double vsuj) {
        // The nine markers are bound in order below; C_REND is always written as 0.
        store::engine::Statement del(db->sql(),
                                     "INSERT INTO proc (C_FUNC, DATA, C_ABON, C_GRUP, C_TIPO, C_REND, QUAN, VALO, "
                                     "TOTA, VSUJ) VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, ?)");
        del.bind(1, employee);
        del.bind(2, date.toIso());
        del.bind(3, item);
        del.bind(4, group);
        del.bind(5, type);
        del.bind(6, quan);
        del.bind(7, valo);
        del.bind(8, tota);
        del.bind(9, vsuj);
        del.exec();
    }
    // Removes every line of the employee on that date, so storing a run replaces its earlier lines
    // instead of adding to them.
    void clear(int employee, const Date& date) {
        store::engine::Statement q(db->sql(), "DELETE FROM proc WHERE C_FUNC = ? AND DATA = ?");
        q.bind(1, employee);
        q.bind(2, date.toIso());
        q.exec();
    }
};

// One run of one employee as processing does it: the summary of the month first, then the
// step, then the run's lines stored in place of those of the same date.
double runOnce(Company& c, const Withholding& w, const IrsEmployee& e, const Date& date, double salary,
               double subsidy) {
    // The summary is read while older lines of this date are still stored. The order test shows
    // they stay out of it, so a rerun does not count itself twice.
    const MonthSummary summary = w.AddMonthSummary(*c.db, e, date);
    IrsBases bases;
    if (salary != 0.0) bases.add(1, "A", salary, salary);
    if (subsidy != 0.0) bases.add(4, "A", subsidy, subsidy);
    const auto r = w.IrsStep(e, bases, summary);
    c.clear(e.CODI, date);
    if (salary != 0.0) c.store(e.CODI, date, 1, 1, "A", 1, salary, salary, salary);
    if (subsidy != 0.0) c.store(e.CODI, date, 4, 4, "A", 1, subsidy, subsidy, subsidy);
    // The IRS line is stored as item 99, group 31, type C, with the step's rate, base and
    // withholding and no subject value.
    c.store(e.CODI, date, 99, 31, "C", r.line.QUAN, r.line.VALO, r.line.TOTA, 0);
    return r.runIrs;
}

} // namespace

// Forward, the subsidy run has no salary, so it takes 10 % of 1000.00 = 100.00. The month-end run
// then sees that run's figures and takes 299 − 100 = 199. Backward, the month end takes 199 first
// and the subsidy run takes 299 − 199 = 100.
TEST(MonthSummary, TheMonthIsTaxedAsAWholeInEitherOrder) {
    ScriptedDialogService dialogs;
    Withholding w(smallFormulaTable(), 0);
    const IrsEmployee e = single(1000.00); // subsidy rate: 10 %
    const Date subsidyRun(2023, 7, 15), monthEnd(2023, 7, 31);
    const double salary = 1500.00;  // 13.33 % -> 199.95 -> 199
    const double monthIrs = 299.00; // 1500 x 13.33 % + 1000 x 10 % = 299.95 -> 299

    Company forward;
    const double f1 = runOnce(forward, w, e, subsidyRun, 0.0, 1000.00);
    const double f2 = runOnce(forward, w, e, monthEnd, salary, 0.0);
    EXPECT_DOUBLE_EQ(f1, 100.00);
    EXPECT_DOUBLE_EQ(f2, 199.00);
    EXPECT_DOUBLE_EQ(f1 + f2, monthIrs);

    Company backward;
    const double b1 = runOnce(backward, w, e, monthEnd, salary, 0.0);
    const double b2 = runOnce(backward, w, e, subsidyRun, 0.0, 1000.00);
    EXPECT_DOUBLE_EQ(b1 + b2, monthIrs);

    // Recomputing a stored run leaves it as it was: its own lines are never in its summary.
    EXPECT_DOUBLE_EQ(runOnce(forward, w, e, monthEnd, salary, 0.0), f2);
    EXPECT_DOUBLE_EQ(runOnce(forward, w, e, subsidyRun, 0.0, 1000.00), f1);
    EXPECT_DOUBLE_EQ(runOnce(backward, w, e, monthEnd, salary, 0.0), b1);
}

TEST(MonthSummary, GathersOnlyTheEmployeesOtherRunsOfTheCalendarMonth) {
    ScriptedDialogService dialogs;
    Withholding w(smallFormulaTable(), 0);
    const IrsEmployee e = single(1000.00);
    Company c;
    c.store(7, Date(2023, 6, 30), 99, 31, "C", 10, 1000.00, 100.00, 0); // previous month
    c.store(7, Date(2023, 8, 1), 99, 31, "C", 10, 1000.00, 100.00, 0);  // next month
    c.store(8, Date(2023, 7, 10), 99, 31, "C", 10, 1000.00, 100.00, 0); // another employee
    c.store(7, Date(2023, 7, 31), 99, 31, "C", 10, 900.00, 90.00, 0);   // the run being computed
    // Every line stored so far is of another month, another employee or the very date asked for,
    // so the summary's base is 0.
    EXPECT_DOUBLE_EQ(w.AddMonthSummary(*c.db, e, Date(2023, 7, 31)).base, 0.0);

    // An earlier run without a line on the first day of the month still counts.
    c.store(7, Date(2023, 7, 10), 99, 31, "C", 10, 700.00, 50.00, 0);
    c.store(7, Date(2023, 7, 10), 5, 5, "A", 1, 200.00, 200.00, 200.00);
    c.store(7, Date(2023, 7, 10), 20, 5, "B", 1, 20.00, 20.00, 20.00); // a deduction in group 5 subtracts
    const MonthSummary s = w.AddMonthSummary(*c.db, e, Date(2023, 7, 31));
    // The group-5 lines net 200.00 − 20.00 = 180.00, which comes out of the IRS line's 700.00
    // base. Their IRS at the VENC rate, 10 % of 180.00 = 18.00, comes out of the 50.00 withheld.
    EXPECT_DOUBLE_EQ(s.base, 700.00 - 180.00);
    EXPECT_DOUBLE_EQ(s.withheld, 50.00 - 18.00); // the subsidies' IRS at the rate for VENC (10 %)
}
