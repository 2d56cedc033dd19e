// A kill at each rename and commit of repair, compaction, conversion and restore: the next
// start finishes or undoes the operation, loses nothing committed and leaves no temporary
// file behind.

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <fcntl.h>
#include <unistd.h>

#include "base/UserError.h"
#include "store/Maintenance.h"
#include "store/MaintenanceJournal.h"
#include "store/PageChecks.h"
#include "support/TestSupport.h"

using namespace tavernix;
using namespace tavernix::test;
namespace fs = std::filesystem;

namespace {

struct Killed : std::exception {};

void MakeFile(const fs::path& file, const std::string& label, bool checksums = true, int lines = 3000) {
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    if (checksums) store::RequestPageChecks(db.getHandle());
    db.exec("CREATE TABLE CONTROL (Version TEXT, Build INTEGER); CREATE TABLE proc (C_FUNC INTEGER, DATA TEXT, "
            "TOTA REAL, NOTA TEXT); CREATE INDEX proc_KEY_1 ON proc (C_FUNC, DATA)");
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(lines) +
            ") INSERT INTO proc SELECT i % 50, '2026-12-31', i * 1.25, '" + label + "' || i FROM n");
}

std::string Label(const fs::path& file) {
    SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT NOTA FROM proc WHERE rowid = 1").getString();
}

std::int64_t Lines(const fs::path& file) {
    SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT count(*) FROM proc").getInt64();
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Kills the operation at `point` (the hook's exception stands for the process dying there).
struct KillAt {
    explicit KillAt(std::string point) {
        store::SetFileOperationFailureHook([point](const std::string& p) {
            if (p == point) throw Killed();
        });
    }
    ~KillAt() { store::SetFileOperationFailureHook({}); }
};

bool Contains(const std::vector<std::string>& names, const std::string& prefix) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
}

} // namespace

TEST(FileOperationKills, RepairCompactionAndConversionLoseNothingAtAnyPoint) {
    struct Op {
        const char* name;
        std::function<void(const fs::path&)> run;
        bool checksums;       // the file before
        bool damaged = false; // a page that fails its check: the repair keeps the original
    };
    const std::vector<Op> ops = {
        {"compaction", [](const fs::path& f) { store::CompactDatabaseFile(f, {}); }, true},
        {"conversion", [](const fs::path& f) { store::ConvertDatabaseFile(f); }, false},
        {"repair", [](const fs::path& f) { store::RepairDatabaseFile(f, {}); }, true},
        {"repair of a damaged file", [](const fs::path& f) { store::RepairDatabaseFile(f, {}); }, true, true},
    };
    const std::vector<std::string> points = {
        "copia", "verificar", "copiado", "diario", "ligado:Firma001.abs", "trocado:Firma001.abs", "terminado"};
    for (const auto& op : ops)
        for (const auto& point : points) {
            SCOPED_TRACE(std::string(op.name) + " killed at " + point);
            TempDir dir;
            const fs::path file = dir.path() / "Firma001.abs";
            MakeFile(file, "antes", op.checksums);
            if (op.damaged) {
                std::string bytes = ReadFile(file);
                bytes[bytes.size() - 4096 * 3 + 200] ^= 0x10;
                WriteFile(file, bytes);
            }
            const std::string before = ReadFile(file);
            const std::int64_t lines = op.damaged ? -1 : Lines(file);
            bool killed = false;
            {
                KillAt kill(point);
                try {
                    op.run(file);
                } catch (const Killed&) {
                    killed = true;
                } catch (const UserError& e) {
                    // Only the damaged file's repair says what it lost once it has finished.
                    EXPECT_TRUE(op.damaged) << e.what();
                }
            }
            // A point the operation does not pass (a compaction keeps no original) kills nothing.
            if (!killed) {
                EXPECT_TRUE(store::ScanPages(file).allVerified());
                EXPECT_EQ(Names(dir.path()).size(), op.damaged ? 2u : 1u);
                continue;
            }

            // The file is never missing, even before the next start.
            EXPECT_TRUE(fs::exists(file));
            const Notices told = store::FinishInterruptedOperations(dir.path());
            EXPECT_FALSE(told.empty());
            const bool replaced = ReadFile(file) != before;
            // Killed before the journal of the replacement: undone; after it: finished.
            const bool journaled = point != "copia" && point != "verificar" && point != "copiado";
            EXPECT_EQ(replaced, journaled);
            if (journaled) {
                EXPECT_TRUE(store::ScanPages(file).allVerified());
            }
            if (!op.damaged) {
                EXPECT_EQ(Lines(file), lines);
            }
            const auto names = Names(dir.path());
            EXPECT_EQ(Contains(names, "Firma001.danificado-"), op.damaged && journaled);
            for (const auto& n : names)
                EXPECT_TRUE(n == "Firma001.abs" || n.rfind("Firma001.danificado-", 0) == 0) << n << " left behind";
        }
}

