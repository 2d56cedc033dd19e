// What a clerk reads from the command line, compared whole with golden files
// (tests/fixtures/golden): the summary of a run, an employee's lines, the withholding with
// its calculation, and the list of runs. The demonstration company is made for a fixed day,
// so nothing in these outputs depends on when the tests run; only the temporary program
// folder varies, and it is shown as <pasta>.
// Rewrite them after a deliberate change with TAVERNIX_UPDATE_GOLDEN=1 (see support/Golden.h).

#include <gtest/gtest.h>

#include "support/DemoYear.h"
#include "support/Golden.h"

using namespace tavernix;
using tavernix::test::ExpectGolden;
using tavernix::test::ReplaceAll;

namespace {

// Standard output, then what went to standard error under a line of its own, with the
// temporary program folder as <pasta>.
class CommandLineOutput : public test::DemoYearSuite {
protected:
    static std::string Output(const std::vector<std::string>& args) {
        const auto r = Cli(args);
        std::string text = r.out;
        if (!r.err.empty()) text += "--- erro padrão ---\n" + r.err;
        return ReplaceAll(text, home_->path().string(), "<pasta>");
    }
};

} // namespace

TEST_F(CommandLineOutput, ARunDoneAgainAndTheNextMonthsRun) {
    // December again changes nothing; January 2027 runs before that year's tables are loaded.
    ExpectGolden("golden/process_normal_2026_12_again.txt",
                 Output({"process", "normal", "--company", "001", "--date", "31-12-2026"}));
    ExpectGolden("golden/process_normal_2027_01.txt",
                 Output({"process", "normal", "--company", "001", "--date", "31-01-2027"}));
    ExpectGolden("golden/runs_list.txt", Output({"runs", "list", "--company", "001"}));
}

TEST_F(CommandLineOutput, AnEmployeesLinesOfARun) {
    // Employee 3: single, no dependants, 1 200,00 a month; employee 1 has the fixed items.
    ExpectGolden("golden/lines_employee_3_2026_12.txt",
                 Output({"lines", "--company", "001", "--employee", "3", "--date", "31-12-2026"}));
    ExpectGolden("golden/lines_employee_1_2026_11.txt",
                 Output({"lines", "--company", "001", "--employee", "1", "--date", "30-11-2026"}));
}

TEST_F(CommandLineOutput, TheWithholdingWithItsCalculation) {
    ExpectGolden("golden/withholding_trace_2026_12.txt",
                 Output({"withholding", "--trace", "--date", "2026-12-31", "--zone", "continente", "--married", "N",
                         "--holders", "1", "--disabled", "N", "--dependants", "1", "--income", "2000"}));
    ExpectGolden("golden/withholding_trace_2026_11_madeira.txt",
                 Output({"withholding", "--trace", "--date", "2026-11-30", "--zone", "madeira", "--married", "S",
                         "--holders", "2", "--disabled", "N", "--dependants", "0", "--income", "1500"}));
}
