#include <gtest/gtest.h>

#include "base/CodePage.h"
#include "store/StoreFixture.h"
#include "store/schema/Schema.h"

using namespace tavernix::test;
namespace fs = std::filesystem;

TEST(CliShell, InitMakesAWorkingInstallationAndStatusDescribesIt) {
    TempDir home;
    const CommandResult init = RunCli({"--home", home.path().string(), "init"});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    EXPECT_TRUE(fs::exists(home.path() / "UserZurel" / "DbFirmas.abs"));
    EXPECT_TRUE(fs::exists(home.path() / "UserZurel" / "Firma999.abs"));
    EXPECT_EQ(ControlBuild(home.path() / "UserZurel" / "DbFirmas.abs"), tavernix::store::schema::kTemplateBuild);

    const std::string ini = tavernix::Cp1252ToUtf8(ReadFile(home.path() / "Tavernix.ini"));
    for (const char* line :
         {"Tabela de IRS: ANO...........=0", "IRS 2023 T2..................=1", "Tabela de IRS: ZONA..........=0",
          "Tabela de IRS 2023 versão 3..=1", "Ultima firma seleccionada....=999", "Tema activo..................=13",
          "Data da ultima copia.........=01-01-2000", "Estilo dos mapas (cores).....=0"})
        EXPECT_NE(ini.find(line), std::string::npos) << line;

    // A second init keeps the files and a choice made since. The choice is the data's: an
    // edit of the settings file alone changes nothing and is put back.
    ASSERT_EQ(RunCli({"--home", home.path().string(), "tax-table", "--year", "0", "--zone", "1"}).exitCode, 0);
    {
        std::string changed = tavernix::Cp1252ToUtf8(ReadFile(home.path() / "Tavernix.ini"));
        const std::string from = "IRS 2023 T2..................=1";
        changed.replace(changed.find(from), from.size(), "IRS 2023 T2..................=0");
        WriteFile(home.path() / "Tavernix.ini", tavernix::Utf8ToCp1252(changed));
    }
    const auto commonBefore = ReadFile(home.path() / "UserZurel" / "DbFirmas.abs");
    const CommandResult again = RunCli({"init", "--home", home.path().string()});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.err.find("IRS 2023 T2"), std::string::npos) << again.err;
    const std::string mended = tavernix::Cp1252ToUtf8(ReadFile(home.path() / "Tavernix.ini"));
    for (const char* line : {"IRS 2023 T2..................=1", "Tabela de IRS: ZONA..........=1"})
        EXPECT_NE(mended.find(line), std::string::npos) << line;
    EXPECT_EQ(ReadFile(home.path() / "UserZurel" / "DbFirmas.abs"), commonBefore);

    // --home may also follow the command.
    const CommandResult status = RunCli({"status", "--home", home.path().string()});
    ASSERT_EQ(status.exitCode, 0) << status.err;
    for (const std::string& line :
         {std::string("Gestão de Pessoal Tavernix"), std::string("Versão: 3.10.0"), std::string("Build: 20261217"),
          std::string("Publicação: 17/12/2026"), "Pasta do programa: " + home.path().string(),
          "Base de dados comum: " + (home.path() / "UserZurel" / "DbFirmas.abs").string() + " (CONTROL: build " +
              std::to_string(tavernix::store::schema::kTemplateBuild),
          "Base de dados da firma: " + (home.path() / "UserZurel" / "Firma999.abs").string(),
          std::string("Firma corrente: 999"), std::string("Processamento: (nenhum)")})
        EXPECT_NE(status.out.find(line), std::string::npos) << line << "\n" << status.out;

    const CommandResult m = RunCli({"--home", home.path().string(), "maintenance", "compact"});
    ASSERT_EQ(m.exitCode, 0) << m.err;
    EXPECT_NE(m.out.find("Comprimir Ficheiros Comuns: 100%"), std::string::npos) << m.out;
    EXPECT_NE(m.out.find("Comprimir Firma Corrente: 100%"), std::string::npos) << m.out;
    EXPECT_EQ(m.out.find("Verificar e reparar"), std::string::npos) << m.out;
}

TEST(CliShell, BadInstallationsGiveClearMessagesAndKeepTheFiles) {
    {
        // A common database that is not a database.
        TempDir home;
        fs::create_directories(home.path() / "UserZurel");
        WriteFile(home.path() / "UserZurel" / "DbFirmas.abs", "lixo");
        const CommandResult r = RunCli({"--home", home.path().string(), "status"});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find("O ficheiro DbFirmas.abs está danificado"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(home.path() / "UserZurel" / "DbFirmas.abs"), "lixo");
    }
    {
        // A System folder without the common template.
        TempDir home;
        fs::copy(fs::path(TAVERNIX_BINARY_DIR) / "System", home.path() / "System", fs::copy_options::recursive);
        fs::remove(home.path() / "System" / "Data" / "Std_DbFirmas.abs");
        const CommandResult r = RunCli({"--home", home.path().string(), "init"});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find("Ficheiro não encontrado:  Std_DbFirmas.abs"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(home.path() / "UserZurel" / "DbFirmas.abs"));
    }
}
