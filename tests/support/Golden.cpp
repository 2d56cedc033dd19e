#include "support/Golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "support/TestSupport.h"

namespace tavernix::test {

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // A missing or extra final line break is a difference too.
    if (!text.empty() && text.back() != '\n') lines.back() += "(sem fim de linha)";
    return lines;
}

} // namespace

std::string LineDiff(const std::string& expected, const std::string& got) {
    const auto a = Lines(expected), b = Lines(got);
    // The longest common subsequence of lines; outputs are small enough for the full table.
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::size_t>> common(n + 1, std::vector<std::size_t>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    struct Step {
        char mark;
        const std::string* line;
    };
    std::vector<Step> steps;
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            steps.push_back({' ', &a[i++]});
            ++j;
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            steps.push_back({'-', &a[i++]});
        } else {
            steps.push_back({'+', &b[j++]});
        }
    }
    std::string out;
    std::size_t next = 0; // the first step not shown yet
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const bool near = (steps[k].mark != ' ') || (k > 0 && steps[k - 1].mark != ' ') ||
                          (k + 1 < steps.size() && steps[k + 1].mark != ' ');
        if (!near) continue;
        if (k > next) out += "...\n";
        out += steps[k].mark;
        out += *steps[k].line + "\n";
        next = k + 1;
    }
    for (const Step& s : steps)
        if (s.mark != ' ') return out;
    return {};
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    if (what.empty()) return text;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

void ExpectGolden(const std::string& name, const std::string& bytes) {
    const auto file = FixturesDir() / name;
    const char* update = std::getenv("TAVERNIX_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") WriteFile(file, bytes);
    const std::string expected = ReadFile(file);
    ASSERT_FALSE(expected.empty()) << "missing golden file " << file
                                   << " (TAVERNIX_UPDATE_GOLDEN=1 writes it from this run)";
    if (bytes == expected) return;
    ADD_FAILURE() << "differs from " << file << " (- expected, + got):\n"
                  << LineDiff(expected, bytes)
                  << "After a deliberate change: TAVERNIX_UPDATE_GOLDEN=1, then read the diff.";
}

} // namespace tavernix::test
