#pragma once
// The user's operations, one function each, as the command line runs them: each opens the
// company through the company session (which upgrades an older file first), does the work
// with the engine function the windows call too, and returns what the user must be told.
// Nothing here opens a message box; the caller shows the notices once the work is over.
//
// The windows of a subsystem sit below the shell and call the same engine functions
// directly (payroll::ProcessNormal, statutory::ExportDmr ...) on the data module's open
// company, so both paths write the same rows and the same files.

#include <optional>
#include <string>

#include "base/Notice.h"
#include "payroll/Processing.h"
#include "statutory/StatutoryExports.h"

namespace tavernix {
class ProgramIdentity;
}

namespace tavernix::shell {

struct RunOutcome {
    payroll::ProcessingResult result;
    Notices notices;
};

// Refuses (UserError) a range with no active employee before anything is written. The
// request's salary and meal days are the company's when not given.
struct NormalRunRequest {
    std::string company;
    Date date;
    int from = 1, to = 9999;
    std::optional<double> salaryDays, mealDays;
    payroll::CalculationTrace trace = {}; // the withholding's calculation, when wanted
};
RunOutcome ProcessRun(ProgramIdentity& id, const NormalRunRequest& request, const payroll::ProgressFn& progress = {});

struct SpecialRunRequest {
    std::string company;
    Date date;
    int from = 1, to = 9999, item = 0;
    double quantity = 30;
    std::optional<double> months = std::nullopt; // a proportional subsidy by its months of service
    payroll::CalculationTrace trace = {};
};
RunOutcome ProcessSpecialRun(ProgramIdentity& id, const SpecialRunRequest& request,
                             const payroll::ProgressFn& progress = {});

// The declarations: the identity's folders and version, then the export.
statutory::StatutoryContext DeclarationContext(const ProgramIdentity& id);
statutory::ExportOutcome WriteSocialSecurityDeclaration(const ProgramIdentity& id,
                                                        const statutory::SocialSecurityOptions& o);
statutory::ExportOutcome WriteDmr(const ProgramIdentity& id, const statutory::DmrOptions& o);
statutory::ExportOutcome WriteAnnualDeclaration(const ProgramIdentity& id, const statutory::AnnualOptions& o);
statutory::ExportOutcome WriteStaffTables(const ProgramIdentity& id, const statutory::StaffTablesOptions& o);
statutory::ExportOutcome WriteInsuranceFile(const ProgramIdentity& id, const statutory::InsuranceOptions& o);

} // namespace tavernix::shell
