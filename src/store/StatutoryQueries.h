#pragma once
// What the declarations read of the company list, the company's file and its reference
// tables, and the annual income they keep per employee (table rend). Rows come back as
// stored; the declarations decide how each field is written.

#include <optional>
#include <string>
#include <vector>

#include "store/Row.h"

namespace tavernix::store {

class Database;

// The company's row of the company list; nothing when the code is not in it.
std::optional<Row> CompanyListRow(Database& common, const std::string& code);
// The establishment of the lowest code, the one whose tax office the declarations name.
std::optional<Row> FirstEstablishment(Database& company);
// Every row of a table of codes ("esta", "cate", "regi", "prof", ...): the program's own names only.
std::vector<Row> ReferenceRows(Database& db, const std::string& table);
// The codes of the situations the staff tables know (common table situ).
std::vector<Row> SituationCodes(Database& common);
// Every employee's number, name and taxpayer number (CODI, NOME, NFiscal).
std::vector<Row> EmployeeTaxIdentities(Database& company);
// The employee fields the staff tables write for each worker.
std::vector<Row> StaffTableEmployees(Database& company);
// The insurer's row (table segu) of the code given; nothing when there is none.
std::optional<Row> InsurerRow(Database& company, const std::string& code);

// One employee's yearly total of one kind of income, as the annual declaration computes it.
struct AnnualIncomeTotal {
    long long employee = 0;
    long long type = 0; // C_REND
    double vsuj = 0, vret = 0, descontos = 0, sindicato = 0, taxa = 0;
};
// Writes each total over the employee's row of that year and kind (the first one, when an
// earlier build left more), or adds the row: all of them or none.
void SaveAnnualIncomeTotals(Database& company, int year, const std::vector<AnnualIncomeTotal>& totals);
// Deletes the year's rows of the employees from..to; returns how many went.
int DeleteAnnualIncome(Database& company, int year, int fromEmployee, int toEmployee);
// The stored rows, of one employee or of all, by employee, year and kind.
std::vector<Row> AnnualIncomeRows(Database& company, std::optional<int> employee);

} // namespace tavernix::store
