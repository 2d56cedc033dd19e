/*
 * Checks the upgrade of the common and company database files: each test makes a file at a chosen
 * build in a throwaway program folder, runs UpgradeCommonDatabase or UpgradeCompanyDatabase
 * directly or through DataModule, then checks the steps reported, the CONTROL row, the schema and
 * the rows. ReadControl and UpgradeNeeded decide whether a file is due, and the build in CONTROL
 * is the only progress marker: a failed step leaves it as it was, so the next opening runs every
 * due step again. Notices raised while opening are taken from DataModule and passed to
 * ShowNotices, and the ScriptedDialogService records them for the assertions.
 */
#include <gtest/gtest.h>

#include "base/Dialogs.h"
#include "base/Notice.h"
#include "store/DataModule.h"
#include <SQLiteCpp/Database.h>

#include "store/Database.h"
#include "store/PageChecks.h"
#include "store/ScriptRunner.h"
#include "store/StoreFixture.h"
#include "store/Upgrades.h"

using namespace tavernix;
using namespace tavernix::store;
using namespace tavernix::test;
namespace fs = std::filesystem;

namespace {

// Runs the query through ScriptRunner and returns the first column of its first row, or an empty
// Value when there are no rows, so each check can compare one aggregate or field directly.
Value scalar(Database& db, const std::string& sql) {
    const ResultSet r = ScriptRunner::Run(db, sql);
    return r.rows.empty() ? Value{} : r.rows[0][0];
}

// The company path uses the code "999" that the DataModule tests pass to Start, so the file they
// make here is the one dbFirma opens.
struct Folder : ProgramFolder {
    fs::path common = userData() / "DbFirmas.abs";
    fs::path company = userData() / "Firma999.abs";
};

} // namespace

// Table-driven: each case gives the build stored in CONTROL and the exact steps expected, and an
// empty list means UpgradeNeeded must say no. For example, build 0 runs all 13 steps,
// kCommonTargetBuild - 1 runs only 12 and 13, and 21000102 runs the subset 6, 7, 11, 12 and 13.
TEST(Upgrades, CommonStepsFollowTheBuildReadBeforeTheUpgrade) {
    struct Case {
        int build;
        std::vector<int> steps; // empty: no upgrade at all
    };
    const std::vector<Case> cases = {
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {20120101, {4, 5, 6, 7, 8, 10, 11, 12, 13}},
        {20150120, {8, 12, 13}}, // step 7's threshold is exactly 20150120
        {20230529, {12, 13}},
        {kCommonTargetBuild - 1, {12, 13}},
        {kCommonTargetBuild, {}},
        {21000101, {}},
        {21000102, {6, 7, 11, 12, 13}}, // a damaged build
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build);
        // A fresh folder for each case, so no case sees a file that an earlier case already
        // upgraded.
        Folder f;
        MakeCommonDatabase(f.common, c.build);
        Database db(f.common);
        // ASSERT, not EXPECT: if the decision is wrong, running or skipping the upgrade would make
        // the rest of the case meaningless.
        ASSERT_EQ(UpgradeNeeded(ReadControl(db).build, kCommonTargetBuild), !c.steps.empty());
        if (c.steps.empty()) continue;
        const UpgradeReport r = UpgradeCommonDatabase(db, f.system());
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.stepsRun, c.steps);
        const ControlRow control = ReadControl(db);
        EXPECT_EQ(control.build, kCommonTargetBuild);
        EXPECT_EQ(control.version, kCommonTargetVersion);
        // The upgrade must rewrite the single CONTROL row rather than add a second one.
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM CONTROL"), IntValue(1));
    }
}

