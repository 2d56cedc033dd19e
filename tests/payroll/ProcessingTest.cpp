#include <gtest/gtest.h>

#include "base/UserError.h"
#include "payroll/PayrollFixture.h"
#include "payroll/Processing.h"

using namespace tavernix;
using namespace tavernix::payroll;
using tavernix::test::PayrollFixture;

namespace {
const Date kFeb29{2024, 2, 29};
NormalRequest Normal(int from = 1, int to = 9999, double salaryDays = 30, double mealDays = 22) {
    return NormalRequest{kFeb29, from, to, salaryDays, mealDays};
}
} // namespace

TEST(NormalProcessing, StoresEachActiveEmployeesLinesWithProgress) {
    PayrollFixture f;
    std::vector<std::string> seen;
    auto r = RunNormalProcessing(f.dbs(), Normal(), PayrollFixture::FlatTax(),
                                 [&](const std::string& l) { seen.push_back(l); });

    const std::vector<std::string> progress{"   1  -  Ana Sousa",
                                            "   2  -  Bruno Matos",
                                            "   4  -  Duarte Lima",
                                            "_____________________________",
                                            "",
                                            "   Processados 3 funcionários.",
                                            "_____________________________"};
    EXPECT_EQ(r.processed, 3);
    EXPECT_EQ(r.progress, progress);
    EXPECT_EQ(seen, progress);

    const std::vector<std::string> ana{"1|2024-02-29|1|1|A|30.0|30.0|900.0|900.0|2024-02-29|1",
                                       "1|2024-02-29|3|2|A|22.0|7.5|165.0|33.0|2024-02-29|1",
                                       "1|2024-02-29|99|30|C|11.0|933.0|102.63|0.0|2024-02-29|1",
                                       "1|2024-02-29|99|31|C|10.0|933.0|93.0|0.0|2024-02-29|0",
                                       "1|2024-02-29|99|33|C|1.0|900.0|9.0|0.0|2024-02-29|0",
                                       "1|2024-02-29|99|34|C|0.0|900.0|0.0|0.0|2024-02-29|0",
                                       "1|2024-02-29|99|40|D|23.75|933.0|221.59|0.0|2024-02-29|1",
                                       "1|2024-02-29|99|41|D|1.5|900.0|13.5|0.0|2024-02-29|0"};
    EXPECT_EQ(f.Lines("C_FUNC=1"), ana);
    // Bruno: lower-case "s" is active; the automatic item missing from the item table is skipped.
    EXPECT_EQ(f.Count(f.company, "SELECT count(*) FROM proc WHERE C_FUNC=2"), 8);
    EXPECT_EQ(f.Count(f.company, "SELECT count(*) FROM proc WHERE C_FUNC=2 AND C_ABON=77"), 0);
    EXPECT_EQ(f.Count(f.company, "SELECT count(*) FROM proc WHERE C_FUNC IN (3, 4)"), 0);
    EXPECT_EQ(f.Count(f.company, "SELECT VMED FROM func WHERE CODI=1"), 900); // empty average salary filled in
    EXPECT_EQ(f.Firm(), "2024-02-29|30.0|22.0");
}

TEST(NormalProcessing, ReplacesOnlyTheProcessedEmployeesOfTheDate) {
    PayrollFixture f;
    f.company.exec(R"(
        INSERT INTO proc (C_FUNC, DATA, C_ABON, C_GRUP, C_TIPO, TOTA) VALUES (1, '2024-02-29', 6, 3, 'A', 555),
            (1, '2024-01-31', 1, 1, 'A', 900), (3, '2024-02-29', 1, 1, 'A', 1000), (4, '2024-02-29', 1, 1, 'A', 800);
        INSERT INTO obse VALUES (1, '2024-02-29', 'nota'), (4, '2024-02-29', 'nota'), (2, '2024-02-29', 'nota');)");
    auto r = RunNormalProcessing(f.dbs(), Normal(1, 1), PayrollFixture::FlatTax());
    EXPECT_EQ(r.processed, 1);
    EXPECT_EQ(f.Count(f.company, "SELECT count(*) FROM proc WHERE C_FUNC=1 AND TOTA=555"), 0);
    EXPECT_EQ(f.Count(f.company, "SELECT count(*) FROM obse WHERE C_FUNC=1"), 0);
    EXPECT_EQ(f.Lines("DATA='2024-01-31'").size(), 1u);                                   // other dates untouched
    EXPECT_EQ(f.Lines("C_FUNC=3").size(), 1u);                                            // inactive keeps its lines
    EXPECT_EQ(f.Count(f.company, "SELECT count(*) FROM obse WHERE C_FUNC IN (2, 4)"), 2); // outside the range

    // Without automatic items the employee loses its lines and observations of the date.
    RunNormalProcessing(f.dbs(), Normal(4, 4), PayrollFixture::FlatTax());
    EXPECT_EQ(f.Lines("C_FUNC=4").size(), 0u);
    EXPECT_EQ(f.Count(f.company, "SELECT count(*) FROM obse WHERE C_FUNC=4"), 0);
}

