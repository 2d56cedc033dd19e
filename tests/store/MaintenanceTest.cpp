#include <gtest/gtest.h>

#include "base/Dialogs.h"
#include "base/UserError.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/Maintenance.h"
#include "store/ScriptRunner.h"
#include "store/StoreFixture.h"

using namespace tavernix;
using namespace tavernix::store;
using namespace tavernix::test;
namespace fs = std::filesystem;

namespace {

using Installed = InstalledFolder;

// Many processing lines, then most of them deleted, as after removing old runs.
void fillAndDelete(Database& db) {
    ScriptRunner::Run(db,
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)\n"
                      "INSERT INTO proc (C_FUNC, DATA, C_ABON, TOTA) SELECT i % 50, '2023-01-31', 1, i * 1.5 FROM n;\n"
                      "DELETE FROM proc WHERE C_FUNC > 2;",
                      {}, "teste", true);
}

} // namespace

TEST(Maintenance, CompactionShrinksTheCompanyFileAndKeepsItsRows) {
    Installed pf;
    ScriptedDialogService dialogs;
    DataModule dm(pf.home(), pf.system());
    ASSERT_TRUE(dm.Start("999"));
    fillAndDelete(dm.dbFirma());
    const auto rows = ScriptRunner::Run(dm.dbFirma(), "SELECT count(*), sum(TOTA) FROM proc").rows[0];
    const fs::path file = dm.dbFirma().file();
    const auto before = fs::file_size(file);

    std::vector<std::pair<int, int>> progress;
    bool onlyCompaction = true;
    dm.RunMaintenance(/*repair=*/false, /*compact=*/true, [&](MaintenanceOp op, int db, int pct) {
        onlyCompaction &= op == MaintenanceOp::Compact;
        progress.emplace_back(db, pct);
    });

    EXPECT_TRUE(onlyCompaction);
    EXPECT_LT(fs::file_size(file), before / 2);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    ASSERT_TRUE(dm.companyOpen());
    ASSERT_TRUE(dm.commonOpen());
    EXPECT_EQ(ScriptRunner::Run(dm.dbFirma(), "SELECT count(*), sum(TOTA) FROM proc").rows[0], rows);
    // Both databases report from 0 to 100, in order.
    for (int db : {0, 1}) {
        std::vector<int> seen;
        for (auto [d, p] : progress)
            if (d == db) seen.push_back(p);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), 100);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(Maintenance, RepairRebuildsADamagedIndex) {
    Installed pf;
    const fs::path file = pf.userData() / "Firma999.abs";
    {
        Database db(file);
        fillAndDelete(db);
        // An index that no longer matches its table, as a crash in the middle of a write leaves.
        db.exec("PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, '(\"C_FUNC\", \"DATA\")', "
                "'(\"DATA\", \"C_FUNC\")') WHERE name = 'proc_KEY_1'; PRAGMA writable_schema=OFF;");
    }
    {
        Database db(file);
        ASSERT_NE(ScriptRunner::Run(db, "PRAGMA integrity_check").rows[0][0], Value{std::string("ok")});
    }
    int last = -1;
    RepairDatabaseFile(file, [&](int pct) { last = pct; });
    EXPECT_EQ(last, 100);
    Database db(file);
    EXPECT_EQ(ScriptRunner::Run(db, "PRAGMA integrity_check").rows[0][0], Value{std::string("ok")});
    EXPECT_EQ(ScriptRunner::Run(db, "SELECT count(*) FROM proc").rows[0][0], IntValue(1200));
}

TEST(Maintenance, FailureLeavesTheFileAsItWasAndReopensTheDatabases) {
    Installed pf;
    ScriptedDialogService dialogs;
    DataModule dm(pf.home(), pf.system());
    ASSERT_TRUE(dm.Start("999"));
    const fs::path file = pf.userData() / "Firma999.abs";
    const std::string garbage = "Isto não é uma base de dados, mas tem o nome de uma.";

    // Not a database: both operations refuse it and leave every byte.
    dm.CloseDatabases();
    WriteFile(file, garbage);
    for (auto op : {RepairDatabaseFile, CompactDatabaseFile}) {
        try {
            op(file, {});
            ADD_FAILURE() << "no error";
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find("Firma999.abs"), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadFile(file), garbage);
        EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    }

    // Through the data module: the common database is compacted, the error is reported, and
    // the databases are reopened (the damaged one cannot be, and says so).
    ASSERT_TRUE(EnsureDefaultDatabaseFiles(pf.home(), pf.system()));
    dm.OpenCommonDatabase();
    try {
        dm.RunMaintenance(true, true);
        ADD_FAILURE() << "no error";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("Firma999.abs"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(dm.commonOpen());
    EXPECT_EQ(ReadFile(file), garbage);
}

TEST(Maintenance, FileInUseByAnotherCopyIsNotTouched) {
    Installed pf;
    const fs::path file = pf.userData() / "DbFirmas.abs";
    Database other(file);
    other.exec("BEGIN IMMEDIATE; INSERT INTO grup (CODI, \"DESC\") VALUES (77, 'outro posto');");
    const std::string before = ReadFile(file);
    try {
        CompactDatabaseFile(file, {});
        ADD_FAILURE() << "no error";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("está em uso por outro posto"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(file), before);
    other.exec("ROLLBACK");
}
