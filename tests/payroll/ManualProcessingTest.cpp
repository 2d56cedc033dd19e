#include <gtest/gtest.h>

#include "base/UserError.h"
#include "payroll/ManualProcessing.h"
#include "payroll/PayrollFixture.h"
#include "store/PayrollStore.h"

using namespace tavernix;
using namespace tavernix::payroll;
using tavernix::test::PayrollFixture;

namespace {

const Date kRun(2024, 1, 31);

// The fixture's company processed on 31-01-2024, and manual processing open on employee 1
// (salary 900, meal 22 x 7,50, union 1 %, regime 11 %).
struct Manual : PayrollFixture {
    ManualProcessing m{dbs(), FlatTax()};
    Manual() {
        RunNormalProcessing(dbs(), NormalRequest{kRun, 1, 9999, 30, 22}, FlatTax());
        m.load(1, kRun);
    }
    double computed(int grup) const {
        for (const auto& l : m.memory())
            if (l.tipo == 'C' && l.grup == grup) return l.tota;
        return -1;
    }
};

TEST(ManualProcessing, AOneOffAllowanceChangesEveryBaseAndTheNetPayAtOnce) {
    Manual f;
    const ManualTotals before = f.m.totals();
    EXPECT_DOUBLE_EQ(before.earnings, 1065.00);
    EXPECT_DOUBLE_EQ(before.socialSecurity, 102.63); // 11 % of 900 + 33 subject of the meal allowance
    EXPECT_DOUBLE_EQ(before.irs, 93);
    EXPECT_DOUBLE_EQ(before.unionFee, 9.00);
    EXPECT_DOUBLE_EQ(before.net, 860.37);

    f.m.insertLine(6, 1, 100); // group 3 with Social Security, IRS, union and insurance
    const ManualTotals after = f.m.totals();
    EXPECT_TRUE(f.m.changed());
    EXPECT_DOUBLE_EQ(after.other, 100.00);
    EXPECT_DOUBLE_EQ(after.socialSecurity, 113.63);
    EXPECT_DOUBLE_EQ(after.irs, 103);
    EXPECT_DOUBLE_EQ(after.unionFee, 10.00);
    EXPECT_DOUBLE_EQ(after.net - before.net, 100.00 - (after.deductions - before.deductions));
    EXPECT_DOUBLE_EQ(after.net, 938.37);
}

TEST(ManualProcessing, AnAbsenceIsValuedAtTheDailySalaryAndLowersTheSalaryTotal) {
    Manual f;
    const auto fig = f.m.figures(20, 2, 0);
    ASSERT_TRUE(fig);
    EXPECT_TRUE(fig->quantityEditable);
    EXPECT_FALSE(fig->unitValueEditable);
    EXPECT_DOUBLE_EQ(fig->unitValue, 30.00);
    EXPECT_DOUBLE_EQ(fig->total, 60.00);
    // A unit value typed for a computed one is refused, never ignored.
    EXPECT_THROW(f.m.insertLine(20, 2, 999), LineError);
    f.m.insertLine(20, 2, 0);
    EXPECT_DOUBLE_EQ(f.m.totals().salary, 840.00);
    EXPECT_DOUBLE_EQ(f.computed(group::EmployeeSocialSecurity), 96.03); // 11 % of 873
}

TEST(ManualProcessing, TheLineDialogShowsTheItemRulesWhateverWasStored) {
    Manual f;
    // Salary: quantity "Dias de Vencimento" of the company, unit value from the salary.
    const auto salary = f.m.figures(1, 12, 5);
    ASSERT_TRUE(salary);
    EXPECT_DOUBLE_EQ(salary->quantity, 30);
    EXPECT_DOUBLE_EQ(salary->unitValue, 30.00);
    EXPECT_FALSE(salary->quantityEditable);
    const auto bonus = f.m.figures(6, 2.5, 40.1);
    ASSERT_TRUE(bonus);
    EXPECT_TRUE(bonus->quantityEditable && bonus->unitValueEditable);
    EXPECT_DOUBLE_EQ(bonus->total, 100.25);
    EXPECT_FALSE(f.m.figures(77, 1, 1));
}

TEST(ManualProcessing, RefusedLinesNameTheFieldAndLeaveTheMemoryAsItWas) {
    struct Case {
        int code;
        double quantity;
        const char* text;
        const char* title;
        LineError::Field field;
    };
    const Case cases[] = {
        {0, 1, "O campo ABONO tem de ser preenchido !", "Campo obrigatório", LineError::Field::Item},
        {6, 0, "O campo QUANTIDADE tem de ser preenchido !", "Campo obrigatório", LineError::Field::Quantity},
        {6, -1, "O campo QUANTIDADE tem de ser preenchido !", "Campo obrigatório", LineError::Field::Quantity},
        {77, 1, "O código de ABONO não foi encontrado na tabela !", "Erro de procura", LineError::Field::Item},
    };
    Manual f;
    const RunLines before = f.m.memory();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            f.m.insertLine(c.code, c.quantity, 10);
            ADD_FAILURE() << "accepted";
        } catch (const LineError& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
            EXPECT_EQ(e.title(), c.title);
            EXPECT_EQ(e.field(), c.field);
        }
        EXPECT_THROW(f.m.changeLine(0, c.code, c.quantity, 10), LineError);
    }
    EXPECT_EQ(f.m.memory(), before);
    EXPECT_FALSE(f.m.changed());
}