TEST(Upgrades, OldCommonDatabaseGetsItsColumnsAndData) {
    Folder f;
    // Without the income-tax tables, the scripts in the system folder must supply them during the
    // upgrade.
    MakeCommonDatabase(f.common, 20070101, /*withIrs2023Tables=*/false);
    {
        // The setup runs in its own scope, so this connection is closed before the next one
        // reopens the file.
        Database db(f.common);
        ASSERT_FALSE(db.columnExists("abon", "SEGS_P00"));
        // A company row written before the new columns exist, to show it reads their stored
        // defaults afterwards.
        db.exec("INSERT INTO firm (CODI, NOME) VALUES ('001', 'Antiga, Lda')");
        // Files of that age had no stored default for the item percentage.
        db.exec("PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, ' DEFAULT 100', '') WHERE name "
                "= 'abon';"
                "PRAGMA writable_schema=OFF;");
    }
    {
        // A new connection confirms that the schema edit took effect: perc now has no default.
        Database db(f.common);
        ASSERT_TRUE(
            ValueText(scalar(db, "SELECT dflt_value FROM pragma_table_info('abon') WHERE name = 'perc'")).empty());
    }
    ScriptedDialogService dialogs;
    DataModule dm(f.home(), f.system());
    std::vector<std::string> status;
    dm.onStatus = [&](const std::string& s) { status.push_back(s); };
    dm.OpenCommonDatabase();
    // No dialog and exactly one status line: a successful upgrade is reported only through
    // onStatus.
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(status, std::vector<std::string>{"A actualizar os ficheiros comuns ..."});
    Database& db = dm.dbComum();
    for (const auto& [table, column] : std::vector<std::pair<std::string, std::string>>{{"firm", "CodDisConFre"},
                                                                                        {"firm", "FirmaAtiva"},
                                                                                        {"firm", "NIF_TOC"},
                                                                                        {"habi", "CodigoQP"},
                                                                                        {"irt", "CodIRCT"},
                                                                                        {"prof", "CodigoProf"},
                                                                                        {"abon", "IRS2"},
                                                                                        {"abon", "SEGS_P50"}})
        EXPECT_TRUE(db.columnExists(table, column)) << table << "." << column;
    // Existing rows read the stored defaults of the new columns.
    EXPECT_EQ(scalar(db, "SELECT FirmaAtiva || '/' || NIF_Rep FROM firm WHERE CODI = '001'"),
              Value{std::string("1/000000000")});
    // The upgrade must leave this prof index in place.
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM pragma_index_list('prof') WHERE name = 'prof_KEY_3'"), IntValue(1));
    // The item table was rebuilt with the default, its rows and its indexes.
    EXPECT_EQ(scalar(db, "SELECT dflt_value FROM pragma_table_info('abon') WHERE name = 'perc'"),
              Value{std::string("100")});
    // The insert omits perc, so it reads back 100 only if the rebuilt table kept the default.
    db.exec("INSERT INTO abon (CODI, C_GRUP, C_TIPO, \"DESC\", Q_FORM, V_FORM, I_FORM) VALUES (60, 1, 'A', 'Prémio', "
            "1, 1, 1)");
    EXPECT_EQ(scalar(db, "SELECT perc FROM abon WHERE CODI = 60"), Value{100.0});
    // A second row with code 60 must be refused, which shows that the rebuild also restored the
    // unique index.
    EXPECT_ANY_THROW(db.exec("INSERT INTO abon (CODI, C_GRUP, C_TIPO, \"DESC\") VALUES (60, 1, 'A', 'Repetido')"));
    // Data steps.
    EXPECT_EQ(scalar(db, "SELECT C_TIPO || SELO || SIND || SEGU || ISEN || C_COMP FROM abon WHERE CODI = 32"),
              Value{std::string("B0000.00")});
    // The groups are read in code order and joined, so one comparison checks every name and their
    // order.
    EXPECT_EQ(scalar(db, "SELECT group_concat(\"DESC\", '|') FROM (SELECT \"DESC\" FROM grup ORDER BY CODI)"),
              Value{std::string("Seg. Social (Funcionário)|I.R.S.|Sobretaxa|Seg. Social (Patronato)")});
    // The income-tax tables come from the installed scripts.
    EXPECT_TRUE(db.tableExists("IRS_2023-V2"));
    EXPECT_TRUE(db.tableExists("IRS_A_2023-V2"));
    // More than 50 rows shows that the script's data was loaded, not only its table created.
    EXPECT_GT(ValueInt(scalar(db, "SELECT count(*) FROM \"IRS_2023-V2\"")), 50);
    EXPECT_EQ(ReadControl(db).build, kCommonTargetBuild);
}

