#pragma once
// How amounts, quantities and rates appear on printed maps: Portuguese digit grouping
// ("1.234,56"), one formatter for every template.

#include <map>
#include <string>

namespace tavernix::reports {

// "1.234,56"; negative values keep their sign. decimals 0..4.
std::string FormatAmount(double value, int decimals = 2);
// Like FormatAmount, but empty for zero (blank columns on payslip lines).
std::string FormatAmountOrBlank(double value, int decimals = 2);
// A quantity with the decimals it needs, at most two ("22", "7,5", "1,25").
std::string FormatQuantity(double value);

// One row of a dataset as the templates see it: field name -> printed text.
using Record = std::map<std::string, std::string>;

} // namespace tavernix::reports
