#pragma once
// Reading and writing what payroll processing needs: the company, item, regime and
// employee records, the automatic items, the stored run lines and observations. Every
// SQL statement of the pay runs lives here, so a second engine is one more file.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/UserError.h"
#include "store/PayInputs.h"
#include "store/RunLine.h"

namespace tavernix::store {

class Database;

std::optional<CompanyPay> LoadCompanyPay(Database& common, const std::string& code);
// Writes the company's last processing date and, when given, its day counts.
void SaveCompanyProcessing(Database& common, const std::string& code, const Date& date,
                           std::optional<double> salaryDays, std::optional<double> mealDays);

ItemTable LoadItems(Database& common);
// Descriptions of the item groups (`grup`), by code.
std::map<int, std::string> LoadGroupNames(Database& common);
RegimeTable LoadRegimes(Database& company);
// All employees in number order.
std::vector<EmployeePay> LoadEmployees(Database& company);
std::optional<EmployeePay> LoadEmployee(Database& company, int number);

struct AutoItem {
    int C_ABON = 0;
    double QUAN = 0;
    double VALO = 0;
};
// The automatic items of every employee, each list in item-code order.
std::map<int, std::vector<AutoItem>> LoadAutoItems(Database& company);

using StoredLine = StoredRunLine;
// Lines of employees dated from..to (inclusive), in employee, date and insertion order;
// lines dated `except` are left out.
std::vector<StoredLine> LoadLines(Database& company, const Date& from, const Date& to, std::optional<int> employee = {},
                                  std::optional<Date> except = {});

// The payment methods above cash and cheque (the banks) of the employees with lines on
// `date`, in code order: the transfer files of that run.
std::vector<int> BanksOfRun(Database& company, const Date& date);
// The fiscal zones (func.ZONA, 0 being the settings' zone) of the employees with lines on
// `date`, in code order.
std::vector<int> ZonesOfRun(Database& company, const Date& date);

// Prepared statements for writing a run employee by employee inside one transaction.
class RunWriter {
public:
    explicit RunWriter(Database& company);
    ~RunWriter();
    // Removes the employee's lines and observations of the date and stores the lines of
    // types "A" to "D" with MREF = the line's reference month or, when empty, the date.
    void replaceEmployee(int employee, const Date& date, const RunLines& lines);
    // The same for the lines alone: the observation of the date stays.
    void replaceLines(int employee, const Date& date, const RunLines& lines);
    // Saves the fields the pay calculation may change (OBSS, VMED).
    void saveEmployeeNote(const EmployeePay& employee);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The write lock of one company for one operation (a run, a deletion, an import): taken
// before anything is read (BEGIN IMMEDIATE), so that two stations at once give the result
// of one after the other or a clear refusal, never a mix. When the common database is
// given it is attached to the company connection as "comum", so that what the operation
// changes there (the company's processing date and day counts) commits with the lines.
// Engine errors (a lock held elsewhere, a full disk) become the file's message.
class CompanyWriteTransaction {
public:
    explicit CompanyWriteTransaction(Database& company, const std::filesystem::path& commonFile = {});
    ~CompanyWriteTransaction(); // rolls back unless committed
    CompanyWriteTransaction(const CompanyWriteTransaction&) = delete;
    CompanyWriteTransaction& operator=(const CompanyWriteTransaction&) = delete;
    bool commonAttached() const { return attached_; }
    void commit();

private:
    void detach();
    Database& company_;
    bool attached_ = false;
    bool open_ = false;
};

// SaveCompanyProcessing through the company connection, inside a CompanyWriteTransaction
// that attached the common database.
void SaveCompanyProcessingAttached(Database& company, const std::string& code, const Date& date,
                                   std::optional<double> salaryDays, std::optional<double> mealDays);

// IRS Jovem exempt income stored in the year's runs, by employee, leaving out the runs of
// `except` (the run being recomputed).
std::map<int, double> LoadIrsJovemExempt(Database& company, int year, const Date& except);
// The IRS withheld and the net pay of each employee's stored lines of a date, so that a run
// done again can say what it changed.
struct RunFigures {
    double irs = 0, net = 0;
};
std::map<int, RunFigures> LoadRunFigures(Database& company, const Date& date);

// A save refused because another station changed the lines since they were loaded.
class LinesChangedElsewhere : public UserError {
public:
    using UserError::UserError;
};

// What the employee's stored lines of the date are now, to tell later whether another
// station changed them (a run, a deletion, another manual save).
std::string StoredLinesStamp(Database& company, int employee, const Date& date);
// Manual processing: replaces the employee's lines of the date (types "A" to "D", MREF the
// line's own or the date) and, when given, saves the fields the pay calculation changed;
// the observation of the date is left alone. One transaction under the company's write
// lock; when `loadedStamp` is given and the stored lines are no longer what was loaded,
// nothing is written and the user is told. Returns the stamp of what it stored.
std::string SaveEmployeeRun(Database& company, int employee, const Date& date, const RunLines& lines,
                            const EmployeePay* changedEmployee,
                            const std::optional<std::string>& loadedStamp = std::nullopt);
// The employee's observation (`obse`) of the date; nullopt when there is no row.
std::optional<std::string> LoadObservation(Database& company, int employee, const Date& date);
// Writes the observation of the date, creating its row when missing.
void SaveObservation(Database& company, int employee, const Date& date, const std::string& text);

// What a new run of `date` over employees from..to would replace: the employees with lines
// of that date, the item lines the run will not make again (typed in manual processing: for
// a normal run the items that are not among the employee's automatic ones, for a run of one
// item, `onlyItem`, every other item) and the observations. An IRS amount put by hand is
// stored as any other IRS line, so it cannot be counted apart.
struct ExistingRun {
    int employees = 0;
    int manualLines = 0;
    int observations = 0;
    bool any() const { return employees > 0 || observations > 0; }
};
ExistingRun LoadExistingRun(Database& company, const Date& date, int from, int to,
                            std::optional<int> onlyItem = std::nullopt);

// Distinct run dates, ascending.
std::vector<Date> ListRunDates(Database& company);
// Deletes every `proc` and `obse` row dated from..to, all or nothing, under the company's
// write lock; returns how many run dates were removed.
int DeleteRunLines(Database& company, const Date& from, const Date& to);

} // namespace tavernix::store
