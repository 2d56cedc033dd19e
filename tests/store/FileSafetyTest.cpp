// Files that must never change a result silently or lose data: the settings file however
// it was damaged, output files against planted links and devices, and the repair of a
// database file with a damaged page.

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "base/MainSettings.h"
#include "base/SafeOutput.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "store/Database.h"
#include "store/FileErrors.h"
#include "store/Maintenance.h"
#include "store/PageChecks.h"
#include "support/TestSupport.h"

using namespace tavernix;
using tavernix::test::ReadFile;
using tavernix::test::TempDir;
using tavernix::test::WriteFile;
namespace fs = std::filesystem;

namespace {

// The settings file as the program writes it, with the withholding choices of today's law.
std::string WrittenSettings(const fs::path& file) {
    {
        Settings s(file);
        s.writeString(keys::SecInterface, "Ultima Firma.................", "001");
        s.writeInt(keys::SecConfig, keys::ArredondamentoIRS, 1);
        s.writeInt(keys::SecConfig, keys::Irs2023T2, 1);
        s.writeInt(keys::SecConfig, keys::TabelaIrsZona, 0);
    }
    return ReadFile(file);
}

std::string Utf8Of(const std::string& cp1252) {
    std::string out;
    for (unsigned char c : cp1252) {
        if (c < 0x80)
            out += char(c);
        else
            out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace

TEST(SettingsFile, DamagedOrReencodedFilesKeepTodaysWithholdingAndSayWhatWasIgnored) {
    TempDir dir;
    const fs::path file = dir.path() / "Tavernix.ini";
    const std::string good = WrittenSettings(file);
    ASSERT_NE(good.find("Configura\xE7\xE3o"), std::string::npos); // Windows-1252 on disk

    struct Case {
        const char* name;
        std::string bytes;
        bool missing;
        int rounding; // what must be read back
        int problems;
    };
    const std::vector<Case> cases = {
        {"missing", "", true, 0, 0},
        {"cut short", good.substr(0, good.size() / 2), false, 1, 0},
        {"garbage", std::string("\x00\xFF\xFE[\x01\x02]\n=\n;;\x9D\x81garbage", 20), false, 0, 0},
        {"utf-8 with a mark", "\xEF\xBB\xBF" + Utf8Of(good), false, 1, 0},
        {"utf-8 without a mark", Utf8Of(good), false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        if (!c.missing) WriteFile(file, c.bytes);
        Settings s(file);
        const MainSettings m = MainSettings::Load(s);
        // The withholding table is never switched off by a lost or unreadable key.
        EXPECT_EQ(m.Irs2023T2, 1);
        if (std::string(c.name) != "cut short") {
            EXPECT_EQ(m.IrsRounding, c.rounding);
        }
        EXPECT_EQ(int(s.problems().size()), c.problems);
        // One "[Configuração]" section, however the file was encoded.
        s.writeInt(keys::SecConfig, keys::TabelaIrsZona, 0);
        const std::string after = ReadFile(file);
        std::size_t sections = 0;
        for (std::size_t p = after.find("[Configura\xE7\xE3o]"); p != std::string::npos;
             p = after.find("[Configura\xE7\xE3o]", p + 1))
            ++sections;
        EXPECT_EQ(sections, 1u) << after;
    }
}

TEST(SettingsFile, AValueThatDoesNotParseIsToldOnceAndItsDefaultUsed) {
    TempDir dir;
    const fs::path file = dir.path() / "Tavernix.ini";
    WriteFile(file, "[Configura\xE7\xE3o]\r\n" + std::string(keys::ArredondamentoIRS) + "=um\r\n" + keys::Irs2023T2 +
                        "=x1\r\n");
    Settings s(file);
    std::vector<std::string> heard;
    s.onProblem = [&](const std::string& t) { heard.push_back(t); };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.readInt(keys::SecConfig, keys::ArredondamentoIRS, 0), 0);
        EXPECT_EQ(s.readInt(keys::SecConfig, keys::Irs2023T2, 1), 1);
    }
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NE(heard[0].find("\"um\""), std::string::npos) << heard[0];
    EXPECT_NE(heard[0].find("Arredondamento do IRS"), std::string::npos) << heard[0];
    EXPECT_NE(heard[0].find("(0)"), std::string::npos) << heard[0];
}

TEST(SettingsFile, IsWrittenForItsOwnerOnly) {
    TempDir dir;
    const fs::path file = dir.path() / "Tavernix.ini";
    WrittenSettings(file);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SafeOutput, NeverFollowsALinkNorReplacesSomethingThatIsNotAFile) {
    TempDir dir, elsewhere;
    const fs::path victim = elsewhere.path() / "victim.txt";
    WriteFile(victim, "intacto");
    const fs::path out = dir.path() / "ss.txt";

    // A link planted at the name an older writer used for its temporary file.
    fs::create_symlink(victim, dir.path() / "ss.txt.tmp");
    WriteFileSafely(out, "dados");
    EXPECT_EQ(ReadFile(out), "dados");
    EXPECT_EQ(ReadFile(victim), "intacto");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "ss.txt.tmp"));
    struct stat st {};
    ASSERT_EQ(::lstat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Destinations that are not regular files are refused and left as they were.
    const fs::path link = dir.path() / "link.pdf";
    fs::create_symlink(victim, link);
    const fs::path fifo = dir.path() / "fifo.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& target : {link, fifo, fs::path("/dev/full")}) {
        SCOPED_TRACE(target.string());
        EXPECT_THROW(WriteFileSafely(target, "%PDF"), UserError);
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(victim), "intacto");
    EXPECT_TRUE(fs::is_fifo(fifo));

