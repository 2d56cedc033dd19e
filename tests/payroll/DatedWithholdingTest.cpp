// Withholding by the tables of the processing date and zone, loaded from the shipped dated
// scripts into a new installation, and the dated rules of 2023-2026.

#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>
#include <cmath>

#include "TaxFixtures.h"
#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/MainSettings.h"
#include "base/UserError.h"
#include "payroll/Processing.h"
#include "payroll/RunWithholding.h"
#include "payroll/tax/Withholding.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/TaxScripts.h"
#include "support/TestSupport.h"

using namespace tavernix;
using namespace tavernix::payroll;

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

    // Disabled dependants and a disabled spouse, from 2024.
    IrsEmployee disabledDep = Situation("N", 1, "N", 2);
    disabledDep.DEPD = 1;
    IrsEmployee spouse = Situation("S", 1, "N", 0);
    spouse.DEFC = "S";
    const Date before(2023, 12, 31), from(2024, 1, 1);
    EXPECT_NEAR(w.TableAmountFor(disabledDep, 2500, kZoneMainland, before).amount,
                w.TableAmountFor(Situation("N", 1, "N", 2), 2500, kZoneMainland, before).amount, 1e-9);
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

    // Twelfths at the month's rate.
    IrsBases twelfths = pay;
    twelfths.twelfths = 2050.0 / 12;
    EXPECT_EQ(step(e, twelfths).runIrs, std::trunc(RoundToDecimals(2, 316.89 + 316.89 / 12)));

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

    // A fixed rate below the table's is applied but warned about.
    IrsEmployee fixed = e;
    fixed.IRS = 5;
    const IrsStepResult low = step(fixed, pay);
    EXPECT_EQ(low.runIrs, 102.0);
    ASSERT_EQ(low.warnings.size(), 1u);
    EXPECT_NE(low.warnings[0].find("taxa fixa de IRS de 5,00 %, inferior à taxa da tabela (15,46 %)"),
              std::string::npos)
        << low.warnings[0];
    fixed.IRS = 20;
    EXPECT_TRUE(step(fixed, pay).warnings.empty());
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
        // A twelfth at the month's rate, with the salary: 316.89 + 26.41.
        {"twelfth paid earlier", {{d15, 0, 0, 0, 170.83, 0}, {d31, 2050, 0, 0, 0, 343}}},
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
    f.tdm->dbComum().exec("INSERT INTO firm (CODI, NOME, DIA_VENC, DIA_ALIM, VAL_DIUT, TAX_SEGU) "
                          "VALUES ('999', 'Firma de ensaio', 30, 22, 0, 0)");
    f.tdm->CurrentCompanyCode = "999";
    f.tdm->dbFirma().exec(R"(
        INSERT INTO func (CODI, NOME, ACTIVO, VENC, SUBA, VMED, C_REGI, CASA, TITU, DEFI, DEPE, IRS, OBSS, ZONA)
        VALUES (1, 'Ana', 'S', 1500, 6, 1500, 1, 'N', 1, 'N', 0, 0, '', 0),
               (2, 'Rui', 'S', 1500, 6, 1500, 1, 'N', 1, 'N', 2, 0, '', 0),
               (3, 'Eva', 'S', 1500, 6, 1500, 1, 'N', 1, 'N', 0, 0, '', 2);
        INSERT INTO auto (C_FUNC, C_ABON, QUAN, VALO) VALUES (1, 1, 0, 0), (2, 1, 0, 0), (3, 1, 0, 0);)");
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
    SQLite::Statement q(f.tdm->dbFirma().sql(), "SELECT count(*) FROM proc");
    q.executeStep();
    EXPECT_EQ(q.getColumn(0).getInt(), 0);

    // December 2026 in the new installation: every employee withheld by the 2026 tables of
    // their zone, with no table choice ever made.
    ProcessNormal(*f.tdm, f.settings, NormalRequest{Date(2026, 12, 31), 1, 9999, 30, 22});
    SQLite::Statement irs(f.tdm->dbFirma().sql(),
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
