/*
 * Builds throwaway data files for the data-module tests: fixed scripts create the current layout
 * of the common and company databases, then the columns listed as added by upgrade steps above the
 * requested build are dropped, so the file looks as if made by that older build. Each maker
 * finishes by rewriting CONTROL to a single row holding the build, which ControlBuild later reads
 * back. ProgramFolder uses the makers at a build above every listed step to lay out System/Data
 * and writes the "SQL IRS" scripts beside them. AddCompany inserts a firm row into an open common
 * database.
 */
#include "store/StoreFixture.h"

#include "store/Database.h"
#include "store/ScriptRunner.h"
#include "store/Upgrades.h"

namespace tavernix::test {
namespace {

struct Added {
    int before; // the step that adds it runs below this build
    const char* table;
    const char* column;
};

// Each entry names a column created by kCommonSql, so dropLater always finds the column it drops.
constexpr Added kCommonAdded[] = {
    {20080224, "firm", "CodDisConFre"}, {20080224, "firm", "EMail"},     {20080224, "habi", "CodigoQP"},
    {20080224, "irt", "CodIRCT"},       {20080224, "prof", "CodigoQP"},  {20111005, "abon", "IRS2"},
    {20120101, "firm", "FirmaAtiva"},   {20120220, "firm", "NIF_Rep"},   {20120220, "firm", "NIF_TOC"},
    {20150120, "prof", "CodigoProf"},   {20200410, "abon", "SEGS_P00"},  {20200410, "abon", "SEGS_P50"},
};

constexpr Added kCompanyAdded[] = {
    {20080215, "cate", "CodigoQP"},    {20080215, "esta", "CodDisConFre"}, {20080215, "rend", "Descontos"},
    {20080215, "rend", "Sindicato"},   {20120101, "rend", "TaxaRet2011"},  {20120101, "rend", "TaxaSuj2011"},
    {20120101, "rend", "TaxasLiber"},  {20120101, "rend", "CompensaIRS"},  {20150120, "segu", "CodSeg"},
    {20200410, "proc", "Covid"},
};

// Current common layout with a minimal seed; DESC is quoted because it is an SQL keyword, and the
// abon insert leaves IRS2 and the SEGS_P columns to their defaults.
const char* kCommonSql = R"(
CREATE TABLE firm (CODI TEXT, NOME TEXT, NFISCAL TEXT, DAT_PROC TEXT, CodDisConFre TEXT, EMail TEXT,
  FirmaAtiva INTEGER DEFAULT 1, NIF_Rep TEXT DEFAULT '000000000', NIF_TOC TEXT DEFAULT '000000000');
CREATE UNIQUE INDEX firm_KEY_1 ON firm (CODI);
CREATE TABLE abon (CODI INTEGER, C_GRUP INTEGER, C_TIPO TEXT, "DESC" TEXT, PERC REAL DEFAULT 100, SEGS INTEGER,
  IRS INTEGER, SELO INTEGER, SIND INTEGER, SEGU INTEGER, ISEN REAL, C_COMP INTEGER, IRS2 INTEGER DEFAULT 0,
  SEGS_P00 INTEGER DEFAULT 0, SEGS_P50 INTEGER DEFAULT 0);
CREATE UNIQUE INDEX abon_KEY_1 ON abon (CODI);
CREATE INDEX abon_KEY_2 ON abon ("DESC" COLLATE NOCASE);
CREATE TABLE grup (CODI INTEGER, C_TIPO TEXT, "DESC" TEXT, DPOC TEXT, CPOC TEXT);
CREATE UNIQUE INDEX grup_KEY_1 ON grup (CODI);
CREATE TABLE habi (CODI INTEGER, "DESC" TEXT, LOCK INTEGER, CodigoQP TEXT DEFAULT '000');
CREATE TABLE irt (CODI INTEGER, "DESC" TEXT, NUME INTEGER, DATA TEXT, CodIRCT TEXT DEFAULT '00000');
CREATE TABLE prof (CODI INTEGER, "DESC" TEXT, CodigoQP TEXT DEFAULT '000000', CodigoProf INTEGER DEFAULT 0, LOCK INTEGER);
CREATE INDEX prof_KEY_3 ON prof (CodigoProf);
CREATE TABLE Utilizadores (UserName TEXT, UserPass TEXT, IsSupervisor INTEGER, Lock INTEGER);
CREATE UNIQUE INDEX Utilizadores_KEY_UName ON Utilizadores (UserName COLLATE NOCASE);
CREATE TABLE CONTROL (Version TEXT, Build INTEGER);
INSERT INTO grup VALUES (30, 'C', 'INSS (Funcionário)', NULL, NULL), (31, 'C', 'IRT', NULL, NULL),
  (40, 'D', 'INSS (Patronato)', NULL, NULL);
INSERT INTO abon (CODI, C_GRUP, C_TIPO, "DESC", SELO, SIND, SEGU, ISEN, C_COMP)
  VALUES (32, 20, 'A', 'Falta (dias vencimento)', 1, 1, 1, 5, 3);
INSERT INTO Utilizadores VALUES ('SUPERVISOR', '', 1, 1), ('NORMAL', '', 0, 1);
)";

// Kept apart so MakeCommonDatabase can leave these tables out when withIrs2023Tables is false.
const char* kIrsTablesSql = R"(
CREATE TABLE "IRS_2023-V2" (CODI INTEGER, ATE REAL, Taxa_marginal REAL, Abate_valor REAL, Abate_fator1 REAL,
  Abate_fator2 REAL, Abate_dependentes REAL);
CREATE TABLE "IRS_A_2023-V2" (CODI INTEGER, ATE REAL, Taxa_marginal REAL, Abate_valor REAL, Abate_fator1 REAL,
  Abate_fator2 REAL, Abate_dependentes REAL);
)";

