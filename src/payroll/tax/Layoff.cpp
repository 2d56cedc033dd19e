#include "payroll/tax/Layoff.h"

#include <algorithm>

#include "base/Helpers.h"

namespace tavernix::payroll {

LayoffResult CalculateLayoff(const LayoffInput& in) {
    LayoffResult r;
    const double N = in.pay, P = in.percent, D = in.days;
    const Currency minimumWage = Currency::fromDouble(in.minimumWage);

    r.worked = Currency::fromDouble(RoundToDecimals(2, N / 100.0 * P));
    r.twoThirds = Currency::fromDouble(RoundToDecimals(2, N / 3.0 * 2.0));
    r.floor = std::max(r.twoThirds, minimumWage);
    r.minimumDue = std::min(Currency::fromDouble(N), r.floor);
    const Currency ceiling = Currency::fromDouble(in.ceiling);
    if (r.minimumDue > ceiling) r.minimumDue = ceiling;
    r.compensation = r.minimumDue - r.worked;
    if (r.compensation <= Currency{}) r.compensation = Currency{};

    const double C = r.compensation.toDouble();
    r.socialSecurity = RoundToDecimals(2, C * 0.7);
    r.employer = r.compensation - Currency::fromDouble(r.socialSecurity);

    r.salaryDays = RoundToDecimals(1, D / 100.0 * P);
    r.compensationDays = D - r.salaryDays;
    const double W = r.worked.toDouble();
    // Days of 0 (a tiny percentage, or all of the month worked) leave no daily value to divide into.
    r.salaryDaily = W > 0.0 && r.salaryDays > 0.0 ? RoundToDecimals(2, W / r.salaryDays) : 0.0;
    r.compensationDaily = C > 0.0 && r.compensationDays > 0.0 ? RoundToDecimals(2, C / r.compensationDays) : 0.0;

    r.salaryTotal = Currency::fromDouble(r.salaryDays * r.salaryDaily);
    r.compensationTotal = Currency::fromDouble(r.compensationDays * r.compensationDaily);
    // Daily values rounded to cents can leave the two lines a few cents short of the minimum
    // due; one cent more on the compensation's daily value closes the gap.
    if (r.minimumDue > r.salaryTotal + r.compensationTotal && r.compensationTotal > Currency{}) {
        r.compensationDaily = RoundToDecimals(2, r.compensationDaily + 0.01);
        r.compensationTotal = Currency::fromDouble(r.compensationDays * r.compensationDaily);
    }
    return r;
}

} // namespace tavernix::payroll