TEST(FileOperationKills, ARestoreKilledBetweenItsRenamesIsFinishedAndNeverOverWorkDoneSince) {
    const std::vector<std::string> files = {"DbFirmas.abs", "Firma001.abs", "Firma002.abs"};
    const std::vector<std::string> points = {"diario",
                                             "ligado:DbFirmas.abs",
                                             "trocado:DbFirmas.abs",
                                             "ligado:Firma001.abs",
                                             "trocado:Firma001.abs",
                                             "trocado:Firma002.abs",
                                             "terminado"};
    for (const auto& point : points)
        for (bool workedOnSince : {false, true}) {
            SCOPED_TRACE(point + (workedOnSince ? ", then a station wrote to Firma001.abs" : ""));
            TempDir dir;
            for (const auto& f : files)
                if (f != "Firma002.abs") MakeFile(dir.path() / f, "antigo", true, 200); // 002 is new
            {
                KillAt kill(point);
                store::OperationJournal journal(dir.path(), store::FileOperation::Restore);
                // Extracted once the journal is open, as a restore does.
                for (const auto& f : files)
                    MakeFile(dir.path() / (f + ".repor"), "reposto", true, 200);
                std::vector<store::FileReplacement> plan;
                for (const auto& f : files)
                    plan.push_back({f, f + ".repor", f + ".anterior", false});
                try {
                    journal.replace(plan);
                    journal.finish();
                } catch (const Killed&) {
                }
            }
            // Not one command may use a half-restored folder: no database may be missing.
            for (const auto& f : {"DbFirmas.abs", "Firma001.abs"})
                EXPECT_TRUE(fs::exists(dir.path() / f)) << f;
            std::int64_t committed = -1;
            if (workedOnSince) {
                SQLite::Database db((dir.path() / "Firma001.abs").string(), SQLite::OPEN_READWRITE);
                db.exec("INSERT INTO proc (C_FUNC, DATA, TOTA, NOTA) VALUES (7, '2027-01-31', 1.5, 'depois')");
                committed = db.execAndGet("SELECT count(*) FROM proc").getInt64();
            }
            const Notices told = store::FinishInterruptedOperations(dir.path());
            const bool firmaDone =
                point == "trocado:Firma001.abs" || point == "trocado:Firma002.abs" || point == "terminado";
            for (const auto& f : files) {
                SCOPED_TRACE(f);
                if (f == "Firma001.abs" && workedOnSince) {
                    // What was committed stays; the restored copy, when it was not in place yet,
                    // is kept aside and said.
                    EXPECT_EQ(Lines(dir.path() / f), committed);
                    if (!firmaDone) {
                        EXPECT_TRUE(Contains(Names(dir.path()), "Firma001.nao-aplicado-"));
                        ASSERT_FALSE(told.empty());
                        EXPECT_NE(told[0].text.find("Firma001.abs"), std::string::npos) << told[0].text;
                    }
                    continue;
                }
                EXPECT_EQ(Label(dir.path() / f), "reposto1");
            }
            for (const auto& n : Names(dir.path()))
                EXPECT_TRUE(n.ends_with(".abs")) << n << " left behind";
            EXPECT_TRUE(store::FinishInterruptedOperations(dir.path()).empty());
        }
}

