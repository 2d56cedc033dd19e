#include "statutory/ContributoryModel.h"

#include <fmt/format.h>

#include "base/Helpers.h"
#include "base/UserError.h"
#include "store/CompanySession.h"
#include "store/SocialSecurityStore.h"

namespace tavernix::statutory {

Date NewModelByLaw() {
    return Date(2027, 1, 1);
}

Date ModelStart(std::optional<Date> joined) {
    if (!joined || joined->isNull()) return NewModelByLaw();
    const Date first = FirstDayOfMonth(*joined);
    return first < NewModelByLaw() ? first : NewModelByLaw();
}

MonthModel MonthModelOf(store::Database& company, int year, int month) {
    MonthModel m;
    m.year = year;
    m.month = month;
    m.joined = store::LoadEmployerSocialSecurity(company).modelSince;
    m.since = ModelStart(m.joined);
    const Date first(year, month, 1);
    m.newModel = !(first < m.since);
    m.workers = store::CountWorkersWithLines(company, first, LastDayOfMonth(first));
    return m;
}

void CheckDeclarationMonth(int year, int month) {
    if (year < 1900 || year > 2100) throw UserError(fmt::format("Ano inválido: {} (use 1900 a 2100).", year));
    if (month < 1 || month > 12) throw UserError(fmt::format("Mês inválido: {} (use 1 a 12).", month));
}

MonthModel LoadMonthModel(const StatutoryContext& ctx, const std::string& company, int year, int month) {
    CheckDeclarationMonth(year, month);
    store::CompanySession s(ctx.userData, ctx.systemFolder, company);
    return MonthModelOf(s.company(), year, month);
}

void SetContributoryModelStart(const StatutoryContext& ctx, const std::string& company, std::optional<Date> joined) {
    if (joined && !(*joined < NewModelByLaw()))
        throw UserError("A adesão antecipada ao novo modelo só existiu em 2026; a partir de janeiro de 2027 aplica-se "
                        "por lei.");
    store::CompanySession s(ctx.userData, ctx.systemFolder, company);
    store::SaveContributoryModelStart(s.company(),
                                      joined ? std::optional<Date>(FirstDayOfMonth(*joined)) : std::nullopt);
}

std::string MonthText(int year, int month) {
    return fmt::format("{:02}-{:04}", month, year);
}

std::string ModelText(const MonthModel& m) {
    const std::string since = MonthText(m.since.year(), m.since.month());
    const bool early = m.since < NewModelByLaw();
    if (m.newModel)
        return fmt::format("Novo modelo contributivo desde {} ({})", since, early ? "adesão antecipada" : "por lei");
    return fmt::format("Modelo anterior (declaração de remunerações); novo modelo a partir de {}{}", since,
                       early ? " (adesão antecipada)" : " (por lei)");
}

std::string WorkersText(const MonthModel& m) {
    return fmt::format("{} trabalhador{} no mês ({})", m.workers, m.workers == 1 ? "" : "es",
                       m.tenOrMore() ? "10 ou mais: comunicação pela Plataforma de Serviços de Interoperabilidade"
                                     : "menos de 10: pode comunicar no portal da Segurança Social Direta");
}

OldFileCheck CheckOldFile(const MonthModel& m) {
    OldFileCheck c;
    if (!m.newModel) return c;
    const std::string month = MonthText(m.year, m.month);
    if (m.tenOrMore()) {
        c.verdict = OldFileVerdict::Refused;
        c.text = fmt::format(
            "Em {} a firma está no novo modelo contributivo da Segurança Social e tem {} trabalhadores (10 ou mais): "
            "a declaração de remunerações em ficheiro já não é aceite e seria dada como não entregue.\r\n"
            "Use a Declaração à Segurança Social: confirme os valores apurados até ao dia 20 do mês seguinte e "
            "comunique as exceções.",
            month, m.workers);
        return c;
    }
    c.verdict = OldFileVerdict::AllowedWithWarning;
    c.text = fmt::format("Em {} a firma está no novo modelo contributivo da Segurança Social: o portal da Segurança "
                         "Social Direta espera que confirme os valores que a Segurança Social apurou (até ao dia 20 do "
                         "mês seguinte), não um ficheiro. Este ficheiro serve só de apoio à conferência.",
                         month);
    return c;
}

} // namespace tavernix::statutory
