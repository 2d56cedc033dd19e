#pragma once
// A month of many companies at once, as an accounting office runs it: for each company the
// run, the payslips, the DMR, the Social Security declaration, the salary transfer files and
// the maps asked for, companies in parallel (one per worker, each with its own connections
// and scratch tables), and one summary that names every company needing attention.
//
// A company's refusal (a file missing or locked by another station, no employees, missing
// data in a declaration) is written in its report and never stops the others. A stop asked
// through the stop token lets the companies under way finish and starts no other; those are
// reported as not done. Each company gets exactly the files and rows it would get run alone.

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/MainSettings.h"
#include "shell/GridExport.h"

namespace tavernix {
class ProgramIdentity;
namespace reports {
class PdfMaker;
}
} // namespace tavernix

namespace tavernix::shell {

// "all", "001-500", "1,4,7-9" (codes as typed, blanks ignored) against the installation's
// companies; a code asked for that the installation lacks stays in the list and is refused
// with its reason when its turn comes. UserError for a list that cannot be read.
std::vector<std::string> SelectCompanies(const std::string& typed, const std::vector<std::string>& installed);

struct BatchRequest {
    std::vector<std::string> companies; // codes "001".."999"
    Date date;                          // the processing date
    bool process = false;
    std::filesystem::path payslips, dmr, socialSecurity, transfers, maps; // empty: not asked
    std::vector<std::string> mapNames;
    Date execution;  // requested execution of the transfers; null: the processing date
    int workers = 0; // 0: one per core
};

// What the batch reads from the installation once, before any worker starts: every worker
// then uses the same values, and nothing it does touches the settings file.
struct BatchSetup {
    std::filesystem::path userData, systemFolder;
    std::string versionText;
    MainSettings settings;
    int payslipFormat = 0, payslipPaper = 0, payslipCopies = 2;
    int reportStyle = 0;
    std::array<int, 4> margins{10, 10, 10, 10};
    Date workDate;
    reports::PdfMaker* pdf = nullptr; // payslips and maps; required when they are asked for

    static BatchSetup From(ProgramIdentity& id);
};

// The codes of the installation's companies, in order (the common file opened through the
// company session's checks).
std::vector<std::string> InstalledCompanies(const BatchSetup& setup);

// Refuses (UserError) what would fail for every company: no company, no date, an unknown map
// or one that needs a bank, union or insurer, a folder that cannot be made.
void CheckBatchRequest(const BatchSetup& setup, const BatchRequest& request);

enum class CompanyOutcome { NotDone, Done, WithRefusals, Refused };

struct CompanyReport {
    std::string code, name;
    CompanyOutcome outcome = CompanyOutcome::NotDone;
    int processed = 0;   // employees with lines on the date
    double withheld = 0; // IRS withheld on the date
    std::vector<std::filesystem::path> files;
    std::vector<std::string> warnings;
    std::vector<std::string> refusals; // "step: reason"
};

// Called from the workers, one call at a time (the batch serialises them).
struct BatchEvents {
    std::function<void(const std::string& code, const std::string& step)> step;
    std::function<void(const CompanyReport& report, int done, int total)> companyDone;
};

std::vector<CompanyReport> RunBatch(const BatchSetup& setup, const BatchRequest& request,
                                    const BatchEvents& events = {}, std::stop_token stop = {});

// The summary: the table of every company and, below it, the companies that need attention
// with their reasons.
GridContent BatchSummaryGrid(const std::vector<CompanyReport>& reports);
std::string BatchSummaryText(const std::vector<CompanyReport>& reports);
std::string OutcomeText(CompanyOutcome outcome);
// Writes the summary as PDF (through setup.pdf) or XLSX, by the file's extension.
void SaveBatchSummary(const BatchSetup& setup, const std::vector<CompanyReport>& reports,
                      const std::filesystem::path& file);

} // namespace tavernix::shell
