#include "statutory/RemunerationRows.h"

#include <fmt/format.h>

#include "base/Currency.h"
#include "base/Helpers.h"
#include "base/UserError.h"

namespace tavernix::statutory {

std::string NumberPart2(const std::string& numCont2) {
    std::string t = numCont2;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    t = "0000" + t;
    return t.substr(t.size() - 4);
}

namespace {

void Width(const std::string& value, std::size_t width, const char* field, const std::string& where) {
    if (Utf8Length(value) != width)
        throw UserError(fmt::format("O campo {} ({}) tem \"{}\" e devia ter {} caracteres.", field, where, value, width));
}

} // namespace

void CheckDelivered(const RemunerationGroup& g) {
    const std::string where = fmt::format("estabelecimento {}", g.numCont2);
    if (Trim(g.numCont1).empty())
        throw UserError(fmt::format("O número de identificação da Segurança Social da entidade empregadora não está preenchido ({}).", where));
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

bool LineOfGroup(const RemunerationLine& line, const RemunerationGroup& group) {
    return line.crss == group.crss && line.regi == group.regi && line.numCont2 == group.numCont2 &&
           Currency::fromDouble(line.valRem).roundedCents() > 0;
}

} // namespace tavernix::statutory
