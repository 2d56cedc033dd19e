#include <gtest/gtest.h>

#include "base/Dialogs.h"
#include "base/UserError.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/StoreFixture.h"
#include "store/schema/Schema.h"

using namespace tavernix;
using namespace tavernix::store;
using namespace tavernix::test;
namespace fs = std::filesystem;

namespace {

// A program folder with its default databases made and three companies in firm.
struct Installed : ProgramFolder {
    Installed() {
        ScriptedDialogService quiet;
        EXPECT_TRUE(EnsureDefaultDatabaseFiles(home(), system()));
        Database comum(userData() / "DbFirmas.abs");
        AddCompany(comum, "001", "Silva & Filhos, Lda", "503123456", "2024-01-31");
        AddCompany(comum, "002", "Sem Processamentos", "501111111", "");
        AddCompany(comum, "003", "Sem Ficheiro", "502222222", "2023-12-31");
        fs::copy_file(system() / "Data" / "Std_Firma000.abs", userData() / "Firma001.abs");
        fs::copy_file(system() / "Data" / "Std_Firma000.abs", userData() / "Firma002.abs");
    }
};

} // namespace

TEST(DefaultDatabaseFiles, CopiesMissingFilesAndKeepsExistingOnes) {
    ProgramFolder pf;
    WriteFile(pf.userData() / "Firma999.abs", ""); // stands for a file the user already has
    // An installed template is readable by everyone; the employees' data made from it must not be.
    fs::permissions(pf.system() / "Data" / "Std_DbFirmas.abs", fs::perms(0644), fs::perm_options::replace);
    ScriptedDialogService dialogs;
    EXPECT_TRUE(EnsureDefaultDatabaseFiles(pf.home(), pf.system()));
    EXPECT_EQ(ControlBuild(pf.userData() / "DbFirmas.abs"), tavernix::store::schema::kTemplateBuild);
    EXPECT_EQ(fs::status(pf.userData() / "DbFirmas.abs").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::file_size(pf.userData() / "Firma999.abs"), 0u);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(DefaultDatabaseFiles, MissingTemplateGivesItsErrorBoxAndGoesOn) {
    ProgramFolder pf;
    fs::remove(pf.system() / "Data" / "Std_DbFirmas.abs");
    ScriptedDialogService dialogs;
    EXPECT_FALSE(EnsureDefaultDatabaseFiles(pf.home(), pf.system()));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              "Não foi possível encontrar o ficheiro de referência\r\npara criar a nova firma.\r\n\r\n"
              "Ficheiro não encontrado:  Std_DbFirmas.abs");
    EXPECT_EQ(dialogs.shown[0].title.value_or(""), "Erro de Acesso à Pasta do Sistema do Programa");
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);
    // The company file is still made, and opening the common database then fails naming it.
    EXPECT_TRUE(fs::exists(pf.userData() / "Firma999.abs"));
    DataModule dm(pf.home(), pf.system());
    EXPECT_FALSE(dm.Start("999"));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_NE(dialogs.shown[1].text.find("DbFirmas.abs"), std::string::npos);
}

TEST(DataModule, StartsOnTheLastCompanyOrOnTheDefaultWhenItsFileIsGone) {
    Installed pf;
    ScriptedDialogService dialogs;
    DataModule dm(pf.home(), pf.system());
    ASSERT_TRUE(dm.Start("001"));
    EXPECT_EQ(dm.CurrentCompanyCode, "001");
    EXPECT_EQ(dm.CurrentCompanyName, "Silva & Filhos, Lda");
    EXPECT_EQ(dm.CurrentCompanyNif, "503123456");
    EXPECT_EQ(dm.ProcessingDate, Date(2024, 1, 31));
    EXPECT_EQ(dm.dbFirma().file(), pf.userData() / "Firma001.abs");

    ASSERT_TRUE(dm.Start("003")); // in firm, but its file was deleted
    EXPECT_EQ(dm.CurrentCompanyCode, "999");
    EXPECT_EQ(dm.dbFirma().file(), pf.userData() / "Firma999.abs");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(DataModule, CodeNotInCompanyListOpensTheDefaultDatabase) {
    Installed pf;
    ScriptedDialogService dialogs;
    DataModule dm(pf.home(), pf.system());
    ASSERT_TRUE(dm.Start("001"));
    ASSERT_TRUE(dm.OpenCompanyDatabase("456"));
    EXPECT_EQ(dm.CurrentCompanyCode, "999");
    EXPECT_EQ(dm.CurrentCompanyName, "");
    EXPECT_EQ(dm.dbFirma().file(), pf.userData() / "Firma999.abs");
}

TEST(DataModule, MissingCompanyFileAsksAndCreatesOnYes) {
    Installed pf;
    ScriptedDialogService dialogs;
    DataModule dm(pf.home(), pf.system());
    ASSERT_TRUE(dm.Start("001"));

    dialogs.answer(No);
    EXPECT_FALSE(dm.OpenCompanyDatabase("003"));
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
    EXPECT_EQ(dm.ShowCompanyCaptions().companyMenu, "Firma: nenhuma seleccionada");
    EXPECT_EQ(dm.ShowCompanyCaptions().companyLabel, "");
    EXPECT_THROW(dm.dbFirma(), UserError);

    dialogs.answer(Yes);
    ASSERT_TRUE(dm.OpenCompanyDatabase("003"));
    EXPECT_TRUE(fs::exists(pf.userData() / "Firma003.abs"));
    EXPECT_EQ(dm.CurrentCompanyCode, "003");
    EXPECT_EQ(dm.CurrentCompanyName, "Sem Ficheiro");
    EXPECT_EQ(dm.ProcessingDate, Date(2023, 12, 31));
}

TEST(DataModule, MissingNewCompanyTemplateIsReportedAndNothingOpens) {
    Installed pf;
    fs::remove(pf.system() / "Data" / "Std_Firma000.abs");
    ScriptedDialogService dialogs;
    DataModule dm(pf.home(), pf.system());
    ASSERT_TRUE(dm.Start("001"));
    dialogs.answer(Yes);
    EXPECT_FALSE(dm.OpenCompanyDatabase("003"));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].text,
              "Não foi possível encontrar o ficheiro de referência\r\npara criar a nova firma.\r\n\r\n"
              "Ficheiro não encontrado:  Std_Firma000.abs");
    EXPECT_FALSE(dm.companyOpen());
}

