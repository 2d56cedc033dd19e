#pragma once
// The figures of an employee's fixed monthly items as the pay calculation's item rules give
// them, for the employee window's list; computed here so the window shows exactly what a run
// would pay.

#include <string>
#include <vector>

#include "masterdata/Employees.h"

namespace tavernix::payroll {

using masterdata::CompanyDatabases;

// One row of the employee window's automatic-items list: the figures as the item rules of
// the pay calculation give them for this employee and company.
struct AutomaticItemLine {
    long long item = 0;
    std::string description;
    double quantity = 0;  // rounded to cents
    double unitValue = 0; // rounded to cents
    double total = 0;     // unrounded quantity x unrounded unit value, rounded to cents
    double enteredQuantity = 0, enteredValue = 0;
    long long quantityRule = 1, valueRule = 1;
};
std::vector<AutomaticItemLine> AutomaticItemLines(CompanyDatabases dbs, const std::string& companyCode, int employee);

} // namespace tavernix::payroll
