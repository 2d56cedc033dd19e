#pragma once
// A demonstration company: "001" with twenty employees of different family situations and
// pay, processed for the previous calendar month, so that a newcomer sees a real month.

#include <string>
#include <vector>

#include "base/Date.h"
#include "payroll/Processing.h"

namespace tavernix {
class ProgramIdentity;
}

namespace tavernix::payroll {

// Working days (Monday to Friday, national holidays excluded) of the month of `d`.
int WorkingDaysInMonth(const Date& d);

struct DemoResult {
    std::string companyCode;
    Date runDate;
    int employees = 0;
    int processed = 0;
    double earnings = 0, employeeSocialSecurity = 0, irs = 0, net = 0, employerSocialSecurity = 0;
};

// Makes the installation when the program folder has none, creates company "001" and
// processes the month before `today`. Refuses (UserError) when "001" exists already.
DemoResult RunDemo(ProgramIdentity& id, const Date& today, const ProgressFn& progress = {});

} // namespace tavernix::payroll
