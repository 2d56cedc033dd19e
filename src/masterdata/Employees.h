#pragma once
// Employees of the current company (table func of the company database), their fixed
// monthly items (auto) and what hangs off them (feri, proc, rend, obse).

#include <optional>
#include <string>
#include <vector>

#include "masterdata/FieldRules.h"
#include "store/Row.h"

namespace tavernix::store {
class Database;
}

namespace tavernix::masterdata {

// Both databases an employee touches: the company's own and the common one, where some of
// the reference tables (sind, habi, prof, situ, irt) and the items (abon) live.
struct CompanyDatabases {
    store::Database& common;
    store::Database& company;
};

struct EmployeeSummary {
    int number = 0;
    std::string name;
    bool active = true;
    std::string nif;
    double salary = 0;
};

// The new-employee dialog's proposal: 1 with no employees, else the highest + 1, or 0 when
// the highest is 9999 (0 is then refused until another number is typed).
int ProposeEmployeeNumber(store::Database& company);

enum class EmployeeNumberCheck { Ok, Zero, OutOfRange, Exists };
EmployeeNumberCheck CheckNewEmployeeNumber(store::Database& company, long long number);
// " Erro de duplicação": "Já existe um funcionário com o numero N".
std::string DuplicateEmployeeMessage(long long number);

struct NewEmployee {
    int number = 0;
    std::string name;
    double salary = 0;
    double mealAllowance = 0;
};

// The record the new-employee dialog starts, completed with the defaults this program
// proposes for the fields the dialog leaves empty (not married, one holder, 40 hours, and
// the lowest code of each reference table), so that it can be saved as it stands.
store::Row NewEmployeeRecord(CompanyDatabases dbs, const NewEmployee& input);

// Saves the automatic items of the new-employee dialog at once: item 1 for a salary above
// 0, item 3 for a meal allowance above 0.
void AddNewEmployeeAutomaticItems(store::Database& company, const NewEmployee& input);

// The employee window's rules: required fields, ranges, sizes, fixed lists.
const std::vector<FieldRule>& EmployeeRules();

// Every check the employee window makes before saving: field rules, the codes pointing into
// existing rows of their tables, and (for a new record) a free number.
std::vector<FieldProblem> ValidateEmployee(CompanyDatabases dbs, store::Row& row, bool isNew);

// Validates and stores; throws UserError with every problem found, nothing stored then.
void SaveNewEmployee(CompanyDatabases dbs, store::Row row);
// asRead: the record as the window read it; the save is refused (ChangedByOtherError) when
// another station changed or deleted it since. Without it, the record as read now.
void UpdateEmployee(CompanyDatabases dbs, int number, store::Row changes,
                    const std::optional<store::Row>& asRead = std::nullopt);

std::optional<store::Row> LoadEmployee(store::Database& company, int number);
std::vector<EmployeeSummary> ListEmployees(store::Database& company);

// Salary x 12 / (hours x 52), rounded to cents; nullopt when either is empty or zero (the
// hourly wage is then left as it was).
std::optional<double> HourlyWage(std::optional<double> salary, std::optional<double> weeklyHours);

// Adds a fixed monthly item. Quantity and unit value are kept only when the item's rules
// let the user give them (rule 1); otherwise they are stored as 0. Refuses an unknown
// employee (unless the employee is still being created in the employee window) or item,
// and an item the employee already has.
void AddAutomaticItem(CompanyDatabases dbs, int employee, int item, double quantity, double unitValue,
                      bool employeeMustExist = true);

// Holiday periods of an employee, oldest first.
struct HolidayPeriod {
    std::string start, end; // ISO dates
};
std::vector<HolidayPeriod> HolidayPeriods(store::Database& company, int employee);
// Adds or replaces (when `asRead` names the period as the window read it) a holiday period;
// the end may not come before the start. A period another station changed or deleted since it
// was read is refused, not overwritten.
void SaveHolidayPeriod(store::Database& company, int employee, const std::string& start, const std::string& end,
                       const std::optional<HolidayPeriod>& asRead = std::nullopt);
void DeleteHolidayPeriod(store::Database& company, int employee, const HolidayPeriod& asRead);

// Replaces the entered quantity and value of a fixed item, or (with a new item code) moves
// the row to another item, applying the item's rules as AddAutomaticItem does. asRead is the
// row as the window read it: a row another station changed or deleted meanwhile is refused.
void UpdateAutomaticItem(CompanyDatabases dbs, int employee, int oldItem, int newItem, double quantity,
                         double unitValue, const store::Row& asRead);
// asRead: the row as the window read it; one another station changed or deleted is refused.
void DeleteAutomaticItem(store::Database& company, int employee, int item, const store::Row& asRead);

// Removes the employee with its fixed items, holidays, processing lines, annual income
// accumulations and notes, all in one transaction. asRead is the record as the window read
// it (without it, as read now): a record another station changed since is refused and
// nothing is removed.
void DeleteEmployee(store::Database& company, int number, const std::optional<store::Row>& asRead = std::nullopt);

} // namespace tavernix::masterdata