const char* kCompanySql = R"(
CREATE TABLE func (CODI INTEGER, NOME TEXT, NFiscal TEXT, Bi TEXT, ACTIVO TEXT);
CREATE UNIQUE INDEX func_KEY_1 ON func (CODI);
CREATE TABLE cate (CODI INTEGER, "DESC" TEXT, CodigoQP TEXT DEFAULT '00000');
CREATE TABLE esta (CODI INTEGER, NCONTRIB TEXT, CodDisConFre TEXT);
CREATE TABLE rend (C_FUNC INTEGER, ANO INTEGER, C_REND TEXT, Descontos REAL DEFAULT 0, Sindicato REAL DEFAULT 0,
  TaxaRet2011 REAL DEFAULT 0, TaxaSuj2011 REAL DEFAULT 0, TaxasLiber REAL DEFAULT 0, CompensaIRS REAL DEFAULT 0);
CREATE TABLE paga (CODI INTEGER, cont TEXT);
CREATE TABLE segu (CODI INTEGER, Apol TEXT, CodSeg INTEGER DEFAULT 0);
CREATE INDEX segu_KEY_3 ON segu (CodSeg);
CREATE TABLE proc (C_FUNC INTEGER, DATA TEXT, C_ABON INTEGER, MTOTA REAL, Covid INTEGER DEFAULT 0);
CREATE TABLE CONTROL (Version TEXT, Build INTEGER);
)";

// Drops every listed column whose step value is above build; for build 20120101 the 20120101
// entries stay (build >= before) while the 20120220, 20150120 and 20200410 entries are dropped.
void dropLater(store::Database& db, const Added* begin, const Added* end, int build) {
    for (auto* a = begin; a != end; ++a) {
        if (build >= a->before) continue;
        // SQLite refuses to drop a column that an index uses, so the index on that column goes
        // first.
        if (std::string(a->column) == "CodigoProf") db.exec("DROP INDEX IF EXISTS prof_KEY_3");
        if (std::string(a->column) == "CodSeg") db.exec("DROP INDEX IF EXISTS segu_KEY_3");
        db.exec(std::string("ALTER TABLE ") + a->table + " DROP COLUMN " + a->column);
    }
}

