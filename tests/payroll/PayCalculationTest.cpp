/*
 * Tests for payroll item rules and for PayCalculation. The item rules turn an item's quantity,
 * value and exemption formulas into a run line. PayCalculation reads those lines, sums the bases
 * their flags select, asks an injected IRS callback for the withholding and appends contribution
 * and tax lines to the same vector. NetPay then sums the result. Each test builds its own Fixture,
 * whose callback records every IrsSums it gets and withholds a tenth of base plus subsidies,
 * truncated to whole units, less what the summary line already withheld.
 */
#include <gtest/gtest.h>

#include "payroll/PayCalculation.h"

using namespace tavernix;
using namespace tavernix::payroll;

namespace {

// Builds an item from its code, group, type and three formula selectors; every other field keeps
// its default.
ItemRow Item(int code, int grup, std::string tipo, int q, int v, int i) {
    ItemRow it;
    it.CODI = code;
    it.C_GRUP = grup;
    it.C_TIPO = std::move(tipo);
    it.Q_FORM = q;
    it.V_FORM = v;
    it.I_FORM = i;
    return it;
}

// Q_FORM 2 fixes quantity 1 and V_FORM 1 takes the value passed in, so BuildItemLine with value
// 900 gives one unit of 900. The four flags put it in every base.
ItemRow Salary() {
    auto i = Item(1, group::Salary, "A", 2, 1, 1);
    i.SEGS = i.IRS = i.SIND = i.SEGU = true;
    return i;
}

struct Fixture {
    ItemTable items;
    // Regime 1 gives the employee rate 11 and the employer rate 23.75, the percentages the
    // contribution tests check.
    RegimeTable regimes{{1, RegimeRow{1, "Geral", 11, 23.75}}};
    CompanyPay company;
    EmployeePay emp;
    std::vector<IrsSums> irsCalls;
    PayContext ctx() {
        // The callback writes OBSS and returns rate 10. With base 840 and no summary line it
        // withholds 84.
        return PayContext{items, regimes, company, [this](const IrsSums& s, EmployeePay& e) {
                              irsCalls.push_back(s);
                              e.OBSS = "10.00 %";
                              return IrsOutcome{10, s.base + s.subsidies,
                                                double(long((s.base + s.subsidies) / 10)) - s.summaryWithheld};
                          }};
    }
    Fixture() {
        company.DIA_VENC = 30;
        company.DIA_ALIM = 22;
        emp.CODI = 7;
        emp.VENC = 900;
        emp.SUBA = 7.50;
        emp.C_REGI = 1;
        items[1] = Salary();
    }
};

// Returns the first line of the group, restricted to one contribution class when covid is given,
// or nullptr when none matches.
const RunLine* Find(const RunLines& lines, int grup, std::optional<int> covid = {}) {
    for (const auto& l : lines)
        if (l.grup == grup && (!covid || l.covid == covid)) return &l;
    return nullptr;
}

} // namespace

TEST(ItemRules, QuantityUnitValueAndExemptionByRule) {
    CompanyPay c;
    c.DIA_VENC = 30;
    c.DIA_ALIM = 21;
    c.VAL_DIUT = 25;
    EmployeePay e;
    e.VENC = 900;
    e.SUBA = 7.5;
    e.HORA = 5.77;
    // Q_FORM 1 and unknown selectors keep the quantity passed in; 2 fixes 1, 3 takes DIA_VENC and
    // 4 takes DIA_ALIM.
    EXPECT_EQ(ItemQuantity(1, 3.5, c), 3.5);
    EXPECT_EQ(ItemQuantity(2, 3.5, c), 1);
    EXPECT_EQ(ItemQuantity(3, 3.5, c), 30);
    EXPECT_EQ(ItemQuantity(4, 3.5, c), 21);
    EXPECT_EQ(ItemQuantity(9, 3.5, c), 3.5);

    struct Case {
        int vForm;
        double perc;
        double expected;
    } cases[] = {{1, 100, 12.34}, {2, 100, 30}, {2, 150, 45},   {3, 100, 7.5},
                 {4, 200, 11.54}, {5, 100, 25}, {0, 100, 12.34}};
    for (const auto& k : cases) {
        ItemRow i = Item(5, 3, "A", 1, k.vForm, 1);
        i.perc = k.perc;
        EXPECT_DOUBLE_EQ(ItemUnitValue(i, 12.34, c, e), k.expected) << "V_FORM " << k.vForm;
    }
    c.DIA_VENC = 0;
    // With DIA_VENC zero the V_FORM 2 value comes out 0 instead of dividing by zero.
    EXPECT_EQ(ItemUnitValue(Item(5, 3, "A", 1, 2, 1), 1, c, e), 0);

    struct Ex {
        int iForm;
        std::optional<double> isen;
        double expected;
    } ex[] = {{1, std::nullopt, 0}, {1, 4.777, 4.78}, {2, {}, 6.00}, {3, {}, 45.00},
              {4, {}, 50.20},       {5, {}, 9.60},    {6, {}, 5.20}, {7, 3.0, 3.0}};
    for (const auto& k : ex) {
        ItemRow i = Item(5, 3, "A", 1, 1, k.iForm);
        i.ISEN = k.isen;
        EXPECT_DOUBLE_EQ(ItemExemptPerUnit(i, e), k.expected) << "I_FORM " << k.iForm;
    }
}

