#include <gtest/gtest.h>

#include "Installation.h"
#include "masterdata/Employees.h"
#include "masterdata/TableAccess.h"

using namespace tavernix;
using test::RunCli;
namespace fs = std::filesystem;

namespace {

struct CliInstallation {
    test::Installation inst;
    std::string home() { return inst.home().string(); }
    test::CommandResult run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home()});
        return RunCli(args);
    }
};

} // namespace

TEST(CliCompany, AddAndList) {
    CliInstallation c;
    auto r =
        c.run({"company", "add", "--code", "7", "--name", "Café Central", "--nif", "503504564", "--meal-days", "21"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(c.inst.home() / "UserZurel" / "Firma007.abs"));
    r = c.run({"company", "list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("007\tCafé Central\t503504564\tAtiva"), std::string::npos) << r.out;

    for (auto args : std::vector<std::vector<std::string>>{{"--code", "7", "--name", "X"},
                                                           {"--code", "000", "--name", "X"},
                                                           {"--code", "abc", "--name", "X"},
                                                           {"--code", "8", "--name", "X", "--salary-days", "40"}}) {
        args.insert(args.begin(), {"company", "add"});
        r = c.run(args);
        EXPECT_NE(r.exitCode, 0) << args[3];
        EXPECT_NE(r.err.find("Erro: "), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(c.inst.home() / "UserZurel" / "Firma008.abs"));
}

TEST(CliEmployee, AddListAndItems) {
    CliInstallation c;
    auto r = c.run({"employee",   "add",         "--company",    "001",     "--number", "1",         "--name",
                    "Ana Sousa",  "--salary",    "1000",         "--meal",  "7.5",      "--married", "S",
                    "--holders",  "2",           "--dependants", "1",       "--nif",    "123456789", "--birth",
                    "15-03-1985", "--admission", "2020-01-02",   "--hours", "40"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = c.run({"employee", "list", "--company", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "1\tAna Sousa\t123456789\t1000.00\tAtivo\n");

    auto e = masterdata::LoadEmployee(c.inst.company(), 1);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text("CASA"), "S");
    EXPECT_EQ(e->optionalInteger("TITU"), 2);
    EXPECT_EQ(e->text("CONI"), "2020-01-02");
    EXPECT_EQ(e->optionalNumber("HORA"), 5.77);
    EXPECT_EQ(masterdata::CountRows(c.inst.company(), "auto", {{"C_FUNC", 1LL}}), 2);

    r = c.run(
        {"item", "add", "--company", "001", "--employee", "1", "--item", "15", "--quantity", "4", "--value", "6,25"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto item = masterdata::FindRow(c.inst.company(), "auto", {{"C_FUNC", 1LL}, {"C_ABON", 15LL}});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->optionalNumber("VALO"), 6.25);
}

TEST(CliEmployee, ClearMessagesForWhatDoesNotExist) {
    CliInstallation c;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"employee", "list", "--company", "005"}, "A firma 005 não existe."},
        {{"employee", "add", "--company", "001", "--number", "0", "--name", "X", "--salary", "900"}, "entre 1 e 9999"},
        {{"employee", "add", "--company", "001", "--number", "3", "--name", "X", "--salary", "novecentos"}, "--salary"},
        {{"employee", "add", "--company", "001", "--number", "3", "--name", "X", "--salary", "900", "--holders", "3"},
         "Titulares"},
        {{"item", "add", "--company", "001", "--employee", "9", "--item", "1"}, "O funcionário 9 não existe."},
        {{"employee", "import", "--company", "001", "nao-existe.csv"}, "Não foi possível abrir o ficheiro"},
    };
    for (const auto& k : cases) {
        auto r = c.run(k.args);
        EXPECT_EQ(r.exitCode, 1) << k.message;
        EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(masterdata::ListEmployees(c.inst.company()).size(), 0u);
}

TEST(CliEmployee, ImportReportsLinesAndStoresNothingOnError) {
    CliInstallation c;
    const fs::path good = c.inst.home() / "good.csv", bad = c.inst.home() / "bad.csv";
    test::WriteFile(good, "CODI,NOME,VENC\n1,Ana,900\n2,Rui,950\n");
    test::WriteFile(bad, "CODI,NOME,VENC,CASA\n3,Eva,900,N\n4,Ivo,abc,N\n");
    auto r = c.run({"employee", "import", "--company", "001", bad.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Linha 3, campo VENC: O campo \"Vencimento Mensal\" tem um valor inválido: \"abc\"."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(masterdata::ListEmployees(c.inst.company()).size(), 0u);
    r = c.run({"employee", "import", "--company", "001", good.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "2 funcionário(s) importado(s).\n");
    EXPECT_EQ(masterdata::ListEmployees(c.inst.company()).size(), 2u);
}

// One reading of a company code and one message per condition, whichever command is asked:
// "1" is company 001 everywhere, and a company that is not there is named, never replaced by
// the empty company 999.
TEST(CliCompany, EveryCommandReadsTheCodeAlike) {
    CliInstallation c;
    const std::vector<std::vector<std::string>> commands = {
        {"maintenance", "repair"}, {"runs", "list"}, {"employee", "list"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        auto args = command;
        args.insert(args.end(), {"--company", "1"});
        auto r = c.run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out.find("Firma999"), std::string::npos) << r.out;

        args = command;
        args.insert(args.end(), {"--company", "5"});
        r = c.run(args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find("A firma 005 não existe."), std::string::npos) << r.err;

        args = command;
        args.insert(args.end(), {"--company", "1000"});
        r = c.run(args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find("Código de firma inválido: \"1000\" (use 001 a 999)."), std::string::npos) << r.err;
    }
}
