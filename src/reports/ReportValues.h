#pragma once
// What the templates receive: rows of printed texts. Amounts, quantities and rates are
// written by the one formatter of base/MoneyText.h ("1.234,56").

#include <map>
#include <string>

#include "base/MoneyText.h"

namespace tavernix::reports {

// One row of a dataset as the templates see it: field name -> printed text.
using Record = std::map<std::string, std::string>;

} // namespace tavernix::reports