TEST(ItemRules, MealAllowanceSubjectAboveTheExemptAmount) {
    Fixture f;
    ItemRow meal = Item(3, group::Meal, "A", 4, 3, 2);
    meal.SEGS = meal.IRS = true;
    // Q_FORM 4 gives DIA_ALIM 22 days and V_FORM 3 the 7.50 SUBA, so the total is 165.00. I_FORM 2
    // exempts 6.00 a day, leaving 165.00 - 132.00 = 33.00 subject.
    RunLine l = BuildItemLine(meal, 0, 0, f.company, f.emp);
    EXPECT_EQ(l.quan, 22);
    EXPECT_DOUBLE_EQ(l.valo, 7.5);
    EXPECT_DOUBLE_EQ(l.tota, 165.00);
    EXPECT_DOUBLE_EQ(l.vsuj, 33.00);
    EXPECT_EQ(l.covid, 1);

    f.emp.SUBA = 6.00; // at the exempt amount: nothing subject
    l = BuildItemLine(meal, 0, 0, f.company, f.emp);
    EXPECT_DOUBLE_EQ(l.tota, 132.00);
    EXPECT_EQ(l.vsuj, 0);

    ItemRow card = Item(4, group::Meal, "A", 4, 3, 5); // 9.60 on card: 7.50 entirely exempt
    card.SEGS = true;
    card.SEGS_P50 = true;
    f.emp.SUBA = 10.00;
    l = BuildItemLine(card, 0, 0, f.company, f.emp);
    EXPECT_DOUBLE_EQ(l.vsuj, 8.80); // 220.00 - 22 x 9.60
    // The contribution class follows the flags: 1 for SEGS alone, 2 with SEGS_P50, 3 with
    // SEGS_P00, and none without SEGS.
    EXPECT_EQ(l.covid, 2);
    card.SEGS_P50 = false;
    card.SEGS_P00 = true;
    EXPECT_EQ(BuildItemLine(card, 0, 0, f.company, f.emp).covid, 3);
    card.SEGS = false;
    EXPECT_FALSE(BuildItemLine(card, 0, 0, f.company, f.emp).covid.has_value());
}

