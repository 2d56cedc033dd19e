#pragma once
// What the withholding reads: the brackets of the income-tax tables of the common file and
// the run lines an employee already has in the month being processed.

#include <array>
#include <string>
#include <vector>

#include "base/Date.h"

namespace tavernix::store {

class Database;

// One bracket of a formula table (IRS_2023-V2 and its zones): situation CODI, upper limit ATE,
// marginal rate, the amount to deduct and its factors, the deduction per dependant.
struct FormulaBracket {
    int CODI = 0;
    double ATE = 0.0;
    double Taxa_marginal = 0.0;
    double Abate_valor = 0.0;
    double Abate_fator1 = 0.0;
    double Abate_fator2 = 0.0;
    double Abate_dependentes = 0.0;
};

// One bracket of the older percentage table (irs): the rate by dependants 0..5 or more.
struct PercentageBracket {
    int CODI = 0;
    double ATE = 0.0;
    std::array<double, 6> DEPE{};
};

// The rows of a formula table as stored (a NULL amount reads as 0). The table must exist.
std::vector<FormulaBracket> FormulaBrackets(Database& common, const std::string& table);
// The rows of the percentage table irs as stored. The table must exist.
std::vector<PercentageBracket> PercentageBrackets(Database& common);

// One run line of the month as the month's withholding summary reads it.
struct MonthRunLine {
    Date DATA;
    int C_GRUP = 0;
    std::string C_TIPO;
    double VALO = 0.0;
    double TOTA = 0.0;
};
// The employee's lines dated from..to but not on `except` (the run being processed), by date.
std::vector<MonthRunLine> EmployeeRunLinesBetween(Database& company, int employee, const Date& from, const Date& to,
                                                  const Date& except);

} // namespace tavernix::store
