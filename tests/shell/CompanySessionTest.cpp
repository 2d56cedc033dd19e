// Every command that takes a company opens it the one way: the same message for the same
// condition, and a file an earlier build wrote is upgraded before anything reads it.

#include <gtest/gtest.h>

#include <filesystem>

#include "store/Database.h"
#include "support/TestSupport.h"

using namespace tavernix;
using tavernix::test::CommandResult;
using tavernix::test::RunCli;
using tavernix::test::TempDir;
namespace fs = std::filesystem;

namespace {

class CompanySessionCli : public ::testing::Test {
protected:
    TempDir home, out;

    CommandResult Cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.path().string()});
        return RunCli(args);
    }
    fs::path CompanyFile() const { return home.path() / "UserZurel" / "Firma001.abs"; }

    void SetUp() override {
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"init"},
                 {"company", "add", "--code", "001", "--name", "Taberna do Largo, Lda.", "--nif", "501964843"},
                 {"employee", "add", "--company", "001", "--number", "1", "--name", "Ana Maria Sousa", "--salary",
                  "1500", "--nif", "124885446", "--niss", "12345678910", "--birth", "1985-02-14", "--admission",
                  "2015-09-01"},
             }) {
            const CommandResult r = Cli(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
    }
};

// Each command that takes --company, with whatever else it requires, and whether it opens
// the files as they are: maintenance repairs a damaged file instead of refusing it, and the
// commands that start as the program does make a missing common database from its template.
struct CompanyCommand {
    std::vector<std::string> args;
    bool opensAsTheyAre = true;
};

std::vector<CompanyCommand> CompanyCommands(const std::string& company, const std::string& outDir) {
    return {
        {{"employee", "list", "--company", company}},
        {{"employee", "add", "--company", company, "--number", "2", "--name", "X", "--salary", "900"}},
        {{"employee", "import", "--company", company, "pessoas.csv"}},
        {{"item", "add", "--company", company, "--employee", "1", "--item", "1"}},
        {{"process", "normal", "--company", company, "--date", "2026-11-30"}},
        {{"process", "special", "--company", company, "--date", "2026-11-30", "--item", "4", "--quantity", "30"}},
        {{"runs", "list", "--company", company}},
        {{"runs", "delete", "--company", company, "--from", "2026-11-01", "--to", "2026-11-30"}},
        {{"lines", "--company", company, "--employee", "1", "--date", "2026-11-30"}},
        {{"manual", "show", "--company", company, "--employee", "1", "--date", "2026-11-30"}},
        {{"payslips", "--company", company, "--date", "2026-11-30", "--pdf", outDir + "/r.pdf"}},
        {{"map", "contabilidade", "--company", company, "--csv", outDir + "/m.csv"}},
        {{"transfers", "--company", company, "--date", "2026-11-30", "--bank", "3", "--execution", "2026-12-01",
          "--out", outDir + "/t.xml"}},
        {{"declare", "ss", "--company", company, "--from", "2026-11-01", "--to", "2026-11-30", "--out", outDir}},
        {{"declare", "dmr", "--company", company, "--year", "2026", "--month", "11", "--out", outDir}},
        {{"declare", "annual", "--company", company, "--year", "2026", "--out", outDir}},
        {{"declare", "qp", "--company", company, "--year", "2026", "--out", outDir}},
        {{"declare", "insurance", "--company", company, "--insurer", "1", "--from", "2026-11-01", "--to", "2026-11-30",
          "--out", outDir}},
        {{"accum", "recalc", "--company", company, "--year", "2026"}},
        {{"accum", "clear", "--company", company, "--year", "2026"}},
        {{"accum", "list", "--company", company}},
        {{"backup", "create", "--company", company, "--drive", outDir}, false},
        {{"maintenance", "repair", "--company", company}, false},
    };
}

std::string Joined(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args)
        s += a + " ";
    return s;
}

} // namespace

// One message per condition, whichever command meets it: the same words the desktop shows
// (which adds its offer to create a missing file), never another company in its place.
TEST_F(CompanySessionCli, EveryCommandTellsEachConditionTheSameWay) {
    const std::string pristine = test::ReadFile(CompanyFile());
    const fs::path common = home.path() / "UserZurel" / "DbFirmas.abs";
    const std::string pristineCommon = test::ReadFile(common);
    struct Condition {
        const char* what;
        std::string company;
        std::function<void()> arrange;
        std::string message;
        bool filesAsTheyAre; // the condition lies in a file the command may mend
    } conditions[] = {
        {"a code out of range", "1000", [] {}, "Código de firma inválido: \"1000\" (use 001 a 999).", false},
        {"a code that is no number", "1a", [] {}, "Código de firma inválido: \"1a\" (use 001 a 999).", false},
        {"a company not in the list", "002", [] {}, "A firma 002 não existe.", false},
        {"a missing company file", "1", [&] { fs::remove(CompanyFile()); },
         "A Firma Número 001 não existe.\r\n\r\nO ficheiro USERZUREL/FIRMA001.ABS não foi encontrado.", false},
        {"a damaged company file", "001", [&] { test::WriteFile(CompanyFile(), std::string(4096, 'x')); },
         "O ficheiro Firma001.abs está danificado.", true},
        {"no common database", "001", [&] { fs::remove(common); }, "A instalação não tem a base de dados comum (",
         true},
    };
    for (auto& c : conditions) {
        SCOPED_TRACE(c.what);
        c.arrange();
        for (const auto& command : CompanyCommands(c.company, out.path().string())) {
            if (c.filesAsTheyAre && !command.opensAsTheyAre) continue;
            const CommandResult r = Cli(command.args);
            EXPECT_NE(r.exitCode, 0) << Joined(command.args);
            EXPECT_NE(r.err.find(c.message), std::string::npos) << Joined(command.args) << "\n" << r.err;
            EXPECT_EQ(r.err.find("Firma999"), std::string::npos) << Joined(command.args) << "\n" << r.err;
        }
        test::WriteFile(CompanyFile(), pristine);
        test::WriteFile(common, pristineCommon);
    }
}

TEST_F(CompanySessionCli, DeclarationOnACompanyFileOfAnEarlierBuildUpgradesItFirst) {
    ASSERT_EQ(Cli({"process", "normal", "--company", "001", "--date", "2026-11-30"}).exitCode, 0);
    {
        // What a 2013 build wrote: no NFiscal in func yet, and the CONTROL row says so.
        store::Database db(CompanyFile());
        db.exec("ALTER TABLE func DROP COLUMN NFiscal; UPDATE CONTROL SET Build = 20130101, Version = '3.5.0';");
    }
    const std::vector<std::string> dmr{"declare", "dmr",     "--company", "001",   "--year",
                                       "2026",    "--month", "11",        "--out", out.path().string()};
    CommandResult r = Cli(dmr);
    // The file is upgraded and read: what stops the declaration now is the data (no NIF was
    // kept in that build), told as such.
    EXPECT_EQ(r.err.find("no such column"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("O NIF do funcionário não está preenchido"), std::string::npos) << r.err;
    {
        store::Database db(CompanyFile());
        ASSERT_TRUE(db.columnExists("func", "NFiscal"));
        db.exec("UPDATE func SET NFiscal = '124885446' WHERE CODI = 1; UPDATE esta SET F_CODI = '3190';");
    }
    {
        // The portal also wants the tax office, the accountant and the representative.
        store::Database common(home.path() / "UserZurel" / "DbFirmas.abs");
        common.exec("UPDATE firm SET NIF_TOC = '203456785', NIF_Rep = '187654328' WHERE CODI = '001'");
    }
    r = Cli(dmr);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}
