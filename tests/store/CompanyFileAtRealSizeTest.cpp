// Conversion, compaction and repair of a company file of the size an office has: above the
// engine's page cache, where pages reach the disk before the first page does.

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include "base/UserError.h"
#include "store/CompanySession.h"
#include "store/Database.h"
#include "store/Maintenance.h"
#include "store/MaintenanceJournal.h"
#include "store/PageChecks.h"
#include "store/StoreFixture.h"
#include "store/Upgrades.h"

using namespace tavernix;
using namespace tavernix::test;
namespace fs = std::filesystem;

namespace {

// A company of 1,000 employees and three monthly runs, written as an earlier build wrote its
// files (no reserved bytes, no checksums), in one transaction of bulk statements.
void MakeEarlierBuildCompany(const fs::path& file) {
    {
        SQLite::Database raw(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        raw.exec("PRAGMA user_version = 0"); // the first page, without reserved bytes
    }
    MakeCompanyDatabase(file, store::kCompanyTargetBuild);
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
    db.exec("BEGIN");
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
            "INSERT INTO func (CODI, NOME, ACTIVO, VENC) SELECT i, 'Funcionário ' || i || ' ' || hex(randomblob(12)), "
            "'S', 900 + (i % 40) * 55 FROM n");
    for (const char* date : {"2026-11-30", "2026-12-31", "2027-01-31"})
        db.exec(std::string("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 6999) "
                            "INSERT INTO proc (C_FUNC, DATA, C_REND, C_GRUP, C_TIPO, C_ABON, QUAN, VALO, TOTA, VSUJ, "
                            "MREF, TabIRS) SELECT i / 7 + 1, '") +
                date + "', 1, i % 7, 'A', i % 7 + 1, 1, 900 + i % 400, 900 + i % 400 + 0.25, 900 + i % 400, '" + date +
                "', 'Tabela I - Não casado, sem dependentes ' || hex(randomblob(8)) FROM n");
    db.exec("COMMIT");
}

struct Fingerprint {
    std::int64_t employees = 0, lines = 0;
    std::string digest; // every name and amount, in order
    bool operator==(const Fingerprint&) const = default;
};

Fingerprint FingerprintOf(const fs::path& file) {
    SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
    Fingerprint f;
    f.employees = db.execAndGet("SELECT count(*) FROM func").getInt64();
    f.lines = db.execAndGet("SELECT count(*) FROM proc").getInt64();
    f.digest = db.execAndGet("SELECT (SELECT group_concat(NOME, '|') FROM (SELECT NOME FROM func ORDER BY rowid)) || "
                             "(SELECT total(TOTA * rowid) FROM proc) || (SELECT group_concat(TabIRS) FROM proc)")
                   .getString();
    return f;
}

// What the landed build did to a file above the page cache: the reserved bytes asked for and
// the whole file rewritten in place, with pages spilled to the disk before the first page.
void ConvertInPlaceAsEarlierBuildsDid(const fs::path& file) {
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
    store::RequestPageChecks(db.getHandle());
    db.exec("VACUUM");
}

struct RealSize : ::testing::Test {
    TempDir dir;
    fs::path file = dir.path() / "Firma001.abs";
    Fingerprint rows;

    void SetUp() override {
        MakeEarlierBuildCompany(file);
        ASSERT_GE(fs::file_size(file), 3u << 20);
        rows = FingerprintOf(file);
        ASSERT_EQ(rows.employees, 1000);
        ASSERT_EQ(rows.lines, 21000);
    }
    void convert() {
        ASSERT_TRUE(store::ConvertDatabaseFile(file).has_value());
        ASSERT_TRUE(store::ScanPages(file).allVerified());
    }
    std::vector<std::string> folder() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

void Poke(const fs::path& file, std::int64_t at, unsigned char value) {
    std::string bytes = ReadFile(file);
    bytes[std::size_t(at)] = char(value);
    WriteFile(file, bytes);
}

// The offset of a text inside the file.
std::int64_t OffsetOf(const fs::path& file, const std::string& text) {
    const std::string bytes = ReadFile(file);
    const auto at = bytes.find(text);
    return at == std::string::npos ? -1 : std::int64_t(at);
}

} // namespace

TEST_F(RealSize, AnEarlierBuildsFileOpensConvertedWithEveryPageSealedAndEveryRow) {
    const store::PageScan before = store::ScanPages(file);
    ASSERT_FALSE(before.checksums);

    // Opened as every command opens a company file.
    auto db = store::OpenProgramDatabase(file, store::DatabaseRole::Company, {});
    EXPECT_TRUE(store::HasPageChecks(db->handle()));
    db.reset();
    const store::PageScan after = store::ScanPages(file);
    EXPECT_TRUE(after.allVerified()) << after.failed.size() << " failed, " << after.unsealed.size() << " unsealed";
    EXPECT_EQ(FingerprintOf(file), rows);
    EXPECT_EQ(folder(), std::vector<std::string>{"Firma001.abs"});
}

TEST_F(RealSize, AFileTheLandedConversionLeftUnsealedIsRecognisedAndRecoveredWithoutLoss) {
    ConvertInPlaceAsEarlierBuildsDid(file);
    const store::PageScan spoiled = store::ScanPages(file);
    ASSERT_FALSE(spoiled.unsealed.empty()) << "the fault did not show: the file is below the page cache";
    ASSERT_TRUE(spoiled.failed.empty());
    EXPECT_THROW(store::Database{file}, UserError); // what every opening said before

    Notices told;
    auto db = store::OpenProgramDatabase(file, store::DatabaseRole::Company, {}, {}, &told);
    db.reset();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].text.find("foi recuperado com todos os registos"), std::string::npos) << told[0].text;
    EXPECT_TRUE(store::ScanPages(file).allVerified());
    EXPECT_EQ(FingerprintOf(file), rows);
}

