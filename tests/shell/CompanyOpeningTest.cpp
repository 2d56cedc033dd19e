#include <gtest/gtest.h>

#include "base/Dialogs.h"
#include "shell/StoreShellData.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/StoreFixture.h"

using namespace tavernix;
using namespace tavernix::test;
namespace fs = std::filesystem;

// Selecting a company whose file is gone: the shell asks (the data module only says so),
// creates the file on "Sim" and opens the company; "Não" leaves no company open.
TEST(CompanyOpening, MissingFileIsCreatedOnlyWhenTheUserSaysYes) {
    ProgramFolder pf;
    ASSERT_TRUE(store::EnsureDefaultDatabaseFiles(pf.home(), pf.system()));
    {
        store::Database comum(pf.userData() / "DbFirmas.abs");
        AddCompany(comum, "003", "Sem Ficheiro", "502222222", "2023-12-31");
    }
    ScriptedDialogService dialogs;
    store::DataModule dm(pf.home(), pf.system());
    ASSERT_TRUE(dm.Start("999"));
    shell::StoreShellData data(dm);

    dialogs.answer(No);
    EXPECT_FALSE(data.openCompany("003"));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const auto& q = dialogs.shown[0];
    EXPECT_EQ(q.text,
              "A Firma Número 003 não existe.\r\n\r\nO ficheiro USERZUREL/FIRMA003.ABS não foi encontrado.\r\n\r\n"
              "Deseja criar o ficheiro automaticamente ?");
    EXPECT_EQ(q.title.value_or(""), " Erro de abertura da firma 003");
    EXPECT_EQ(q.kind, DialogKind::Error);
    EXPECT_EQ(q.buttons, DialogButtons(Yes | No));
    EXPECT_EQ(q.defaultButton, No);
    EXPECT_FALSE(dm.companyOpen());
    EXPECT_FALSE(fs::exists(pf.userData() / "Firma003.abs"));

    dialogs.answer(Yes);
    EXPECT_TRUE(data.openCompany("003"));
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_TRUE(fs::exists(pf.userData() / "Firma003.abs"));
    EXPECT_EQ(dm.CurrentCompanyCode, "003");
    EXPECT_EQ(dm.CurrentCompanyName, "Sem Ficheiro");

    // A missing template is told after the "Sim", and nothing opens.
    fs::remove(pf.system() / "Data" / "Std_Firma000.abs");
    fs::remove(pf.userData() / "Firma003.abs");
    dialogs.answer(Yes);
    EXPECT_FALSE(data.openCompany("003"));
    ASSERT_EQ(dialogs.shown.size(), 4u);
    EXPECT_EQ(dialogs.shown[3].text,
              "Não foi possível encontrar o ficheiro de referência\r\npara criar a nova firma.\r\n\r\n"
              "Ficheiro não encontrado:  Std_Firma000.abs");
    EXPECT_FALSE(dm.companyOpen());
}
