#pragma once
// What a payslip print reads besides Recibos.SQL: the selection that text left (MEMORY.CS98,
// MEMORY.CS99), the run lines of the selected employees, the item descriptions and the
// records printed beside each employee's lines.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "store/Row.h"

namespace tavernix::store {

class Database;

// One stored run line (table proc) as the payslip folding reads it.
struct PayslipRunLine {
    int C_FUNC = 0;
    Date DATA;
    std::string C_TIPO;
    int C_GRUP = 0;
    int C_ABON = 0;
    double QUAN = 0;
    double VALO = 0;
    double TOTA = 0;
    std::string TaxasIRS; // of the IRS line: the effective rate per kind of income
};

// The employees Recibos.SQL selected, in its order.
std::vector<int> SelectedPayslipEmployees(Database& company);
// Their names by number.
std::map<int, std::string> SelectedEmployeeNames(Database& company);
// The description of every item (common table abon) by code.
std::map<int, std::string> ItemDescriptions(Database& common);
// The selected employees' lines of the processing date, by employee and in the order stored.
std::vector<PayslipRunLine> SelectedRunLines(Database& company, const Date& processingDate);

// The row of `table` whose CODI is the code given, matched as text and then as a number; no
// row when the code is empty or unknown. The table is the program's own name.
ResultSet RowByCode(Database& db, const std::string& table, const std::string& codeText);
// The employee's base salary (func.VENC); nothing when the employee or the value is missing.
std::optional<double> BaseSalary(Database& company, int employee);
// The observation typed for the employee on the processing date; nothing when there is none.
std::optional<std::string> PayslipObservation(Database& company, int employee, const Date& processingDate);

// One field of the year-to-date row Recibos.SQL left for an employee (MEMORY.CS99): its
// stored value and that value read as a number, as the engine reads a text or NULL (0).
struct YearToDateField {
    std::string name;
    Value value;
    double number = 0;
};
// The fields of the employee's year-to-date row; empty when there is none.
std::vector<YearToDateField> YearToDateFields(Database& company, int employee);

} // namespace tavernix::store