TEST(PayCalculation, AbsenceCountsNegativeInEveryBaseItsFlagsSelect) {
    Fixture f;
    ItemRow absence = Item(20, group::SalaryAbsence, "B", 1, 2, 1);
    absence.SEGS = absence.IRS = absence.SIND = absence.SEGU = true;
    f.items[20] = absence;
    f.emp.SIND = 1;
    f.emp.SEGU = 2;
    f.company.TAX_SEGU = 3;
    // The absence (quantity 2 at V_FORM 2, 900 / 30 each) is 60.00, all of it subject. It counts
    // against the salary's 900 in every base.
    RunLines lines{BuildItemLine(f.items[1], 0, 900, f.company, f.emp), BuildItemLine(absence, 2, 0, f.company, f.emp)};
    EXPECT_DOUBLE_EQ(lines[1].tota, 60.00);
    EXPECT_DOUBLE_EQ(lines[1].vsuj, 60.00);

    PayCalculation(lines, f.emp, f.ctx());
    ASSERT_EQ(f.irsCalls.size(), 1u);
    EXPECT_DOUBLE_EQ(f.irsCalls[0].base, 840.00);
    // 840 x 11 % = 92.40 for the employee and 840 x 23.75 % = 199.50 for the employer. SIND 1,
    // SEGU 2 and TAX_SEGU 3 are percentages of the same 840 (8.40, 16.80, 25.20).
    EXPECT_DOUBLE_EQ(Find(lines, group::EmployeeSocialSecurity)->valo, 840.00);
    EXPECT_DOUBLE_EQ(Find(lines, group::EmployeeSocialSecurity)->tota, 92.40);
    EXPECT_DOUBLE_EQ(Find(lines, group::Union)->valo, 840.00);
    EXPECT_DOUBLE_EQ(Find(lines, group::Union)->tota, 8.40);
    EXPECT_DOUBLE_EQ(Find(lines, group::Insurance)->tota, 16.80);
    EXPECT_DOUBLE_EQ(Find(lines, group::EmployerInsurance)->tota, 25.20);
    // Neither employer line is taken off in the NetPay total below.
    EXPECT_DOUBLE_EQ(Find(lines, group::EmployerSocialSecurity)->tota, 199.50);
    // 900 - 60 - 92.40 SS - 84 IRS - 8.40 union - 16.80 insurance
    EXPECT_DOUBLE_EQ(NetPay(lines), 638.40);
}

TEST(PayCalculation, ContributionClassesAndEmployerRates) {
    struct Case {
        bool p50, p00;
        int covid;
        double erQuan, erTotal;
    } cases[] = {{false, false, 1, 23.75, 237.50}, {true, false, 2, 11.88, 118.75}, {false, true, 3, 0, 0}};
    for (const auto& k : cases) {
        Fixture f;
        f.items[1].SEGS_P50 = k.p50;
        f.items[1].SEGS_P00 = k.p00;
        RunLines lines{BuildItemLine(f.items[1], 0, 1000, f.company, f.emp)};
        PayCalculation(lines, f.emp, f.ctx());
        const RunLine* ee = Find(lines, group::EmployeeSocialSecurity, k.covid);
        const RunLine* er = Find(lines, group::EmployerSocialSecurity, k.covid);
        ASSERT_TRUE(ee && er) << k.covid;
        EXPECT_EQ(ee->rend, 13);
        EXPECT_EQ(ee->quan, 11);
        EXPECT_DOUBLE_EQ(ee->valo, 1000);
        EXPECT_DOUBLE_EQ(ee->tota, 110.00);
        EXPECT_DOUBLE_EQ(er->quan, k.erQuan);
        EXPECT_DOUBLE_EQ(er->valo, 1000);
        EXPECT_DOUBLE_EQ(er->tota, k.erTotal);
        EXPECT_EQ(er->tipo, 'D');
    }
}

TEST(PayCalculation, ComputedLinesInOrderAndIdempotent) {
    Fixture f;
    f.items[1].SEGS = true;
    ItemRow half = Item(2, 3, "A", 1, 1, 1);
    half.SEGS = half.SEGS_P50 = true;
    ItemRow zero = Item(6, 3, "A", 1, 1, 1);
    zero.SEGS = zero.SEGS_P00 = true;
    f.items[2] = half;
    f.items[6] = zero;
    f.company.TAX_SEGU = 1;
    RunLines lines{BuildItemLine(f.items[1], 0, 900, f.company, f.emp), BuildItemLine(half, 1, 100, f.company, f.emp),
                   BuildItemLine(zero, 1, 50, f.company, f.emp), RunLine{0, 0, 0, 'X', 0, 300, 20, 0, {}, {}}};
    EXPECT_TRUE(PayCalculation(lines, f.emp, f.ctx())); // VMED and OBSS filled
    EXPECT_EQ(f.emp.VMED, 900);
    ASSERT_EQ(f.irsCalls.size(), 1u);
    EXPECT_DOUBLE_EQ(f.irsCalls[0].summaryBase, 300);
    EXPECT_DOUBLE_EQ(f.irsCalls[0].summaryWithheld, 20);

    std::vector<std::pair<int, char>> order;
    for (std::size_t i = 4; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].abon, kComputedItem);
        EXPECT_EQ(lines[i].vsuj, 0);
        order.emplace_back(lines[i].grup, lines[i].tipo);
    }
    // Computed lines follow the four input lines. First come three employee lines, one per
    // contribution class, then single lines of groups 31, 33 and 34, then the employer lines in
    // the same class order.
    const std::vector<std::pair<int, char>> expected{{30, 'C'}, {30, 'C'}, {30, 'C'}, {31, 'C'}, {33, 'C'},
                                                     {34, 'C'}, {40, 'D'}, {40, 'D'}, {40, 'D'}, {41, 'D'}};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(lines[7].rend, 1);
    EXPECT_EQ(lines[4].covid, 1);
    EXPECT_EQ(lines[5].covid, 2);
    EXPECT_EQ(lines[6].covid, 3);
    EXPECT_FALSE(lines[7].covid.has_value());

    // A second run replaces its own computed lines instead of appending them again, so the vector
    // and its order stay equal.
    const RunLines first = lines;
    EXPECT_FALSE(PayCalculation(lines, f.emp, f.ctx())); // nothing new to save
    EXPECT_EQ(lines, first);
}