    // Nothing is left behind, and a leftover of a killed writer goes at the next start.
    WriteFile(dir.path() / (".x.pdf.abc" + std::string(kOutputTempSuffix)), "meio");
    // A database's copy is its file operation's: only that operation's journal may say it is
    // no longer needed (it may be a complete repaired copy waiting to be put in place).
    WriteFile(dir.path() / "Firma001.abs.tmp", "meio");
    EXPECT_EQ(RemoveOutputLeftovers(dir.path()), 1);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Firma001.abs.tmp", "fifo.pdf", "link.pdf", "ss.txt", "ss.txt.tmp"}));
}

namespace {

// A small database of 2 tables whose "proc" spans many pages; with page checksums as the
// program makes its files, or without as an earlier build did.
void MakeDatabase(const fs::path& file, int lines, bool checksums = false) {
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    if (checksums) store::RequestPageChecks(db.getHandle());
    db.exec("PRAGMA page_size=1024; CREATE TABLE func (CODI INTEGER, NOME TEXT); CREATE TABLE proc (C_FUNC INTEGER, "
            "DATA TEXT, TOTA REAL);"
            "CREATE TABLE CONTROL (Version TEXT, Build INTEGER); INSERT INTO CONTROL VALUES ('3.10.0', 20261217);");
    db.exec("BEGIN");
    for (int i = 1; i <= 20; ++i)
        db.exec("INSERT INTO func VALUES (" + std::to_string(i) + ", 'Funcionário " + std::to_string(i) + "')");
    for (int i = 0; i < lines; ++i)
        db.exec("INSERT INTO proc VALUES (" + std::to_string(i % 20 + 1) + ", '2026-11-30', " + std::to_string(i) +
                ".5)");
    db.exec("COMMIT");
    // Built after the rows, so its pages lie past the table's, as an index rebuilt by a repair.
    db.exec("CREATE INDEX proc_KEY_3 ON proc (DATA)");
}

std::int64_t RootPage(const fs::path& file, const std::string& table) {
    SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'").getInt64();
}

} // namespace

