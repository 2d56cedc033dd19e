#pragma once
// The one way amounts and numbers become text and text becomes numbers, whatever the process
// locale: grids, payslips, maps, command-line lines, table pages and file fields all go
// through here, so 2.675 is "2,68" everywhere (RoundToDecimals first, then the digits).

#include <optional>
#include <string>
#include <string_view>

namespace tavernix {

// Portuguese form: "." between thousands, "," before the decimals, "-" in front of a
// negative amount and never "-0,00". The value is rounded with RoundToDecimals first;
// decimals outside 0..4 count as 0..4.
std::string FormatAmount(double value, int decimals = 2);
// Blank for zero (payslip and map columns leave zero cells empty).
std::string FormatAmountOrBlank(double value, int decimals = 2);
// As FormatAmount with two decimals, without the trailing zeros of the decimals ("1,5", "2").
std::string FormatQuantity(double value);
// Plain digits with a point and exactly `decimals` decimals, for machine-read files
// ("2450.00"): rounded with RoundToDecimals, no grouping, never "-0.00".
std::string FormatPlain(double value, int decimals = 2);
// A percentage as shown beside a rate: "15,46 %".
std::string FormatPercent(double value, int decimals = 2);

// Reads an amount a person or a file wrote: "2.450,00", "2450,00", "2450.00", "-3", " 12 ".
// A single "." or "," with one to four digits after it is the decimal mark; otherwise "."
// groups thousands. Nothing for an empty text, other characters, or a value that is not
// finite.
std::optional<double> ParseAmount(std::string_view text);

// No amount of a payroll reaches ten million euros: anything beyond is a typing slip or a
// hostile value that would fall outside the tax tables and be withheld at 0 %.
inline constexpr double kMoneyLimit = 9999999.99;
// An amount typed for `field` (its caption, for the message): ParseAmount's forms, within
// ±kMoneyLimit. UserError naming the field otherwise.
double ParseFieldAmount(std::string_view text, const std::string& field);
// Reads a number a machine wrote ("1500", "-2.675", "1e3", blanks around allowed), with the
// point as the decimal mark whatever the locale. Nothing unless the whole text is a finite
// number.
std::optional<double> ParsePlain(std::string_view text);

} // namespace tavernix