TEST(FileOperationJournal, ALiveOperationKeepsOthersOutAndItsFilesAreNotLeftovers) {
    TempDir dir;
    MakeFile(dir.path() / "Firma001.abs", "x", true, 10);
    WriteFile(dir.path() / "Firma001.abs.tmp", "a copy being made");
    {
        store::OperationJournal running(dir.path(), store::FileOperation::Compaction);
        WriteFile(dir.path() / "Firma001.abs.tmp", "a copy being made");
        // Preparing: the folder may be used, but its temporary file is not a leftover.
        EXPECT_TRUE(store::FinishInterruptedOperations(dir.path(), 0).empty());
        EXPECT_TRUE(fs::exists(dir.path() / "Firma001.abs.tmp"));
        EXPECT_THROW(store::CompactDatabaseFile(dir.path() / "Firma001.abs", {}), UserError);
        EXPECT_TRUE(fs::exists(dir.path() / "Firma001.abs.tmp"));
        // Replacing: nothing may use the folder until it has finished.
        MakeFile(dir.path() / "Firma001.abs.novo", "y", true, 10);
        KillAt kill("trocado:Firma001.abs");
        try {
            running.replace({{"Firma001.abs", "Firma001.abs.novo", "", false}});
        } catch (const Killed&) {
        }
    }
    // The kill dropped the lock with the process: the next start finishes it.
    EXPECT_EQ(Label(dir.path() / "Firma001.abs"), "y1");
    EXPECT_FALSE(store::FinishInterruptedOperations(dir.path(), 0).empty());
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"Firma001.abs"});

    {
        store::OperationJournal running(dir.path(), store::FileOperation::Restore);
        MakeFile(dir.path() / "Firma001.abs.repor", "z", true, 10);
        store::SetFileOperationFailureHook([&](const std::string& p) {
            if (p != "diario") return;
            try {
                store::FinishInterruptedOperations(dir.path(), 200);
                ADD_FAILURE() << "a start went on while the files were being replaced";
            } catch (const UserError& e) {
                EXPECT_NE(std::string(e.what()).find("estão a ser substituídos"), std::string::npos) << e.what();
            }
        });
        running.replace({{"Firma001.abs", "Firma001.abs.repor", "Firma001.abs.anterior", false}});
        store::SetFileOperationFailureHook({});
        running.finish();
    }
    EXPECT_EQ(Label(dir.path() / "Firma001.abs"), "z1");
}

TEST(FileOperationJournal, LeftoversGoButTheEnginesJournalAndKeptOriginalsStay) {
    TempDir dir;
    MakeFile(dir.path() / "Firma001.abs", "x", true, 10);
    const std::vector<std::string> leftovers = {"Firma001.abs.tmp",        "Firma001.abs.tmp-journal",
                                                "Firma001.abs.tmp-origem", "DbFirmas.abs.repor",
                                                "DbFirmas.abs.anterior",   "Operacao.pendente.novo-4242"};
    const std::vector<std::string> kept = {"Firma001.abs", "Firma001.abs-journal",
                                           "Firma001.danificado-2026-12-01-101010.abs"};
    for (const auto& n : leftovers)
        WriteFile(dir.path() / n, "resto");
    for (const auto& n : kept)
        if (!fs::exists(dir.path() / n)) WriteFile(dir.path() / n, "fica");
    const Notices told = store::FinishInterruptedOperations(dir.path());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].text.find("Foram removidos 6 ficheiro(s)"), std::string::npos) << told[0].text;
    auto expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.path()), expected);
}

TEST(FileOperationJournal, AnEarlierBuildsInterruptedRestoreIsUndoneUnlessWorkWasDoneSince) {
    for (bool usedSince : {false, true}) {
        SCOPED_TRACE(usedSince ? "used since" : "killed between its renames");
        TempDir dir;
        MakeFile(dir.path() / "DbFirmas.abs", "reposto", true, 10);
        MakeFile(dir.path() / "DbFirmas.abs.anterior", "antigo", true, 10);
        MakeFile(dir.path() / "Firma001.abs.anterior", "antigo", true, 10);
        MakeFile(dir.path() / "Firma001.abs.repor", "reposto", true, 10);
        WriteFile(dir.path() / "Reposicao.pendente", "S DbFirmas.abs\nS Firma001.abs\n");
        if (usedSince) {
            fs::rename(dir.path() / "Firma001.abs.repor", dir.path() / "Firma001.abs");
            fs::last_write_time(dir.path() / "Reposicao.pendente",
                                fs::last_write_time(dir.path() / "Firma001.abs") - std::chrono::seconds(5));
            SQLite::Database db((dir.path() / "Firma001.abs").string(), SQLite::OPEN_READWRITE);
            db.exec("INSERT INTO proc (C_FUNC, DATA, TOTA, NOTA) VALUES (7, '2027-01-31', 1.5, 'depois')");
        }
        EXPECT_FALSE(store::FinishInterruptedOperations(dir.path()).empty());
        const std::string expected = usedSince ? "reposto1" : "antigo1";
        EXPECT_EQ(Label(dir.path() / "DbFirmas.abs"), expected);
        EXPECT_EQ(Label(dir.path() / "Firma001.abs"), expected);
        EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"DbFirmas.abs", "Firma001.abs"}));
    }
}