// The data steps must skip rows whose text the user changed. Item 32 keeps type A instead of
// becoming B, the renamed groups 30 and 31 keep their names, and the user's own group 35 is
// neither renamed nor duplicated.
TEST(Upgrades, RowsTheUserChangedAreLeftAlone) {
    Folder f;
    MakeCommonDatabase(f.common, 20070101);
    {
        Database db(f.common);
        db.exec("UPDATE abon SET \"DESC\" = 'Falta injustificada' WHERE CODI = 32;"
                "UPDATE grup SET \"DESC\" = 'Segurança Social' WHERE CODI = 30;"
                "UPDATE grup SET \"DESC\" = 'IRS' WHERE CODI = 31;"
                "INSERT INTO grup (CODI, C_TIPO, \"DESC\") VALUES (35, 'C', 'Taxa adicional');");
        const UpgradeReport r = UpgradeCommonDatabase(db, f.system());
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(scalar(db, "SELECT C_TIPO FROM abon WHERE CODI = 32"), Value{std::string("A")});
        EXPECT_EQ(scalar(db, "SELECT group_concat(\"DESC\", '|') FROM (SELECT \"DESC\" FROM grup ORDER BY CODI)"),
                  Value{std::string("Segurança Social|IRS|Taxa adicional|Seg. Social (Patronato)")});
    }
}

TEST(Upgrades, ExistingIncomeTaxTablesNeedNoScript) {
    Folder f;
    MakeCommonDatabase(f.common, 20230101);
    fs::remove_all(f.system() / "SQL IRS"); // would fail step 12 if a script were read
    Database db(f.common);
    const UpgradeReport r = UpgradeCommonDatabase(db, f.system());
    EXPECT_TRUE(r.ok) << r.error;
    // Steps 12 and 13 still run and succeed: step 12 finds the tables already present and reads no
    // file.
    EXPECT_EQ(r.stepsRun, (std::vector<int>{12, 13}));
}

