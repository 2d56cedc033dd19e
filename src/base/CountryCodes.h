#pragma once
// The two-letter country codes of ISO 3166-1, which the single report's table of countries and
// the banks use.

#include <string>
#include <string_view>
#include <vector>

namespace tavernix {

// In alphabetical order.
const std::vector<std::string>& IsoCountryCodes();
// Two capital letters of the list ("PT", "BR"); lower case is not a code.
bool IsIsoCountryCode(std::string_view code);

} // namespace tavernix
