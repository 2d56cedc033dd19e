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
struct Installed : InstalledFolder {
    Installed() {
        addCompany("001", "Silva & Filhos, Lda", "503123456", "2024-01-31");
        addCompany("002", "Sem Processamentos", "501111111", "");
        addCompany("003", "Sem Ficheiro", "502222222", "2023-12-31", false);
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

TEST(DefaultDatabaseFiles, MissingTemplateGivesItsErrorAndGoesOn) {
    ProgramFolder pf;
    fs::remove(pf.system() / "Data" / "Std_DbFirmas.abs");
    ScriptedDialogService dialogs;
    Notices problems;
    EXPECT_FALSE(EnsureDefaultDatabaseFiles(pf.home(), pf.system(), &problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text,
              "Não foi possível encontrar o ficheiro de referência\r\npara criar a nova firma.\r\n\r\n"
              "Ficheiro não encontrado:  Std_DbFirmas.abs");
    EXPECT_EQ(problems[0].title, "Erro de Acesso à Pasta do Sistema do Programa");
    EXPECT_EQ(problems[0].kind, DialogKind::Error);
    // The company file is still made, and opening the common database then fails naming it.
    EXPECT_TRUE(fs::exists(pf.userData() / "Firma999.abs"));
    DataModule dm(pf.home(), pf.system());
    EXPECT_FALSE(dm.Start("999"));
    const Notices told = dm.TakeNotices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].text.find("DbFirmas.abs"), std::string::npos);
    EXPECT_TRUE(dialogs.shown.empty()) << "the engine opens no box";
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

    // The remembered company is gone: its file deleted, its row deleted (its file left
    // behind), or a code the settings file should never have held.
    for (const char* last : {"003", "004", "abc"}) {
        SCOPED_TRACE(last);
        if (std::string(last) == "004") fs::copy_file(pf.userData() / "Firma001.abs", pf.userData() / "Firma004.abs");
        ASSERT_TRUE(dm.Start(last));
        EXPECT_EQ(dm.CurrentCompanyCode, "999");
        EXPECT_EQ(dm.dbFirma().file(), pf.userData() / "Firma999.abs");
    }
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(dm.TakeNotices().empty());
}

// Opening a company asked for by code never stands the default company in for it: a code
// not in the list, or no code at all, is refused with the company session's message, and
// the company that was open stays open.
TEST(DataModule, CodeNotInCompanyListIsRefusedAndTheOpenCompanyStays) {
    Installed pf;
    ScriptedDialogService dialogs;
    DataModule dm(pf.home(), pf.system());
    ASSERT_TRUE(dm.Start("001"));
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {{"456", "A firma 456 não existe."},
                 {"999x", "Código de firma inválido: \"999x\" (use 001 a 999)."},
                 {"0", "Código de firma inválido: \"0\" (use 001 a 999)."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        try {
            dm.OpenCompanyDatabase(c.typed);
            ADD_FAILURE() << "opened";
        } catch (const UserError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(dm.CurrentCompanyCode, "001");
        EXPECT_EQ(dm.dbFirma().file(), pf.userData() / "Firma001.abs");
    }
    // "2" is company 002, as a command reads it.
    ASSERT_TRUE(dm.OpenCompanyDatabase("2"));
    EXPECT_EQ(dm.CurrentCompanyCode, "002");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(DataModule, MissingCompanyFileGivesTheQuestionAndCreatesOnRequest) {
    Installed pf;
    ScriptedDialogService dialogs;
    DataModule dm(pf.home(), pf.system());
    ASSERT_TRUE(dm.Start("001"));

    const CompanyOpening opening = dm.OpenCompanyDatabase("003");
    EXPECT_FALSE(opening.opened);
    EXPECT_TRUE(dialogs.shown.empty()) << "the caller asks";
    ASSERT_TRUE(opening.missingFile.has_value());
    const MissingCompanyFile q = *opening.missingFile;
    EXPECT_EQ(q.code, "003");
    EXPECT_EQ(q.question,
              "A Firma Número 003 não existe.\r\n\r\nO ficheiro USERZUREL/FIRMA003.ABS não foi encontrado.\r\n\r\n"
              "Deseja criar o ficheiro automaticamente ?");
    EXPECT_EQ(q.title, " Erro de abertura da firma 003");
    EXPECT_FALSE(dm.companyOpen());
    EXPECT_FALSE(fs::exists(pf.userData() / "Firma003.abs"));
    EXPECT_EQ(dm.ShowCompanyCaptions().companyMenu, "Firma: nenhuma seleccionada");
    EXPECT_EQ(dm.ShowCompanyCaptions().companyLabel, "");
    EXPECT_THROW(dm.dbFirma(), UserError);

    ASSERT_TRUE(dm.CreateCompanyDatabase("003"));
    const CompanyOpening again = dm.OpenCompanyDatabase("003");
    ASSERT_TRUE(again.opened);
    EXPECT_FALSE(again.missingFile.has_value());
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
    EXPECT_FALSE(dm.OpenCompanyDatabase("003"));
    EXPECT_FALSE(dm.CreateCompanyDatabase("003"));
    const Notices told = dm.TakeNotices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, "Não foi possível encontrar o ficheiro de referência\r\npara criar a nova firma.\r\n\r\n"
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
        const Notices told = dm.TakeNotices();
        ASSERT_FALSE(told.empty());
        EXPECT_NE(told.back().text.find("O ficheiro Firma001.abs está danificado"), std::string::npos)
            << told.back().text;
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
