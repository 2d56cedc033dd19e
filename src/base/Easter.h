#pragma once
// The moving holidays (Good Friday, Corpus Christi, the banks' Easter Monday) are counted
// from Easter Sunday.

#include "base/Date.h"

namespace tavernix {

// Easter Sunday of a Gregorian year.
Date EasterSunday(int year);

} // namespace tavernix
