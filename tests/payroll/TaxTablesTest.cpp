#include <gtest/gtest.h>

#include <cmath>

#include "TaxFixtures.h"
#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/MainSettings.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "payroll/tax/IrsTables.h"
#include "payroll/tax/Withholding.h"
#include "store/PaySettings.h"
#include "store/schema/Schema.h"

using namespace tavernix;
using namespace tavernix::payroll;
using namespace tavernix::test;

namespace {

std::unique_ptr<store::Database> freshDatabase(const TempDir& dir, const char* name = "DbFirmas.abs") {
    return std::make_unique<store::Database>(dir.path() / name, store::Database::Mode::CreateIfMissing);
}

int countRows(store::Database& db, const std::string& table) {
    store::engine::Statement q(db.sql(), "SELECT COUNT(*) FROM \"" + table + "\"");
    q.executeStep();
    return q.getColumn(0).getInt();
}

} // namespace

TEST(TaxTableScripts, The2022ScriptHoldsTheOfficialTableExactly) {
    TempDir dir;
    auto db = freshDatabase(dir);
    db->exec("CREATE TABLE irs (CODI INTEGER NOT NULL, ATE REAL, DEPE0 REAL, DEPE1 REAL, DEPE2 REAL, DEPE3 REAL, "
             "DEPE4 REAL, DEPE5 REAL); INSERT INTO irs VALUES (9, 1, 1, 1, 1, 1, 1, 1)");
    RunTaxScript(*db, ShippedTaxScripts() / "IRS_2022.sql");

    const auto expected = PercentageRowsFromCsv(SharedDataDir() / "irs" / "irs_2022_continente.csv");
    ASSERT_EQ(expected.size(), 197u);
    store::engine::Statement q(
        db->sql(), "SELECT CODI, ATE, DEPE0, DEPE1, DEPE2, DEPE3, DEPE4, DEPE5 FROM irs ORDER BY CODI, ATE");
    std::size_t i = 0;
    while (q.executeStep()) {
        ASSERT_LT(i, expected.size()) << "a row the official table does not have (the old rows must go)";
        const auto& e = expected[i++];
        EXPECT_EQ(q.getColumn(0).getInt(), e.CODI);
        EXPECT_EQ(q.getColumn(1).getDouble(), e.ATE) << "row " << i;
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(q.getColumn(2 + k).getDouble(), e.DEPE[std::size_t(k)]) << "row " << i;
    }
    EXPECT_EQ(i, expected.size());

    // And it creates the table when the database has none.
    TempDir other;
    auto empty = freshDatabase(other);
    RunTaxScript(*empty, ShippedTaxScripts() / "IRS_2022.sql");
    EXPECT_EQ(countRows(*empty, "irs"), 197);
}

TEST(TaxTableScripts, AFailingScriptLeavesTheTableAsItWas) {
    TempDir dir;
    auto db = freshDatabase(dir);
    RunTaxScript(*db, ShippedTaxScripts() / "IRS_2022.sql");
    const auto bad = dir.path() / "IRS_2019.sql";
    WriteFile(
        bad,
        "DELETE FROM irs;\nINSERT INTO irs (CODI, ATE, DEPE0) VALUES (1, 100, 1);\nINSERT INTO nowhere VALUES (1);\n");
    try {
        RunTaxScript(*db, bad);
        FAIL() << "the script must fail";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("IRS_2019.sql"), std::string::npos) << e.what();
    }
    EXPECT_EQ(countRows(*db, "irs"), 197);
    EXPECT_THROW(RunTaxScript(*db, dir.path() / "missing.sql"), UserError);
}

