#include <gtest/gtest.h>

#include "payroll/tax/Layoff.h"

using namespace tavernix;
using namespace tavernix::payroll;

namespace {
Currency eur(double v) {
    return Currency::fromDouble(v);
}
} // namespace

TEST(Layoff, HalfTimeAtTheMinimumWageGetsTheExtraCent) {
    const LayoffResult r = CalculateLayoff({1000.00, 50, 30, 760.00, 2280.00});
    EXPECT_EQ(r.worked, eur(500.00));
    EXPECT_EQ(r.twoThirds, eur(666.67));
    EXPECT_EQ(r.floor, eur(760.00));
    EXPECT_EQ(r.minimumDue, eur(760.00));
    EXPECT_EQ(r.compensation, eur(260.00));
    EXPECT_DOUBLE_EQ(r.socialSecurity, 182.00);
    EXPECT_EQ(r.employer, eur(78.00));
    EXPECT_DOUBLE_EQ(r.salaryDays, 15.0);
    EXPECT_DOUBLE_EQ(r.compensationDays, 15.0);
    EXPECT_DOUBLE_EQ(r.salaryDaily, 33.33);
    EXPECT_EQ(r.salaryTotal, eur(499.95));
    // 499.95 + 259.95 = 759.90 falls short of 760.00: one cent more a day.
    EXPECT_DOUBLE_EQ(r.compensationDaily, 17.34);
    EXPECT_EQ(r.compensationTotal, eur(260.10));
}

TEST(Layoff, EdgeCases) {
    struct Case {
        const char* what;
        LayoffInput in;
        double worked, minimumDue, compensation, salaryDaily, compensationDaily;
    };
    const Case cases[] = {
        // Two thirds of 3000.00 is 2000.00, above the ceiling of 1905.00; nothing worked.
        {"no work, capped", {3000.00, 0, 30, 760.00, 1905.00}, 0.00, 1905.00, 1905.00, 0.00, 63.50},
        {"full time: no compensation", {1200.00, 100, 30, 760.00, 1905.00}, 1200.00, 800.00, 0.00, 40.00, 0.00},
        {"pay below the minimum wage", {700.00, 40, 30, 760.00, 1905.00}, 280.00, 700.00, 420.00, 23.33, 23.34},
        {"two thirds above the minimum wage",
         {1500.00, 20, 30, 760.00, 1905.00},
         300.00,
         1000.00,
         700.00,
         50.00,
         29.17},
        {"31 days of reference", {900.00, 60, 31, 760.00, 1905.00}, 540.00, 760.00, 220.00, 29.03, 17.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LayoffResult r = CalculateLayoff(c.in);
        EXPECT_EQ(r.worked, eur(c.worked));
        EXPECT_EQ(r.minimumDue, eur(c.minimumDue));
        EXPECT_EQ(r.compensation, eur(c.compensation));
        EXPECT_DOUBLE_EQ(r.salaryDaily, c.salaryDaily);
        EXPECT_DOUBLE_EQ(r.compensationDaily, c.compensationDaily);
        // The two lines never pay less than the minimum due (unless it was all worked).
        if (r.compensation > Currency{}) {
            EXPECT_GE(r.salaryTotal + r.compensationTotal, r.minimumDue);
        }
        EXPECT_EQ(r.employer + eur(r.socialSecurity), r.compensation);
    }
}

TEST(Layoff, DaysThatLeaveNothingToDivideGiveNoDailyValue) {
    // 0.1 % of 30 days rounds to 0.0 days: the worked pay has no days to spread over.
    const LayoffResult r = CalculateLayoff({2000.00, 0.1, 30, 760.00});
    EXPECT_DOUBLE_EQ(r.salaryDays, 0.0);
    EXPECT_DOUBLE_EQ(r.salaryDaily, 0.0);
    EXPECT_EQ(r.worked, eur(2.00));
}
