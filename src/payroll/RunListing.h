#pragma once
// An employee's stored run as a payroll clerk reads it: one row per line with item,
// description, quantity, unit value, total and type, then the totals and the net pay.

#include <map>
#include <string>

#include "payroll/PayCalculation.h"

namespace tavernix::payroll {

// Euros with two decimals in the Portuguese way: "1.234,56".
std::string FormatEuros(double amount);

struct RunTotals {
    double salary = 0, meal = 0, other = 0, earnings = 0;
    double socialSecurity = 0, irs = 0, surcharge = 0, unionFee = 0, insurance = 0, deductions = 0;
    double net = 0;
    double employerCharges = 0;
};
RunTotals ComputeRunTotals(const RunLines& lines);

std::string FormatEmployeeRun(const CompanyPay& company, const EmployeePay& employee, const Date& date,
                              const RunLines& lines, const ItemTable& items,
                              const std::map<int, std::string>& groupNames);

} // namespace tavernix::payroll
