// The demonstration company through December 2026 (its Christmas subsidy) into January 2027,
// the first month every employer is under the Social Security's new contributory model: the
// month's declaration as golden files, the communications of a raise, an admission and a
// termination with their deadline, marked communicated, the comparison with the Social
// Security's figures, and the old file refused or written with a warning.
// Set TAVERNIX_UPDATE_GOLDEN=1 to rewrite the golden files after a deliberate change.

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "base/CheckDigits.h"
#include "base/Date.h"
#include "base/Identity.h"
#include "payroll/Demo.h"
#include "store/Database.h"
#include "support/DemoYear.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

using namespace tavernix;
using tavernix::test::ExpectGolden;
using tavernix::test::FixturesDir;
using tavernix::test::ReadFile;
using tavernix::test::RunCli;
using tavernix::test::TempDir;
namespace fs = std::filesystem;

namespace {

// One installation for the whole suite: the demonstration's year 2026, the Christmas
// subsidy in December, and January 2027 with a raise, an admission and a termination.
class SocialSecurityMonth : public test::DemoYearSuite {
protected:
    static void SetUpTestSuite() {
        DemoYearSuite::SetUpTestSuite();
        Cli({"process", "special", "--company", "001", "--date", "2026-12-15", "--item", "5", "--quantity", "30"});
        {
            store::Database company(home_->path() / "UserZurel" / "Firma001.abs");
            company.exec("UPDATE func SET VENC = 1250 WHERE CODI = 3");
            company.exec("UPDATE func SET CONF = '2027-01-20' WHERE CODI = 20");
        }
        Cli({"employee", "add", "--company", "001", "--number", "21", "--name", "Daniela Sousa Lima", "--salary", "930",
             "--admission", "2027-01-11", "--birth", "1999-05-05", "--niss", WithNissCheckDigit("1100166300")});
        Cli({"process", "normal", "--company", "001", "--date", "2027-01-31"});
    }
    static std::string Declaration(const std::string& year, const std::string& month, bool exceptions = false) {
        TempDir out;
        const auto csv = out.path() / "scc.csv";
        std::vector<std::string> args = {"declare", "scc",     "--company", "001",   "--year",
                                         year,      "--month", month,       "--csv", csv.string()};
        if (exceptions) args.push_back("--exceptions");
        Cli(args);
        return ReadFile(csv);
    }
};

} // namespace

TEST_F(SocialSecurityMonth, DeclarationsOfDecemberAndJanuaryAsGoldenFiles) {
    const std::string december = Declaration("2026", "12");
    EXPECT_NE(december.find(";N;12-2026;0;"), std::string::npos); // the Christmas subsidy
    ExpectGolden("statutory/SCC_2026_12.csv", december);
    ExpectGolden("statutory/SCC_2027_01.csv", Declaration("2027", "1"));
    ExpectGolden("statutory/SCC_2027_01_excecoes.csv", Declaration("2027", "1", true));
    const auto none = Cli({"declare", "scc", "--company", "001", "--year", "2027", "--month", "2"}, false);
    EXPECT_NE(none.exitCode, 0);
    EXPECT_NE(none.err.find("A firma 001 não tem processamentos em 02-2027"), std::string::npos) << none.err;
    // What the clerk reads on the command line: the lines, totals per rate and the dates.
    ExpectGolden("statutory/SCC_2027_01.txt",
                 Cli({"declare", "scc", "--company", "001", "--year", "2027", "--month", "1"}).out);
}

