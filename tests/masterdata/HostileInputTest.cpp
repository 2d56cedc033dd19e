// Input that must not get in: control characters in any text, amounts that are not finite or
// beyond their bound, company numbers that are not one to three digits.

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include "masterdata/FieldRules.h"
#include "statutory/RecordText.h"
#include "statutory/XmlWriter.h"
#include "store/Row.h"
#include "store/schema/Schema.h"
#include "support/TestSupport.h"

using namespace tavernix;
using tavernix::test::RunCli;
using tavernix::test::TempDir;
using tavernix::test::WriteFile;
namespace fs = std::filesystem;

namespace {

struct Company {
    TempDir home;
    std::string h = home.path().string();
    Company() {
        EXPECT_EQ(RunCli({"--home", h, "init"}).exitCode, 0);
        auto r = RunCli({"--home", h, "company", "add", "--code", "001", "--name", "Padaria Central"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    int employees() const {
        SQLite::Database db((home.path() / "UserZurel" / "Firma001.abs").string(), SQLite::OPEN_READONLY);
        return db.execAndGet("SELECT count(*) FROM func").getInt();
    }
};

} // namespace

TEST(HostileInput, TheDictionaryRefusesControlCharactersAndAbsurdAmounts) {
    const store::schema::Table* func = store::schema::FindTable("func");
    ASSERT_NE(func, nullptr);
    struct Case {
        const char* column;
        store::schema::Value value;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"NOME", std::string("Ana Sousa"), true},
        {"NOME", std::string("Ana\nSousa"), false},
        {"NOME", std::string("Ana\x1b[2JSousa"), false},
        {"NOME", std::string("Ana\0Sousa", 9), false},
        {"NOME", std::string("Ana\xC2\x85Sousa"), false}, // NEL, a C1 control
        {"MORA", std::string("Rua\tDireita"), false},
        {"VENC", 9999999.99, true},
        {"VENC", 1e7, false},
        {"VENC", 1e10, false},
        {"VENC", 1e308, false},
        {"VENC", -1e7, false},
        {"VENC", std::numeric_limits<double>::infinity(), false},
        {"VENC", std::numeric_limits<double>::quiet_NaN(), false},
        {"HORS", 40.0, true},
        {"HORS", 1e300, false},
    };
    for (const auto& c : cases) {
        store::schema::RowValues row{{"CODI", std::int64_t(1)},
                                     {"CASA", std::string("N")},
                                     {"TITU", std::int64_t(1)},
                                     {"VENC", 1000.0},
                                     {"HORS", 40.0}};
        for (const char* code : {"C_CRSS", "C_SEGU", "C_SIND", "C_REGI", "C_CATE", "C_CUST", "C_CONT", "C_PAGA",
                                 "C_HABI", "C_ESTA", "C_PROF", "C_SITU", "C_IRT"})
            row[code] = std::int64_t(1);
        row[c.column] = c.value;
        const auto messages = store::schema::ValidateRow(*func, row);
        EXPECT_EQ(messages.empty(), c.accepted) << c.column << (messages.empty() ? "" : ": " + messages.front());
    }
    // A note of several lines keeps its line breaks; an escape is refused there too.
    EXPECT_FALSE(store::schema::HasControlCharacter("linha 1\r\nlinha 2\tfim", true));
    EXPECT_TRUE(store::schema::HasControlCharacter("linha\x1b", true));
}

TEST(HostileInput, ImportAndCommandLineRefuseWhatTheWindowsRefuse) {
    Company c;
    struct Case {
        const char* name;
        std::string csv;
    };
    const std::vector<Case> cases = {
        {"line break", "CODI;NOME;VENC\n1;\"Ana\nSousa\";1000\n"},
        {"escape", "CODI;NOME;VENC\n1;Ana\x1bSousa;1000\n"},
        {"NUL", std::string("CODI;NOME;VENC\n1;Ana\0Sousa;1000\n", 30)},
        {"infinite salary", "CODI;NOME;VENC\n1;Ana Sousa;1e308\n"},
        {"absurd salary", "CODI;NOME;VENC\n1;Ana Sousa;10000000000\n"},
        {"not a number", "CODI;NOME;VENC\n1;Ana Sousa;nan\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path file = c.home.path() / "import.csv";
        WriteFile(file, k.csv);
        auto r = RunCli({"--home", c.h, "employee", "import", "--company", "001", file.string()});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("nenhum funcionário foi importado"), std::string::npos) << r.err;
    }
    for (const auto& args : std::vector<std::vector<std::string>>{{"--name", "Ana\x1bSousa", "--salary", "900"},
                                                                  {"--name", "Ana Sousa", "--salary", "1e308"},
                                                                  {"--name", "Ana Sousa", "--salary", "10000000"}}) {
        std::vector<std::string> cmd{"--home", c.h, "employee", "add", "--company", "001", "--number", "1"};
        cmd.insert(cmd.end(), args.begin(), args.end());
        auto r = RunCli(cmd);
        EXPECT_EQ(r.exitCode, 1) << args[1] << " " << args[3] << ": " << r.err;
    }
    EXPECT_EQ(c.employees(), 0);
    auto ok = RunCli({"--home", c.h, "employee", "add", "--company", "001", "--number", "1", "--name", "Ana Sousa",
                      "--salary", "9999999"});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
}

TEST(HostileInput, CompanyNumbersAreRefusedNeverRewritten) {
    Company c;
    for (const char* code : {"1234", "0001", "12a", "-1", " ", "1 2"}) {
        auto r = RunCli({"--home", c.h, "company", "add", "--code", code, "--name", "Outra"});
        EXPECT_EQ(r.exitCode, 1) << code << ": " << r.err;
    }
    auto list = RunCli({"--home", c.h, "company", "list"});
    EXPECT_EQ(list.out.find("234"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("001\tOutra"), std::string::npos) << list.out;
    EXPECT_FALSE(fs::exists(c.home.path() / "UserZurel" / "Firma234.abs"));
}

TEST(HostileInput, WritersKeepOldControlCharactersOutOfTheirRecords) {
    // Data stored before the checks existed: the record keeps its width and its line.
    EXPECT_EQ(statutory::Padded("Ana\nSousa\x1b", 12), "Ana Sousa   ");
    EXPECT_EQ(statutory::Cut("Ana\r\nSousa", 8), "Ana  Sou");
    EXPECT_EQ(statutory::XmlWriter::EscapeXml(std::string("A\0B<\x1b", 5)), "A B&lt; ");
}
