#pragma once
// The values the Social Security computed for a month (typed or exported from its portal as
// CSV: NISS, nature, amount, days, contributions) against the program's declaration, per
// worker and nature, so the clerk knows what to correct before day 20.

#include <filesystem>
#include <string>
#include <vector>

#include "statutory/MonthDeclaration.h"

namespace tavernix::statutory {

struct ReportedValue {
    std::string niss, nature;
    double amount = 0, days = 0, contributions = 0; // contributions: worker's and employer's together
};

// Reads the CSV text: ";" or "," separated, one header line allowed, amounts as "1.234,56" or
// "1234.56". Throws UserError naming the line and the value that cannot be read.
std::vector<ReportedValue> ParseReportedValues(const std::string& text);

// The same from a file; one that cannot be read is a UserError naming it.
std::vector<ReportedValue> ReadReportedValues(const std::filesystem::path& file);

struct ValueDifference {
    std::string niss, name, nature;
    std::string field; // "Valor", "Dias", "Contribuições", "Só no programa", "Só na Segurança Social"
    double program = 0, reported = 0;
};
std::vector<ValueDifference> CompareWithReported(const MonthDeclaration& d, const std::vector<ReportedValue>& reported);

// A value of the difference as shown: days as a quantity ("21"), the rest as amounts.
std::string DifferenceValueText(const ValueDifference& d, double value);

std::string DifferencesText(const std::vector<ValueDifference>& list);

} // namespace tavernix::statutory
