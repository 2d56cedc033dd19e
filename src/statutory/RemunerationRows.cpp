#include "statutory/RemunerationRows.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "base/CheckDigits.h"
#include "base/Currency.h"
#include "base/Helpers.h"
#include "base/LatinFold.h"
#include "base/UserError.h"
#include "statutory/RecordText.h"

namespace tavernix::statutory {

std::string NumberPart2(const std::string& numCont2) {
    std::string t = numCont2;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.pop_back();
    t = "0000" + t;
    return t.substr(t.size() - 4);
}

namespace {

void Width(const std::string& value, std::size_t width, const char* field, const std::string& where) {
    if (Utf8Length(value) != width)
        throw UserError(
            fmt::format("O campo {} ({}) tem \"{}\" e devia ter {} caracteres.", field, where, value, width));
}

} // namespace

void CheckDelivered(const RemunerationGroup& g) {
    const std::string where = fmt::format("estabelecimento {}", g.numCont2);
    if (Trim(g.numCont1).empty())
        throw UserError(fmt::format(
            "O número de identificação da Segurança Social da entidade empregadora não está preenchido ({}).", where));
    Width(g.numCont1, 11, "R_NUMCONT1 (NISS da entidade empregadora)", where);
    Width(g.datRem, 6, "R_DATREM (período)", where);
    Width(g.sinRem, 1, "RSINREM (sinal)", where);
    Width(g.sinCon, 1, "RSINCON (sinal)", where);
}

void CheckDelivered(const RemunerationLine& l) {
    const std::string where = l.nomBen;
    Width(l.mRefRem, 6, "R_MREFREM (mês de referência)", where);
    Width(l.sinDia, 1, "RSINDIA (sinal dos dias)", where);
    Width(l.natRem, 2, "RNATREM (natureza)", where);
    Width(l.sinRem, 1, "RSINREM (sinal)", where);
}

namespace {

// What happens to one name on its way into a field of `width` characters; empty when only the
// capitals and the accents change.
std::string NameChange(const std::string& stored, int width) {
    std::vector<std::string> what;
    if (HasControlCharacters(stored)) what.push_back("caracteres de controlo retirados");
    if (const std::string dropped = FoldToLatin(stored).dropped; !dropped.empty())
        what.push_back("letras sem forma latina retiradas (\"" + dropped + "\")");
    const std::string written = Printable(PlainCapitals(Trim(stored)));
    if (static_cast<int>(written.size()) > width)
        what.push_back(
            fmt::format("cortado a {} caracteres: \"{}\"", width, Trim(written.substr(0, std::size_t(width)))));
    std::string text;
    for (const auto& w : what)
        text += (text.empty() ? "" : "; ") + w;
    return text;
}

} // namespace

std::vector<std::string> RemunerationNameWarnings(const std::vector<const RemunerationGroup*>& groups,
                                                  const std::vector<const RemunerationLine*>& lines) {
    std::vector<std::string> out;
    std::vector<std::string> employers;
    for (const auto* g : groups) {
        const std::string change = NameChange(g->razSoc, kEmployerNameWidth);
        if (change.empty() || std::find(employers.begin(), employers.end(), g->razSoc) != employers.end()) continue;
        employers.push_back(g->razSoc);
        out.push_back("Firma: o nome da entidade empregadora (campo RRAZSOC) foi alterado no ficheiro: " + change +
                      ".");
    }
    std::unordered_set<int> seen;
    for (const auto* l : lines) {
        if (!seen.insert(l->employee).second) continue;
        if (const std::string change = NameChange(l->nomBen, kEmployeeNameWidth); !change.empty())
            out.push_back(fmt::format("Funcionário Nº {} - {}: o nome (campo RNOMBEN) foi alterado no ficheiro: {}.",
                                      l->employee, Trim(Printable(l->nomBen)), change));
    }
    return out;
}

std::vector<std::string> RemunerationMissingData(const std::vector<const RemunerationGroup*>& groups,
                                                 const std::vector<const RemunerationLine*>& lines) {
    std::vector<std::string> p;
    for (const auto* g : groups)
        if (!IsValidNiss(Trim(g->numCont1)))
            p.push_back(fmt::format(
                "Estabelecimento {}: o número de identificação da Segurança Social da entidade empregadora está em "
                "falta ou é inválido (\"{}\").",
                NumberPart2(g->numCont2), Trim(g->numCont1)));
    std::unordered_set<int> seen;
    for (const auto* l : lines) {
        // One entry per employee, however many lines of remuneration the employee has.
        if (!seen.insert(l->employee).second) continue;
        const std::string who = fmt::format("Funcionário Nº {} - {}: ", l->employee, Trim(l->nomBen));
        if (Trim(l->numBen).empty())
            p.push_back(who + "falta o número de identificação da Segurança Social (ficha do funcionário).");
        else if (!IsValidNiss(Trim(l->numBen)))
            p.push_back(
                who +
                fmt::format("o número de identificação da Segurança Social \"{}\" é inválido (ficha do funcionário).",
                            Trim(l->numBen)));
        const std::string birth = Trim(l->datNasc);
        if (birth.size() != 8 || !IsAllDigits(birth))
            p.push_back(who + "falta a data de nascimento (ficha do funcionário).");
    }
    return p;
}

bool LineOfGroup(const RemunerationLine& line, const RemunerationGroup& group) {
    return line.crss == group.crss && line.regi == group.regi && line.numCont2 == group.numCont2 &&
           Currency::fromDouble(line.valRem).roundedCents() > 0;
}

} // namespace tavernix::statutory