// Every effective rate the tax authority printed for the tables shipped with the program,
// computed through the real scripts loaded into a database.
TEST(TaxTableScripts, ReproduceThePublishedEffectiveRates) {
    TempDir dir;
    auto db = freshDatabase(dir);
    RunTaxScript(*db, ShippedTaxScripts() / "IRS_2022.sql");
    RunTaxScript(*db, ShippedTaxScripts() / "IRS_2023-V2.sql");
    MainSettings formula, older;
    formula.Irs2023T2 = 1;
    formula.IrsTableYear = 2023;
    older.Irs2023T2 = 0;
    older.IrsTableYear = 2022;
    const Withholding w2023 = Withholding::Load(*db, formula);
    const Withholding w2022 = Withholding::Load(*db, older);

    const auto vectors = ReadTaxVectors(SharedDataDir() / "irs" / "test_vectors.csv");
    ASSERT_GE(vectors.size(), 40u);
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.version + " " + v.married + std::to_string(v.holders) + v.disabled +
                     std::to_string(v.dependants) + " at " + std::to_string(v.income) + " expecting " + v.expected);
        const Withholding& w = v.version == "2023_v2" ? w2023 : w2022;
        const double rate = w.WithholdingRate(v.married, v.holders, v.disabled, v.dependants, v.income, "");
        // The published rates are the exact ones rounded to 0.1 %; ours has two decimals, so it
        // must lie within half a printed step (28.75 may stand for a printed 28.7 or 28.8).
        EXPECT_LE(std::fabs(rate - v.expectedRate), 0.05 + 1e-9) << "rate " << rate;
    }
}

TEST(TaxTableScripts, MissingTableIsAClearError) {
    TempDir dir;
    auto db = freshDatabase(dir);
    MainSettings s;
    s.Irs2023T2 = 1;
    s.IrsTableYear = 2023;
    try {
        Withholding::Load(*db, s);
        FAIL();
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("IRS_2023-V2"), std::string::npos);
    }
}

// ---------------------------------------------------------------- the year and zone of the tables

namespace {

struct ChoiceFixture {
    TempDir dir;
    std::filesystem::path system = dir.path() / "System";
    Settings store{dir.path() / "Tavernix.ini"};
    std::unique_ptr<store::Database> common = freshDatabase(dir);
    MainSettings settings;
    std::vector<std::filesystem::path> ran;
    TaxScriptRunner runner = [this](const std::filesystem::path& p) { ran.push_back(p); };

    ChoiceFixture() {
        std::filesystem::create_directories(system / "SQL IRS");
        store::schema::CreateCommonSchema(*common);
        store.writeInt(keys::SecConfig, keys::TabelaIrsAno, 2023);
        store.writeInt(keys::SecConfig, keys::TabelaIrsZona, 0);
        store.writeInt(keys::SecConfig, keys::Irs2023T2, 1);
        settings = MainSettings::Load(store);
        store::SavePaySettings(*common, store, settings);
    }
    int marker(const char* key) { return store.readInt(keys::SecConfig, key, -1); }
    // What the data holds, which the settings file must mirror.
    int stored(const char* key) {
        const int mirrored = store.readInt(keys::SecConfig, key, -1);
        store::engine::Statement q(common->sql(), "SELECT VALOR FROM CONFIGURACAO WHERE CHAVE = ?");
        q.bind(1, key);
        const int held = q.executeStep() ? q.getColumn(0).getInt() : -1;
        EXPECT_EQ(mirrored, held) << key;
        return held;
    }
    TaxTableResult choose(int year, int zone, int semester = 2) {
        return SelectTaxTable({year, zone, semester}, store, *common, settings, system, runner);
    }
};

} // namespace

// "Pela data do processamento" (year 0) and any year from 2024 choose the dated tables of
// the zone, with no question: the pay's own date picks the period.
TEST(TaxTableChoice, ByDateAndLaterYearsChooseTheDatedTables) {
    ChoiceFixture f;
    ScriptedDialogService dialogs;
    for (const auto& [year, zone] : {std::pair{2026, 1}, std::pair{0, 2}}) {
        const auto r = f.choose(year, zone);
        EXPECT_EQ(r.outcome, TaxTableOutcome::FormulaTables);
        EXPECT_TRUE(r.closeWindow());
        EXPECT_EQ(f.stored(keys::TabelaIrsAno), year);
        EXPECT_EQ(f.stored(keys::TabelaIrsZona), zone);
        EXPECT_EQ(f.settings.IrsZone, zone);
        EXPECT_EQ(f.settings.IrsTableYear, year);
    }
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(f.ran.empty());
}

TEST(TaxTableChoice, SecondHalfOf2023NeedsNoQuestion) {
    ChoiceFixture f;
    ScriptedDialogService dialogs;
    f.store.writeInt(keys::SecConfig, keys::Irs2023T2, 0);
    f.settings.Irs2023T2 = 0;
    f.settings.IrsTableYear = 2022;
    EXPECT_TRUE(TaxTableRefreshDue(f.store));
    EXPECT_EQ(f.choose(2023, 0, 2).outcome, TaxTableOutcome::FormulaTables);
    EXPECT_FALSE(TaxTableRefreshDue(f.store)) << "the sign-in would otherwise ask at every start";
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(f.stored(keys::Irs2023T2), 1);
    EXPECT_EQ(f.settings.Irs2023T2, 1);
    EXPECT_TRUE(f.ran.empty());
}