// A file of the build before the overtime flag: the shipped overtime items get it as a new
// installation has them, items the user made something else do not, and a later upgrade
// never undoes what the user chose afterwards.
TEST(Upgrades, ShippedOvertimeItemsAreFlaggedWhenTheColumnArrives) {
    Folder f;
    MakeCommonDatabase(f.common, kCommonTargetBuild - 1);
    {
        Database db(f.common);
        // Dropping HEXT and DUOD puts the file back before the flag, so the step that adds them
        // runs and fills them.
        db.exec("ALTER TABLE abon DROP COLUMN HEXT; ALTER TABLE abon DROP COLUMN DUOD;");
        db.exec("INSERT INTO abon (CODI, C_GRUP, C_TIPO, \"DESC\", Q_FORM, V_FORM, I_FORM) VALUES "
                "(7, 10, 'A', 'Trab. suplementar 1.ª h', 1, 4, 1),"  // as an earlier template shipped it
                "(8, 6, 'A', 'Prémio de assiduidade', 2, 1, 1),"     // the user's own item on that code
                "(9, 10, 'A', 'Trab. supl. dia descanso', 1, 4, 1)," // as the template ships it now
                "(10, 10, 'A', 'Horas extra noturnas', 1, 4, 1),"    // overtime, but not a shipped code
                "(17, 8, 'A', 'Suplemento de turno', 2, 1, 1)");
        const UpgradeReport r = UpgradeCommonDatabase(db, f.system());
        ASSERT_TRUE(r.ok) << r.error;
        // Only codes 7 and 9, the shipped overtime items, get HEXT 1. Code 8 is the user's own
        // item, 10 is not a shipped code and 17 is not overtime, so each stays 0. DUOD is 0 for
        // all five.
        EXPECT_EQ(scalar(db, "SELECT group_concat(CODI || ':' || HEXT || DUOD, ' ') FROM "
                             "(SELECT CODI, HEXT, DUOD FROM abon WHERE CODI BETWEEN 7 AND 17 ORDER BY CODI)"),
                  Value{std::string("7:10 8:00 9:10 10:00 17:00")});
        // The user unticks one; the next upgrade (a damaged build number) leaves it.
        db.exec("UPDATE abon SET HEXT = 0 WHERE CODI = 9;");
        // A build above kDamagedBuild makes the next call upgrade the same file a second time.
        db.exec("UPDATE CONTROL SET Build = 21000102;");
    }
    Database db(f.common);
    ASSERT_TRUE(UpgradeCommonDatabase(db, f.system()).ok);
    // Code 9 keeps the user's 0 while code 7 keeps its 1, so the second run did not set the flag
    // again.
    EXPECT_EQ(scalar(db, "SELECT HEXT FROM abon WHERE CODI = 9"), IntValue(0));
    EXPECT_EQ(scalar(db, "SELECT HEXT FROM abon WHERE CODI = 7"), IntValue(1));
}

// Removing one income-tax script makes a late step fail after the earlier steps have already been
// committed.
TEST(Upgrades, AFailedStepLeavesControlAndIsRetriedSafely) {
    Folder f;
    MakeCommonDatabase(f.common, 20100101, /*withIrs2023Tables=*/false);
    const fs::path script = f.system() / "SQL IRS" / "IRS_ACORES_2023-V2.sql";
    // The script's text is kept so that it can be restored before the second opening.
    const std::string good = ReadFile(script);
    fs::remove(script);

    ScriptedDialogService dialogs;
    {
        DataModule dm(f.home(), f.system());
        dm.OpenCommonDatabase();
        // Opening only collects the failure as a notice; the dialog appears when ShowNotices is
        // called.
        ShowNotices(dm.TakeNotices()); // as the caller does once the file is open
        ASSERT_EQ(dialogs.shown.size(), 1u);
        // The reason follows (here the missing script), for whoever mends the installation.
        EXPECT_EQ(
            dialogs.shown[0].text.rfind("Não foi possível actualizar a base de dados comum\r\n\r\nDbFirmas.abs: ", 0),
            0u)
            << dialogs.shown[0].text;
        EXPECT_EQ(dialogs.shown[0].title.value_or(""), " Informação");
        EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Warning);
        // The database is used unchanged: CONTROL keeps its build, the steps before stay.
        Database& db = dm.dbComum();
        // An unchanged build means the next opening starts again from the first due step.
        EXPECT_EQ(ReadControl(db).build, 20100101);
        // This column comes from an earlier step, which stays committed even though a later one
        // failed.
        EXPECT_TRUE(db.columnExists("abon", "SEGS_P00"));
        // The failing step itself is all or nothing: no mainland table without the Azores one.
        EXPECT_FALSE(db.tableExists("IRS_2023-V2"));
        EXPECT_FALSE(db.tableExists("IRS_A_2023-V2"));
        // Group 35 comes from an earlier data step; the retry must not add it a second time.
        EXPECT_EQ(scalar(db, "SELECT count(*) FROM grup WHERE CODI = 35"), IntValue(1));
    }
    // At the next opening every step runs again (the group insert included) and succeeds.
    WriteFile(script, good);
    DataModule dm(f.home(), f.system());
    dm.OpenCommonDatabase();
    ShowNotices(dm.TakeNotices());
    // Still one dialog: the second opening raised no notice of its own.
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(ReadControl(dm.dbComum()).build, kCommonTargetBuild);
    EXPECT_TRUE(dm.dbComum().tableExists("IRS_A_2023-V2"));
    // The count is still 1 after every step ran again, so the group insert is safe to repeat.
    EXPECT_EQ(scalar(dm.dbComum(), "SELECT count(*) FROM grup WHERE CODI = 35"), IntValue(1));
}

