#include <gtest/gtest.h>

#include "base/Helpers.h"
#include "payroll/Demo.h"
#include "support/TestSupport.h"

using namespace tavernix;
using tavernix::test::RunCli;
using tavernix::test::TempDir;

namespace {
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::vector<std::string> Args(const TempDir& home, std::vector<std::string> rest) {
    rest.insert(rest.begin(), {"--home", home.path().string()});
    return rest;
}
} // namespace

TEST(PayrollDemo, WorkingDaysLeaveOutWeekendsAndNationalHolidays) {
    struct Case {
        Date month;
        int days;
    } cases[] = {
        {Date(2026, 11, 1), 21}, // 1 November on a Sunday
        {Date(2026, 12, 1), 20}, // 1, 8 and 25 December on weekdays
        {Date(2026, 4, 1), 21},  // Good Friday 3 April; 25 April on a Saturday
        {Date(2026, 6, 1), 20},  // Corpus Christi 4 June and 10 June
        {Date(2024, 2, 1), 21},  // leap February, Carnival is not a national holiday
    };
    for (const auto& c : cases)
        EXPECT_EQ(payroll::WorkingDaysInMonth(c.month), c.days) << c.month.toIso();
}

TEST(PayrollCli, DemoMonthReadsAsAClerkExpects) {
    TempDir home;
    auto demo = RunCli(Args(home, {"demo"}));
    ASSERT_EQ(demo.exitCode, 0) << demo.err;
    EXPECT_TRUE(Has(demo.out, "   Processados 19 funcionários.")) << demo.out; // one of twenty is inactive

    const Date runDate = LastDayOfMonth(FirstDayOfMonth(Date::today()).addDays(-1));
    const int mealDays = payroll::WorkingDaysInMonth(runDate);
    auto lines = RunCli(Args(home, {"lines", "--company", "001", "--employee", "3", "--date", runDate.toIso()}));
    ASSERT_EQ(lines.exitCode, 0) << lines.err;
    // 1 200,00 single, no dependants: 11 % Social Security, IRS of the table of the run's
    // date (November 2026: half of 96,22, 48,00 at 4,01 %), meal allowance of 6,00 a day
    // wholly exempt, 23,75 % employer.
    auto irs = RunCli(Args(home, {"withholding", "--date", runDate.toIso(), "--zone", "continente", "--married", "N",
                                  "--holders", "1", "--disabled", "N", "--dependants", "0", "--income", "1200"}));
    ASSERT_EQ(irs.exitCode, 0) << irs.err;
    const std::string irsAmount = irs.out.substr(0, irs.out.find(" €"));
    const std::string irsRate = irs.out.substr(irs.out.find('(') + 1, irs.out.find(')') - irs.out.find('(') - 1);
    EXPECT_TRUE(Has(lines.out, "1.200,00        132,00  C")) << lines.out;
    EXPECT_TRUE(
        Has(lines.out, irsRate + "      1.200,00" + std::string(14 - irsAmount.size(), ' ') + irsAmount + "  C"))
        << lines.out << irs.out;
    if (runDate == Date(2026, 11, 30)) {
        EXPECT_EQ(irs.out, "48,00 € (4,01 %)\n");
    }
    EXPECT_TRUE(Has(lines.out, "1.200,00        285,00  D")) << lines.out;
    const std::string meal = std::to_string(6 * mealDays) + ",00";
    EXPECT_TRUE(Has(lines.out, "6,00        " + meal + "  A")) << lines.out;
    const std::string net = std::to_string(1200 + 6 * mealDays - 132 - std::stoi(irsAmount));
    EXPECT_TRUE(Has(lines.out, net.substr(0, 1) + "." + net.substr(1) + ",00")) << lines.out;

    auto again = RunCli(Args(home, {"demo"}));
    EXPECT_NE(again.exitCode, 0);
    EXPECT_TRUE(Has(again.err, "A firma 001 já existe")) << again.err;
}