TEST(TaxTableChoice, AYearScriptRefillsTheOlderTable) {
    ChoiceFixture f;
    ScriptedDialogService dialogs;
    WriteFile(f.system / "SQL IRS" / "IRS_ACORES_2022.sql", "SELECT 1;");
    const auto r = f.choose(2022, 1);
    EXPECT_EQ(r.outcome, TaxTableOutcome::ScriptLoaded);
    ASSERT_EQ(f.ran.size(), 1u);
    EXPECT_EQ(f.ran[0], f.system / "SQL IRS" / "IRS_ACORES_2022.sql");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(f.stored(keys::TabelaIrsAno), 2022);
    EXPECT_EQ(f.stored(keys::TabelaIrsZona), 1);
    // The switch is stored as well, so that the next start does not bring the 2023 tables back.
    EXPECT_EQ(f.stored(keys::Irs2023T2), 0);
    EXPECT_EQ(f.settings.Irs2023T2, 0);
    EXPECT_EQ(f.marker(keys::TabelaIrs2022v2), 1);
    EXPECT_EQ(f.marker(keys::TabelaIrs2022v3), 1);
    EXPECT_FALSE(f.store.keyExists(keys::SecConfig, keys::TabelaIrs2023v3));

    // The first half of 2023 is a year script too, and leaves its own marker.
    WriteFile(f.system / "SQL IRS" / "IRS_2023.sql", "SELECT 1;");
    EXPECT_EQ(f.choose(2023, 0, 1).outcome, TaxTableOutcome::ScriptLoaded);
    EXPECT_EQ(f.ran.back(), f.system / "SQL IRS" / "IRS_2023.sql");
    EXPECT_EQ(f.marker(keys::TabelaIrs2023v3), 1);
}

TEST(TaxTableChoice, MissingOrFailingScriptChangesNothing) {
    ChoiceFixture f;
    ScriptedDialogService dialogs;
    auto r = f.choose(2019, 0);
    EXPECT_EQ(r.outcome, TaxTableOutcome::ScriptMissing);
    EXPECT_TRUE(dialogs.shown.empty()) << "the caller shows the notices";
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_EQ(r.notices[0].text, "A tabela do ano 2019 não se encontra disponível");
    EXPECT_EQ(r.notices[0].title, " Ficheiro não encontrado");
    EXPECT_EQ(r.notices[0].kind, DialogKind::Warning);

    WriteFile(f.system / "SQL IRS" / "IRS_2018.sql", "broken");
    f.runner = [](const std::filesystem::path&) { throw UserError("sintaxe"); };
    r = f.choose(2018, 0);
    EXPECT_EQ(r.outcome, TaxTableOutcome::ScriptFailed);
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_EQ(r.notices[0].kind, DialogKind::Error);
    EXPECT_EQ(r.notices[0].title, " Erro na tabela de IRS");
    EXPECT_NE(r.notices[0].text.find("sintaxe"), std::string::npos);

    for (auto* k : {keys::TabelaIrsAno, keys::TabelaIrsZona, keys::Irs2023T2})
        EXPECT_EQ(f.stored(k), k == keys::TabelaIrsAno ? 2023 : (k == keys::Irs2023T2 ? 1 : 0)) << k;
    EXPECT_EQ(f.settings.Irs2023T2, 1);
    EXPECT_FALSE(f.store.keyExists(keys::SecConfig, keys::TabelaIrs2022v2));
}

TEST(TaxTableChoice, ProposedMinimumWage) {
    EXPECT_EQ(ProposedMinimumWage(2017, 1), 584.85);
    EXPECT_EQ(ProposedMinimumWage(2012, 0), 485.00);
    EXPECT_EQ(ProposedMinimumWage(2010, 1), 498.75);
    EXPECT_EQ(ProposedMinimumWage(2023, 0), 760.00);
    EXPECT_EQ(ProposedMinimumWage(2009, 0), std::nullopt);
    EXPECT_EQ(ProposedMinimumWage(2024, 0), std::nullopt);
}