TEST(ManualProcessing, AnIrsOverrideHoldsUntilTheNextChangeOfALine) {
    Manual f;
    ASSERT_DOUBLE_EQ(f.m.currentIrs(), 93);
    f.m.overrideIrs(50);
    EXPECT_DOUBLE_EQ(f.m.currentIrs(), 50);
    EXPECT_DOUBLE_EQ(f.m.totals().net, 903.37);
    EXPECT_TRUE(f.m.changed());
    f.m.save();
    f.m.load(1, kRun);
    EXPECT_DOUBLE_EQ(f.m.currentIrs(), 50) << "the override is what is stored";
    f.m.insertLine(6, 1, 100);
    EXPECT_DOUBLE_EQ(f.m.currentIrs(), 103);
}

TEST(ManualProcessing, SavingReplacesTheDateLinesAndLeavesTheObservationAlone) {
    Manual f;
    f.m.setObservation("Férias de 2 a 6");
    f.m.insertLine(20, 1, 0);
    f.m.insertLine(6, 1, 25);
    EXPECT_EQ(f.Count(f.company, "SELECT count(*) FROM proc WHERE C_ABON = 6"), 0) << "nothing written before leaving";
    EXPECT_TRUE(f.m.saveIfChanged());
    EXPECT_FALSE(f.m.changed());

    RunLines stored;
    for (auto& s : store::LoadLines(f.company, kRun, kRun, 1))
        stored.push_back(s.line);
    RunLines memory;
    for (const auto& l : f.m.memory())
        if (IsStoredType(l.tipo)) memory.push_back(l);
    ASSERT_EQ(stored.size(), memory.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].abon, memory[i].abon);
        EXPECT_EQ(stored[i].tota, memory[i].tota);
        EXPECT_EQ(stored[i].mref, kRun) << "computed lines take the run date as reference month";
    }
    EXPECT_EQ(f.Count(f.company, "SELECT count(*) FROM proc WHERE C_FUNC <> 1 AND DATA = '2024-01-31'"),
              f.Count(f.company, "SELECT count(*) FROM proc WHERE C_FUNC = 2 AND DATA = '2024-01-31'") +
                  f.Count(f.company, "SELECT count(*) FROM proc WHERE C_FUNC = 4 AND DATA = '2024-01-31'"))
        << "other employees untouched";
    f.m.load(1, kRun);
    EXPECT_EQ(f.m.observation(), "Férias de 2 a 6");
    EXPECT_EQ(f.m.listLines().size(), 4u);
}

TEST(ManualProcessing, ALineOfAnEarlierMonthKeepsItsReferenceMonthThroughASave) {
    // A payment due for an earlier month is declared under that month: saving the employee's
    // run for another change must not move it to the run's month.
    Manual f;
    f.m.insertLine(6, 1, 25);
    f.m.save();
    f.company.exec("UPDATE proc SET MREF = '2023-11-30' WHERE C_FUNC = 1 AND C_ABON = 6");
    f.m.load(1, kRun);
    f.m.insertLine(20, 1, 0);
    f.m.save();
    // The earlier month's line keeps it; the line added now takes the run's.
    EXPECT_EQ(f.Lines("C_ABON IN (6, 20)"),
              (std::vector<std::string>{"1|2024-01-31|6|3|A|1.0|25.0|25.0|25.0|2023-11-30|1",
                                        "1|2024-01-31|20|20|B|1.0|30.0|30.0|30.0|2024-01-31|1"}));
}

TEST(ManualProcessing, ASaveOverLinesAnotherStationChangedIsRefusedAndWritesNothing) {
    // Another station deletes the run, runs it again, or saves its own manual change of the
    // employee while this one edits: the save would put back lines nobody sees any more.
    const std::vector<std::string> elsewhere = {
        "DELETE FROM proc WHERE C_FUNC = 1 AND DATA = '2024-01-31'",
        "UPDATE proc SET TOTA = TOTA + 1 WHERE C_FUNC = 1 AND DATA = '2024-01-31' AND C_GRUP = 33",
    };
    for (const std::string& change : elsewhere) {
        SCOPED_TRACE(change);
        Manual f;
        f.m.insertLine(6, 1, 25);
        f.company.exec(change);
        const int stored = f.Count(f.company, "SELECT count(*) FROM proc WHERE C_FUNC = 1");
        try {
            f.m.save();
            ADD_FAILURE() << "saved over a change made elsewhere";
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find("foram alterados noutro posto"), std::string::npos) << e.what();
        }
        EXPECT_EQ(f.Count(f.company, "SELECT count(*) FROM proc WHERE C_ABON = 6"), 0);
        EXPECT_EQ(f.Count(f.company, "SELECT count(*) FROM proc WHERE C_FUNC = 1"), stored);
    }
    // Its own earlier save is no change from elsewhere: saving twice works.
    Manual f;
    f.m.insertLine(6, 1, 25);
    f.m.save();
    f.m.insertLine(6, 1, 10);
    EXPECT_NO_THROW(f.m.save());
    EXPECT_EQ(f.Count(f.company, "SELECT count(*) FROM proc WHERE C_ABON = 6"), 2);
}

