#include "support/DocTable.h"

#include <sstream>

#include "support/TestSupport.h"

namespace tavernix::test {

namespace {

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// "| a | b |" -> {"a", "b"}; a "\|" inside a cell is a bar of the text.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (line[i] == '|') {
            cells.push_back(Trimmed(cell));
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

} // namespace

std::filesystem::path DocFile(const std::string& name) {
    return FixturesDir().parent_path().parent_path() / "docs" / name;
}

std::vector<std::vector<std::string>> DocTable(const std::filesystem::path& doc, const std::string& heading) {
    std::istringstream in(ReadFile(doc));
    std::vector<std::vector<std::string>> rows;
    bool under = false, inTable = false;
    int seen = 0;
    for (std::string line; std::getline(in, line);) {
        if (!under) {
            under = line == heading;
            continue;
        }
        if (line.rfind('#', 0) == 0) break; // the next section
        if (line.rfind('|', 0) != 0) {
            if (inTable) break;
            continue;
        }
        inTable = true;
        if (++seen <= 2) continue; // header and rule
        rows.push_back(Cells(line));
    }
    return rows;
}

std::string Unquoted(std::string cell) {
    std::erase(cell, '`');
    return cell;
}

} // namespace tavernix::test