TEST_F(RealSize, CompactionAndRepairOfASoundFileSealEveryPageAndKeepEveryRow) {
    convert();
    {
        SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
        db.exec("DELETE FROM proc WHERE DATA = '2026-11-30'");
    }
    rows = FingerprintOf(file);
    const auto size = fs::file_size(file);
    for (auto op : {store::CompactDatabaseFile, store::RepairDatabaseFile}) {
        std::vector<int> seen;
        EXPECT_EQ(op(file, [&](int pct) { seen.push_back(pct); }), "");
        EXPECT_TRUE(store::ScanPages(file).allVerified());
        EXPECT_EQ(FingerprintOf(file), rows);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), 100);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(folder(), std::vector<std::string>{"Firma001.abs"});
    }
    EXPECT_LT(fs::file_size(file), size * 3 / 4);
}

TEST_F(RealSize, RepairTrustsNoHeaderFieldThatTurnsVerificationOff) {
    convert();
    const std::int64_t name = OffsetOf(file, "Funcionário 517 ");
    ASSERT_GT(name, 0);
    const std::string pristine = ReadFile(file);
    struct Case {
        const char* what;
        bool clearReserve, halvePageSize, changeName;
        bool rowsLost;
    };
    for (const Case& c :
         {Case{"reserve byte cleared", true, false, false, false}, Case{"page size changed", false, true, false, false},
          Case{"reserve byte cleared and a name changed", true, false, true, true},
          Case{"a name changed", false, false, true, true}}) {
        SCOPED_TRACE(c.what);
        WriteFile(file, pristine);
        for (const auto& n : folder())
            if (n != "Firma001.abs") fs::remove(dir.path() / n);
        if (c.clearReserve) Poke(file, 20, 0);
        if (c.halvePageSize) Poke(file, 16, 0x08);    // 4096 -> 2048
        if (c.changeName) Poke(file, name + 13, 'X'); // "Funcionário 5X7"

        std::string told;
        try {
            told = store::RepairDatabaseFile(file, {});
            EXPECT_FALSE(c.rowsLost) << "rows from a page that failed its check were copied: " << told;
        } catch (const UserError& e) {
            told = e.what();
            EXPECT_TRUE(c.rowsLost) << told;
        }
        EXPECT_EQ(told.find("sem perda de registos") != std::string::npos, !c.rowsLost) << told;
        if (c.rowsLost) {
            EXPECT_NE(told.find("func: "), std::string::npos) << told;
        }
        EXPECT_NE(told.find("Firma001.danificado-"), std::string::npos) << told;
        EXPECT_TRUE(store::ScanPages(file).allVerified());
        SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
        EXPECT_EQ(db.execAndGet("SELECT count(*) FROM func WHERE NOME LIKE 'Funcionário 5X7 %'").getInt(), 0);
        const int employees = db.execAndGet("SELECT count(*) FROM func").getInt();
        if (c.rowsLost) {
            EXPECT_LT(employees, 1000);
        } else {
            EXPECT_EQ(FingerprintOf(file), rows);
        }
    }
}

TEST_F(RealSize, ACopyThatFailsItsVerificationLeavesTheOriginalUntouchedAndSaysSo) {
    const std::string original = ReadFile(file);
    // The copy changes between its writing and its verification, as on a disk that keeps
    // something else than it was given.
    store::SetFileOperationFailureHook([&](const std::string& point) {
        if (point == "verificar") Poke(dir.path() / "Firma001.abs.tmp", 3 * 4096 + 100, 0x5A);
    });
    for (auto op : {+[](const fs::path& f) { store::ConvertDatabaseFile(f); },
                    +[](const fs::path& f) { store::CompactDatabaseFile(f, {}); }}) {
        try {
            op(file);
            ADD_FAILURE() << "a copy that failed its verification replaced the file";
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find("não passou a verificação"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("o ficheiro não foi alterado"), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadFile(file), original);
        EXPECT_EQ(folder(), std::vector<std::string>{"Firma001.abs"});
    }
    store::SetFileOperationFailureHook({});
}
