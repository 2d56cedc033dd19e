#pragma once
// Helpers shared by the withholding and tax-table tests: the official CSV tables, the
// published test vectors and the shipped table scripts.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "payroll/tax/IrsTables.h"
#include "store/Database.h"
#include "support/TestSupport.h"

namespace tavernix::test {

// Splits one CSV line, honouring double quotes.
inline std::vector<std::string> SplitCsv(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                out.back() += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == ',' && !quoted) {
            out.emplace_back();
        } else if (c != '\r') {
            out.back() += c;
        }
    }
    return out;
}

inline std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line))
        if (!line.empty()) rows.push_back(SplitCsv(line));
    return rows;
}

inline std::vector<payroll::PercentageBracket> PercentageRowsFromCsv(const std::filesystem::path& file) {
    std::vector<payroll::PercentageBracket> rows;
    for (const auto& f : ReadCsv(file)) {
        payroll::PercentageBracket b;
        b.CODI = std::stoi(f.at(0));
        b.ATE = std::stod(f.at(1));
        for (std::size_t i = 0; i < 6; ++i)
            b.DEPE[i] = std::stod(f.at(2 + i));
        rows.push_back(b);
    }
    return rows;
}

struct TaxVector {
    std::string version, married, disabled, expected;
    int holders = 0, dependants = 0;
    double income = 0.0, expectedRate = 0.0;
};

inline std::vector<TaxVector> ReadTaxVectors(const std::filesystem::path& file) {
    std::vector<TaxVector> out;
    for (const auto& f : ReadCsv(file)) {
        TaxVector v;
        v.version = f.at(1);
        v.married = f.at(3) == "yes" ? "S" : "N";
        v.holders = f.at(4).empty() ? 0 : std::stoi(f.at(4));
        v.disabled = f.at(5) == "yes" ? "S" : "N";
        v.dependants = std::stoi(f.at(6));
        v.income = std::stod(f.at(7));
        v.expected = f.at(8);
        v.expectedRate = std::stod(f.at(8)); // "6.7%": the number before the sign
        out.push_back(v);
    }
    return out;
}

// The shipped table scripts of the build tree.
inline std::filesystem::path ShippedTaxScripts() {
    return std::filesystem::path(TAVERNIX_BUILD_SYSTEM_DIR) / "SQL IRS";
}

} // namespace tavernix::test
