// Withholding by the tables of the processing date and zone, loaded from the shipped dated
// scripts into a new installation, and the dated rules of 2023-2026.

#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <cmath>
#include <fstream>

#include "TaxFixtures.h"
#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/MainSettings.h"
#include "base/UserError.h"
#include "payroll/Processing.h"
#include "payroll/RunWithholding.h"
#include "payroll/tax/LawParameters.h"
#include "payroll/tax/TaxTableImport.h"
#include "payroll/tax/Withholding.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/TaxScripts.h"
#include "support/TestSupport.h"

using namespace tavernix;
using namespace tavernix::payroll;
using tavernix::test::Joined;

namespace {

std::filesystem::path Fixture(const char* name) {
    return std::filesystem::path(TAVERNIX_TEST_FIXTURES_DIR) / "irs" / name;
}

// A new installation, as the desktop program's first start makes it.
struct Installed {
    test::TempDir home;
    std::filesystem::path system = std::filesystem::path(TAVERNIX_BINARY_DIR) / "System";
    std::unique_ptr<store::DataModule> tdm;
    MainSettings settings; // nothing chosen: by the processing date, mainland

    Installed() {
        EXPECT_TRUE(store::EnsureDefaultDatabaseFiles(home.path(), system));
        tdm = std::make_unique<store::DataModule>(home.path(), system);
        EXPECT_TRUE(tdm->Start("999"));
    }
    Withholding Load() { return Withholding::Load(tdm->dbComum(), settings); }
    // Company 999 with the employees given as rows of (CODI, NOME, VENC, DEPE, ZONA), each
    // paid their salary.
    void AddCompany(const std::string& employees, const std::string& autoItems) {
        tdm->dbComum().exec("INSERT INTO firm (CODI, NOME, DIA_VENC, DIA_ALIM, VAL_DIUT, TAX_SEGU) "
                            "VALUES ('999', 'Firma de ensaio', 30, 22, 0, 0)");
        tdm->CurrentCompanyCode = "999";
        tdm->dbFirma().exec("CREATE TEMP TABLE novos (CODI, NOME, VENC, DEPE, ZONA); INSERT INTO novos VALUES " +
                            employees +
                            ";"
                            "INSERT INTO func (CODI, NOME, ACTIVO, VENC, SUBA, VMED, C_REGI, CASA, TITU, DEFI, DEPE, "
                            "IRS, OBSS, ZONA) SELECT CODI, NOME, 'S', VENC, 6, VENC, 1, 'N', 1, 'N', DEPE, 0, '', "
                            "ZONA FROM novos; DROP TABLE novos;"
                            "INSERT INTO auto (C_FUNC, C_ABON, QUAN, VALO) VALUES " +
                            autoItems + ";");
    }
};

IrsEmployee Situation(const std::string& married, int holders, const std::string& disabled, int dependants) {
    IrsEmployee e;
    e.CASA = married;
    e.TITU = holders;
    e.DEFI = disabled;
    e.DEPE = dependants;
    return e;
}

Date VersionDate(const std::string& version) {
    if (version == "2026") return Date(2026, 6, 30);
    if (version == "2025_p3_out-dez") return Date(2025, 10, 31);
    if (version == "2023_v2") return Date(2023, 10, 31);
    return Date{};
}

} // namespace