TEST(DataModule, CompanyCaptions) {
    Installed pf;
    ScriptedDialogService dialogs;
    DataModule dm(pf.home(), pf.system());
    ASSERT_TRUE(dm.Start("001"));
    CompanyCaptions c = dm.ShowCompanyCaptions();
    EXPECT_EQ(c.companyMenu, "Firma 001");
    EXPECT_EQ(c.companyLabel, "Silva && Filhos, Lda");
    EXPECT_EQ(c.processingMenu, "Processamento: 31-01-2024");
    EXPECT_EQ(c.pageTitle, "Processamentos - Data: 31-01-2024");

    ASSERT_TRUE(dm.OpenCompanyDatabase("002"));
    c = dm.ShowCompanyCaptions();
    EXPECT_EQ(c.processingMenu, "Processamento: (nenhum)");
    EXPECT_EQ(c.pageTitle, "Processamentos - (nenhum seleccionado)");
}

TEST(DataModule, FileThatIsNotADatabaseIsNamedAndLeftUntouched) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
    };
    const std::vector<Case> cases = {
        {"text", [](const fs::path& f) { WriteFile(f, "Isto não é uma base de dados.\n"); }},
        {"truncated",
         [](const fs::path& f) {
             const std::string bytes = ReadFile(f);
             WriteFile(f, bytes.substr(0, 1500));
         }},
        {"only its first page",
         [](const fs::path& f) {
             const std::string bytes = ReadFile(f);
             WriteFile(f, bytes.substr(0, 4096));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Installed pf;
        const fs::path file = pf.userData() / "Firma001.abs";
        c.damage(file);
        const std::string before = ReadFile(file);
        ScriptedDialogService dialogs;
        DataModule dm(pf.home(), pf.system());
        EXPECT_FALSE(dm.Start("001"));
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_NE(dialogs.shown.back().text.find("O ficheiro Firma001.abs está danificado"), std::string::npos)
            << dialogs.shown.back().text;
        EXPECT_EQ(ReadFile(file), before);
        // The program goes on: the common database is open and another company opens.
        EXPECT_TRUE(dm.commonOpen());
        EXPECT_TRUE(dm.OpenCompanyDatabase("002"));
    }
}

TEST(DataModule, NextCodeSkipsTheReservedTopCode) {
    Installed pf;
    ScriptedDialogService dialogs;
    DataModule dm(pf.home(), pf.system());
    ASSERT_TRUE(dm.Start("001"));
    TableCursor& grup = dm.table("grup");
    grup.database().exec("DELETE FROM grup");
    EXPECT_EQ(DataModule::NextCode(grup, "CODI", 99), 1);
    EXPECT_EQ(grup.state(), CursorState::Insert);
    EXPECT_EQ(grup.buffer().integer("CODI"), 1);
    DataModule::CancelIfEditing(grup);
    EXPECT_EQ(grup.state(), CursorState::Browse);
    grup.database().exec("INSERT INTO grup (CODI, \"DESC\") VALUES (1, 'a'), (2, 'b'), (99, 'reservado')");
    EXPECT_EQ(DataModule::NextCode(grup, "CODI", 99), 3);
    EXPECT_EQ(DataModule::SaveTableRow(grup, "CODI"), SaveResult::Done);
    EXPECT_EQ(grup.count(), 4);
    EXPECT_EQ(DataModule::NextCode(grup, "CODI", 9999), 100);
}

TEST(DataModule, SaveTableRowResults) {
    Installed pf;
    ScriptedDialogService dialogs;
    DataModule dm(pf.home(), pf.system());
    ASSERT_TRUE(dm.Start("001"));
    TableCursor& abon = dm.table("abon");
    const auto countBefore = abon.count();

    EXPECT_EQ(DataModule::SaveTableRow(abon, "CODI"), SaveResult::Done); // browsing: nothing to save
    EXPECT_TRUE(dialogs.shown.empty());

    abon.append().setInt("CODI", 0).setInt("C_GRUP", 1).setText("C_TIPO", "A").setText("DESC", "Prémio de assiduidade");
    EXPECT_EQ(DataModule::SaveTableRow(abon, "CODI"), SaveResult::EmptyCode);
    ASSERT_EQ(dialogs.beeps.size(), 1u);
    EXPECT_EQ(dialogs.beeps[0], BeepKind::Warning);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(abon.state(), CursorState::Insert);

    // Rules of the dictionary: the missing required fields are named by their labels.
    abon.buffer().setInt("CODI", 32);
    EXPECT_EQ(DataModule::SaveTableRow(abon, "CODI"), SaveResult::Failed);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);
    EXPECT_NE(dialogs.shown[0].text.find("Quantidade"), std::string::npos) << dialogs.shown[0].text;
    EXPECT_EQ(dm.LastPostError(), SaveErrorKind::None);

    abon.buffer().setInt("Q_FORM", 1).setInt("V_FORM", 1).setInt("I_FORM", 1);
    EXPECT_EQ(DataModule::SaveTableRow(abon, "CODI"), SaveResult::Duplicate); // 32 is "Falta (dias vencimento)"
    EXPECT_EQ(dm.LastPostError(), SaveErrorKind::DuplicateKey);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].title.value_or(""), " Erro: Código repetido");
    EXPECT_EQ(dialogs.shown[1].text,
              "Já existe um registo com esse código. Por favor \r\nintroduza um código válido e tente novamente.");
    EXPECT_EQ(abon.state(), CursorState::Insert); // the edit stays pending

    abon.buffer().setInt("CODI", 88);
    EXPECT_EQ(DataModule::SaveTableRow(abon, "CODI"), SaveResult::Done);
    EXPECT_EQ(dm.LastPostError(), SaveErrorKind::None);
    EXPECT_EQ(abon.state(), CursorState::Browse);
    EXPECT_EQ(abon.count(), countBefore + 1);
    const Row saved = *abon.findKey({IntValue(88)});
    EXPECT_EQ(saved.text("DESC"), "Prémio de assiduidade");
    EXPECT_EQ(saved.real("perc"), 100.0); // stored default

    // Editing a saved row: only a real change is written, and checked as a whole row.
    abon.edit(saved).setText("DESC", std::string(26, 'x'));
    EXPECT_EQ(DataModule::SaveTableRow(abon, "CODI"), SaveResult::Failed);
    EXPECT_NE(dialogs.shown.back().text.find("Descrição"), std::string::npos) << dialogs.shown.back().text;
    abon.buffer().setText("DESC", "Prémio de produtividade");
    EXPECT_EQ(DataModule::SaveTableRow(abon, "CODI"), SaveResult::Done);
    EXPECT_EQ(abon.findKey({IntValue(88)})->text("DESC"), "Prémio de produtividade");
}

