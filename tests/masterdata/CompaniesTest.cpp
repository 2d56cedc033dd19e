#include <gtest/gtest.h>
#include <zip.h>

#include "Installation.h"
#include "base/Dialogs.h"
#include "base/UserError.h"
#include "masterdata/Companies.h"
#include "masterdata/TableAccess.h"

using namespace tavernix;
using namespace tavernix::masterdata;
namespace fs = std::filesystem;

TEST(CompanyCode, NormalisesTypedNumbers) {
    const std::pair<const char*, const char*> cases[] = {
        {"7", "007"}, {"7  ", "007"}, {"42", "042"}, {"001", "001"}, {" 7", "007"}};
    for (auto [typed, expected] : cases)
        EXPECT_EQ(NormaliseCompanyCode(typed), expected) << typed;
    // Anything else is refused, never cut to another company's number.
    for (const char* typed : {"", "1234", "0001", "12a", "-1", "000"})
        EXPECT_THROW(NormaliseCompanyCode(typed), UserError) << typed;
}

TEST(CompanyCode, ProposalAtTheEndsOfTheRange) {
    test::Installation inst;
    auto& common = inst.common();
    common.exec("DELETE FROM firm");
    EXPECT_EQ(ProposeCompanyCode(common), "001");
    for (const char* c : {"001", "002"})
        InsertNewRow(common, "firm", NewCompanyRecord(c));
    EXPECT_EQ(ProposeCompanyCode(common), "003");
    common.exec("DELETE FROM firm");
    for (const char* c : {"998", "999"})
        InsertNewRow(common, "firm", NewCompanyRecord(c));
    const std::string proposed = ProposeCompanyCode(common);
    EXPECT_EQ(proposed, "999");
    EXPECT_EQ(CheckNewCompanyCode(common, proposed), CompanyCodeCheck::Exists);
    EXPECT_EQ(CheckNewCompanyCode(common, "000"), CompanyCodeCheck::Zero);
    EXPECT_EQ(CheckNewCompanyCode(common, "500"), CompanyCodeCheck::Ok);
}

TEST(CreateCompany, StoresNewCompanyValuesAndCopiesTheTemplate) {
    test::Installation inst;
    store::Row values;
    values.set("CODI", std::string("7"));
    values.set("NOME", std::string("Oficina & Filhos"));
    values.set("DIA_ALIM", std::string("21"));
    auto r = CreateCompany(inst.id(), inst.common(), values);
    EXPECT_EQ(r.code, "007");
    EXPECT_TRUE(r.databaseCreated);
    EXPECT_TRUE(fs::exists(inst.home() / "UserZurel" / "Firma007.abs"));
    auto row = LoadCompany(inst.common(), "007");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->optionalNumber("DIA_VENC"), 30);
    EXPECT_EQ(row->optionalNumber("DIA_ALIM"), 21);
    EXPECT_EQ(row->optionalNumber("VAL_DIUT"), 10);
    EXPECT_EQ(row->optionalInteger("DIA_ANTE"), 45);
    EXPECT_EQ(row->optionalNumber("CT_RECIB"), 1);
    EXPECT_EQ(row->optionalInteger("FirmaAtiva"), 1);

    auto list = ListCompanies(inst.common());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].code, "007");
    EXPECT_EQ(list[1].name, "Oficina & Filhos");
}

