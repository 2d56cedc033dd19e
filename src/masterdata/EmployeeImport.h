#pragma once
// Import of employees from a CSV file (UTF-8; "," or ";" as separator, taken from the
// header line). The header names func columns; every row is checked like the employee
// window checks a new record, and the file is stored whole or not at all.

#include <filesystem>
#include <string>
#include <vector>

#include "masterdata/Employees.h"

namespace tavernix::masterdata {

struct ImportProblem {
    int line = 0;       // line of the file, the header being line 1
    std::string column; // empty for a problem of the whole line
    std::string message;
};

struct ImportResult {
    int imported = 0;
    std::vector<ImportProblem> problems; // nothing was stored when not empty
};

// Each row is a new employee: the values a new employee starts with, then the file's
// values over them; the automatic items of the salary (1) and meal allowance (3) are added
// as the new-employee dialog adds them.
ImportResult ImportEmployeesCsv(CompanyDatabases dbs, const std::filesystem::path& file);
ImportResult ImportEmployeesCsvText(CompanyDatabases dbs, const std::string& text);

// "linha 3, campo \"Casado\": ..." lines.
std::string FormatImportProblems(const std::vector<ImportProblem>& problems);

// Splits CSV text into records of fields (quotes as in RFC 4180).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text, char separator,
                                               std::vector<int>* lineNumbers = nullptr);

} // namespace tavernix::masterdata
