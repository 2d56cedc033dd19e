#include "payroll/tax/LawParameters.h"

#include <algorithm>
#include <tuple>

#include "base/MoneyText.h"
#include "base/UserError.h"
#include "payroll/tax/IrsTables.h"
#include "store/TaxScripts.h"

namespace tavernix::payroll {

std::string ParameterName(const std::string& code) {
    static const std::pair<const char*, const char*> kNames[] = {
        {param::MinimumWage, "salário mínimo"},
        {param::Ias, "IAS (indexante dos apoios sociais)"},
        {param::MealCash, "subsídio de refeição isento em dinheiro"},
        {param::MealCard, "subsídio de refeição isento em cartão ou vales"},
        {param::LayoffCap, "retribuição máxima garantida do layoff"},
        {param::IrsWithheldPercent, "percentagem do valor das tabelas de IRS a reter"},
        {param::IrsThreeDependants, "redução da taxa marginal com 3 ou mais dependentes"},
        {param::IrsDisabledDependantOne, "dedução por dependente deficiente (um titular)"},
        {param::IrsDisabledDependantTwo, "dedução por dependente deficiente (dois titulares)"},
        {param::IrsDisabledSpouse, "dedução por cônjuge deficiente"},
        {param::IrsOvertimePercent, "percentagem da taxa do mês no trabalho suplementar"},
        {param::IrsJovemCap, "limite anual do IRS Jovem"},
    };
    for (const auto& [c, name] : kNames)
        if (code == c) return name;
    return code;
}

bool LawParameter::proposal() const {
    return description.find("proposta") != std::string::npos;
}

LawParameters::LawParameters(std::vector<LawParameter> rows) : rows_(std::move(rows)) {
    std::stable_sort(rows_.begin(), rows_.end(), [](const LawParameter& a, const LawParameter& b) {
        return std::tie(a.code, a.zone, a.from) < std::tie(b.code, b.zone, b.from);
    });
}

LawParameters LawParameters::Load(store::Database& common) {
    std::vector<LawParameter> rows;
    for (const auto& r : store::LoadParameters(common)) {
        auto d = Date::fromIso(r.INICIO);
        if (!d) continue;
        rows.push_back(LawParameter{r.CODI, r.ZONA, *d, r.VALO, r.DESCR});
    }
    return LawParameters(std::move(rows));
}

const LawParameter* LawParameters::find(const std::string& code, int zone, const Date& date) const {
    const LawParameter* best = nullptr;
    bool zoneHasCode = false, codeKnown = false;
    for (const auto& r : rows_) {
        if (r.code != code) continue;
        codeKnown = true;
        if (r.zone != zone) continue;
        zoneHasCode = true;
        if (r.from <= date) best = &r;
    }
    // A figure of one zone is never another's: the regional minimum wages differ, and so
    // may every other value the regions set for themselves.
    if (codeKnown && !zoneHasCode)
        throw UserError("Falta o valor \"" + ParameterName(code) + "\" (" + code + ") para " + ZoneName(zone) +
                            " nos parâmetros anuais. Acrescente-o em Configurar programa, Parâmetros anuais.",
                        "Parâmetros anuais");
    return best;
}

std::optional<double> LawParameters::value(const std::string& code, int zone, const Date& date) const {
    if (const LawParameter* r = find(code, zone, date)) return r->value;
    return std::nullopt;
}

double LawParameters::valueOr(const std::string& code, int zone, const Date& date, double fallback) const {
    return value(code, zone, date).value_or(fallback);
}

double LawParameters::require(const std::string& code, int zone, const Date& date) const {
    if (const LawParameter* r = find(code, zone, date)) return r->value;
    throw UserError("Falta o valor \"" + ParameterName(code) + "\" (" + code + ") para " + ZoneName(zone) + " em " +
                        date.toDisplay() +
                        " nos parâmetros anuais. Acrescente-o em Configurar programa, "
                        "Parâmetros anuais.",
                    "Parâmetros anuais");
}

namespace {
// The note of a yearly figure used on `date`: an earlier year's, or a proposal.
void noteYearly(const LawParameters& p, const std::string& code, int zone, const Date& date,
                std::vector<std::string>& notes) {
    const LawParameter* r = p.find(code, zone, date);
    if (!r) return;
    const std::string name = ParameterName(code);
    if (r->from.year() < date.year())
        notes.push_back("Valor de " + std::to_string(r->from.year()) + " usado em " + std::to_string(date.year()) +
                        " (" + name + ", " + ZoneName(zone) + ", " + FormatAmount(r->value) + " €): o de " +
                        std::to_string(date.year()) + " ainda não foi carregado.");
    else if (r->proposal())
        notes.push_back("O valor " + name + " de " + std::to_string(date.year()) + " (" + ZoneName(zone) + ", " +
                        FormatAmount(r->value) + " €) é uma proposta, ainda não publicada.");
}
} // namespace

std::vector<std::string> YearlyValueNotes(const LawParameters& p, int zone, const Date& date) {
    std::vector<std::string> notes;
    for (const char* code : {param::MinimumWage, param::Ias})
        noteYearly(p, code, zone, date, notes);
    return notes;
}

LayoffValues LayoffValuesFor(const LawParameters& p, int zone, const Date& date) {
    LayoffValues v;
    v.minimumWage = p.require(param::MinimumWage, zone, date);
    v.ceiling = p.require(param::LayoffCap, zone, date);
    noteYearly(p, param::MinimumWage, zone, date, v.notes);
    noteYearly(p, param::LayoffCap, zone, date, v.notes);
    return v;
}

} // namespace tavernix::payroll
