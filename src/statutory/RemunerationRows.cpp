#include "statutory/RemunerationRows.h"

#include "shell/Currency.h"

namespace tavernix::statutory {

std::string NumberPart2(const std::string& numCont2) {
    std::string t = numCont2;
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    t = "0000" + t;
    return t.substr(t.size() - 4);
}

bool LineOfGroup(const RemunerationLine& line, const RemunerationGroup& group) {
    return line.crss == group.crss && line.regi == group.regi && line.numCont2 == group.numCont2 &&
           Currency::fromDouble(line.valRem).roundedCents() > 0;
}

} // namespace tavernix::statutory