TEST(PayCalculation, ExemptItemsMissingItemsAndSubsidies) {
    Fixture f;
    ItemRow notSubject = Item(8, 3, "A", 1, 1, 0); // I_FORM 0: paid, never subject
    notSubject.SEGS = notSubject.IRS = true;
    ItemRow holiday = Item(30, group::HolidaySubsidy, "A", 1, 1, 0);
    holiday.IRS = holiday.SEGS = true;
    f.items[8] = notSubject;
    f.items[30] = holiday;
    RunLines lines{BuildItemLine(notSubject, 1, 200, f.company, f.emp),
                   BuildItemLine(holiday, 1, 900, f.company, f.emp)};
    RunLine orphan{77, 0, 3, 'A', 1, 50, 50, 50, {}, {}}; // item deleted since: stays, adds to nothing
    lines.push_back(orphan);
    PayCalculation(lines, f.emp, f.ctx());
    ASSERT_EQ(f.irsCalls.size(), 1u);
    // I_FORM 0 puts nothing in the base. The holiday subsidy goes to subsidies instead, so the
    // withholding is 900 / 10 = 90.
    EXPECT_EQ(f.irsCalls[0].base, 0);
    EXPECT_DOUBLE_EQ(f.irsCalls[0].subsidies, 900);
    EXPECT_EQ(Find(lines, group::EmployeeSocialSecurity), nullptr); // no base: no SS lines
    EXPECT_NE(Find(lines, group::Irs), nullptr);
    EXPECT_NE(Find(lines, group::Union), nullptr);
    EXPECT_NE(Find(lines, group::Insurance), nullptr);
    // Computed lines are appended after the input lines, so the orphan keeps its place. It still
    // counts in NetPay though it feeds no base.
    EXPECT_EQ(lines[2], orphan);
    EXPECT_DOUBLE_EQ(NetPay(lines), 200 + 900 + 50 - 90);
}

TEST(PayCalculation, NoEarningsComputesNothingAndMissingRegimeGivesZero) {
    Fixture f;
    // The C line left in the vector is removed when no earning item is present. The summary line
    // stays and the IRS callback is never called.
    RunLines onlySummary{RunLine{0, 0, 0, 'X', 0, 100, 10, 0, {}, {}}, RunLine{99, 13, 30, 'C', 11, 900, 99, 0, {}, 1}};
    PayCalculation(onlySummary, f.emp, f.ctx());
    ASSERT_EQ(onlySummary.size(), 1u);
    EXPECT_EQ(onlySummary[0].tipo, 'X');
    EXPECT_TRUE(f.irsCalls.empty());

    // Regime 42 is not in the table. The contribution lines are still written, but with rate and
    // totals 0.
    f.emp.C_REGI = 42;
    RunLines lines{BuildItemLine(f.items[1], 0, 1000, f.company, f.emp)};
    PayCalculation(lines, f.emp, f.ctx());
    const RunLine* ee = Find(lines, group::EmployeeSocialSecurity);
    const RunLine* er = Find(lines, group::EmployerSocialSecurity);
    ASSERT_TRUE(ee && er);
    EXPECT_EQ(ee->quan, 0);
    EXPECT_EQ(ee->tota, 0);
    EXPECT_EQ(er->tota, 0);
}