TEST(CreateCompany, RefusesBadInputAndStoresNothing) {
    test::Installation inst;
    struct Case {
        const char* code;
        const char* column;
        std::string value;
        const char* message;
    } cases[] = {
        {"001", "NOME", "X", "Já existe uma firma com esse número"},
        {"000", "NOME", "X", "000"},
        {"010", "DIA_VENC", "32", "\"Dias de Vencimento\" tem de ser entre 1 e 31"},
        {"010", "ANOC", "1799", "Ano de Constituição"},
        {"010", "NOME", std::string(61, 'a'), "60 caracteres"},
        {"010", "CAPI_N", "abc", "valor inválido"},
    };
    for (const auto& c : cases) {
        store::Row v;
        v.set("CODI", std::string(c.code));
        v.set(c.column, c.value);
        try {
            CreateCompany(inst.id(), inst.common(), v);
            ADD_FAILURE() << c.code << " " << c.column;
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(ListCompanies(inst.common()).size(), 1u);
    EXPECT_FALSE(fs::exists(inst.home() / "UserZurel" / "Firma010.abs"));
}

TEST(CreateCompany, MissingTemplateKeepsTheRecordAndSaysSo) {
    test::Installation inst;
    inst.id().SystemFolder = inst.home() / "System";
    ScriptedDialogService dialogs;
    store::Row v;
    v.set("CODI", std::string("002"));
    auto r = CreateCompany(inst.id(), inst.common(), v);
    EXPECT_FALSE(r.databaseCreated);
    // Nothing is shown while the company is being stored; the caller shows the notice after.
    EXPECT_TRUE(dialogs.shown.empty());
    ShowNotices(r.notices);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Erro de Acesso à Pasta do Sistema do Programa");
    EXPECT_EQ(dialogs.shown[0].text,
              "Não foi possível encontrar o ficheiro de referência\r\npara criar a nova firma.\r\n\r\n"
              "Ficheiro não encontrado:  Std_Firma000.abs");
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);
    EXPECT_TRUE(LoadCompany(inst.common(), "002"));
}

namespace {

std::string unzipOne(const fs::path& archive, const std::string& name, int* entries) {
    int err = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    if (!z) return "<no archive>";
    *entries = int(zip_get_num_entries(z, 0));
    zip_stat_t st;
    std::string data;
    if (zip_stat(z, name.c_str(), 0, &st) == 0) {
        zip_file_t* f = zip_fopen(z, name.c_str(), 0);
        data.resize(st.size);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
    }
    zip_close(z);
    return data;
}

} // namespace

TEST(DeleteCompany, ArchivesTheDatabaseBeforeDeletingIt) {
    test::Installation inst;
    store::Row v;
    v.set("CODI", std::string("007"));
    CreateCompany(inst.id(), inst.common(), v);
    const fs::path file = inst.home() / "UserZurel" / "Firma007.abs";
    {
        store::Database db(file);
        db.exec("INSERT INTO func (CODI, NOME) VALUES (1, 'Ana')");
    }
    const std::string original = test::ReadFile(file);
    // An older archive of the same name is replaced, not added to.
    fs::create_directories(inst.home() / "Backups" / "Arquivo");
    test::WriteFile(inst.home() / "Backups" / "Arquivo" / "ZUREL_Firma007.zip", "old");

    ScriptedDialogService dialogs;
    std::vector<int> steps;
    bool closed = false;
    DeleteCompany(inst.id(), inst.common(), "007",
                  {[&] { closed = true; }, [&](int pos, const std::string&) { steps.push_back(pos); }});
    EXPECT_TRUE(closed);
    EXPECT_EQ(steps, (std::vector<int>{1, 5, 10, 120}));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(LoadCompany(inst.common(), "007"));
    int entries = 0;
    EXPECT_EQ(unzipOne(inst.home() / "Backups" / "Arquivo" / "ZUREL_Firma007.zip", "Firma007.abs", &entries), original);
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(dialogs.beeps, std::vector<BeepKind>{BeepKind::Warning});
}

TEST(DeleteCompany, FailedArchiveKeepsCompanyAndFile) {
    test::Installation inst;
    // A folder where the archive should go makes the archive impossible to write.
    fs::create_directories(inst.home() / "Backups" / "Arquivo" / "ZUREL_Firma001.zip");
    EXPECT_THROW(DeleteCompany(inst.id(), inst.common(), "001"), UserError);
    EXPECT_TRUE(fs::exists(inst.home() / "UserZurel" / "Firma001.abs"));
    EXPECT_TRUE(LoadCompany(inst.common(), "001"));
}

TEST(DeleteCompany, WithoutDatabaseFileOnlyDeletesTheRecord) {
    test::Installation inst;
    InsertNewRow(inst.common(), "firm", NewCompanyRecord("003"));
    DeleteCompany(inst.id(), inst.common(), "003");
    EXPECT_FALSE(LoadCompany(inst.common(), "003"));
    EXPECT_FALSE(fs::exists(inst.home() / "Backups" / "Arquivo" / "ZUREL_Firma003.zip"));
}
