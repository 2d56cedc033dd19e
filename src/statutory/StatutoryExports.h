#pragma once
// The declaration exports end to end: open the company's databases, run the SQL text, read
// its memory tables and the linked rows, lay the file out and write it. The windows and the
// command line collect the inputs and show the outcome.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Version.h"
#include "statutory/DarcFile.h" // IncomeTypeText, for the lists of accumulations
#include "statutory/RecordText.h"

namespace tavernix::statutory {

struct StatutoryContext {
    std::filesystem::path userData;     // the UserZurel folder
    std::filesystem::path systemFolder; // the System folder (SQL texts)
    std::string versionText = version::kText;
};

// The company code as "001".."999"; anything else is refused before it reaches a path.
std::string CheckedCompanyCode(const std::string& code);

struct SocialSecurityOptions {
    std::string company;
    Date from, to;
    std::filesystem::path folder;
    std::array<bool, 3> classes{true, false, false};
    bool replace = false; // a file of another month or year at the file's name may be replaced
};
ExportOutcome ExportSocialSecurity(const StatutoryContext& ctx, const SocialSecurityOptions& o);

struct DmrOptions {
    std::string company;
    int year = 0, month = 0;
    Date declarationDate;
    std::string region = "C"; // C, RA or RM: for the employees whose zone is the program's
    int fromEmployee = 0, toEmployee = 9999;
    std::filesystem::path folder;
    bool replacement = false;
    Date changeDate;        // of a substitution; the declaration date when null
    std::string impediment; // "justo impedimento" reason 01..04, empty when none
    Date impedimentFrom, impedimentTo;
};
ExportOutcome ExportDmr(const StatutoryContext& ctx, const DmrOptions& o);

struct AnnualOptions {
    std::string company;
    int year = 0;
    Date declarationDate;
    int fromEmployee = 0, toEmployee = 9999;
    std::filesystem::path folder;
};
ExportOutcome ExportAnnualDeclaration(const StatutoryContext& ctx, const AnnualOptions& o);

struct StaffTablesOptions {
    std::string company;
    int year = 0;
    std::filesystem::path folder;
    bool textTwin = false; // also the old fixed-width text file, which nobody receives any more
};
// outcome.file is the XML document; the text twin, when asked for and written, is
// outcome.file + "_txt" (in outcome.otherFiles).
ExportOutcome ExportStaffTables(const StatutoryContext& ctx, const StaffTablesOptions& o);

struct InsuranceOptions {
    std::string company;
    int insurance = 0; // segu.CODI
    Date from, to;
    std::filesystem::path folder;
};
ExportOutcome ExportInsurance(const StatutoryContext& ctx, const InsuranceOptions& o);

// Annual accumulations (table rend).
struct AccumulationRow {
    int employee = 0, year = 0, repo = 0, type = 0, alte = 0;
    double vret = 0, vsuj = 0, descontos = 0, sindicato = 0, taxaRet2011 = 0, taxasLiber = 0, compensaIrs = 0;
};
// Adds and overwrites the computed values, never deletes; returns the rows written.
int RecalculateAccumulations(const StatutoryContext& ctx, const std::string& company, int year, int fromEmployee,
                             int toEmployee);
// Deletes the rows of the year for the employee range; returns the rows deleted.
int ClearAccumulations(const StatutoryContext& ctx, const std::string& company, int year, int fromEmployee,
                       int toEmployee);
std::vector<AccumulationRow> ListAccumulations(const StatutoryContext& ctx, const std::string& company,
                                               std::optional<int> employee);

} // namespace tavernix::statutory