TEST(NormalProcessing, EmptyRangeAndChangedDayCounts) {
    PayrollFixture f;
    auto r = RunNormalProcessing(f.dbs(), Normal(5, 3), PayrollFixture::FlatTax());
    EXPECT_EQ(r.processed, 0);
    EXPECT_EQ(r.progress.at(2), "   Processados 0 funcionários.");
    EXPECT_EQ(f.Lines().size(), 0u);

    f.common.exec("UPDATE firm SET DAT_PROC='2024-02-29'");
    RunNormalProcessing(f.dbs(), Normal(1, 1, 30, 21), PayrollFixture::FlatTax());
    EXPECT_EQ(f.Firm(), "2024-02-29|30.0|21.0");
    EXPECT_EQ(f.Lines("C_FUNC=1 AND C_ABON=3").at(0), "1|2024-02-29|3|2|A|21.0|7.5|157.5|31.5|2024-02-29|1");
}

TEST(NormalProcessing, RepeatedRunsAreIdenticalAndEarlierRunsOfTheMonthCount) {
    PayrollFixture f;
    // A bonus of 109.00 on the 15th withholds 10.00; the month-end run then owes
    // floor((109 + 933) x 10 %) - 10 = 94.00, and again 94.00 when repeated.
    RunSpecialProcessing(f.dbs(), SpecialRequest{Date(2024, 2, 15), 1, 1, 6, 109}, PayrollFixture::FlatTax());
    EXPECT_EQ(f.Lines("DATA='2024-02-15' AND C_GRUP=31").at(0),
              "1|2024-02-15|99|31|C|10.0|109.0|10.0|0.0|2024-02-15|0");

    RunNormalProcessing(f.dbs(), Normal(), PayrollFixture::FlatTax());
    const auto first = f.Lines("DATA='2024-02-29'");
    EXPECT_EQ(f.Lines("DATA='2024-02-29' AND C_FUNC=1 AND C_GRUP=31").at(0),
              "1|2024-02-29|99|31|C|10.0|933.0|94.0|0.0|2024-02-29|0");
    RunNormalProcessing(f.dbs(), Normal(), PayrollFixture::FlatTax());
    EXPECT_EQ(f.Lines("DATA='2024-02-29'"), first);
    EXPECT_EQ(f.Lines("DATA='2024-02-15'").size(), 7u);
}

TEST(NormalProcessing, AFailedRunLeavesEverythingAsItWas) {
    PayrollFixture f;
    f.company.exec(
        "INSERT INTO proc (C_FUNC, DATA, C_ABON, C_GRUP, C_TIPO, TOTA) VALUES (1, '2024-02-29', 6, 3, 'A', 555)");
    const auto before = f.Lines();
    auto tax = PayrollFixture::FlatTax();
    auto step = tax.step;
    tax.step = [step](const IrsSums& s, EmployeePay& e) {
        if (e.CODI == 2) throw std::runtime_error("disco cheio");
        return step(s, e);
    };
    EXPECT_THROW(RunNormalProcessing(f.dbs(), Normal(), tax), std::runtime_error);
    EXPECT_EQ(f.Lines(), before);
    EXPECT_EQ(f.Count(f.company, "SELECT count(*) FROM func WHERE CODI=1 AND VMED IS NULL"), 1);
    EXPECT_EQ(f.Firm(), "2024-01-31|30.0|22.0");

    f.company.exec("UPDATE func SET C_REGI = 9 WHERE CODI = 4");
    try {
        RunNormalProcessing(f.dbs(), Normal(), PayrollFixture::FlatTax());
        FAIL() << "a missing regime must stop the run";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("4 - Duarte Lima"), std::string::npos) << e.what();
    }
    EXPECT_EQ(f.Lines(), before);
    EXPECT_EQ(f.Firm(), "2024-01-31|30.0|22.0");
}

