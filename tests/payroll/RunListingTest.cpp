#include <gtest/gtest.h>

#include "payroll/RunListing.h"

using namespace tavernix;
using namespace tavernix::payroll;

TEST(RunListing, EurosInThePortugueseWay) {
    const std::pair<double, const char*> cases[] = {{0, "0,00"},           {-0.004, "0,00"},
                                                    {7.5, "7,50"},         {1234.5, "1.234,50"},
                                                    {999.995, "1.000,00"}, {-1234567.891, "-1.234.567,89"},
                                                    {100000, "100.000,00"}};
    for (const auto& [v, text] : cases)
        EXPECT_EQ(FormatEuros(v), text) << v;
}

TEST(RunListing, TotalsByGroupAndNetPay) {
    auto line = [](int grup, char tipo, double tota) {
        RunLine l;
        l.grup = grup;
        l.tipo = tipo;
        l.tota = tota;
        return l;
    };
    const RunLines lines{line(1, 'A', 1000),   line(20, 'B', 60),  line(2, 'A', 132),  line(21, 'B', 12),
                         line(3, 'A', 50),     line(22, 'B', 20),  line(30, 'C', 110), line(31, 'C', 87),
                         line(32, 'C', 1.5),   line(33, 'C', 9.4), line(34, 'C', 3),   line(35, 'C', 2),
                         line(40, 'D', 237.5), line(41, 'D', 10),  line(0, 'X', 999)};
    const RunTotals t = ComputeRunTotals(lines);
    EXPECT_DOUBLE_EQ(t.salary, 940);
    EXPECT_DOUBLE_EQ(t.meal, 120);
    EXPECT_DOUBLE_EQ(t.other, 30);
    EXPECT_DOUBLE_EQ(t.earnings, 1090);
    EXPECT_DOUBLE_EQ(t.deductions, 212.9); // stamp duty counts although not shown alone
    EXPECT_DOUBLE_EQ(t.net, 877.1);
    EXPECT_DOUBLE_EQ(NetPay(lines), 877.1);
    EXPECT_DOUBLE_EQ(t.employerCharges, 247.5);
}