// Deleting first leaves exactly one CONTROL row; the values are bound as named parameters.
void setControl(store::Database& db, int build, const std::string& version) {
    db.exec("DELETE FROM CONTROL");
    store::ScriptRunner::Run(db, "INSERT INTO CONTROL (Version, Build) VALUES (:v, :b);",
                             {{"v", store::Value{version}}, {"b", store::IntValue(build)}});
}

} // namespace

// Parent folders are made first so nested test paths open; the version is always "3.0.00", only
// the build varies.
void MakeCommonDatabase(const std::filesystem::path& file, int build, bool withIrs2023Tables) {
    std::filesystem::create_directories(file.parent_path());
    store::Database db(file, store::Database::Mode::CreateIfMissing);
    db.exec(kCommonSql);
    if (withIrs2023Tables) db.exec(kIrsTablesSql);
    dropLater(db, std::begin(kCommonAdded), std::end(kCommonAdded), build);
    setControl(db, build, "3.0.00");
}

void MakeCompanyDatabase(const std::filesystem::path& file, int build) {
    std::filesystem::create_directories(file.parent_path());
    store::Database db(file, store::Database::Mode::CreateIfMissing);
    db.exec(kCompanySql);
    dropLater(db, std::begin(kCompanyAdded), std::end(kCompanyAdded), build);
    setControl(db, build, "3.0.00");
}

// Build 20230711 is above every step value in both lists, so no column is dropped from these
// templates.
ProgramFolder::ProgramFolder() {
    MakeCommonDatabase(system() / "Data" / "Std_DbFirmas.abs", 20230711);
    MakeCompanyDatabase(system() / "Data" / "Std_Firma999.abs", 20230711);
    MakeCompanyDatabase(system() / "Data" / "Std_Firma000.abs", 20230711);
    std::filesystem::create_directories(system() / "SQL IRS");
    WriteFile(system() / "SQL IRS" / "IRS_2023-V2.sql",
              "CREATE TABLE \"IRS_2023-V2\" (CODI INTEGER, ATE REAL, Taxa_marginal REAL, Abate_valor REAL);\n"
              "INSERT INTO \"IRS_2023-V2\" VALUES (1, 762.00, 0.0, 0.0);\n"
              "INSERT INTO \"IRS_2023-V2\" VALUES (1, 1026.00, 13.25, 100.97);\n");
    // This script only creates its table, so loading it yields an empty table.
    WriteFile(system() / "SQL IRS" / "IRS_ACORES_2023-V2.sql",
              "-- no rows yet\nCREATE TABLE \"IRS_A_2023-V2\" (CODI INTEGER, ATE REAL, Taxa_marginal REAL, Abate_valor REAL);\n");
    std::filesystem::create_directories(userData());
}

// An empty isoProcessingDate binds a default Value instead of the empty text.
void AddCompany(store::Database& comum, const std::string& code, const std::string& name, const std::string& nif,
                const std::string& isoProcessingDate) {
    store::ScriptRunner::Run(comum, "INSERT INTO firm (CODI, NOME, NFISCAL, DAT_PROC) VALUES (:c, :n, :f, :d);",
                             {{"c", store::Value{code}},
                              {"n", store::Value{name}},
                              {"f", store::Value{nif}},
                              {"d", isoProcessingDate.empty() ? store::Value{} : store::Value{isoProcessingDate}}});
}

// Opens the file in the default mode and reads only the build from its CONTROL row.
int ControlBuild(const std::filesystem::path& file) {
    store::Database db(file);
    return store::ReadControl(db).build;
}

} // namespace tavernix::test
