#include <gtest/gtest.h>

#include "TaxFixtures.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"

using namespace tavernix;
using namespace tavernix::test;

namespace {

// A new installation, as "init" leaves it: the 2023 formula tables in use.
struct Installation {
    TempDir home;
    Installation() {
        const auto r = RunCli({"--home", dir(), "init"});
        if (r.exitCode != 0) ADD_FAILURE() << r.err;
    }
    std::string dir() const { return home.path().string(); }
    int setting(const char* key) {
        Settings s(home.path() / "Tavernix.ini");
        return s.readInt(keys::SecConfig, key, -1);
    }
};

} // namespace

// The amount of a date and zone, with the rate before the rounding to the euro.
TEST(TaxCli, WithholdingByDateAndZone) {
    Installation inst;
    auto run = [&](std::vector<std::string> args) {
        std::vector<std::string> all = {"--home", inst.dir(), "withholding"};
        all.insert(all.end(), args.begin(), args.end());
        return RunCli(all);
    };
    struct Case {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{"--date", "2026-12-31", "--zone", "continente", "--married", "N", "--holders", "1", "--disabled", "N",
          "--dependants", "0", "--income", "2050"},
         "316,00 € (15,46 %)\n"},
        {{"--date", "2026-12-31", "--zone", "continente", "--married", "N", "--holders", "1", "--disabled", "N",
          "--dependants", "1", "--income", "2000,00"},
         "267,00 € (13,35 %)\n"},
        {{"--date", "2026-11-30", "--zone", "continente", "--married", "N", "--holders", "1", "--disabled", "N",
          "--dependants", "0", "--income", "2050"},
         "158,00 € (7,73 %)\n"},
    };
    for (const auto& c : cases) {
        const auto r = run(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    auto r = run({"--date", "2026-12-31", "--zone", "acores", "--married", "N", "--holders", "1", "--disabled", "N",
                  "--dependants", "0", "--income", "2050", "--trace"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* part :
         {"Tabela: Açores, 2026-01-01 em diante, Tabela I (código 1)\n", "Escalão até", "Parcela a abater",
          "Arredondamento:", "taxa marginal 21,77 %\n", "2.050,00 € x 21,77 % = 446,29 €\n"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    // A missing table is named, never replaced by another period's.
    r = run({"--date", "2025-11-30", "--zone", "madeira", "--married", "N", "--holders", "1", "--disabled", "N",
             "--dependants", "0", "--income", "2050"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("Tabela I (código 1), Madeira, 2025-10-01 a 2025-12-31"), std::string::npos) << r.err;
    r = run(
        {"--zone", "lua", "--married", "N", "--holders", "1", "--disabled", "N", "--dependants", "0", "--income", "1"});
    EXPECT_NE(r.exitCode, 0);
}

TEST(TaxCli, WithholdingRateOfBothTables) {
    Installation inst;
    auto r = RunCli({"--home", inst.dir(), "withholding", "--married", "N", "--holders", "0", "--disabled", "N",
                     "--dependants", "0", "--income", "999.14", "--table", "2023"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "9,58 %\n");

    // The older table is empty until a year's table is loaded: refused, never 0 %.
    r = RunCli({"--home", inst.dir(), "withholding", "--married", "N", "--holders", "0", "--disabled", "N",
                "--dependants", "0", "--income", "757", "--table", "old"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("não foi carregada a tabela do ano"), std::string::npos) << r.err;
    ASSERT_EQ(RunCli({"--home", inst.dir(), "tax-table", "--year", "2022"}).exitCode, 0);

    r = RunCli({"withholding", "--married", "n", "--holders", "0", "--disabled", "N", "--dependants", "0", "--income",
                "757,00", "--table", "old", "--home", inst.dir()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "7,90 %\n");

    // The 2022 table is now the one loaded.
    r = RunCli({"--home", inst.dir(), "withholding", "--married", "S", "--holders", "1", "--disabled", "N",
                "--dependants", "12", "--income", "2000", "--table", "old"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "8,50 %\n"); // DEPE5 of "Casado - 1 Titular" up to 2157.00

    // The 2023 table on demand, with the developer trace on standard error.
    r = RunCli({"--home", inst.dir(), "withholding", "--married", "S", "--holders", "1", "--disabled", "N",
                "--dependants", "12", "--income", "2000", "--table", "2023", "--trace"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("   Casado: S   Titulares: 1   Dep: 9\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Taxa efetiva IRS\t"), std::string::npos) << r.err;
}

TEST(TaxCli, WithholdingRefusesBadInput) {
    Installation inst;
    const std::vector<std::vector<std::string>> bad = {
        {"--married", "X", "--holders", "0", "--disabled", "N", "--dependants", "0", "--income", "1000"},
        {"--married", "N", "--holders", "3", "--disabled", "N", "--dependants", "0", "--income", "1000"},
        {"--married", "N", "--holders", "0", "--disabled", "N", "--dependants", "-1", "--income", "1000"},
        {"--married", "N", "--holders", "0", "--disabled", "N", "--dependants", "0", "--income", "mil"},
        {"--married", "N", "--holders", "0", "--disabled", "N", "--dependants", "0", "--income", "1000", "--table",
         "2024"},
    };
    for (const auto& args : bad) {
        std::vector<std::string> all = {"--home", inst.dir(), "withholding"};
        all.insert(all.end(), args.begin(), args.end());
        const auto r = RunCli(all);
        EXPECT_EQ(r.exitCode, 1) << args[1] << args[3] << args[7] << args[9];
        EXPECT_NE(r.err.find("Erro: "), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    TempDir empty;
    const auto r = RunCli({"--home", empty.path().string(), "withholding", "--married", "N", "--holders", "0",
                           "--disabled", "N", "--dependants", "0", "--income", "1000"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("DbFirmas.abs"), std::string::npos) << r.err;
}

TEST(TaxCli, Layoff) {
    TempDir home;
    auto r =
        RunCli({"--home", home.path().string(), "layoff", "--pay", "1000", "--percent", "50", "--minimum-wage", "760"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* line : {"Retribuição a pagar pelo empregador pelo trabalho a tempo parcial (3): 500,00\n",
                             "Retribuição mínima devida ao trabalhador (4): 760,00\n",
                             "Compensação retributiva (5) (4-3): 260,00\n", "Apoio da Segurança Social (6): 182,00\n",
                             "Comparticipação do empregador na compensação retributiva (7): 78,00\n",
                             "Vencimento: 15,0 dias; Valor diário 33,33; Valor total 499,95\n",
                             "Compensação: 15,0 dias; Valor diário 17,34; Valor total 260,10\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

    // A typed wage caps the pay due at three times it.
    r = RunCli({"--home", home.path().string(), "layoff", "--pay", "5000", "--percent", "0", "--minimum-wage", "760"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Retribuição mínima devida ao trabalhador (4): 2.280,00\n"), std::string::npos) << r.out;
    // Without one, the values live in the installation: the settings file's wage is never read.
    Settings(home.path() / "Tavernix.ini").writeInt(keys::SecConfig, keys::SalarioMinimo, 82000);
    r = RunCli({"--home", home.path().string(), "layoff", "--pay", "1000", "--percent", "50", "--days", "30"});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.err.find("tavernix-cli init"), std::string::npos) << r.err;

    // In an installation, the wage and ceiling of the layoff's month from the yearly parameters.
    ASSERT_EQ(RunCli({"--home", home.path().string(), "init"}).exitCode, 0);
    struct Case {
        const char* date;
        const char* pay;
        const char* due;
        const char* zone = "continente";
    } cases[] = {{"2025-12-31", "1000", "870,00"},
                 {"2026-01-01", "1000", "920,00"},
                 {"2023-06-30", "5000", "2.280,00"},
                 {"2026-11-30", "5000", "2.760,00"},
                 // Each zone's own wage and cap (3 x its minimum wage).
                 {"2026-06-30", "1000", "980,00", "madeira"},
                 {"2026-06-30", "5000", "2.940,00", "madeira"},
                 {"2026-06-30", "5000", "2.898,00", "acores"}};
    for (const auto& c : cases) {
        r = RunCli({"--home", home.path().string(), "layoff", "--pay", c.pay, "--percent", "0", "--date", c.date,
                    "--zone", c.zone});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("Retribuição mínima devida ao trabalhador (4): ") + c.due + "\n"),
                  std::string::npos)
            << c.date << "\n"
            << r.out;
    }

    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--pay", "1000", "--percent", "120"},
                                               {"--pay", "-5", "--percent", "50"},
                                               {"--pay", "1000", "--percent", "50", "--days", "0"}}) {
        std::vector<std::string> all = {"--home", home.path().string(), "layoff", "--minimum-wage", "760"};
        all.insert(all.end(), args.begin(), args.end());
        r = RunCli(all);
        EXPECT_EQ(r.exitCode, 1) << args[3];
        EXPECT_NE(r.err.find("Erro: "), std::string::npos);
    }
}

TEST(TaxCli, TaxTableChoice) {
    Installation inst;
    // A later year withholds by the processing date, with no question.
    auto r = RunCli({"--home", inst.dir(), "tax-table", "--year", "2026", "--zone", "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Açores: tabelas de IRS pela data do processamento.\n");
    EXPECT_EQ(inst.setting(keys::TabelaIrsAno), 2026);
    EXPECT_EQ(inst.setting(keys::Irs2023T2), 1);
    EXPECT_EQ(inst.setting(keys::TabelaIrsZona), 1);

    // 2022 mainland loads the shipped script and returns to the older table.
    r = RunCli({"--home", inst.dir(), "tax-table", "--year", "2022"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("IRS_2022.sql"), std::string::npos) << r.out;
    EXPECT_EQ(inst.setting(keys::TabelaIrsAno), 2022);
    EXPECT_EQ(inst.setting(keys::Irs2023T2), 0);
    EXPECT_EQ(inst.setting(keys::TabelaIrs2022v3), 1);

    // A year without a script: a failure, and the settings stay as they were.
    r = RunCli({"--home", inst.dir(), "tax-table", "--year", "2015"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("A tabela do ano 2015 não se encontra disponível"), std::string::npos) << r.err;
    EXPECT_EQ(inst.setting(keys::TabelaIrsAno), 2022);

    r = RunCli({"--home", inst.dir(), "tax-table", "--year", "2031"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(inst.setting(keys::TabelaIrsAno), 2022);
}

// A year's tables of a zone from a file, without a new build; a faulty file stores nothing.
TEST(TaxCli, TaxTableImport) {
    Installation inst;
    const std::string good =
        (std::filesystem::path(TAVERNIX_TEST_FIXTURES_DIR) / "irs" / "irs_2026_madeira.csv").string();
    auto r = RunCli({"--home", inst.dir(), "tax-table", "import", good, "--zone", "madeira", "--from", "2027-01-01",
                     "--basis", "Despacho de 2027"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Tabelas carregadas: Madeira, 2027-01-01 em diante, 95 linhas.\n");
    r = RunCli({"--home", inst.dir(), "withholding", "--date", "2027-02-28", "--zone", "madeira", "--married", "N",
                "--holders", "1", "--disabled", "N", "--dependants", "0", "--income", "2050"});
    EXPECT_EQ(r.exitCode, 0) << r.err;

    TempDir files;
    const auto bad = files.path() / "sem_codigo_10.csv";
    {
        std::ifstream in(good);
        std::ofstream out(bad);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("10,", 0) != 0) out << line << "\n";
    }
    r = RunCli(
        {"--home", inst.dir(), "tax-table", "import", bad.string(), "--zone", "madeira", "--from", "2028-01-01"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("falta o código 10"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Nenhuma linha foi gravada"), std::string::npos) << r.err;
    // The year choice still needs its year.
    r = RunCli({"--home", inst.dir(), "tax-table"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Indique --year"), std::string::npos) << r.err;
}
