#include "statutory/SocialSecurityChannel.h"

#include <fmt/format.h>

#include "base/MoneyText.h"

namespace tavernix::statutory {

MonthCommunications CollectMonthCommunications(const MonthDeclaration& d, const std::vector<Communication>& list) {
    MonthCommunications m;
    m.employerNiss = d.employerNiss;
    m.year = d.year;
    m.month = d.month;
    m.exceptions = ExceptionLines(d);
    m.absences = d.absences;
    for (const auto& c : list)
        if (!c.communicated) m.pending.push_back(c);
    m.confirmBy = d.confirmBy;
    m.communicateBy = d.communicateBy;
    return m;
}

std::string PortalByHand::deliver(const MonthCommunications& m) {
    std::string out = fmt::format("A introduzir no portal da Segurança Social Direta (NISS da entidade {}), {}:\n",
                                  m.employerNiss, MonthText(m.year, m.month));
    out += fmt::format("Até {}: remunerações além da permanente e ausências\n", m.confirmBy.toDisplay());
    if (m.exceptions.empty() && m.absences.empty()) out += "  (nenhuma)\n";
    for (const auto& l : m.exceptions)
        out += fmt::format("  {} {:<34.34} natureza {} ref. {} valor {}\n", l.niss, l.name, l.nature,
                           RefMonthText(l.refMonth), FormatAmount(l.amount));
    for (const auto& a : m.absences)
        out += fmt::format("  {} {:<34.34} ausência: {} {} {}\n", a.niss, a.name, a.description,
                           FormatQuantity(a.quantity), a.hours ? "horas" : "dias");
    out += fmt::format("Até {}: remuneração permanente, admissões e cessações\n", m.communicateBy.toDisplay());
    if (m.pending.empty()) out += "  (nenhuma por comunicar)\n";
    for (const auto& c : m.pending)
        out += fmt::format("  {} {:<34.34} {}{}\n", c.niss, c.name, CommunicationKindText(c.kind),
                           c.kind == 'C' ? " em " + c.factDate.toDisplay()
                                         : ": " + FormatAmount(c.value) +
                                               (c.kind == 'A' ? " desde " + c.factDate.toDisplay() : std::string()));
    return out;
}

} // namespace tavernix::statutory