TEST(PayrollCli, RunsAndBadInputLeaveTheStoredRunsAlone) {
    TempDir home;
    ASSERT_EQ(RunCli(Args(home, {"demo"})).exitCode, 0);
    const Date runDate = LastDayOfMonth(FirstDayOfMonth(Date::today()).addDays(-1));
    const Date special = FirstDayOfMonth(runDate).addDays(14);

    auto sp = RunCli(Args(home, {"process", "special", "--company", "001", "--date", special.toDisplay(), "--item", "5",
                                 "--quantity", "15", "--from", "1", "--to", "2"}));
    ASSERT_EQ(sp.exitCode, 0) << sp.err;
    EXPECT_TRUE(Has(sp.out, "   Processados 2 funcionários."));

    auto list = RunCli(Args(home, {"runs", "list", "--company", "001"}));
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // A run dated before the month's run does not take its place as the current one.
    EXPECT_TRUE(Has(list.out, runDate.toDisplay() + "  (actual)")) << list.out;
    EXPECT_TRUE(Has(list.out, special.toDisplay())) << list.out;
    EXPECT_FALSE(Has(list.out, special.toDisplay() + "  (actual)")) << list.out;

    struct Bad {
        std::vector<std::string> args;
        std::string message;
    } bad[] = {
        {{"process", "normal", "--company", "002", "--date", runDate.toIso()}, "A firma 002 não existe."},
        {{"process", "normal", "--company", "1000", "--date", runDate.toIso()}, "Código de firma inválido"},
        {{"process", "normal", "--company", "001", "--date", "2026-02-30"}, "Data inválida em --date"},
        {{"process", "normal", "--company", "001", "--date", runDate.toIso(), "--from", "5", "--to", "3"},
         "Não há funcionários activos"},
        {{"process", "special", "--company", "001", "--date", runDate.toIso(), "--item", "88", "--quantity", "1"},
         "O abono 88 não existe na tabela de abonos."},
        {{"lines", "--company", "001", "--employee", "77", "--date", runDate.toIso()}, "O funcionário 77 não existe"},
        {{"runs", "delete", "--company", "001", "--from", "31-13-2026", "--to", runDate.toIso()},
         "Data inválida em --from"},
    };
    for (const auto& b : bad) {
        auto r = RunCli(Args(home, b.args));
        EXPECT_NE(r.exitCode, 0) << b.args[0];
        EXPECT_TRUE(Has(r.err, b.message)) << r.err;
    }
    EXPECT_EQ(RunCli(Args(home, {"runs", "list", "--company", "001"})).out, list.out);

    auto del =
        RunCli(Args(home, {"runs", "delete", "--company", "001", "--from", special.toIso(), "--to", special.toIso()}));
    ASSERT_EQ(del.exitCode, 0) << del.err;
    EXPECT_TRUE(Has(del.out, "Apagado 1 processamento entre")) << del.out;
    list = RunCli(Args(home, {"runs", "list", "--company", "001"}));
    EXPECT_FALSE(Has(list.out, special.toDisplay())) << list.out;
    EXPECT_TRUE(Has(list.out, runDate.toDisplay())) << list.out;
}

// The amount beside a caption of the totals panel the manual commands print.
static std::string Panel(const std::string& out, const std::string& caption) {
    const auto at = out.find("\n" + caption);
    if (at == std::string::npos) return {};
    const auto end = out.find('\n', at + 1);
    std::string rest = out.substr(at + 1 + caption.size(), end - at - 1 - caption.size());
    return rest.substr(rest.find_first_not_of(' '));
}

TEST(PayrollCli, ManualChangesOfOneEmployeeAreRecomputedAndStored) {
    TempDir home;
    ASSERT_EQ(RunCli(Args(home, {"demo"})).exitCode, 0);
    const std::vector<std::string> who = {"--company", "001", "--employee", "3"};
    auto with = [&](std::vector<std::string> command) {
        command.insert(command.end(), who.begin(), who.end());
        return RunCli(Args(home, command));
    };
    auto absence = with({"manual", "add", "--item", "32", "--quantity", "1"});
    ASSERT_EQ(absence.exitCode, 0) << absence.err;
    // A day of 1 200,00 a month; Social Security falls from 132,00 to 11 % of 1 160,00.
    EXPECT_TRUE(Has(absence.out, "40,00")) << absence.out;
    EXPECT_EQ(Panel(absence.out, "Segurança Social :"), "127,60") << absence.out;

    auto irs = with({"manual", "irs", "--amount", "99,50"});
    ASSERT_EQ(irs.exitCode, 0) << irs.err;
    EXPECT_EQ(Panel(irs.out, "I. R. S. :"), "99,50") << irs.out;
    auto obs = with({"manual", "obs", "--text", "Faltou no dia 12"});
    ASSERT_EQ(obs.exitCode, 0) << obs.err;

    auto shown = with({"manual", "show"});
    EXPECT_EQ(Panel(shown.out, "I. R. S. :"), "99,50") << "the override was stored";
    EXPECT_TRUE(Has(shown.out, "Falta (dias vencimento)")) << shown.out;

    auto bad = with({"manual", "change", "--line", "1", "--item", "7777"});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_TRUE(Has(bad.err, "O código de ABONO não foi encontrado na tabela !")) << bad.err;
    auto gone = with({"manual", "delete", "--line", "99"});
    EXPECT_NE(gone.exitCode, 0);
    EXPECT_TRUE(Has(gone.err, "A linha 99 não existe")) << gone.err;
    EXPECT_EQ(with({"manual", "show"}).out, shown.out) << "refused changes leave the run as it was";
}
