#include "statutory/InsuranceFile.h"

#include <fmt/format.h>

#include "base/Helpers.h"
#include "base/UserError.h"
#include "statutory/RecordText.h"

namespace tavernix::statutory {

static_assert(SumOfWidths<12, 4, 2, 20, 4, 82>() == kInsuranceRecordLength);                         // R0
static_assert(SumOfWidths<2, 11, 4, 9, 66, 6, 20, 4, 2>() == kInsuranceRecordLength);                // R1
static_assert(SumOfWidths<2, 11, 4, 11, 60, 8, 6, 3, 1, 2, 9, 1, 5, 1>() == kInsuranceRecordLength); // R2
static_assert(SumOfWidths<2, 11, 4, 11, 14, 1, 12, 1, 4, 6, 58>() == kInsuranceRecordLength);        // R3

std::string PolicyField(const std::string& policy) {
    if (policy.size() > 20)
        throw UserError(fmt::format(
            "O número de apólice \"{}\" tem mais de 20 caracteres e não cabe no ficheiro do seguro.", policy));
    // The policy also goes into the file name: refuse what would change the path.
    for (char c : policy)
        if (c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' ||
            static_cast<unsigned char>(c) < 32)
            throw UserError(fmt::format(
                "O número de apólice \"{}\" tem caracteres que não são permitidos no ficheiro do seguro.", policy));
    std::string p = std::string(20 - policy.size(), ' ') + policy;
    for (char& c : p)
        if (c == ' ') c = '0';
    return p;
}

std::string InsuranceFileName(const std::string& policy, int insurerCode, const Date& periodEnd) {
    return fmt::format("{}{}{:02}{:02}.eur", Counter(insurerCode, 4, "código da seguradora"), PolicyField(policy),
                       periodEnd.month(), periodEnd.year() % 100);
}

namespace {

// The groups and the lines the file writes.
void Selected(const InsuranceInput& in, std::vector<const RemunerationGroup*>& groups,
              std::vector<const RemunerationLine*>& lines) {
    for (const auto& g : in.groups) {
        groups.push_back(&g);
        for (const auto& l : in.lines)
            if (LineOfGroup(l, g)) lines.push_back(&l);
    }
}

} // namespace

std::vector<std::string> InsuranceNameWarnings(const InsuranceInput& in) {
    std::vector<const RemunerationGroup*> groups;
    std::vector<const RemunerationLine*> lines;
    Selected(in, groups, lines);
    return RemunerationNameWarnings(groups, lines);
}

std::vector<std::string> InsuranceMissingData(const InsuranceInput& in) {
    std::vector<const RemunerationGroup*> groups;
    std::vector<const RemunerationLine*> lines;
    Selected(in, groups, lines);
    std::vector<std::string> p;
    if (in.insurerCode <= 0) p.push_back("Seguro: falta o código da seguradora (tabela de seguros).");
    if (in.policy.find_first_not_of("0 ") == std::string::npos)
        p.push_back("Seguro: falta o número da apólice (tabela de seguros).");
    for (auto& x : RemunerationMissingData(groups, lines))
        p.push_back(std::move(x));
    std::vector<int> named;
    for (const auto* l : lines) {
        if (l->profissao > 0) continue;
        bool repeated = false;
        for (int e : named)
            repeated = repeated || e == l->employee;
        if (repeated) continue;
        named.push_back(l->employee);
        p.push_back(EmployeeProblem(
            l->employee, l->nomBen,
            "a profissão do funcionário não tem o código da profissão para o seguro (tabela de profissões)."));
    }
    return p;
}

std::string BuildInsuranceFile(const InsuranceInput& in) {
    const std::string p20 = PolicyField(in.policy);
    const std::string s4 = Counter(in.insurerCode, 4, "código da seguradora");
    std::string out;
    out.reserve(130 * (in.lines.size() + 8));
    out += fmt::format("R0FOLHAF  01{:04}{:02}", in.periodEnd.year(), in.periodEnd.month()) + p20 + s4 + Blanks(82) +
           kCrLf;
    for (const auto& g : in.groups) {
        CheckDelivered(g);
        const std::string c4 = NumberPart2(g.numCont2);
        out += "R1" + g.numCont1 + c4 + Padded(in.companyNif, 9) +
               Cut(Trim(PlainCapitals(g.razSoc)), kEmployerNameWidth) + g.datRem + p20 + s4 + Blanks(2) + kCrLf;
        long long count = 0;
        for (const auto& l : in.lines) {
            if (!LineOfGroup(l, g)) continue;
            CheckDelivered(l);
            out += "R2" + g.numCont1 + c4 + Padded(l.numBen, 11) +
                   Cut(Trim(PlainCapitals(l.nomBen)), kEmployeeNameWidth) + Padded(l.datNasc, 8) + l.mRefRem +
                   PatternDigits(l.diasTrb, 2, 1, "RDIASTRB (dias de trabalho)") + l.sinDia + l.natRem +
                   PatternDigits(l.valRem, 7, 2, "RVALREM (remuneração)") + l.sinRem +
                   Counter(l.profissao, 5, "Profissao (código da profissão)") + Blanks(1) + kCrLf;
            ++count;
        }
        out += "R3" + g.numCont1 + c4 + std::string(11, '9') +
               PatternDigits(g.totRem, 12, 2, "RTOTREM (total das remunerações)") + g.sinRem +
               PatternDigits(g.totCon, 10, 2, "RTOTCON (total das contribuições)") + g.sinCon +
               PatternDigits(g.taxa, 2, 2, "RTAXA (taxa)") + Counter(count, 6, "número de registos R2") + Blanks(58) +
               kCrLf;
    }
    return out;
}

} // namespace tavernix::statutory