TEST(FileOperationJournal, EveryCommandFinishesAnInterruptedOperationFirstAndWaitsForARunningOne) {
    TempDir home;
    ASSERT_EQ(RunCli({"--home", home.path().string(), "init"}).exitCode, 0);
    const fs::path data = home.path() / "UserZurel";
    {
        KillAt kill("trocado:DbFirmas.abs");
        store::OperationJournal restore(data, store::FileOperation::Restore);
        fs::copy_file(data / "DbFirmas.abs", data / "DbFirmas.abs.repor");
        fs::copy_file(data / "Firma999.abs", data / "Firma999.abs.repor");
        {
            SQLite::Database db((data / "Firma999.abs.repor").string(), SQLite::OPEN_READWRITE);
            db.exec("CREATE TABLE marca (x)");
        }
        try {
            restore.replace({{"DbFirmas.abs", "DbFirmas.abs.repor", "DbFirmas.abs.anterior", false},
                             {"Firma999.abs", "Firma999.abs.repor", "Firma999.abs.anterior", false}});
        } catch (const Killed&) {
        }
    }
    // Half restored: the first command puts the second file in place before it reads anything.
    const CommandResult status = RunCli({"--home", home.path().string(), "status"});
    EXPECT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.err.find("A reposição dos ficheiros de dados foi interrompida e foi terminada agora."),
              std::string::npos)
        << status.err;
    {
        SQLite::Database db((data / "Firma999.abs").string(), SQLite::OPEN_READONLY);
        EXPECT_TRUE(db.tableExists("marca"));
    }
    EXPECT_EQ(Names(data), (std::vector<std::string>{"DbFirmas.abs", "Firma999.abs"}));

    // While another process replaces files, a command waits and then refuses: it never runs
    // on a folder half replaced.
    store::OperationJournal running(data, store::FileOperation::Repair);
    fs::copy_file(data / "Firma999.abs", data / "Firma999.abs.tmp");
    store::SetFileOperationFailureHook([&](const std::string& point) {
        if (point != "diario") return;
        const CommandResult refused = RunCli({"--home", home.path().string(), "status"});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.err.find("estão a ser substituídos por outro posto ou programa (reparação)"),
                  std::string::npos)
            << refused.err;
    });
    running.replace({{"Firma999.abs", "Firma999.abs.tmp", "", false}});
    store::SetFileOperationFailureHook({});
    running.finish();
    EXPECT_EQ(RunCli({"--home", home.path().string(), "status"}).exitCode, 0);
}

TEST(FileOperationJournal, ARestoreWhoseFilesDoNotOpenPutsEveryFileBack) {
    TempDir dir;
    MakeFile(dir.path() / "DbFirmas.abs", "antigo", true, 10);
    {
        store::OperationJournal restore(dir.path(), store::FileOperation::Restore);
        MakeFile(dir.path() / "DbFirmas.abs.repor", "reposto", true, 10);
        MakeFile(dir.path() / "Firma003.abs.repor", "reposto", true, 10);
        restore.replace({{"DbFirmas.abs", "DbFirmas.abs.repor", "DbFirmas.abs.anterior", false},
                         {"Firma003.abs", "Firma003.abs.repor", "Firma003.abs.anterior", false}});
        EXPECT_EQ(Label(dir.path() / "Firma003.abs"), "reposto1");
        restore.rollBack();
    }
    EXPECT_EQ(Label(dir.path() / "DbFirmas.abs"), "antigo1");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"DbFirmas.abs"});
}