// The script's second line inserts three values into a two-column table. The error must name the
// file and its line, and the table made by the first line must be rolled back with its step.
TEST(Upgrades, BrokenScriptRollsItsStepBack) {
    Folder f;
    MakeCommonDatabase(f.common, 20230101, /*withIrs2023Tables=*/false);
    WriteFile(
        f.system() / "SQL IRS" / "IRS_2023-V2.sql",
        "CREATE TABLE \"IRS_2023-V2\" (CODI INTEGER, ATE REAL);\nINSERT INTO \"IRS_2023-V2\" VALUES (1, 2, 3);\n");
    Database db(f.common);
    const UpgradeReport r = UpgradeCommonDatabase(db, f.system());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("IRS_2023-V2.sql"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("linha 2"), std::string::npos) << r.error;
    EXPECT_FALSE(db.tableExists("IRS_2023-V2")); // no half-made table
    // A failed step leaves the build as it was, so the file is upgraded again at its next opening.
    EXPECT_EQ(ReadControl(db).build, 20230101);
}

// The company steps, table-driven like the common ones: build 0 runs steps 1 to 8, while 20200409
// and 20200410 differ by one build and by step 7.
TEST(Upgrades, CompanySteps) {
    struct Case {
        int build;
        std::vector<int> steps;
    };
    const std::vector<Case> cases = {
        {0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {20120101, {4, 5, 6, 7, 8}},
        {20200409, {7, 8}},
        {20200410, {8}},
        {kCompanyTargetBuild, {}},
        {21000102, {8}}, // a damaged build only gets what the dictionary declares
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build);
        Folder f;
        MakeCompanyDatabase(f.company, c.build);
        Database db(f.company);
        const bool needed = UpgradeNeeded(ReadControl(db).build, kCompanyTargetBuild);
        // A build above kDamagedBuild also counts as due. In the listed cases this only matters
        // for the damaged build, whose list is {8} anyway.
        EXPECT_EQ(needed, !c.steps.empty() || c.build > kDamagedBuild);
        if (!needed) continue;
        const UpgradeReport r = UpgradeCompanyDatabase(db);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.stepsRun, c.steps);
        EXPECT_EQ(ReadControl(db).build, kCompanyTargetBuild); // and its CONTROL row is repaired
        EXPECT_EQ(ReadControl(db).version, kCompanyTargetVersion);
        // Whatever the starting build, the columns that the steps add must all exist afterwards.
        for (const char* column : {"Covid"})
            EXPECT_TRUE(db.columnExists("proc", column));
        EXPECT_TRUE(db.columnExists("segu", "CodSeg"));
        EXPECT_TRUE(db.columnExists("rend", "CompensaIRS"));
    }
}

