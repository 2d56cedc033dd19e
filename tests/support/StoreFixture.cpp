#include "store/StoreFixture.h"

#include <gtest/gtest.h>

#include "base/Dialogs.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/ScriptRunner.h"
#include "store/Upgrades.h"
#include "store/schema/Schema.h"

namespace fs = std::filesystem;

namespace tavernix::test {
namespace {

struct Added {
    int before; // the step that adds it runs below this build
    const char* table;
    const char* column;
};

constexpr Added kCommonAdded[] = {
    {20080224, "firm", "CodDisConFre"}, {20080224, "firm", "EMail"},    {20080224, "habi", "CodigoQP"},
    {20080224, "irt", "CodIRCT"},       {20080224, "prof", "CodigoQP"}, {20111005, "abon", "IRS2"},
    {20120101, "firm", "FirmaAtiva"},   {20120220, "firm", "NIF_Rep"},  {20120220, "firm", "NIF_TOC"},
    {20150120, "prof", "CodigoProf"},   {20200410, "abon", "SEGS_P00"}, {20200410, "abon", "SEGS_P50"},
};

constexpr Added kCompanyAdded[] = {
    {20080215, "cate", "CodigoQP"},   {20080215, "esta", "CodDisConFre"}, {20080215, "rend", "Descontos"},
    {20080215, "rend", "Sindicato"},  {20120101, "rend", "TaxaRet2011"},  {20120101, "rend", "TaxaSuj2011"},
    {20120101, "rend", "TaxasLiber"}, {20120101, "rend", "CompensaIRS"},  {20150120, "segu", "CodSeg"},
    {20200410, "proc", "Covid"},
};

// Rows an old common database held before the data steps of the upgrade changed them.
const char* kOldCommonRows = R"(
INSERT INTO grup (CODI, C_TIPO, "DESC") VALUES (30, 'C', 'INSS (Funcionário)'), (31, 'C', 'IRT'),
  (40, 'D', 'INSS (Patronato)');
INSERT INTO abon (CODI, C_GRUP, C_TIPO, "DESC", Q_FORM, V_FORM, I_FORM, SELO, SIND, SEGU, ISEN, C_COMP)
  VALUES (32, 20, 'A', 'Falta (dias vencimento)', 1, 2, 1, 1, 1, 1, 5, 3);
INSERT INTO Utilizadores (UserName, UserPass, IsSupervisor, Lock) VALUES ('SUPERVISOR', '', 1, 1), ('NORMAL', '', 0, 1);
)";

void dropLater(store::Database& db, const Added* begin, const Added* end, int build) {
    for (auto* a = begin; a != end; ++a) {
        if (build >= a->before) continue;
        if (std::string(a->column) == "CodigoProf") db.exec("DROP INDEX IF EXISTS prof_KEY_3");
        if (std::string(a->column) == "CodSeg") db.exec("DROP INDEX IF EXISTS segu_KEY_3");
        db.exec(std::string("ALTER TABLE ") + a->table + " DROP COLUMN " + a->column);
    }
}

void setControl(store::Database& db, int build, const std::string& version) {
    db.exec("DELETE FROM CONTROL");
    store::ScriptRunner::Run(db, "INSERT INTO CONTROL (Version, Build) VALUES (:v, :b);",
                             {{"v", store::Value{version}}, {"b", store::IntValue(build)}});
}

} // namespace

void MakeCommonDatabase(const std::filesystem::path& file, int build, bool withIrs2023Tables) {
    std::filesystem::create_directories(file.parent_path());
    store::Database db(file, store::Database::Mode::CreateIfMissing);
    store::schema::CreateCommonSchema(db);
    if (!withIrs2023Tables) db.exec("DROP TABLE \"IRS_2023-V2\"; DROP TABLE \"IRS_A_2023-V2\";");
    db.exec(kOldCommonRows);
    dropLater(db, std::begin(kCommonAdded), std::end(kCommonAdded), build);
    setControl(db, build, "3.0.00");
}

void MakeCompanyDatabase(const std::filesystem::path& file, int build) {
    std::filesystem::create_directories(file.parent_path());
    store::Database db(file, store::Database::Mode::CreateIfMissing);
    store::schema::CreateCompanySchema(db);
    dropLater(db, std::begin(kCompanyAdded), std::end(kCompanyAdded), build);
    setControl(db, build, "3.0.00");
}

ProgramFolder::ProgramFolder() {
    // The System folder as installed: the build's own templates and income-tax scripts.
    const fs::path installed = fs::path(TAVERNIX_BINARY_DIR) / "System";
    fs::create_directories(system());
    fs::copy(installed / "Data", system() / "Data", fs::copy_options::recursive);
    fs::copy(installed / "SQL IRS", system() / "SQL IRS", fs::copy_options::recursive);
    fs::create_directories(userData());
}

InstalledFolder::InstalledFolder() {
    ScriptedDialogService quiet;
    EXPECT_TRUE(store::EnsureDefaultDatabaseFiles(home(), system()));
}

void InstalledFolder::addCompany(const std::string& code, const std::string& name, const std::string& nif,
                                 const std::string& isoProcessingDate, bool withFile) {
    store::Database comum(userData() / "DbFirmas.abs");
    AddCompany(comum, code, name, nif, isoProcessingDate);
    if (withFile) fs::copy_file(system() / "Data" / "Std_Firma000.abs", userData() / ("Firma" + code + ".abs"));
}

void AddCompany(store::Database& comum, const std::string& code, const std::string& name, const std::string& nif,
                const std::string& isoProcessingDate) {
    store::ScriptRunner::Run(comum, "INSERT INTO firm (CODI, NOME, NFISCAL, DAT_PROC) VALUES (:c, :n, :f, :d);",
                             {{"c", store::Value{code}},
                              {"n", store::Value{name}},
                              {"f", store::Value{nif}},
                              {"d", isoProcessingDate.empty() ? store::Value{} : store::Value{isoProcessingDate}}});
}

int ControlBuild(const std::filesystem::path& file) {
    store::Database db(file);
    return store::ReadControl(db).build;
}

} // namespace tavernix::test
