#pragma once
// Small stateless helpers shared by the whole program: money rounding, fixed-width text,
// the Portuguese taxpayer-number check and month bounds. Stored amounts and declaration
// files depend on their exact behaviour.

#include <optional>
#include <string>
#include <string_view>

#include "base/Date.h"

namespace tavernix {

// Rounds to 0..4 decimals on the double exactly as computed: positive halves go up,
// negative values are truncated towards zero. Any other decimals count means 0.
double RoundToDecimals(int decimals, double value);

// The text repeated count times (empty for a count of 0 or less).
std::string RepeatText(std::string_view text, int count);

// Left-aligned, blank-padded, cut to exactly width characters (UTF-8 characters, not bytes).
std::string FixedWidth(std::string_view text, int width);

// False for an empty text; true when every character is a decimal digit.
bool IsAllDigits(std::string_view text);

// Portuguese taxpayer number check (any other country is accepted).
bool IsValidNif(std::string_view number, std::string_view country);

// "," or "." as the current C locale writes the decimal separator.
std::string DecimalSeparatorText();

Date FirstDayOfMonth(const Date& d);
Date LastDayOfMonth(const Date& d);

// True for a missing value or zero.
bool IsNullOrZero(const std::optional<double>& value);

// Number of UTF-8 characters in a text (what a text(n) field counts).
std::size_t Utf8Length(std::string_view text);
// The first n UTF-8 characters of a text.
std::string Utf8Left(std::string_view text, std::size_t n);

std::string ToUpperAscii(std::string_view text);
// Upper case for the Portuguese letters too (á -> Á, ç -> Ç ...), leaving others alone.
std::string ToUpperPt(std::string_view text);
std::string Trim(std::string_view text);

} // namespace tavernix