TEST(Upgrades, CompanyUpgradeThroughTheDataModule) {
    Folder f;
    ScriptedDialogService dialogs;
    // The default files are made first so that Start finds a common file; the company file is then
    // replaced by one from an old build.
    ASSERT_TRUE(EnsureDefaultDatabaseFiles(f.home(), f.system()));
    fs::remove(f.company);
    MakeCompanyDatabase(f.company, 20080101);
    DataModule dm(f.home(), f.system());
    std::vector<std::string> status;
    dm.onStatus = [&](const std::string& s) { status.push_back(s); };
    ASSERT_TRUE(dm.Start("999"));
    // Start runs the company upgrade and reports it through onStatus with this single message.
    EXPECT_EQ(status, std::vector<std::string>{"A actualizar os ficheiros da firma ..."});
    EXPECT_EQ(ReadControl(dm.dbFirma()).build, kCompanyTargetBuild);
    EXPECT_TRUE(dm.dbFirma().columnExists("cate", "CodigoQP"));
    // The new covid column is added with a stored default of 0.
    EXPECT_EQ(scalar(dm.dbFirma(), "SELECT dflt_value FROM pragma_table_info('proc') WHERE name = 'covid'"),
              Value{std::string("0")});
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(Upgrades, AnOlderFileWithTwinEmployeeNumbersIsToldNotGuessed) {
    Folder f;
    ScriptedDialogService dialogs;
    ASSERT_TRUE(EnsureDefaultDatabaseFiles(f.home(), f.system()));
    {
        Database db(f.company);
        // As a file from before the number was unique: a plain index and two people under one number.
        db.exec("DROP INDEX func_KEY_1; CREATE INDEX func_KEY_1 ON func (CODI);"
                "INSERT INTO func (CODI, NOME) VALUES (7, 'Rita Alves'), (7, 'Sara Nunes');"
                "UPDATE CONTROL SET Build = 20261217;");
    }
    {
        DataModule dm(f.home(), f.system());
        EXPECT_TRUE(dm.Start("999")); // the file opens; the step waits for the twins to be sorted out
        ShowNotices(dm.TakeNotices());
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_NE(dialogs.shown[0].text.find("registos repetidos na tabela func (\"CODI\": 7)"), std::string::npos)
            << dialogs.shown[0].text;
        // Both rows are still there: the upgrade deletes neither of the duplicate rows.
        EXPECT_EQ(scalar(dm.dbFirma(), "SELECT count(*) FROM func WHERE CODI = 7"), IntValue(2));
        // Once one of the twins is removed, the next Start can make the index unique and finish
        // the upgrade.
        dm.dbFirma().exec("DELETE FROM func WHERE NOME = 'Sara Nunes'");
    }
    DataModule dm(f.home(), f.system());
    ASSERT_TRUE(dm.Start("999"));
    EXPECT_EQ(ReadControl(dm.dbFirma()).build, kCompanyTargetBuild);
    EXPECT_EQ(scalar(dm.dbFirma(), "SELECT \"unique\" FROM pragma_index_list('func') WHERE name = 'func_KEY_1'"),
              IntValue(1));
}

// For each table, a plain index with two rows under one key must stop the upgrade. The notice
// names the key's columns and values joined by "/", and once one twin is gone the index becomes
// unique.
TEST(Upgrades, KeysTheDataSaysAreUniqueAreMadeUniqueOrTheTwinsNamed) {
    struct Case {
        const char* table;
        const char* index;
        const char* twins; // two rows under one key
        const char* says;
    };
    const std::vector<Case> cases = {
        {"cate", "cate_KEY_1", "INSERT INTO cate (CODI, \"DESC\") VALUES (3, 'Servente'), (3, 'Motorista');",
         "na tabela cate (\"CODI\": 3)"},
        {"feri", "feri_KEY_1",
         "INSERT INTO feri (C_FUNC, DATI, DATF) VALUES (7, '2026-08-01', '2026-08-10'), (7, '2026-08-01', "
         "'2026-08-15');",
         "na tabela feri (\"C_FUNC\", \"DATI\": 7/2026-08-01)"},
        {"rend", "rend_KEY_1", "INSERT INTO rend (C_FUNC, ANO, C_REND) VALUES (7, 2025, 1), (7, 2025, 1);",
         "na tabela rend (\"C_FUNC\", \"ANO\", \"C_REND\": 7/2025/1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        Folder f;
        ScriptedDialogService dialogs;
        ASSERT_TRUE(EnsureDefaultDatabaseFiles(f.home(), f.system()));
        {
            Database db(f.company);
            // As a file of the build before: a plain index and twins under it.
            db.exec(std::string("DROP INDEX ") + c.index + "; CREATE INDEX " + c.index + " ON " + c.table + " (" +
                    (std::string(c.table) == "cate"   ? "CODI"
                     : std::string(c.table) == "feri" ? "C_FUNC, DATI"
                                                      : "C_FUNC, ANO, C_REND") +
                    ");" + c.twins + "UPDATE CONTROL SET Build = 20261218;");
        }
        // The file's bytes are saved so the test can prove that the refused upgrade wrote nothing
        // at all.
        const std::string before = test::ReadFile(f.company);
        {
            DataModule dm(f.home(), f.system());
            EXPECT_TRUE(dm.Start("999"));
            ShowNotices(dm.TakeNotices());
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_NE(dialogs.shown[0].text.find(c.says), std::string::npos) << dialogs.shown[0].text;
        }
        EXPECT_EQ(test::ReadFile(f.company), before) << "nothing may change while the twins are there";
        {
            Database db(f.company);
            // The index must still be the plain one.
            EXPECT_EQ(scalar(db, std::string("SELECT \"unique\" FROM pragma_index_list('") + c.table +
                                     "') WHERE name = '" + c.index + "'"),
                      IntValue(0));
            // This deletes the row with the largest rowid, that is, the second twin inserted.
            db.exec(std::string("DELETE FROM ") + c.table + " WHERE rowid = (SELECT max(rowid) FROM " + c.table + ")");
        }
        DataModule dm(f.home(), f.system());
        ASSERT_TRUE(dm.Start("999"));
        EXPECT_EQ(ReadControl(dm.dbFirma()).build, kCompanyTargetBuild);
        EXPECT_EQ(scalar(dm.dbFirma(), std::string("SELECT \"unique\" FROM pragma_index_list('") + c.table +
                                           "') WHERE name = '" + c.index + "'"),
                  IntValue(1));
    }
}

// The loop covers two cases: a file from an earlier build, where the upgrade also runs, and a file
// of the current build, which only gets the checksums.
TEST(Upgrades, AFileWithoutPageChecksumsGetsThemAtItsFirstOpeningAndKeepsItsRows) {
    // An earlier build's file (the upgrade runs too) and a file of this build restored from a
    // copy made before checksums (no upgrade, only the checksums).
    for (const int build : {20080101, kCompanyTargetBuild}) {
        SCOPED_TRACE(build);
        Folder f;
        ScriptedDialogService dialogs;
        ASSERT_TRUE(EnsureDefaultDatabaseFiles(f.home(), f.system()));
        fs::remove(f.company);
        {
            // Made as an earlier build made it: no bytes reserved for a checksum.
            SQLite::Database raw(f.company.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            // Creating and dropping a table makes SQLite write the file, so its page layout exists
            // before MakeCompanyDatabase adds the schema.
            raw.exec("CREATE TABLE x (a); DROP TABLE x;");
        }
        MakeCompanyDatabase(f.company, build);
        {
            Database db(f.company);
            db.exec("INSERT INTO func (CODI, NOME) VALUES (41, 'Rita Alves'), (42, 'Rui Alves');");
            ASSERT_FALSE(HasPageChecks(db.handle()));
        }
        DataModule dm(f.home(), f.system());
        ASSERT_TRUE(dm.Start("999"));
        // The first Start adds the checksums; the rows inserted before must read back unchanged.
        EXPECT_TRUE(HasPageChecks(dm.dbFirma().handle()));
        EXPECT_EQ(scalar(dm.dbFirma(), "SELECT group_concat(NOME, ',') FROM (SELECT NOME FROM func ORDER BY CODI)"),
                  Value{std::string("Rita Alves,Rui Alves")});
        EXPECT_EQ(ReadControl(dm.dbFirma()).build, kCompanyTargetBuild);
        EXPECT_TRUE(dialogs.shown.empty());
    }
}