TEST(Repair, ADamagedPageIsToldWithWhatWasLostAndTheOriginalIsKept) {
    TempDir dir;
    const fs::path file = dir.path() / "Firma001.abs";
    MakeDatabase(file, 700);
    // Overwrite a leaf page in the middle of proc (well after its root).
    std::string bytes = ReadFile(file);
    const std::size_t pages = bytes.size() / 1024;
    const std::size_t victim = std::size_t(RootPage(file, "proc")) + 6;
    ASSERT_LT(victim, pages);
    for (std::size_t i = 0; i < 1024; ++i)
        bytes[(victim - 1) * 1024 + i] = char(0xA5);
    WriteFile(file, bytes);

    // A command meets it at the door and names it.
    try {
        store::Database db(file);
        ADD_FAILURE() << "a damaged file was opened";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("O ficheiro Firma001.abs está danificado"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("cópia de segurança"), std::string::npos) << e.what();
    }

    std::string told;
    try {
        store::RepairDatabaseFile(file, {});
        ADD_FAILURE() << "a repair that lost rows reported success";
    } catch (const UserError& e) {
        told = e.what();
    }
    EXPECT_NE(told.find("proc: "), std::string::npos) << told;
    EXPECT_NE(told.find("de 700 registos perdidos"), std::string::npos) << told;
    EXPECT_EQ(told.find("func:"), std::string::npos) << told; // nothing lost there
    // The damaged original is kept beside, byte for byte, under a dated name.
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("Firma001.danificado-", 0) == 0) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(kept[0]), bytes);
    EXPECT_NE(told.find(kept[0].filename().string()), std::string::npos) << told;
    // The repaired file is sound and holds every row it could read.
    store::Database repaired(file);
    EXPECT_EQ(store::IntegrityReport(repaired, false), "ok");
    EXPECT_EQ(repaired.sql().execAndGet("SELECT count(*) FROM func").getInt(), 20);
    const int left = repaired.sql().execAndGet("SELECT count(*) FROM proc").getInt();
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 700);
}

TEST(Repair, AValueChangedOnASoundPageIsDamageAndTheRowsAfterItAreKept) {
    TempDir dir;
    const fs::path file = dir.path() / "Firma001.abs";
    MakeDatabase(file, 700, true);
    {
        SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
        ASSERT_TRUE(store::HasPageChecks(db.getHandle()));
    }
    // One bit of one stored amount, the page's structure untouched: without the checksum
    // this reads as a different amount and every check of the engine passes.
    std::string bytes = ReadFile(file);
    const std::size_t victim = std::size_t(RootPage(file, "proc")) + 6;
    const std::size_t at = victim * 1024 - 8 - 3; // inside the last row of the page, before the checksum
    bytes[at] = char(bytes[at] ^ 0x01);
    WriteFile(file, bytes);

    try {
        store::Database db(file);
        ADD_FAILURE() << "a file with a wrong checksum was opened";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("O ficheiro Firma001.abs está danificado"), std::string::npos) << e.what();
    }
    // Met past the door (a read command on a file damaged after it was opened): the same
    // message, never an engine text.
    try {
        SQLite::Database raw(file.string(), SQLite::OPEN_READONLY);
        raw.execAndGet("SELECT sum(TOTA) FROM proc");
        ADD_FAILURE() << "a page with a wrong checksum was read";
    } catch (const SQLite::Exception& e) {
        EXPECT_EQ(store::ClassifyFileError(e.getExtendedErrorCode()), store::FileProblem::Damaged) << e.what();
    }

    std::string told;
    try {
        store::RepairDatabaseFile(file, {});
        ADD_FAILURE() << "a repair that lost rows reported success";
    } catch (const UserError& e) {
        told = e.what();
    }
    EXPECT_NE(told.find("de 700 registos perdidos"), std::string::npos) << told;
    store::Database repaired(file);
    EXPECT_TRUE(store::HasPageChecks(repaired.handle()));
    EXPECT_EQ(store::IntegrityReport(repaired, false), "ok");
    EXPECT_EQ(repaired.sql().execAndGet("SELECT count(*) FROM func").getInt(), 20);
    // Only the rows of the one page are lost: reading went on after it.
    const int left = repaired.sql().execAndGet("SELECT count(*) FROM proc").getInt();
    EXPECT_GT(left, 700 - 60);
    EXPECT_LT(left, 700);
    EXPECT_EQ(repaired.sql().execAndGet("SELECT max(TOTA) FROM proc").getDouble(), 699.5);
}

