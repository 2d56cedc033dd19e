#include "statutory/SocialSecurityFile.h"

#include <fmt/format.h>

#include <fstream>

#include "base/Helpers.h"
#include "statutory/RecordText.h"

namespace tavernix::statutory {

// Fixed parts of the layout; the delivered fields (11 + 6 in R1 and R3's signs, 10 in R2) make
// up the rest of the 118 characters.
static_assert(SumOfWidths<12, 106>() == kDriRecordLength);
static_assert(SumOfWidths<2, 11, 4, 9, 66, 6, 20>() == kDriRecordLength);                // R1
static_assert(SumOfWidths<2, 11, 4, 11, 60, 8, 6, 3, 1, 2, 9, 1>() == kDriRecordLength); // R2
static_assert(SumOfWidths<2, 11, 4, 11, 14, 1, 12, 1, 4, 6, 52>() == kDriRecordLength);  // R3

std::string SocialSecurityFileName(const std::string& companyNif, const Date& periodEnd) {
    return fmt::format("DRI {} {:02}.txt", companyNif, periodEnd.month());
}

std::string SocialSecurityFilePeriod(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string header, group;
    if (!std::getline(in, header) || header.rfind("R0RC4008", 0) != 0) return {};
    if (!std::getline(in, group) || group.rfind("R1", 0) != 0 || group.size() < 98) return {};
    const std::string period = group.substr(92, 6);
    return IsAllDigits(period) ? period : std::string();
}

namespace {

bool InSection(int covid, int section) {
    switch (section) {
    case 0:
        return covid <= 1;
    case 1:
        return covid == 2;
    default:
        return covid == 3;
    }
}

} // namespace

namespace {

// The groups of the classes chosen and their lines, as the file writes them.
void Selected(const SocialSecurityInput& in, std::vector<const RemunerationGroup*>& groups,
              std::vector<const RemunerationLine*>& lines) {
    for (int section = 0; section < 3; ++section) {
        if (!in.classes[static_cast<std::size_t>(section)]) continue;
        for (const auto& g : in.groups[static_cast<std::size_t>(section)]) {
            groups.push_back(&g);
            for (const auto& l : in.lines)
                if (InSection(l.covid, section) && LineOfGroup(l, g)) lines.push_back(&l);
        }
    }
}

} // namespace

std::vector<std::string> SocialSecurityMissingData(const SocialSecurityInput& in) {
    std::vector<const RemunerationGroup*> groups;
    std::vector<const RemunerationLine*> lines;
    Selected(in, groups, lines);
    return RemunerationMissingData(groups, lines);
}

std::vector<std::string> SocialSecurityNameWarnings(const SocialSecurityInput& in) {
    std::vector<const RemunerationGroup*> groups;
    std::vector<const RemunerationLine*> lines;
    Selected(in, groups, lines);
    return RemunerationNameWarnings(groups, lines);
}

std::string BuildSocialSecurityFile(const SocialSecurityInput& in) {
    std::string out;
    out.reserve(128 * (in.lines.size() + 8));
    out += "R0RC4008  01" + Blanks(106) + kCrLf;
    for (int section = 0; section < 3; ++section) {
        if (!in.classes[static_cast<std::size_t>(section)]) continue;
        for (const auto& g : in.groups[static_cast<std::size_t>(section)]) {
            CheckDelivered(g);
            const std::string part2 = NumberPart2(g.numCont2);
            out += "R1" + g.numCont1 + part2 + Padded(in.companyNif, 9) +
                   Cut(Trim(PlainCapitals(g.razSoc)), kEmployerNameWidth) + g.datRem + Blanks(20) + kCrLf;
            long long count = 0;
            for (const auto& l : in.lines) {
                if (!InSection(l.covid, section) || !LineOfGroup(l, g)) continue;
                CheckDelivered(l);
                out += "R2" + g.numCont1 + part2 + Padded(l.numBen, 11) +
                       Cut(Trim(PlainCapitals(l.nomBen)), kEmployeeNameWidth) + Padded(l.datNasc, 8) + l.mRefRem +
                       PatternDigits(l.diasTrb, 2, 1, "RDIASTRB (dias de trabalho)") + l.sinDia + l.natRem +
                       PatternDigits(l.valRem, 7, 2, "RVALREM (remuneração)") + l.sinRem + kCrLf;
                ++count;
            }
            out += "R3" + g.numCont1 + part2 + std::string(11, '9') +
                   PatternDigits(g.totRem, 12, 2, "RTOTREM (total das remunerações)") + g.sinRem +
                   PatternDigits(g.totCon, 10, 2, "RTOTCON (total das contribuições)") + g.sinCon +
                   PatternDigits(g.taxa, 2, 2, "RTAXA (taxa contributiva)") +
                   Counter(count, 6, "número de registos R2") + Blanks(52) + kCrLf;
        }
    }
    return out;
}

} // namespace tavernix::statutory
