#pragma once
// Independent checks of the fixed-width declaration files, written from the published layouts
// (record lengths, record order, counters, totals against the detail records). They read the
// bytes as written (Windows-1252, CR LF) and return the problems found, empty when none.

#include <string>
#include <vector>

namespace tavernix::test {

std::vector<std::string> SplitRecords(const std::string& bytes, std::vector<std::string>* problems);

// groupTotalsAreSums: the R3 totals are expected to equal the sum of the R2 amounts (true for the
// files made from processed runs, where no line of a group is negative).
std::vector<std::string> CheckDriFile(const std::string& bytes, bool groupTotalsAreSums);
std::vector<std::string> CheckInsuranceFile(const std::string& bytes, bool groupTotalsAreSums);
std::vector<std::string> CheckDmrFile(const std::string& bytes);
std::vector<std::string> CheckDarcFile(const std::string& bytes);
std::vector<std::string> CheckStaffTablesText(const std::string& bytes);

} // namespace tavernix::test
