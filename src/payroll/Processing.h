#pragma once
// Normal and special processing: a whole run for the active employees of a number range,
// written in one transaction so that an interruption or a failure never leaves an
// employee half-written and a failed run leaves the stored lines as they were.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Progress.h"
#include "payroll/PayCalculation.h"
#include "payroll/tax/LawParameters.h"

namespace tavernix {
struct MainSettings;
namespace store {
class Database;
class DataModule;
} // namespace store
} // namespace tavernix

namespace tavernix::payroll {

// The summary lines ("X") of earlier runs of the month from the employee's stored lines of
// that month other than those of the run date; the items tell what kind of pay each line is.
using MonthSummaryFn = std::function<RunLines(const std::vector<StoredRunLine>& earlierLines, const EmployeePay&,
                                              const Date& runDate, const ItemTable& items)>;

// The withholding the runs use: the month summary and the IRS step of the pay calculation.
struct WithholdingHooks {
    MonthSummaryFn summary;
    IrsStepFn step;
    // Before anything is written: throws UserError when the run cannot be withheld (a table
    // missing for the date, zone and situation of some employee).
    std::function<void(const std::vector<EmployeePay>&, const Date&)> precheck;
    // The yearly parameters of the run date: the meal allowance limits of the company.
    std::function<void(CompanyPay&)> parameters;
    // The employee's zone's minimum wage and layoff cap on a date.
    std::function<LayoffValues(const EmployeePay&, const Date&)> layoff;
    // What a run of that date takes from an earlier year, or from a proposal (for the run's messages).
    std::function<std::vector<std::string>(const std::vector<EmployeePay>&, const Date&)> yearNotes;
};

struct NormalRequest {
    Date date;
    int from = 1;
    int to = 9999;
    // The company's DIA_VENC and DIA_ALIM from now on; when not given, the company's own,
    // read once the run holds the company's write lock.
    std::optional<double> salaryDays = std::nullopt;
    std::optional<double> mealDays = std::nullopt;
};

struct SpecialRequest {
    Date date;
    int from = 1;
    int to = 9999;
    int itemCode = 0;
    double quantity = 30; // "Dias de Vencimento" of the window: the entered quantity
    // Months of service instead of days: a proportional subsidy entered by its months.
    std::optional<double> months = std::nullopt;
};

struct ProcessingResult {
    int processed = 0;
    std::vector<std::string> progress; // as the progress page lists them, closing lines included
    std::vector<std::string> messages; // notices and warnings of the withholding, for the user
    // The company's current run afterwards: the run's date, unless a later run exists (a
    // Christmas subsidy run made after the month's salary run leaves the salary run current).
    Date currentRun;
};

using ProgressFn = std::function<void(const std::string&)>;
// Receives the withholding's calculation trace, a piece of text at a time.
using CalculationTrace = std::function<void(const std::string&)>;

struct Databases {
    store::Database& common;
    store::Database& company;
    std::string companyCode;
};

// "ACTIVO" in any letter case.
bool IsActiveEmployee(const EmployeePay& e);
// Progress line of one employee: number right-aligned in 4, "  -  ", name.
std::string ProgressLine(int number, const std::string& name);
// The four closing lines of a run.
std::vector<std::string> ClosingLines(int processed);

// Number of active employees within the range (for a check before anything is written).
int CountEmployeesToProcess(store::Database& company, int from, int to);

// `progress` receives the progress lines; `count` is told how many employees the run writes
// and each one as it is written, and a stop asked there ends the run before the next one:
// the run then throws WorkCancelled and its transaction is rolled back, so nothing of it is
// kept (neither lines nor the company's date and day counts).
ProcessingResult RunNormalProcessing(Databases db, const NormalRequest& req, const WithholdingHooks& tax,
                                     const ProgressFn& progress = {}, Progress& count = NoProgress());
ProcessingResult RunSpecialProcessing(Databases db, const SpecialRequest& req, const WithholdingHooks& tax,
                                      const ProgressFn& progress = {}, Progress& count = NoProgress());

// What the processing windows call: the run on the data module's current company with the
// withholding the settings choose; the run date becomes the session's processing date.
ProcessingResult ProcessNormal(store::DataModule& tdm, const MainSettings& settings, const NormalRequest& req,
                               const ProgressFn& progress = {});
ProcessingResult ProcessSpecial(store::DataModule& tdm, const MainSettings& settings, const SpecialRequest& req,
                                const ProgressFn& progress = {});
// The same runs on databases opened elsewhere (the company session of the command line),
// with the calculation trace of the withholding when one is given.
ProcessingResult ProcessNormal(Databases db, const MainSettings& settings, const NormalRequest& req,
                               const ProgressFn& progress = {}, const CalculationTrace& trace = {},
                               Progress& count = NoProgress());
ProcessingResult ProcessSpecial(Databases db, const MainSettings& settings, const SpecialRequest& req,
                                const ProgressFn& progress = {}, const CalculationTrace& trace = {},
                                Progress& count = NoProgress());

} // namespace tavernix::payroll