TEST(DatedWithholding, EveryPrintedRateAndAmountOfTheOfficialVectors) {
    Installed f;
    const Withholding w = f.Load();
    int checked = 0;
    for (const char* file : {"test_vectors.csv", "test_vectors_2025_2026.csv"}) {
        for (const auto& row : test::ReadCsv(Fixture(file))) {
            const Date date = VersionDate(row.at(1));
            if (date.isNull()) continue; // the 2022 percentage row has its own test
            const auto zone = ZoneFromText(row.at(2));
            ASSERT_TRUE(zone) << row.at(2);
            IrsEmployee e = Situation(row.at(3) == "yes" ? "S" : "N", row.at(4).empty() ? 1 : std::stoi(row.at(4)),
                                      row.at(5) == "yes" ? "S" : "N", std::stoi(row.at(6)));
            const double income = std::stod(row.at(7));
            const std::string expected = row.at(8);
            const TableAmount t = w.TableAmountFor(e, income, *zone, date);
            ASSERT_TRUE(t.found) << file << " " << row.at(1) << " " << row.at(9) << ": " << t.missing;
            if (expected.find("EUR") != std::string::npos)
                EXPECT_NEAR(t.amount, std::stod(expected), 0.005) << file << " " << income << " " << row.at(9);
            else
                EXPECT_NEAR(std::round(t.rate * 10.0) / 10.0, std::stod(expected), 1e-9)
                    << file << " " << row.at(1) << " " << row.at(2) << " " << income << " " << row.at(9);
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

TEST(DatedWithholding, WorkedExamplesOf2026RoundDownToTheEuro) {
    Installed f;
    const Withholding w = f.Load();
    const WithholdingAmount one = w.AmountFor(Situation("N", 1, "N", 0), 2050, kZoneMainland, Date(2026, 12, 31));
    EXPECT_NEAR(one.beforeRounding, 316.89, 1e-9);
    EXPECT_EQ(one.amount, 316.0);
    EXPECT_NEAR(one.rate, 15.458, 0.001);
    const WithholdingAmount two = w.AmountFor(Situation("N", 1, "N", 1), 2000, kZoneMainland, Date(2026, 12, 31));
    EXPECT_EQ(two.amount, 267.0);
    // The minimum wage of 2026 is below the first bracket: nothing withheld.
    EXPECT_EQ(w.AmountFor(Situation("N", 1, "N", 0), 920, kZoneMainland, Date(2026, 12, 31)).amount, 0.0);
}

TEST(DatedWithholding, TheDateAndTheZoneChooseThePeriod) {
    Installed f;
    const Withholding w = f.Load();
    const IrsEmployee single = Situation("N", 1, "N", 0);
    struct Case {
        int zone;
        Date date;
        const char* table;
    } cases[] = {
        {kZoneMainland, Date(2023, 7, 1), "Continente, 2023-07-01 a 2023-12-31, Tabela I (código 1)"},
        {kZoneMainland, Date(2024, 8, 31), "Continente, 2024-01-01 a 2024-08-31, Tabela I (código 1)"},
        {kZoneMainland, Date(2024, 9, 1), "Continente, 2024-09-01 a 2024-10-31, Tabela I (código 1)"},
        {kZoneMainland, Date(2025, 12, 31), "Continente, 2025-10-01 a 2025-12-31, Tabela I (código 1)"},
        {kZoneMainland, Date(2026, 1, 1), "Continente, 2026-01-01 em diante, Tabela I (código 1)"},
        {kZoneAzores, Date(2026, 11, 30), "Açores, 2026-01-01 em diante, Tabela I (código 1)"},
        {kZoneMadeira, Date(2025, 7, 31), "Madeira, 2025-01-01 a 2025-07-31, Tabela I (código 1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(w.TableAmountFor(single, 1500, c.zone, c.date).table, c.table) << c.date.toIso();
    // The same income differs by zone in 2026.
    EXPECT_NE(w.TableAmountFor(single, 1500, kZoneMainland, Date(2026, 3, 31)).amount,
              w.TableAmountFor(single, 1500, kZoneAzores, Date(2026, 3, 31)).amount);
}

TEST(DatedWithholding, MissingTablesAreNamedNeverBorrowed) {
    Installed f;
    const Withholding w = f.Load();
    struct Case {
        IrsEmployee e;
        int zone;
        Date date;
        const char* missing;
    } cases[] = {
        {Situation("N", 1, "N", 2), kZoneMainland, Date(2025, 10, 1),
         "Tabela II (código 2), Continente, 2025-10-01 a 2025-12-31"},
        {Situation("N", 1, "N", 0), kZoneAzores, Date(2025, 12, 31),
         "Tabela I (código 1), Açores, 2025-10-01 a 2025-12-31"},
        {Situation("S", 1, "S", 0), kZoneAzores, Date(2024, 11, 30),
         "Tabela VII (código 9), Açores, 2024-11-01 a 2024-12-31"},
        {Situation("N", 1, "N", 0), kZoneMadeira, Date(2024, 8, 31),
         "Tabela I (código 1), Madeira, 2024-08-31: não há tabelas de retenção para esta data e zona"},
    };
    for (const auto& c : cases) {
        const TableAmount t = w.TableAmountFor(c.e, 1500, c.zone, c.date);
        EXPECT_FALSE(t.found);
        EXPECT_EQ(t.missing, c.missing);
    }
    // The day before that mainland period, Tabela II exists.
    EXPECT_TRUE(w.TableAmountFor(Situation("N", 1, "N", 2), 1500, kZoneMainland, Date(2025, 9, 30)).found);
}

// Each dated rule, the day before it applies and the day it does.
TEST(DatedWithholding, RulesApplyFromTheirDates) {
    Installed f;
    const Withholding w = f.Load();
    auto amount = [&](IrsEmployee e, double income, int zone, Date d) {
        return w.AmountFor(e, income, zone, d).beforeRounding;
    };

    // November 2026: half of the table amount, not above the second-to-last bracket.
    const IrsEmployee single = Situation("N", 1, "N", 0);
    EXPECT_NEAR(amount(single, 2050, kZoneMainland, Date(2026, 10, 31)), 316.89, 1e-9);
    EXPECT_NEAR(amount(single, 2050, kZoneMainland, Date(2026, 11, 1)), 158.45, 1e-9);
    EXPECT_NEAR(amount(single, 2050, kZoneMadeira, Date(2026, 11, 30)),
                RoundToDecimals(2, w.TableAmountFor(single, 2050, kZoneMadeira, Date(2026, 11, 30)).amount / 2), 1e-9);
    EXPECT_NEAR(amount(single, 2050, kZoneMainland, Date(2026, 12, 1)), 316.89, 1e-9);
    const double top = w.TableAmountFor(single, 25000, kZoneMainland, Date(2026, 11, 15)).amount;
    EXPECT_NEAR(amount(single, 25000, kZoneMainland, Date(2026, 11, 15)), RoundToDecimals(2, top), 1e-9);

    // Three or more dependants: one point off the marginal rate (Tabela II, 2026, 2 000 €).
    const double three = amount(Situation("N", 1, "N", 3), 2000, kZoneMainland, Date(2026, 5, 31));
    EXPECT_NEAR(three, RoundToDecimals(2, 2000 * 0.301 - 320.66 - 3 * 34.29), 1e-9);

    // Disabled dependants and a disabled spouse, from the first formula tables (July 2023).
    IrsEmployee disabledDep = Situation("N", 1, "N", 2);
    disabledDep.DEPD = 1;
    IrsEmployee spouse = Situation("S", 1, "N", 0);
    spouse.DEFC = "S";
    const Date from(2023, 7, 1);
    EXPECT_NEAR(w.TableAmountFor(disabledDep, 2500, kZoneMainland, from).amount,
                w.TableAmountFor(Situation("N", 1, "N", 2), 2500, kZoneMainland, from).amount - 84.82, 1e-9);
    EXPECT_NEAR(w.TableAmountFor(spouse, 2500, kZoneMainland, from).amount,
                w.TableAmountFor(Situation("S", 1, "N", 0), 2500, kZoneMainland, from).amount - 135.71, 1e-9);
    IrsEmployee twoHolders = Situation("S", 2, "N", 1);
    twoHolders.DEPD = 1;
    EXPECT_NEAR(w.TableAmountFor(twoHolders, 2500, kZoneMainland, from).amount,
                w.TableAmountFor(Situation("S", 2, "N", 1), 2500, kZoneMainland, from).amount - 42.41, 1e-9);
}

TEST(DatedWithholding, StepKeepsSubsidiesOvertimeAndIrsJovemApart) {
    Installed f;
    const Withholding w = f.Load();
    IrsEmployee e = Situation("N", 1, "N", 0);
    e.CODI = 1;
    e.NOME = "Ana";
    e.VENC = 2050;
    auto step = [&](const IrsEmployee& who, IrsBases b) { return w.IrsStep(who, b, MonthSummary{}); };

    // Christmas subsidy: the table on the whole subsidy, apart from the month's pay.
    IrsBases pay;
    pay.base = 2050;
    pay.date = Date(2026, 12, 31);
    IrsBases withSubsidy = pay;
    withSubsidy.subsidies = withSubsidy.christmas = 2050;
    EXPECT_EQ(step(e, pay).runIrs, 316.0);
    EXPECT_EQ(step(e, withSubsidy).runIrs, 632.0); // 316 + 316: each withholding rounded on its own
    // Half of the subsidy takes half of the whole subsidy's tax.
    IrsBases half = pay;
    half.subsidies = half.holiday = 1025;
    EXPECT_EQ(step(e, half).runIrs, 474.0); // 316 + 158 (158.445)

    // Overtime: half of the month's effective rate from 2025; before, pay kept out of the rate.
    IrsBases overtime = pay;
    overtime.overtime = 200;
    overtime.date = Date(2025, 1, 31);
    const IrsStepResult o2025 = step(e, overtime);
    const double rate2025 = w.TableAmountFor(e, 2050, kZoneMainland, Date(2025, 1, 31)).amount / 2050;
    EXPECT_EQ(o2025.runIrs,
              std::trunc(RoundToDecimals(2, 2050 * rate2025)) + std::trunc(RoundToDecimals(2, 200 * rate2025 / 2)));
    overtime.date = Date(2024, 12, 31);
    const double rate2024 = w.TableAmountFor(e, 2050, kZoneMainland, Date(2024, 12, 31)).amount / 2050;
    EXPECT_EQ(step(e, overtime).runIrs, std::trunc(RoundToDecimals(2, 2250 * rate2024)));

    // A twelfth takes a twelfth of the tax on the whole subsidy, withheld on its own.
    IrsBases twelfths = pay;
    twelfths.twelfths = 2050.0 / 12;
    EXPECT_EQ(step(e, twelfths).runIrs, 316.0 + 26.0); // 316.89 and 26.41

    // IRS Jovem, first year 2025: all exempt in 2025, nothing in 2024; up to 55 IAS a year.
    IrsEmployee young = e;
    young.IRSJ = 2025;
    IrsBases jovem = pay;
    jovem.date = Date(2025, 6, 30);
    EXPECT_EQ(step(young, jovem).runIrs, 0.0);
    EXPECT_EQ(step(young, jovem).jovemExempt, 2050.0);
    young.jovemUsed = 55 * 522.50 - 1025; // only 1 025 € left of the year's cap
    const IrsStepResult capped = step(young, jovem);
    EXPECT_EQ(capped.jovemExempt, 1025.0);
    young.jovemUsed = 0;
    young.IRSJ = 2024; // second year in 2025: 75 % exempt
    EXPECT_EQ(step(young, jovem).jovemExempt, 1537.5);
    jovem.date = Date(2024, 12, 31);
    young.IRSJ = 2024;
    EXPECT_EQ(step(young, jovem).jovemExempt, 0.0);

    // A chosen rate replaces the marginal rate (31.1 %), the deduction kept; one not above it
    // is refused.
    IrsEmployee fixed = e;
    fixed.IRS = 40;
    const IrsStepResult high = step(fixed, pay);
    EXPECT_EQ(high.runIrs, 499.0); // 2 050 x 40 % - 320.66
    EXPECT_TRUE(high.warnings.empty());
    for (double low : {5.0, 31.1}) {
        fixed.IRS = low;
        try {
            step(fixed, pay);
            ADD_FAILURE() << low << " % was applied";
        } catch (const UserError& err) {
            EXPECT_NE(std::string(err.what()).find("não é superior à taxa marginal da tabela (31,10 %"),
                      std::string::npos)
                << err.what();
        }
    }
}

// Several pay dates in one month: each run withholds what the whole month owes so far less
// what was withheld before; a subsidy is taxed on its own, by the table of the date it was
// paid, whichever run pays it; overtime and twelfths of an earlier run take the month's rate.
TEST(DatedWithholding, SeveralPayDatesInAMonthTaxTheMonthAsAWhole) {
    Installed f;
    const Withholding w = f.Load();
    IrsEmployee e = Situation("N", 1, "N", 0); // Tabela I, 2026: 2 050 -> 316.89, 2 500 -> 471.34
    e.CODI = 1;
    e.NOME = "Ana";
    e.VENC = 2050;
    struct Run {
        Date date;
        double salary = 0, christmas = 0, overtime = 0, twelfths = 0;
        double withheld; // what this run withholds
    };
    struct Case {
        const char* name;
        std::vector<Run> runs;
    };
    const Date d15(2026, 12, 15), d31(2026, 12, 31);
    const std::vector<Case> cases = {
        // 471.34 on the subsidy (not 2 500 x the salary's 15.46 %), 316.89 on the salary.
        {"subsidy above the salary first", {{d15, 0, 2500, 0, 0, 471}, {d31, 2050, 0, 0, 0, 316}}},
        {"salary first", {{d15, 2050, 0, 0, 0, 316}, {d31, 0, 2500, 0, 0, 471}}},
        // Each half takes half of the whole subsidy's 316.89.
        {"subsidy in two halves", {{d15, 0, 1025, 0, 0, 158}, {d31, 2050, 1025, 0, 0, 474}}},
        // Nothing to take the rate from on the 15th; on the 31st half of the month's rate
        // (15.46) on top of the salary's 316.
        {"overtime paid earlier", {{d15, 0, 0, 200, 0, 0}, {d31, 2050, 0, 0, 0, 331}}},
        // A twelfth takes its share of the tax on the whole subsidy when it is paid (26.41).
        {"twelfth paid earlier", {{d15, 0, 0, 0, 170.83, 26}, {d31, 2050, 0, 0, 0, 316}}},
        // November 2026: half of what the tables give, each withholding on its own.
        {"november halved", {{Date(2026, 11, 15), 0, 2500, 0, 0, 235}, {Date(2026, 11, 30), 2050, 0, 0, 0, 158}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StoredIrsLine> stored;
        for (const auto& run : c.runs) {
            IrsBases b;
            b.date = run.date;
            b.base = run.salary;
            b.subsidies = b.christmas = run.christmas;
            b.overtime = run.overtime;
            b.twelfths = run.twelfths;
            const IrsStepResult r = w.IrsStep(e, b, w.SummarizeMonth(stored, e, run.date));
            EXPECT_EQ(r.runIrs, run.withheld) << run.date.toIso();
            stored.push_back({run.date, 31, "C", r.line.VALO, r.line.TOTA});
            if (run.salary) stored.push_back({run.date, 1, "A", run.salary, run.salary, run.salary});
            if (run.christmas) stored.push_back({run.date, 5, "A", run.christmas, run.christmas, run.christmas});
            if (run.overtime) {
                StoredIrsLine o{run.date, 10, "A", run.overtime, run.overtime, run.overtime};
                o.overtime = true;
                stored.push_back(o);
            }
            if (run.twelfths) {
                StoredIrsLine t{run.date, 5, "A", run.twelfths, run.twelfths, run.twelfths};
                t.twelfths = true;
                stored.push_back(t);
            }
        }
        // Recomputing the last run (its own lines are stored by now) changes nothing.
        const Run& last = c.runs.back();
        IrsBases again;
        again.date = last.date;
        again.base = last.salary;
        again.subsidies = again.christmas = last.christmas;
        again.overtime = last.overtime;
        again.twelfths = last.twelfths;
        EXPECT_EQ(w.IrsStep(e, again, w.SummarizeMonth(stored, e, last.date)).runIrs, last.withheld);
    }
}

TEST(DatedWithholding, RunWithAMissingTableIsRefusedBeforeAnythingIsWritten) {
    Installed f;
    f.AddCompany("(1, 'Ana', 1500, 0, 0), (2, 'Rui', 1500, 2, 0), (3, 'Eva', 1500, 0, 2)",
                 "(1, 1, 0, 0), (2, 1, 0, 0), (3, 1, 0, 0)");
    ScriptedDialogService dialogs;
    try {
        ProcessNormal(*f.tdm, f.settings, NormalRequest{Date(2025, 11, 30), 1, 9999, 30, 22});
        FAIL() << "the run was not refused";
    } catch (const UserError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("Tabela II (código 2), Continente, 2025-10-01 a 2025-12-31: 2 - Rui"), std::string::npos)
            << text;
        EXPECT_EQ(text.find("1 - Ana"), std::string::npos) << text;
        // Her own zone, the Azores, lacks Tabela I from October 2025.
        EXPECT_NE(text.find("Tabela I (código 1), Açores, 2025-10-01 a 2025-12-31: 3 - Eva"), std::string::npos)
            << text;
    }
    store::engine::Statement q(f.tdm->dbFirma().sql(), "SELECT count(*) FROM proc");
    q.executeStep();
    EXPECT_EQ(q.getColumn(0).getInt(), 0);

    // December 2026 in the new installation: every employee withheld by the 2026 tables of
    // their zone, with no table choice ever made.
    ProcessNormal(*f.tdm, f.settings, NormalRequest{Date(2026, 12, 31), 1, 9999, 30, 22});
    store::engine::Statement irs(f.tdm->dbFirma().sql(),
                                 "SELECT C_FUNC, TOTA, TabIRS FROM proc WHERE C_GRUP = 31 ORDER BY C_FUNC");
    const Withholding w = f.Load();
    std::vector<double> expected = {
        w.AmountFor(Situation("N", 1, "N", 0), 1500, kZoneMainland, Date(2026, 12, 31)).amount,
        w.AmountFor(Situation("N", 1, "N", 2), 1500, kZoneMainland, Date(2026, 12, 31)).amount,
        w.AmountFor(Situation("N", 1, "N", 0), 1500, kZoneAzores, Date(2026, 12, 31)).amount,
    };
    for (double want : expected) {
        ASSERT_TRUE(irs.executeStep());
        EXPECT_EQ(irs.getColumn(1).getDouble(), want) << irs.getColumn(0).getInt();
        EXPECT_NE(irs.getColumn(2).getString().find("2026-01-01 em diante"), std::string::npos);
    }
    EXPECT_EQ(expected[0], 168.0); // 24.1 % x 1 500 - 193.33
}

// The amounts the law gives in the cases a payroll clerk tried, each through the IRS step.
TEST(DatedWithholding, TheLawsAmountInEachCaseAClerkTried) {
    Installed f;
    const Withholding w = f.Load();
    struct Case {
        const char* what;
        IrsEmployee e;
        int zone;
        Date date;
        double pay, christmas, twelfths;
        double withheld;
        const char* refusal = nullptr; // part of the refusal's text instead of an amount
    };
    auto who = [](const std::string& married, int holders, const std::string& disabled, int dependants, double salary) {
        IrsEmployee e = Situation(married, holders, disabled, dependants);
        e.CODI = 12;
        e.NOME = "Miguel";
        e.VENC = salary;
        return e;
    };
    IrsEmployee jovem = who("N", 1, "N", 0, 3000);
    jovem.IRSJ = 2026;
    IrsEmployee hiredInJuly = who("N", 1, "N", 0, 1500);
    hiredInJuly.admission = Date(2026, 7, 1);
    IrsEmployee spouseTwoHolders = who("S", 2, "N", 0, 2500);
    spouseTwoHolders.DEFC = "S";
    IrsEmployee disabledChild = who("N", 1, "N", 1, 2500);
    disabledChild.DEPD = 1;
    IrsEmployee chosen = who("N", 1, "N", 0, 1250);
    chosen.IRS = 30;
    IrsEmployee chosenTooLow = chosen;
    chosenTooLow.IRS = 15;
    IrsEmployee damagedZone = who("N", 1, "N", 0, 1500);
    damagedZone.ZONA = 7;
    const Date june(2026, 6, 30), november(2026, 11, 30), december(2026, 12, 15);
    const Case cases[] = {
        // 663.14 x (3 000 - 2 110.15) / 3 000: the exempt part of a payment is at most 55 IAS / 14.
        {"IRS Jovem, first year, capped per payment", jovem, kZoneMainland, june, 3000, 0, 0, 196},
        // 750 is the whole subsidy of a worker hired in July: the table gives nothing on it.
        {"proportional Christmas subsidy", hiredInJuly, kZoneMainland, december, 0, 750, 0, 0},
        // 1 850 + exemption from hours 350 (366.61) and a twelfth of the tax on 1 850 (21.22).
        {"a twelfth of the tax on the whole subsidy", who("N", 1, "N", 0, 1850), kZoneMainland, june, 2200, 0, 154.17,
         387},
        {"disabled spouse only for the sole holder", spouseTwoHolders, kZoneMainland, june, 2500, 0, 0, 471},
        // 549.09 - 84.82: the deduction holds from the first formula tables.
        {"disabled dependant in 2023", disabledChild, kZoneMainland, Date(2023, 10, 31), 2500, 0, 0, 464},
        // 1 250 x 30 % - 193.33 = 181.67, not halved in November.
        {"chosen rate, never halved", chosen, kZoneMainland, november, 1250, 0, 0, 181},
        {"chosen rate not above the marginal rate", chosenTooLow, kZoneMainland, june, 1250, 0, 0, 0,
         "taxa fixa de IRS de 15,00 %, que não é superior à taxa marginal da tabela (24,10 %"},
        // 255.9882 halved once is 127.9941: 127, where rounding twice gave 128.
        {"November halving rounded once", who("S", 1, "S", 0, 4503), kZoneAzores, november, 4503, 0, 0, 127},
        {"November halving in Madeira", who("N", 1, "N", 0, 2050), kZoneMadeira, november, 2050, 0, 0,
         std::trunc(
             RoundToDecimals(2, w.TableAmountFor(Situation("N", 1, "N", 0), 2050, kZoneMadeira, november).amount / 2))},
        {"pay of March 2023 without a loaded table", who("N", 1, "N", 0, 1500), kZoneMainland, Date(2023, 3, 31), 1500,
         0, 0, 0, "não foi carregada a tabela do ano"},
        {"pay of September 2022 without a loaded table", who("N", 1, "N", 0, 1500), kZoneMainland, Date(2022, 9, 30),
         1500, 0, 0, 0, "não foi carregada a tabela do ano"},
        {"a damaged zone key", damagedZone, 7, june, 1500, 0, 0, 0, "zona 7 (desconhecida)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IrsEmployee e = c.e;
        if (e.ZONA < 0) e.ZONA = c.zone;
        IrsBases b;
        b.date = c.date;
        b.base = c.pay;
        b.subsidies = b.christmas = c.christmas;
        b.twelfths = c.twelfths;
        try {
            const IrsStepResult r = w.IrsStep(e, b, MonthSummary{});
            EXPECT_FALSE(c.refusal) << "withheld " << r.runIrs;
            EXPECT_EQ(r.runIrs, c.withheld);
        } catch (const UserError& err) {
            ASSERT_TRUE(c.refusal) << err.what();
            const std::string text = err.what();
            EXPECT_NE(text.find(c.refusal), std::string::npos) << text;
            if (c.zone == 7) {
                EXPECT_EQ(text.find("Continente"), std::string::npos) << text;
            }
        }
    }
}

// Minimum wage, layoff cap and November halving are each zone's own, with dates and sources.
TEST(DatedWithholding, EachZoneHasItsOwnYearlyValues) {
    Installed f;
    const LawParameters p = LawParameters::Load(f.tdm->dbComum());
    struct Case {
        int zone;
        Date date;
        double wage, ceiling;
        const char* note; // part of a note, or empty
    } cases[] = {
        {kZoneMainland, Date(2026, 6, 30), 920, 2760, ""},
        {kZoneAzores, Date(2026, 6, 30), 966, 2898, ""},
        {kZoneMadeira, Date(2026, 6, 30), 980, 2940, ""},
        {kZoneMadeira, Date(2025, 6, 30), 915, 2745, ""},
        {kZoneMainland, Date(2027, 1, 31), 970, 2910, "Proposta, ainda não publicada"},
        {kZoneAzores, Date(2027, 1, 31), 1018.50, 3055.50, "Proposta, ainda não publicada"},
        {kZoneMadeira, Date(2027, 1, 31), 980, 2940, "Valor de 2026 usado em 2027"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(ZoneName(c.zone)) + " " + c.date.toIso());
        const LayoffValues v = LayoffValuesFor(p, c.zone, c.date);
        EXPECT_EQ(v.minimumWage, c.wage);
        EXPECT_EQ(v.ceiling, c.ceiling);
        const bool noted = std::any_of(v.notes.begin(), v.notes.end(),
                                       [&](const std::string& n) { return n.find(c.note) != std::string::npos; });
        EXPECT_EQ(noted, *c.note != '\0');
        if (!*c.note) {
            EXPECT_TRUE(v.notes.empty());
        }
    }
    // Madeira's November row names its disputed source.
    const LawParameter* madeira = p.find(param::IrsWithheldPercent, kZoneMadeira, Date(2026, 11, 15));
    ASSERT_TRUE(madeira);
    EXPECT_EQ(madeira->value, 50);
    EXPECT_NE(madeira->description.find("Despacho 434/2026"), std::string::npos);
    // Before 2024 Madeira's minimum wage was not gathered: an error naming it, never the mainland's.
    try {
        LayoffValuesFor(p, kZoneMadeira, Date(2023, 6, 30));
        ADD_FAILURE() << "the mainland's wage was used";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("salário mínimo"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Madeira"), std::string::npos) << e.what();
    }
    // A zone with no row of a value the others have.
    const LawParameters partial({{param::MinimumWage, kZoneMainland, Date(2026, 1, 1), 920, ""}});
    EXPECT_THROW(partial.value(param::MinimumWage, kZoneAzores, Date(2026, 6, 30)), UserError);
}

namespace {
std::vector<std::string> FileLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}
int PeriodCount(store::Database& common) {
    store::engine::Statement q(common.sql(), "SELECT count(*) FROM IRS_PERIODOS");
    q.executeStep();
    return q.getColumn(0).getInt();
}
} // namespace

// A year's tables from a file in the published layout: a fault refuses the whole file by its line.
TEST(DatedWithholding, TablesImportedFromAFileAreCheckedWhole) {
    Installed f;
    store::Database& common = f.tdm->dbComum();
    const std::vector<std::string> good = FileLines(Fixture("irs_2026_continente.csv"));
    ASSERT_GT(good.size(), 90u);
    const TaxTableImport to2027{kZoneMainland, Date(2027, 1, 1), "Despacho de 2027 (ensaio)"};
    const int periods = PeriodCount(common);

    std::vector<std::string> gap = good; // code 1 stops before the open top bracket
    gap.erase(
        std::find_if(gap.begin(), gap.end(), [](const std::string& l) { return l.rfind("1,999999999", 0) == 0; }));
    std::vector<std::string> missing; // no code 7
    std::copy_if(good.begin(), good.end(), std::back_inserter(missing),
                 [](const std::string& l) { return l.rfind("7,", 0) != 0; });
    std::vector<std::string> unordered = good; // two brackets of code 1 swapped (lines 3 and 4)
    std::swap(unordered[2], unordered[3]);
    std::vector<std::string> printed = good; // a printed rate the columns do not give
    printed[0] += ",Taxa_efetiva";
    for (std::size_t i = 1; i < printed.size(); ++i)
        printed[i] += ",";
    printed[6] += "13.0"; // code 1 up to 1 819: 24.1 % - 193.33 gives 13.5 %
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* refusal;
    } cases[] = {
        {"a gap above code 1's brackets", gap, "o código 1 não chega ao último escalão"},
        {"a missing code", missing, "falta o código 7"},
        {"a bracket out of order", unordered, "(linha 4): o escalão até 1.042,00 do código 1 não é superior"},
        {"a printed rate not reproduced", printed, "(linha 7): a taxa efetiva impressa (13,00 %)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ImportTaxTableText(common, Joined(c.lines), "irs_2027_continente.csv", to2027);
            ADD_FAILURE() << "loaded";
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
        EXPECT_EQ(PeriodCount(common), periods);
    }

    // The good file, with its printed rates, from 2027: the 2026 period ends the day before.
    std::vector<std::string> withRates = good;
    withRates[0] += ",Taxa_efetiva";
    for (std::size_t i = 1; i < withRates.size(); ++i)
        withRates[i] += withRates[i] == good[6] ? ",13.5" : ",";
    const TaxTableImportResult r = ImportTaxTableText(common, Joined(withRates), "irs_2027_continente.csv", to2027);
    EXPECT_EQ(r.rows, static_cast<int>(good.size()) - 1);
    EXPECT_EQ(r.printedRates, 1);
    EXPECT_EQ(r.period, "Continente, 2027-01-01 em diante");
    const Withholding w = f.Load();
    const IrsEmployee single = Situation("N", 1, "N", 0);
    EXPECT_EQ(w.TableAmountFor(single, 1500, kZoneMainland, Date(2027, 1, 31)).table,
              "Continente, 2027-01-01 em diante, Tabela I (código 1)");
    EXPECT_EQ(w.TableAmountFor(single, 1500, kZoneMainland, Date(2026, 12, 31)).table,
              "Continente, 2026-01-01 a 2026-12-31, Tabela I (código 1)");
}

// January 2027 before its tables: the run says which year's it used, and a run done again
// once they are loaded lists what changed for each employee.
TEST(DatedWithholding, ARunOfANewYearSaysWhoseTablesItUsedAndIsRedone) {
    Installed f;
    f.AddCompany("(1, 'Ana', 1500, 0, 0), (2, 'Rui', 2500, 0, 0)", "(1, 1, 0, 0), (2, 1, 0, 0)");
    const NormalRequest january{Date(2027, 1, 31), 1, 9999, 30, 22};
    const ProcessingResult first = ProcessNormal(*f.tdm, f.settings, january);
    auto has = [](const ProcessingResult& r, const std::string& text) {
        return std::any_of(r.messages.begin(), r.messages.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has(first, "Tabelas de 2026 usadas em 2027: as de 2027 ainda não foram carregadas (Continente)"));
    EXPECT_TRUE(has(first, "Valor de 2026 usado em 2027 (IAS"));

    // The 2027 tables arrive: one point less on code 1's bracket up to 1 819 €.
    std::vector<std::string> lines = FileLines(Fixture("irs_2026_continente.csv"));
    ASSERT_EQ(lines[6].rfind("1,1819.00,24.1,", 0), 0u) << lines[6];
    lines[6].replace(0, std::string("1,1819.00,24.1,").size(), "1,1819.00,23.1,");
    ImportTaxTableText(f.tdm->dbComum(), Joined(lines), "irs_2027_continente.csv",
                       TaxTableImport{kZoneMainland, Date(2027, 1, 1), ""});
    const ProcessingResult again = ProcessNormal(*f.tdm, f.settings, january);
    EXPECT_FALSE(has(again, "Tabelas de 2026 usadas em 2027"));
    // 1 500 x 24.1 % - 193.33 = 168.17; at 23.1 %: 153.17. Rui's bracket did not change.
    EXPECT_TRUE(has(again, "1 - Ana: IRS 168,00 € -> 153,00 €")) << ::testing::PrintToString(again.messages);
    EXPECT_FALSE(has(again, "2 - Rui")) << ::testing::PrintToString(again.messages);
}

// The payslip shows the effective rate of each kind of income, kept on the IRS line.
TEST(DatedWithholding, EachKindOfIncomeHasItsOwnEffectiveRate) {
    Installed f;
    const Withholding w = f.Load();
    IrsEmployee e = Situation("N", 1, "N", 0);
    e.VENC = 2050;
    IrsBases b;
    b.date = Date(2026, 12, 31);
    b.base = 2050;
    b.subsidies = b.christmas = 1025;
    b.overtime = 200;
    const IrsStepResult r = w.IrsStep(e, b, MonthSummary{});
    ASSERT_EQ(r.rates.size(), 3u);
    // Before the rounding to the euro: 316.89 of 2 050; overtime at half the month's rate,
    // 15.46 of 200; half the subsidy's 316.89, 158.45 of 1 025.
    EXPECT_EQ(r.rates[0].kind, "Remuneração do mês");
    EXPECT_NEAR(r.rates[0].rate, 316.89 / 2050 * 100, 1e-9);
    EXPECT_EQ(r.rates[0].withheld, 316.0);
    EXPECT_EQ(r.rates[1].kind, "Trabalho suplementar");
    EXPECT_NEAR(r.rates[1].rate, 15.46 / 200 * 100, 1e-9);
    EXPECT_EQ(r.rates[2].kind, "Subsídio de Natal");
    EXPECT_NEAR(r.rates[2].rate, 158.45 / 1025 * 100, 1e-9);
    const std::string stored = EncodeKindRates(r.rates, 0);
    EXPECT_EQ(stored, "M=15.46;HE=7.73;SN=15.46");
    EXPECT_EQ(DescribeKindRates(stored, 2026).rates,
              "Remuneração do mês 15,46 %; Trabalho suplementar 7,73 %; Subsídio de Natal 15,46 %");
    const KindRatesText borrowed = DescribeKindRates(EncodeKindRates(r.rates, 2026), 2027);
    EXPECT_EQ(borrowed.tablesNote, "Tabelas de 2026 usadas em 2027: as de 2027 ainda não foram carregadas");
}
