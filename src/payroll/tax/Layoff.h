#pragma once
// Reduced working time under a layoff scheme: what the employer pays for the time worked,
// the minimum pay due, the compensation topping the pay up to it, its split between Social
// Security and the employer, and the two lines to enter in manual processing.

#include "base/Currency.h"

namespace tavernix::payroll {

struct LayoffInput {
    double pay = 0.0;         // N: normal monthly pay
    double percent = 0.0;     // P: share of the normal time still worked
    double days = 30.0;       // D: days of the month
    double minimumWage = 0.0; // M: the zone's minimum wage
    double ceiling = 0.0;     // the most the minimum pay due may reach (3 x M of the zone and year)
};

struct LayoffResult {
    Currency worked;             // (3) W
    Currency twoThirds;          // T
    Currency floor;              // F
    Currency minimumDue;         // (4) R
    Currency compensation;       // (5) C
    double socialSecurity = 0.0; // (6) S
    Currency employer;           // (7) E
    double salaryDays = 0.0;     // DV
    double salaryDaily = 0.0;    // UV
    Currency salaryTotal;
    double compensationDays = 0.0;  // DC
    double compensationDaily = 0.0; // UC
    Currency compensationTotal;
};

LayoffResult CalculateLayoff(const LayoffInput& input);

} // namespace tavernix::payroll
