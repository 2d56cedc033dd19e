#pragma once
// One employee's pay for one run: the item-line rules and PayCalculation, which turns
// the earning and deduction lines (plus the summary of earlier runs of the month) into the
// employee's deductions and the employer's charges.
//
// Amounts are doubles rounded to cents with RoundToDecimals at exactly the places the
// rules round; changing the order of an operation changes stored cents.

#include <functional>
#include <string>
#include <vector>

#include "store/PayInputs.h"
#include "store/RunLine.h"

namespace tavernix::payroll {

// The run's lines and the pay inputs are the store's records; the payroll reckons in them.
using store::CompanyPay;
using store::EmployeePay;
using store::IsStoredType;
using store::ItemRow;
using store::ItemTable;
using store::kComputedItem;
using store::RegimeRow;
using store::RegimeTable;
using store::RunLine;
using store::RunLines;
using store::StoredRunLine;
namespace group = store::group;
namespace summary = store::summary;

// Net pay: earnings less deduction items less the computed deductions of groups 30 to 35.
double NetPay(const RunLines& lines);

// Quantity of a line by the item's quantity rule (Q_FORM).
double ItemQuantity(int qForm, double entered, const CompanyPay& company);
// True for a holiday or Christmas subsidy counted in days of salary: its days may be typed, so
// that a proportional subsidy (admission or leaving year) can be entered.
bool ItemTakesSubsidyDays(const ItemRow& item);
// The item as it takes a typed quantity and unit value: a subsidy in days takes the days typed.
// Throws UserError (naming the item) when a quantity or unit value is typed that the item
// computes itself and the typed one differs: such a change is refused, never ignored.
// A quantity or value of 0 is "not typed".
ItemRow ItemForTyped(const ItemRow& item, double quantity, double unitValue, const CompanyPay& company,
                     const EmployeePay& employee);
// Days of salary of `months` of service: a month of service is a twelfth of the month's days.
double DaysOfMonths(double months, const CompanyPay& company);
// Unit value of a line by the item's unit-value rule (V_FORM) and percentage.
double ItemUnitValue(const ItemRow& item, double entered, const CompanyPay& company, const EmployeePay& employee);
// Exempt amount per unit by the item's exemption rule (I_FORM), rounded to cents; the meal
// allowance limits are the company's of the processing date.
double ItemExemptPerUnit(const ItemRow& item, const EmployeePay& employee, const CompanyPay& company = {});
// Contribution class of the item's lines: 1, 2 (employer half rate), 3 (employer exempt), or none.
std::optional<int> ItemContributionClass(const ItemRow& item);

// The line of an item with the entered quantity and value; its reference month stays empty.
RunLine BuildItemLine(const ItemRow& item, double enteredQuantity, double enteredValue, const CompanyPay& company,
                      const EmployeePay& employee);

// What the withholding step is given: the IRS-subject sums of this run's lines.
struct IrsSums {
    double base = 0;          // subject values of IRS lines outside groups 4 and 5
    double keptOutOfRate = 0; // the part of base from group 10
    double subsidies = 0;     // totals of the IRS lines of groups 4 and 5
    double summaryBase = 0;   // earlier runs of the month (summary lines)
    double summaryWithheld = 0;
    double summaryOvertime = 0; // kept apart by the dated rules
    double summaryTwelfths = 0;
    double summarySubsidiesTax = 0;
    double holiday = 0;   // the part of subsidies from group 4
    double christmas = 0; // the part of subsidies from group 5
    double overtime = 0;  // subject values of overtime items (not in base)
    double twelfths = 0;  // subject values of subsidies paid in twelfths (not in subsidies)
    Date date;            // the processing date (the company's DAT_PROC)
};
// What it gives back for the IRS line.
struct IrsOutcome {
    double rate = 0;     // salary rate applied (the line's quantity)
    double lineBase = 0; // this run's IRS base including the subsidies (the line's unit value)
    double amount = 0;   // IRS withheld in this run (the line's total)
    std::string table{}; // the table used, for the line
    double jovemExempt = 0;
    std::string rates{};                 // effective rate per kind of income, as the IRS line keeps it
    std::vector<std::string> notices{};  // for the user
    std::vector<std::string> warnings{}; // for the user, about a likely wrong record
};
// The withholding step; it may update the employee's OBSS note.
using IrsStepFn = std::function<IrsOutcome(const IrsSums&, EmployeePay&)>;

struct PayContext {
    const ItemTable& items;
    const RegimeTable& regimes;
    const CompanyPay& company;
    IrsStepFn irs;
    // When given, receives the notices and warnings of the IRS step.
    std::vector<std::string>* messages = nullptr;
};

// Recomputes the computed lines of the employee in place (idempotent). Returns true when
// the employee record changed (VMED or OBSS) and must be saved.
bool PayCalculation(RunLines& lines, EmployeePay& employee, const PayContext& ctx);

} // namespace tavernix::payroll