TEST(Repair, EmptyAndForeignFilesAreRefusedAndLeftAlone) {
    TempDir dir;
    const fs::path file = dir.path() / "Firma001.abs";
    for (const std::string& content :
         {std::string(), std::string("Isto não é uma base de dados, mas tem o nome de uma.")}) {
        WriteFile(file, content);
        for (auto op : {store::RepairDatabaseFile, store::CompactDatabaseFile})
            EXPECT_THROW(op(file, {}), UserError);
        EXPECT_THROW(store::Database db(file), UserError);
        EXPECT_EQ(ReadFile(file), content);
        EXPECT_FALSE(fs::exists(dir.path() / "Firma001.abs.tmp"));
    }
    WriteFile(file, "");
    try {
        store::Database db(file);
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("está vazio"), std::string::npos) << e.what();
    }
}

TEST(FileErrors, EachConditionHasItsOwnMessageNamingTheFile) {
    const fs::path file = "/dados/UserZurel/Firma001.abs";
    struct Case {
        int code;
        const char* says;
    };
    const std::vector<Case> cases = {
        {5 /*BUSY*/, "em uso por outro posto"},       {6 /*LOCKED*/, "em uso por outro posto"},
        {8 /*READONLY*/, "só pode ser lido"},         {13 /*FULL*/, "Não há espaço livre no disco"},
        {778 /*IOERR_WRITE*/, "Não há espaço livre"}, {11 /*CORRUPT*/, "está danificado"},
        {26 /*NOTADB*/, "está danificado"},           {8202 /*IOERR_DATA: a wrong checksum*/, "está danificado"},
    };
    for (const auto& c : cases) {
        const std::string text = store::FileProblemMessage(store::ClassifyFileError(c.code), file);
        EXPECT_NE(text.find(c.says), std::string::npos) << c.code << ": " << text;
        EXPECT_NE(text.find("Firma001.abs"), std::string::npos) << text;
        // Only damage is called damage.
        EXPECT_EQ(text.find("danificado") != std::string::npos, c.code == 11 || c.code == 26 || c.code == 8202) << text;
    }
}

// What a command prints when an engine error reaches it: the file's condition names the file
// and is not called a fault of the program; anything else is not the engine's to tell.
TEST(FileErrors, AnEngineErrorReachingACommandIsToldAsTheFilesCondition) {
    TempDir dir;
    const fs::path file = dir.path() / "Firma001.abs";
    store::Database db(file, store::Database::Mode::CreateIfMissing, 50);
    db.exec("CREATE TABLE func (CODI INTEGER)");
    store::Database other(file, store::Database::Mode::OpenExisting, 50);
    other.exec("BEGIN IMMEDIATE");
    const auto reportOf = [](const std::function<void()>& f) -> std::optional<store::EngineErrorReport> {
        try {
            f();
        } catch (const std::exception& e) {
            return store::DescribeEngineError(e);
        }
        ADD_FAILURE() << "no error";
        return std::nullopt;
    };
    const auto locked = reportOf([&] { db.exec("BEGIN IMMEDIATE"); });
    ASSERT_TRUE(locked);
    EXPECT_TRUE(locked->fileCondition);
    EXPECT_NE(locked->message.find("em uso por outro posto"), std::string::npos) << locked->message;
    EXPECT_NE(locked->message.find("Firma001.abs"), std::string::npos) << locked->message;
    other.exec("ROLLBACK");

    const auto fault = reportOf([&] { db.exec("SELECT nothing FROM nowhere"); });
    ASSERT_TRUE(fault);
    EXPECT_FALSE(fault->fileCondition);
    EXPECT_FALSE(reportOf([] { throw std::runtime_error("other"); }));
}