// Counts like the processing window does and asks to stop once `stopAt` employees are written.
struct StopAfter : Progress {
    long long stopAt;
    long long total = -1;
    std::vector<long long> seen;
    explicit StopAfter(long long n) : stopAt(n) {}
    void begin(std::string_view, long long t) override { total = t; }
    bool advance(long long done, std::string_view) override {
        seen.push_back(done);
        return done < stopAt;
    }
    void end() override {}
};

TEST(NormalProcessing, AStopBetweenEmployeesKeepsNothingOfTheRun) {
    // Before the first employee, half-way, and after the last one but before the commit.
    for (const long long stopAt : {0, 1, 3}) {
        SCOPED_TRACE(stopAt);
        PayrollFixture f;
        f.company.exec(
            "INSERT INTO proc (C_FUNC, DATA, C_ABON, C_GRUP, C_TIPO, TOTA) VALUES (1, '2024-02-29', 6, 3, 'A', 555)");
        const auto before = f.Lines();
        StopAfter count(stopAt);
        std::vector<std::string> lines;
        EXPECT_THROW(RunNormalProcessing(
                         f.dbs(), Normal(1, 9999, 30, 21), PayrollFixture::FlatTax(),
                         [&](const std::string& l) { lines.push_back(l); }, count),
                     WorkCancelled);
        EXPECT_EQ(count.total, 3);
        EXPECT_EQ(count.seen.back(), stopAt);
        EXPECT_EQ(lines.size(), std::size_t(stopAt)) << "no closing lines for a stopped run";
        EXPECT_EQ(f.Lines(), before);
        EXPECT_EQ(f.Count(f.company, "SELECT count(*) FROM func WHERE CODI=1 AND VMED IS NULL"), 1);
        EXPECT_EQ(f.Firm(), "2024-01-31|30.0|22.0") << "the day counts typed are not kept either";
    }
    PayrollFixture f;
    StopAfter never(99);
    EXPECT_EQ(RunNormalProcessing(f.dbs(), Normal(), PayrollFixture::FlatTax(), {}, never).processed, 3);
    EXPECT_EQ(never.seen, (std::vector<long long>{0, 1, 2, 3}));
}

TEST(SpecialProcessing, PaysTheChosenItemByItsRules) {
    PayrollFixture f;
    f.common.exec("UPDATE firm SET DIA_VENC = 31");
    // Christmas subsidy: user quantity, unit "1 Dia de Vencimento": 900 / 31 x 30 = 870.97.
    auto r = RunSpecialProcessing(f.dbs(), SpecialRequest{Date(2024, 12, 15), 1, 1, 5, 30}, PayrollFixture::FlatTax());
    EXPECT_EQ(r.processed, 1);
    EXPECT_EQ(f.Lines("C_ABON=5").at(0), "1|2024-12-15|5|5|A|30.0|29.0322580645161|870.97|0.0|2024-12-15|1");
    EXPECT_EQ(f.Firm(), "2024-12-15|31.0|22.0"); // day counts untouched

    // Quantity and value both user-defined: the value is 1.00 and the total the quantity.
    RunSpecialProcessing(f.dbs(), SpecialRequest{Date(2024, 12, 16), 2, 2, 6, 250}, PayrollFixture::FlatTax());
    EXPECT_EQ(f.Lines("C_ABON=6").at(0), "2|2024-12-16|6|3|A|250.0|1.0|250.0|250.0|2024-12-16|1");

    // A deduction item typed by code is processed as a deduction.
    RunSpecialProcessing(f.dbs(), SpecialRequest{Date(2024, 12, 17), 1, 1, 20, 1}, PayrollFixture::FlatTax());
    EXPECT_EQ(f.Lines("C_ABON=20").at(0), "1|2024-12-17|20|20|B|1.0|29.0322580645161|29.03|29.03|2024-12-17|1");
}

TEST(SpecialProcessing, AnUnknownItemChangesNothing) {
    PayrollFixture f;
    RunNormalProcessing(f.dbs(), Normal(), PayrollFixture::FlatTax());
    const auto before = f.Lines();
    for (int code : {0, 55})
        EXPECT_THROW(
            RunSpecialProcessing(f.dbs(), SpecialRequest{kFeb29, 1, 9999, code, 30}, PayrollFixture::FlatTax()),
            UserError);
    EXPECT_EQ(f.Lines(), before);
    EXPECT_THROW(RunNormalProcessing(f.dbs(), NormalRequest{Date(2024, 2, 30)}, PayrollFixture::FlatTax()), UserError);
    f.common.exec("DELETE FROM firm");
    EXPECT_THROW(RunNormalProcessing(f.dbs(), Normal(), PayrollFixture::FlatTax()), UserError);
    EXPECT_EQ(f.Lines(), before);
}