TEST_F(SocialSecurityMonth, RaiseAdmissionAndTerminationWithDeadlinesMarkedCommunicated) {
    auto r = Cli({"declare", "scc-comms", "--company", "001", "--year", "2027", "--month", "1"});
    const std::string& list = r.out;
    EXPECT_NE(
        list.find("Alteração da remuneração permanente: 1.200,00 -> 1.250,00 (anterior declarada em 12-2026); prazo "
                  "10-02-2027; por comunicar"),
        std::string::npos)
        << list;
    EXPECT_NE(list.find("Admissão em 11-01-2027: remuneração permanente 930,00; prazo 10-02-2027; por comunicar"),
              std::string::npos)
        << list;
    EXPECT_NE(list.find("Cessação em 20-01-2027; prazo 10-02-2027; por comunicar"), std::string::npos) << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 4) << list; // heading and the three

    for (const auto& [employee, kind] : {std::pair{"3", "R"}, {"21", "A"}, {"20", "C"}}) {
        r = Cli({"declare", "scc-mark", "--company", "001", "--year", "2027", "--month", "1", "--employee", employee,
                 "--kind", kind, "--user", "Ana Contabilista"});
        EXPECT_NE(r.out.find("por Ana Contabilista"), std::string::npos) << r.out;
    }
    const std::string after = Cli({"declare", "scc-comms", "--company", "001", "--year", "2027", "--month", "1"}).out;
    EXPECT_EQ(after.find("por comunicar"), std::string::npos) << after;
    const std::regex marked("comunicado em \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d por Ana Contabilista");
    EXPECT_EQ(std::distance(std::sregex_iterator(after.begin(), after.end(), marked), std::sregex_iterator()), 3)
        << after;

    // Nothing else to mark, and a wrong kind is named.
    r = Cli(
        {"declare", "scc-mark", "--company", "001", "--year", "2027", "--month", "1", "--employee", "5", "--kind", "A"},
        false);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("não há \"Admissão\" a comunicar para o funcionário 5"), std::string::npos) << r.err;
    r = Cli(
        {"declare", "scc-mark", "--company", "001", "--year", "2027", "--month", "1", "--employee", "3", "--kind", "X"},
        false);
    EXPECT_NE(r.err.find("Tipo de comunicação inválido"), std::string::npos) << r.err;
}

TEST_F(SocialSecurityMonth, ComparisonWithTheSocialSecuritysFigures) {
    const auto file = FixturesDir() / "statutory" / "SS_valores_2027_01.csv";
    const auto r =
        Cli({"declare", "scc-compare", "--company", "001", "--year", "2027", "--month", "1", "--file", file.string()});
    ExpectGolden("statutory/SCC_2027_01_diferencas.txt", r.out);
    EXPECT_NE(r.out.find("1 diferença a corrigir"), std::string::npos) << r.out;
}

TEST_F(SocialSecurityMonth, OldFileRefusedForTenOrMoreWorkersAndWarnedForFewer) {
    TempDir out;
    // December 2026 is before the model: the file as ever.
    auto r = Cli({"declare", "ss", "--company", "001", "--from", "2026-12-01", "--to", "2026-12-31", "--out",
                  out.path().string()});
    EXPECT_EQ(r.err.find("novo modelo contributivo"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::is_empty(out.path()));

    TempDir jan;
    r = Cli({"declare", "ss", "--company", "001", "--from", "2027-01-01", "--to", "2027-01-31", "--out",
             jan.path().string()},
            false);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("Em 01-2027 a firma está no novo modelo contributivo da Segurança Social e tem 20 "
                         "trabalhadores (10 ou mais): a declaração de remunerações em ficheiro já não é aceite"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_empty(jan.path()));
    const auto model = Cli({"declare", "scc-model", "--company", "001", "--year", "2027", "--month", "1"}).out;
    EXPECT_NE(model.find("Novo modelo contributivo desde 01-2027 (por lei)"), std::string::npos) << model;
    EXPECT_NE(model.find("20 trabalhadores no mês"), std::string::npos) << model;

    // A company of fewer than 10 workers that joined early in 2026 gets its file, with the warning.
    TempDir small;
    {
        ProgramIdentity id(small.path());
        payroll::RunDemo(id, Date(2026, 10, 5));
        store::Database company(small.path() / "UserZurel" / "Firma001.abs");
        company.exec("DELETE FROM proc WHERE C_FUNC > 9 AND DATA >= '2026-09-01'");
    }
    auto smallCli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", small.path().string()});
        return RunCli(args);
    };
    r = smallCli({"declare", "scc-model", "--company", "001", "--joined", "2026-09", "--year", "2026", "--month", "9"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Novo modelo contributivo desde 09-2026 (adesão antecipada)"), std::string::npos) << r.out;
    TempDir sep;
    r = smallCli({"declare", "ss", "--company", "001", "--from", "2026-09-01", "--to", "2026-09-30", "--out",
                  sep.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("ATENÇÃO: Em 09-2026 a firma está no novo modelo contributivo da Segurança Social: o portal "
                         "da Segurança Social Direta espera que confirme os valores"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::is_empty(sep.path()));
    r = smallCli({"declare", "scc-model", "--company", "001", "--joined", "2027-02"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("só existiu em 2026"), std::string::npos) << r.err;
}
