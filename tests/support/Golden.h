#pragma once
// Golden files: the expected bytes of a file or of what the command line prints, compared
// whole. After a deliberate change, rewrite them with
//     TAVERNIX_UPDATE_GOLDEN=1 ctest --test-dir build -R <test>
// and read `git diff tests/fixtures` before committing: the diff is the change a user sees.

#include <string>

namespace tavernix::test {

// Compares `bytes` with tests/fixtures/<name> (e.g. "golden/runs_list.txt"); on a difference
// the failure shows the lines that differ, expected (-) against got (+).
void ExpectGolden(const std::string& name, const std::string& bytes);

// The lines of `expected` and `got` that differ, in the order of the texts, with a line of
// context around each run of differences; empty when they are equal.
std::string LineDiff(const std::string& expected, const std::string& got);

// `text` with every occurrence of `what` replaced by `with`: what a golden output may not
// hold as it varies from run to run (a temporary folder).
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with);

} // namespace tavernix::test