TEST(DataModule, LinkToMasterFollowsTheMasterRow) {
    Installed pf;
    ScriptedDialogService dialogs;
    DataModule dm(pf.home(), pf.system());
    ASSERT_TRUE(dm.Start("001"));
    dm.dbFirma().exec(
        "INSERT INTO proc (C_FUNC, DATA, C_ABON, TOTA) VALUES (1, '2024-01-31', 1, 900), (2, '2024-01-31', 1, 800),"
        " (1, '2024-02-29', 1, 910)");
    TableCursor& proc = dm.table("proc");
    DataModule::LinkToMaster(proc, Row{{"CODI", IntValue(1)}}, "C_FUNC", "CODI");
    const auto rows = proc.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text("DATA"), "2024-01-31");
    EXPECT_EQ(rows[1].real("TOTA"), 910.0);
    EXPECT_EQ(proc.append().integer("C_FUNC"), 1); // a new detail row belongs to the master
    DataModule::LinkToMaster(proc, Row{}, "", "");
    EXPECT_EQ(proc.state(), CursorState::Browse);
    EXPECT_EQ(proc.count(), 3);
    EXPECT_EQ(dm.ProcessingRunDates(), (std::vector<Date>{Date(2024, 1, 31), Date(2024, 2, 29)}));
}

TEST(DataModule, WorkingTablesLiveInMemoryAcrossCompanyChanges) {
    Installed pf;
    ScriptedDialogService dialogs;
    DataModule dm(pf.home(), pf.system());
    ASSERT_TRUE(dm.Start("001"));
    EXPECT_TRUE(dm.dbFirma().tableExists("cs99pa", "MEMORY"));
    EXPECT_TRUE(dm.dbComum().tableExists("cs98p", "MEMORY"));
    dm.dbFirma().exec("INSERT INTO MEMORY.cs99pa DEFAULT VALUES");
    ASSERT_TRUE(dm.OpenCompanyDatabase("002"));
    dm.RunMaintenance(false, false);
    EXPECT_EQ(TableCursor(dm.dbFirma(), "cs99pa").count(), 1);
}