TEST(ManualProcessing, LeavingWithoutAChangeWritesNothing) {
    Manual f;
    f.company.exec("UPDATE proc SET TOTA = 1234 WHERE C_FUNC = 1 AND C_GRUP = 33");
    f.m.load(1, kRun);
    EXPECT_FALSE(f.m.saveIfChanged());
    EXPECT_EQ(f.Count(f.company, "SELECT count(*) FROM proc WHERE TOTA = 1234"), 1)
        << "a run that was not touched is not recomputed behind the user's back";
}

TEST(ManualProcessing, DeletingTheLastLinesLeavesNoComputedLineAndTheSaveRemovesThemAll) {
    Manual f;
    while (!f.m.listLines().empty())
        f.m.deleteLine(f.m.listLines().front().index);
    for (const auto& l : f.m.memory())
        EXPECT_EQ(l.tipo, 'X');
    EXPECT_DOUBLE_EQ(f.m.totals().net, 0);
    f.m.save();
    EXPECT_EQ(f.Count(f.company, "SELECT count(*) FROM proc WHERE C_FUNC = 1"), 0);
}

TEST(ManualProcessing, OfTwoEqualLinesTheFirstIsFoundAndChanged) {
    Manual f;
    f.m.insertLine(6, 1, 10);
    f.m.insertLine(6, 1, 10);
    const auto list = f.m.listLines();
    ASSERT_EQ(list.size(), 4u);
    const auto first = f.m.findLine(list[3].line);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, list[2].index);
    f.m.changeLine(*first, 6, 1, 20);
    const auto after = f.m.listLines();
    EXPECT_DOUBLE_EQ(after[2].line.tota, 20);
    EXPECT_DOUBLE_EQ(after[3].line.tota, 10);
    RunLine missing = list[0].line;
    missing.quan += 1;
    EXPECT_FALSE(f.m.findLine(missing));
}

TEST(ManualProcessing, TotalsFollowTheGroupsOfTheLines) {
    auto line = [](char tipo, int grup, double tota) {
        RunLine l;
        l.tipo = tipo;
        l.grup = grup;
        l.tota = tota;
        return l;
    };
    const RunLines lines = {line('A', 1, 1000), line('B', 20, 100), line('A', 2, 150), line('B', 21, 15),
                            line('A', 3, 50),   line('B', 25, 20),  line('C', 30, 99), line('C', 31, 80),
                            line('C', 32, 3),   line('C', 33, 10),  line('C', 34, 5),  line('C', 35, 7),
                            line('D', 40, 213), line('X', 31, 500)};
    const ManualTotals t = ComputeManualTotals(lines);
    const std::pair<std::string, double> expected[] = {
        {"Vencimento :", 900},     {"Alimentação :", 135},     {"Outros :", 30},
        {"Total Abonos:", 1065},   {"Segurança Social :", 99}, {"I. R. S. :", 80},
        {"Sobretaxa:", 7},         {"Sindicato :", 10},        {"Seguro :", 5},
        {"Total Descontos:", 204}, {"A Receber :", 861}};
    const auto panel = ManualTotalsPanel(t);
    ASSERT_EQ(panel.size(), std::size(expected));
    for (std::size_t i = 0; i < panel.size(); ++i) {
        EXPECT_EQ(panel[i].caption, expected[i].first);
        EXPECT_DOUBLE_EQ(panel[i].amount, expected[i].second) << expected[i].first;
    }
    EXPECT_DOUBLE_EQ(t.employerCharges, 213);
}

TEST(ManualProcessing, WithoutAProcessingDateThereIsNothingToChange) {
    PayrollFixture f;
    ManualProcessing m(f.dbs(), PayrollFixture::FlatTax());
    EXPECT_THROW(m.load(1, Date{}), UserError);
    EXPECT_THROW(m.load(99, kRun), UserError);
}

TEST(ManualProcessing, ActiveEmployeesOfTheNavigatorInNumberOrder) {
    PayrollFixture f;
    EXPECT_EQ(ActiveEmployeeNumbers(f.company), (std::vector<int>{1, 2, 4}));
}

} // namespace
