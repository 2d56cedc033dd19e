#pragma once
// The dated income-tax tables and yearly parameters arrive as scripts in "System/SQL IRS",
// each with a version on its first line ("-- versão: N"). A script runs once per version:
// when a common database is made or opened, every script newer than the version recorded
// in IRS_SCRIPTS is run, all of it or none of it, so next year's tables (or a corrected
// period) need a new script and no new build.

#include <filesystem>
#include <string>
#include <vector>

namespace tavernix::store {

class Database;

// The scripts this mechanism owns: IRS_<ZONA>_<aaaa-mm-dd>.sql and PARAMETROS*.sql.
bool IsDatedTaxScript(const std::string& fileName);
// The version of a script text: the number of its "-- versão:" first line, 0 without one.
int TaxScriptVersion(const std::string& text);

struct TaxScriptsReport {
    std::vector<std::string> run;    // scripts run now, in name order
    std::vector<std::string> failed; // "name: reason"; the database keeps what it had
};

// Runs the dated scripts of `folder` that the database lacks or holds in an older version.
// Does nothing when the database has no IRS_SCRIPTS table (a file not yet brought to the
// dictionary).
TaxScriptsReport UpdateTaxScripts(Database& common, const std::filesystem::path& folder);

// ---------------------------------------------------------------- the rows of those scripts

struct DatedTaxRow {
    int ZONA = 0;
    std::string INICIO; // ISO date
    int CODI = 0;
    double ATE = 0, Taxa_marginal = 0, Abate_valor = 0, Abate_fator1 = 0, Abate_fator2 = 0, Abate_dependentes = 0;
};
struct TaxPeriodRow {
    int ZONA = 0;
    std::string INICIO, FIM; // ISO dates; FIM empty: until replaced
    std::string DESCR;
};
struct ParameterRow {
    std::string CODI;
    int ZONA = 0;
    std::string INICIO; // ISO date
    double VALO = 0;
    std::string DESCR;
};

// Empty when the tables are missing (a file not yet brought to the dictionary).
std::vector<DatedTaxRow> LoadDatedTaxRows(Database& common);
std::vector<TaxPeriodRow> LoadTaxPeriods(Database& common);
std::vector<ParameterRow> LoadParameters(Database& common);
// Adds or replaces the row of (CODI, ZONA, INICIO).
void SaveParameter(Database& common, const ParameterRow& row);
// Replaces every row with `rows`, all or nothing.
void ReplaceParameters(Database& common, const std::vector<ParameterRow>& rows);
// Replaces the rows and the period of (zone, from) with `rows`, all or nothing.
void ReplaceDatedTaxPeriod(Database& common, int zone, const std::string& from, const std::string& basis,
                           const std::string& source, const std::vector<DatedTaxRow>& rows);
void DeleteParameter(Database& common, const std::string& code, int zone, const std::string& from);

} // namespace tavernix::store
