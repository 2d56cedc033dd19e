#include "payroll/tax/Withholding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <map>
#include <string_view>

#include "base/Currency.h"
#include "base/Helpers.h"
#include "base/MainSettings.h"
#include "base/MoneyText.h"
#include "base/UserError.h"
#include "store/Database.h"
#include "store/TaxTableStore.h"

namespace tavernix::payroll {
namespace {

struct SituationGroup {
    int code;
    const char* keys;
    const char* description;
};

constexpr std::array<SituationGroup, 10> kFormulaGroups{{
    {1, "N0NN N1NN N2NN S2NN", "Não casado ou casado 2 titulares, sem dependentes"},
    {2, "N0NS N1NS", "Não casado, com dependentes"},
    {3, "S2NS", "Casado 2 titulares, com dependentes"},
    {4, "S0NN S1NN", "Casado 1 titular, sem dependentes"},
    {5, "S0NS S1NS", "Casado 1 titular, com dependentes"},
    {6, "N0SN N1SN N2SN S2SN", "Não casado ou casado 2 titulares, sem dependentes - Deficiente"},
    {7, "N0SS N1SS", "Não casado, com dependentes - Deficiente"},
    {8, "S2SS", "Casado 2 titulares, com dependentes - Deficiente"},
    {9, "S0SN S1SN", "Casado 1 titular, sem dependentes - Deficiente"},
    {10, "S0SS S1SS", "Casado 1 titular, com dependentes - Deficiente"},
}};

constexpr std::array<SituationGroup, 6> kPercentageGroups{{
    {1, "N0N N1N N2N", "Não Casado"},
    {2, "S1N", "Casado - 1 Titular"},
    {3, "S2N", "Casado - 2 Titulares"},
    {4, "N0S N1S N2S", "Não Casado - Deficiente"},
    {5, "S1S", "Casado - 1 Titular - Deficiente"},
    {6, "S2S", "Casado - 2 Titulares - Deficiente"},
}};

// The key is looked for as a plain substring of each list and the last list holding it
// wins; a key in no list (a lower-case letter, an unmarried holder of two) gives code 0.
template <std::size_t N> int codeOf(const std::array<SituationGroup, N>& groups, const std::string& key) {
    int code = 0;
    if (key.empty()) return 0;
    for (const auto& g : groups)
        if (std::string_view(g.keys).find(key) != std::string_view::npos) code = g.code;
    return code;
}

template <std::size_t N> const char* descriptionOf(const std::array<SituationGroup, N>& groups, int code) {
    for (const auto& g : groups)
        if (g.code == code) return g.description;
    return "";
}

// Two decimals, halves away from zero, as the stored rate notes have always been written.
std::string twoDecimals(double v) {
    return Currency::fromDouble(v).toString(2);
}
// The one rounding of a withholding to the cent. The products of the tables carry binary
// noise far below a cent (2 050 x 31.1 % - 320.66 is 316.8899999...); it is removed first so
// that a half cent of the true amount goes up, as the law's rounding reads.
double ToCent(double amount) {
    return RoundToDecimals(2, RoundToDecimals(4, amount));
}
// Amounts in messages and traces, as every other amount the user reads.
std::string euros(double v) {
    return FormatAmount(v) + " €";
}

} // namespace

// ---------------------------------------------------------------- keys and codes

std::string FormulaSituationKey(const std::string& married, int holders, const std::string& disabled, int dependants) {
    return married + std::to_string(holders) + disabled + (dependants == 0 ? "N" : "S");
}

std::string PercentageSituationKey(const std::string& married, int holders, const std::string& disabled) {
    return married + std::to_string(holders) + disabled;
}

int FormulaSituationCode(const std::string& key) {
    return codeOf(kFormulaGroups, key);
}
int PercentageSituationCode(const std::string& key) {
    return codeOf(kPercentageGroups, key);
}
const char* FormulaSituationDescription(int code) {
    return descriptionOf(kFormulaGroups, code);
}
const char* PercentageSituationDescription(int code) {
    return descriptionOf(kPercentageGroups, code);
}

std::string RateNote(double rate) {
    if (rate == 0.0) return "0 %";
    return twoDecimals(rate) + " %";
}

// ---------------------------------------------------------------- sums of a run

void IrsBases::add(int group, const std::string& type, double total, double subject) {
    const double sign = type == "A" ? 1.0 : -1.0;
    if (group == 4 || group == 5) {
        subsidies += sign * total;
        return;
    }
    base += sign * subject;
    if (group == 10) group10 += sign * subject;
}

// ---------------------------------------------------------------- withholding

Withholding::Withholding(IrsTable table, int irsRounding, WithholdingTrace trace)
    : table_(std::move(table)), rounding_(irsRounding), trace_(std::move(trace)) {}

Withholding Withholding::Load(store::Database& common, const MainSettings& settings, WithholdingTrace trace) {
    // The year choice's table serves pay dated before the dated tables; it is read only when
    // the choice can still reach it, so a file without it withholds today's pay all the same.
    IrsTable table;
    if (settings.IrsTableYear != 0 && settings.IrsTableYear <= 2023)
        // The mainland formula table whatever the zone: the Azores table has no official rows.
        table = settings.Irs2023T2 == 1 ? IrsTable::LoadFormula(common, kFormulaTableMainland)
                                        : IrsTable::LoadPercentage(common);
    else if (common.tableExists(kPercentageTable))
        table = IrsTable::LoadPercentage(common);
    Withholding w(std::move(table), settings.IrsRounding, std::move(trace));
    // The formula table of 2023 holds the mainland's rows; a year script loads the zone chosen.
    w.yearTableZone_ = settings.IrsTableYear != 0 && settings.IrsTableYear <= 2023 && settings.Irs2023T2 == 1
                           ? kZoneMainland
                           : settings.IrsZone;
    w.setDated(DatedIrsTables::Load(common), LawParameters::Load(common), settings.IrsZone, settings.IrsTableYear);
    return w;
}

void Withholding::setDated(DatedIrsTables tables, LawParameters parameters, int defaultZone, int tableYear) {
    dated_ = std::move(tables);
    params_ = std::move(parameters);
    defaultZone_ = defaultZone;
    tableYear_ = tableYear;
    datedSet_ = true;
}

bool Withholding::UsesDatedTables(const Date& date) const {
    // A withholding built on one table alone (the tables' windows) knows no dates.
    if (date.isNull() || !datedSet_) return false;
    // A table year chosen in the settings covers only pay of that year; from 2024 the year
    // choice had no table of its own, so the dated tables always apply.
    if (date >= Date(2024, 1, 1)) return true;
    if (tableYear_ != 0 && tableYear_ <= 2023) return false;
    return date >= Date(2023, 7, 1);
}

TableAmount Withholding::TableAmountFor(const IrsEmployee& e, double income, int zone, const Date& date) const {
    return tableAmount(e, income, zone, date, true);
}

TableAmount Withholding::tableAmount(const IrsEmployee& e, double income, int zone, const Date& date,
                                     bool traced) const {
    const bool tracing = traced && trace_;
    TableAmount t;
    const int code = FormulaSituationCode(FormulaSituationKey(e.CASA, e.TITU, e.DEFI, e.DEPE));
    t.code = code;
    const DatedPeriod* period = dated_.find(zone, date);
    const std::string tableName = "Tabela " + OfficialTableName(code, date.year());
    if (!period) {
        t.missing = tableName + " (código " + std::to_string(code) + "), " + ZoneName(zone) + ", " + date.toIso() +
                    ": não há tabelas de retenção para esta data e zona";
        return t;
    }
    if (code < 1 || code > 10 || !period->hasCode(code)) {
        t.missing = tableName + " (código " + std::to_string(code) + "), " + period->describe();
        return t;
    }
    t.found = true;
    // A period open to the future serves the next year until that year's tables arrive.
    if (period->to.isNull() && date.year() > period->from.year()) t.fromYear = period->from.year();
    t.table = period->describe() + ", " + tableName + " (código " + std::to_string(code) + ")";
    t.secondToLastTop = period->table.secondToLastTop(code);
    const FormulaBracket* row = period->table.findFormula(code, income > 0 ? income : 0.0);
    if (tracing) trace("Tabela: " + t.table + "\n");
    if (!row) return t;
    if (tracing)
        trace("Escalão até " + euros(row->ATE) + ": taxa marginal " + FormatPercent(row->Taxa_marginal) + "\n");
    double rate = row->Taxa_marginal;
    if (rate != 0.0 && e.DEPE >= 3) {
        if (auto cut = params_.value(param::IrsThreeDependants, zone, date); cut && *cut != 0.0) {
            rate -= *cut;
            if (tracing)
                trace("Três ou mais dependentes: taxa marginal " + FormatPercent(rate) + " (menos " +
                      FormatQuantity(*cut) + " ponto)\n");
        }
    }
    t.tableMarginal = rate;
    // A rate the worker chose takes the place of the marginal rate; every deduction stays. It
    // never lowers what the table withholds: in a month of higher pay the table's stands.
    if (e.IRS != 0.0 && e.IRS > rate) {
        rate = e.IRS;
        t.chosen = true;
        if (tracing) trace("Taxa escolhida pelo trabalhador: " + FormatPercent(rate) + " em vez da taxa marginal\n");
    }
    t.marginal = rate;
    if (rate == 0.0 || income <= 0.0) {
        if (tracing) trace("Valor a reter da tabela: 0,00 €\n");
        return t;
    }
    const double r = row->Taxa_marginal / 100.0;
    const double deduction =
        row->Abate_valor > 0.0 ? row->Abate_valor : r * row->Abate_fator1 * (row->Abate_fator2 - income);
    double amount = income * rate / 100.0 - deduction;
    if (tracing) {
        trace(euros(income) + " x " + FormatPercent(rate) + " = " + euros(income * rate / 100.0) + "\n");
        if (row->Abate_valor > 0.0)
            trace("Parcela a abater: " + euros(deduction) + "\n");
        else
            trace("Parcela a abater: " + FormatPercent(row->Taxa_marginal) + " x " + FormatQuantity(row->Abate_fator1) +
                  " x (" + euros(row->Abate_fator2) + " - " + euros(income) + ") = " + euros(deduction) + "\n");
    }
    const int deps = e.DEPE > 99 ? 99 : e.DEPE;
    if (deps > 0 && row->Abate_dependentes > 0.0) {
        amount -= deps * row->Abate_dependentes;
        if (tracing)
            trace("Dependentes: " + std::to_string(deps) + " x " + euros(row->Abate_dependentes) + " = " +
                  euros(deps * row->Abate_dependentes) + "\n");
    }
    const bool married = e.CASA == "S";
    const bool twoHolders = married && e.TITU == 2;
    if (e.DEPD > 0) {
        const char* code2 = twoHolders ? param::IrsDisabledDependantTwo : param::IrsDisabledDependantOne;
        if (auto each = params_.value(code2, zone, date)) {
            const int n = e.DEPD > deps ? deps : e.DEPD;
            amount -= n * *each;
            if (tracing)
                trace("Dependentes deficientes: " + std::to_string(n) + " x " + euros(*each) + " = " +
                      euros(n * *each) + "\n");
        }
    }
    // The disabled spouse's deduction belongs to the married sole holder: with two holders
    // the spouse's own income bears it.
    if (e.DEFC == "S" && married && !twoHolders) {
        if (auto spouse = params_.value(param::IrsDisabledSpouse, zone, date)) {
            amount -= *spouse;
            if (tracing) trace("Cônjuge deficiente: " + euros(*spouse) + "\n");
        }
    }
    t.amount = amount > 0.0 ? amount : 0.0;
    t.rate = t.amount / income * 100.0;
    if (tracing) trace("Valor a reter da tabela: " + euros(t.amount) + "\n");
    return t;
}

WithholdingAmount Withholding::AmountFor(const IrsEmployee& e, double income, int zone, const Date& date) const {
    WithholdingAmount w;
    w.table = TableAmountFor(e, income, zone, date);
    if (!w.table.found) throw UserError("Não existe a tabela de retenção na fonte: " + w.table.missing + ".", "IRS");
    double amount = w.table.amount;
    const double percent = params_.valueOr(param::IrsWithheldPercent, zone, date, 100.0);
    if (percent != 100.0 && !w.table.chosen && !(w.table.secondToLastTop > 0.0 && income > w.table.secondToLastTop)) {
        // The share of the table amount is taken before any rounding: rounded once, to the cent.
        amount = amount * percent / 100.0;
        if (trace_) trace("Retenção de " + FormatPercent(percent) + " do valor das tabelas nesta data\n");
    }
    w.beforeRounding = ToCent(amount);
    w.amount = RoundWithholding(w.beforeRounding);
    w.rate = income > 0.0 ? w.beforeRounding / income * 100.0 : 0.0;
    if (trace_) trace("Arredondamento: " + euros(w.beforeRounding) + " -> " + euros(w.amount) + "\n");
    return w;
}

void Withholding::RequireYearTable(const IrsEmployee& e, double income, const Date& date) const {
    const int zone = ZoneOf(e);
    const double lookup = income > 0.0 ? income : 0.0;
    bool found = false;
    std::string situation;
    if (table_.isFormula()) {
        const int code = FormulaSituationCode(FormulaSituationKey(e.CASA, e.TITU, e.DEFI, e.DEPE));
        found = code >= 1 && code <= 10 && table_.findFormula(code, lookup) != nullptr;
        situation = std::string(FormulaSituationDescription(code)) + " (código " + std::to_string(code) + ")";
    } else {
        const int code = PercentageSituationCode(PercentageSituationKey(e.CASA, e.TITU, e.DEFI));
        found = code >= 1 && code <= 6 && e.DEPE >= 0 && table_.findPercentage(code, lookup) != nullptr;
        situation = std::string(PercentageSituationDescription(code)) + " (código " + std::to_string(code) + ")";
    }
    if (found && zone == yearTableZone_) return;
    std::string text = "Não existe a tabela de retenção na fonte para " + situation + ", " + ZoneName(zone);
    if (!date.isNull()) text += ", " + date.toIso();
    text += table_.size() == 0       ? ": não foi carregada a tabela do ano"
            : zone != yearTableZone_ ? ": a tabela do ano carregada é a de " + ZoneName(yearTableZone_)
                                     : ": a tabela do ano carregada não tem esta situação";
    text += ".";
    if (e.CODI != 0) text += "\r\nFuncionário " + std::to_string(e.CODI) + " - " + e.NOME + ".";
    text += "\r\nEscolha e carregue a tabela do ano em Configurar programa; as tabelas por data começam em "
            "julho de 2023.";
    throw UserError(text, "IRS");
}

std::vector<std::string> Withholding::YearNotes(const std::vector<IrsEmployee>& employees, const Date& date) const {
    std::vector<std::string> notes;
    if (!UsesDatedTables(date)) return notes;
    std::vector<int> zones;
    for (const auto& e : employees)
        if (std::find(zones.begin(), zones.end(), ZoneOf(e)) == zones.end()) zones.push_back(ZoneOf(e));
    std::sort(zones.begin(), zones.end());
    auto add = [&notes](const std::string& text) {
        if (std::find(notes.begin(), notes.end(), text) == notes.end()) notes.push_back(text);
    };
    for (int zone : zones) {
        const DatedPeriod* p = dated_.find(zone, date);
        if (p && p->to.isNull() && date.year() > p->from.year())
            add(TablesYearNote(p->from.year(), date.year()) + " (" + ZoneName(zone) + ").");
        if (zone >= kZoneMainland && zone <= kZoneMadeira)
            for (const auto& n : YearlyValueNotes(params_, zone, date))
                add(n);
    }
    return notes;
}

namespace {
// The kinds of income of a run, by the short codes the IRS line keeps.
constexpr std::pair<const char*, const char*> kKinds[] = {
    {"M", "Remuneração do mês"},  {"HE", "Trabalho suplementar"}, {"DU", "Duodécimos dos subsídios"},
    {"SF", "Subsídio de férias"}, {"SN", "Subsídio de Natal"},    {"SU", "Subsídios"},
};
} // namespace

std::string EncodeKindRates(const std::vector<KindRate>& rates, int tablesFromYear) {
    std::string out;
    for (const auto& r : rates)
        for (const auto& [code, name] : kKinds)
            if (r.kind == name) {
                if (!out.empty()) out += ';';
                out += std::string(code) + "=" + fmt::format("{:.2f}", RoundToDecimals(2, r.rate));
            }
    if (tablesFromYear > 0) out += std::string(out.empty() ? "" : ";") + "T=" + std::to_string(tablesFromYear);
    return out;
}

KindRatesText DescribeKindRates(const std::string& stored, int year) {
    KindRatesText t;
    std::size_t at = 0;
    while (at < stored.size()) {
        std::size_t end = stored.find(';', at);
        if (end == std::string::npos) end = stored.size();
        const std::string part = stored.substr(at, end - at);
        at = end + 1;
        const std::size_t eq = part.find('=');
        if (eq == std::string::npos) continue;
        const std::string code = part.substr(0, eq), value = part.substr(eq + 1);
        const auto number = ParseAmount(value);
        if (!number) continue;
        if (code == "T") {
            t.tablesNote = TablesYearNote(static_cast<int>(*number), year);
            continue;
        }
        for (const auto& [c, name] : kKinds)
            if (code == c) t.rates += std::string(t.rates.empty() ? "" : "; ") + name + " " + FormatPercent(*number);
    }
    return t;
}

std::string TablesYearNote(int tablesYear, int year) {
    return "Tabelas de " + std::to_string(tablesYear) + " usadas em " + std::to_string(year) + ": as de " +
           std::to_string(year) + " ainda não foram carregadas";
}

double SubsidyEntitlement(const IrsEmployee& e, const Date& date) {
    if (date.isNull()) return e.VENC;
    const Date first(date.year(), 1, 1), last(date.year(), 12, 31);
    Date from = first, to = last;
    // Only dates within the year count: a contract end left from an earlier year says nothing.
    if (!e.admission.isNull() && e.admission.year() == date.year()) from = e.admission;
    if (!e.leaving.isNull() && e.leaving.year() == date.year()) to = e.leaving;
    if (from == first && to == last) return e.VENC;
    if (to < from) return 0.0;
    // Time of service counted in months, each month in proportion to its days served.
    double months = 0.0;
    for (int m = from.month(); m <= to.month(); ++m) {
        const int days = Date::daysInMonth(date.year(), m);
        const int start = m == from.month() ? from.day() : 1;
        const int end = m == to.month() ? to.day() : days;
        months += double(end - start + 1) / days;
    }
    return RoundToDecimals(2, e.VENC * months / 12.0);
}

std::vector<std::string> Withholding::MissingTables(const std::vector<IrsEmployee>& employees, const Date& date) const {
    std::vector<std::pair<std::string, std::string>> missing; // table, employees
    if (!UsesDatedTables(date)) return {};
    for (const auto& e : employees) {
        // Looking for the tables is no calculation: it stays out of the trace.
        const TableAmount t = tableAmount(e, 0.0, ZoneOf(e), date, false);
        if (t.found) continue;
        const std::string who = std::to_string(e.CODI) + " - " + e.NOME;
        auto it = std::find_if(missing.begin(), missing.end(), [&](const auto& m) { return m.first == t.missing; });
        if (it == missing.end())
            missing.emplace_back(t.missing, who);
        else
            it->second += ", " + who;
    }
    std::vector<std::string> out;
    for (const auto& [table, who] : missing)
        out.push_back(table + ": " + who);
    return out;
}

void Withholding::trace(const std::string& text) const {
    if (trace_) trace_(text);
}

double Withholding::WithholdingRate(const std::string& married, int holders, const std::string& disabled,
                                    int dependants, double income, const std::string& label) const {
    if (table_.isFormula()) return formulaRate(married, holders, disabled, dependants, income, label);
    return percentageRate(married, holders, disabled, dependants, income);
}

double Withholding::formulaRate(const std::string& married, int holders, const std::string& disabled, int dependants,
                                double income, const std::string& label) const {
    const int code = FormulaSituationCode(FormulaSituationKey(married, holders, disabled, dependants));
    const int deps = dependants > 9 ? 9 : dependants;
    const FormulaBracket* row = code >= 1 && code <= 10 ? table_.findFormula(code, income) : nullptr;
    const FormulaBracket none{};
    const FormulaBracket& b = row ? *row : none;

    if (trace_) {
        trace(label + "\n");
        trace("   Casado: " + married + "   Titulares: " + std::to_string(holders) + "   Dep: " + std::to_string(deps) +
              "\n");
        trace("Valor para apuramento\t" + FormatAmount(income) + "\n");
        trace("nTaxaMarginal\t" + FormatPercent(b.Taxa_marginal) + "\n");
        trace("nValorAbater\t" + FormatAmount(b.Abate_valor) + "\n");
        trace("nFator\t" + FormatQuantity(b.Abate_fator1) + "\n");
        trace("nValorBase\t" + FormatAmount(b.Abate_fator2) + "\n");
        trace("nValorDependente\t" + FormatAmount(b.Abate_dependentes) + "\n");
        trace("\n");
    }
    if (!row || b.Taxa_marginal == 0.0) return 0.0;

    const double r = b.Taxa_marginal / 100.0;
    double u =
        b.Abate_valor > 0.0 ? income * r - b.Abate_valor : income * r - r * b.Abate_fator1 * (b.Abate_fator2 - income);
    if (deps > 0 && b.Abate_dependentes > 0.0) u = u - deps * b.Abate_dependentes;
    // An income of 0 or less has no rate; dividing by it would give nonsense or infinity.
    const double rate = u > 0.0 && income > 0.0 ? RoundToDecimals(2, u / income * 100.0) : 0.0;
    if (trace_) {
        trace("Taxa efetiva IRS\t" + FormatPercent(rate) + "\n");
        trace(RepeatText("-", 60) + "\n");
    }
    return rate;
}

double Withholding::percentageRate(const std::string& married, int holders, const std::string& disabled, int dependants,
                                   double income) const {
    const int code = PercentageSituationCode(PercentageSituationKey(married, holders, disabled));
    if (code < 1 || code > 6 || dependants < 0) return 0.0;
    const PercentageBracket* row = table_.findPercentage(code, income);
    if (!row) return 0.0;
    return row->DEPE[static_cast<std::size_t>(dependants > 5 ? 5 : dependants)];
}

double Withholding::RoundWithholding(double amount) const {
    switch (rounding_) {
    case 1:
        return RoundToDecimals(0, amount);
    case 2:
        return RoundToDecimals(2, amount);
    default:
        return std::trunc(amount);
    }
}

IrsStepResult Withholding::IrsStep(const IrsEmployee& e, const IrsBases& bases, const MonthSummary& summary) const {
    if (UsesDatedTables(bases.date)) return datedStep(e, bases, summary);
    IrsStepResult r;
    const double base = summary.base + bases.base;
    const double subsidies = bases.subsidies;
    RequireYearTable(e, base - bases.group10, bases.date);

    r.salaryRate =
        e.IRS != 0.0 ? e.IRS
                     : WithholdingRate(e.CASA, e.TITU, e.DEFI, e.DEPE, base - bases.group10, e.NOME + " (vencimento)");
    r.note = RateNote(r.salaryRate);
    r.noteChanged = r.note != e.OBSS;

    r.subsidiesRate = WithholdingRate(e.CASA, e.TITU, e.DEFI, e.DEPE, e.VENC, e.NOME + " (Subsidios)");

    r.monthIrs = RoundWithholding((base * r.salaryRate + subsidies * r.subsidiesRate) / 100.0);

    if (summary.base != 0.0 && RoundWithholding(summary.base - base) != 0.0) {
        const std::string text =
            fmt::format("Funcionário : {} - {}\r\n\r\n"
                        "{:<22}{:>16}{:>16}\r\n"
                        "{:<22}{:>16}{:>16}\r\n"
                        "{:<22}{:>16}{:>16}\r\n"
                        "{:<22}{:>16}{:>16}\r\n\r\n"
                        "Taxa Mensal Aplicada : {} %",
                        e.CODI, e.NOME, "", "SUJEITO", "RETIDO", "Acumulado Anterior :", euros(summary.base),
                        euros(summary.withheld), "Acululado Mensal :", euros(base), euros(r.monthIrs),
                        "Acumulado Actual :", euros(base - summary.base),
                        euros(RoundWithholding(r.monthIrs - summary.withheld)), FormatAmount(r.salaryRate));
        r.notices.push_back("Funcionário com Acumulados Mensais\r\n" + text);
        r.dialogShown = true;
    }

    r.runBase = base - summary.base;
    r.runIrs = RoundWithholding(r.monthIrs - summary.withheld);
    r.line.QUAN = r.salaryRate;
    r.line.VALO = r.runBase + subsidies;
    r.line.TOTA = r.runIrs;

    if (trace_) {
        trace(e.NOME + ": " + FormatAmount(r.monthIrs) + "\n");
        trace(RepeatText("=", 45) + "\n");
    }
    return r;
}

IrsStepResult Withholding::datedStep(const IrsEmployee& e, const IrsBases& b, const MonthSummary& summary) const {
    IrsStepResult r;
    const Date& date = b.date;
    const int zone = ZoneOf(e);
    const auto overtimePercent = params_.value(param::IrsOvertimePercent, zone, date);
    // The month is taxed as a whole: the earlier runs' pay of each kind joins this run's.
    double base = summary.base + b.base;
    double keptOut = b.group10;
    double overtime = summary.overtime + b.overtime;
    const double twelfths = summary.twelfths + b.twelfths;
    if (!overtimePercent) {
        // Before the autonomous overtime rule it is pay of the month kept out of the rate.
        base += overtime;
        keptOut += overtime;
        overtime = 0.0;
    }
    const double lookup = base - keptOut;
    if (trace_) trace(e.NOME + " (vencimento)\n");
    const TableAmount month = TableAmountFor(e, lookup, zone, date);
    requireAmount(e, month);
    requireChosenRate(e, lookup, zone, date);
    r.table = month.table;
    r.tablesFromYear = month.fromYear;
    const double rate = lookup > 0.0 ? month.amount / lookup : 0.0;
    if (e.IRS != 0.0 && !month.chosen && lookup > 0.0)
        r.notices.push_back(fmt::format("O funcionário {} - {}: a taxa escolhida ({}) não é superior à taxa marginal "
                                        "da tabela para a remuneração deste mês ({}); retido pela tabela.",
                                        e.CODI, e.NOME, FormatPercent(e.IRS), FormatPercent(month.tableMarginal)));
    // A rate the worker chose is the worker's own: no reduction of the tables touches it.
    const bool reducible = !month.chosen;
    const bool reduceMonth = reducible && !(month.secondToLastTop > 0.0 && lookup > month.secondToLastTop);

    // IRS Jovem: each payment is exempt in the year's share, at most 55 IAS / 14 a payment and
    // what is left of the year's cap; the rate of the whole income applies to the rest.
    double jovemShare = 0.0, perPayment = 0.0, jovemLeft = 0.0;
    if (e.IRSJ > 0 && date.year() >= e.IRSJ) {
        const auto capIas = params_.value(param::IrsJovemCap, zone, date);
        const auto ias = params_.value(param::Ias, zone, date);
        const int year = date.year() - e.IRSJ + 1;
        jovemShare = year == 1 ? 1.0 : year <= 4 ? 0.75 : year <= 7 ? 0.5 : year <= 10 ? 0.25 : 0.0;
        if (capIas && ias && jovemShare > 0.0) {
            perPayment = RoundToDecimals(2, *capIas * *ias / 14.0);
            jovemLeft = *capIas * *ias - e.jovemUsed;
            if (trace_)
                trace("IRS Jovem, " + std::to_string(year) + ".º ano: " + FormatPercent(jovemShare * 100.0) +
                      " isento, até " + euros(perPayment) + " por pagamento e " + euros(*capIas * *ias) + " por ano\n");
        } else {
            jovemShare = 0.0;
        }
    }
    auto dueOf = [&](double paid) {
        if (jovemShare <= 0.0 || paid <= 0.0) return 1.0;
        double exempt = std::min(RoundToDecimals(2, paid * jovemShare), perPayment);
        if (exempt > jovemLeft) exempt = jovemLeft > 0.0 ? RoundToDecimals(2, jovemLeft) : 0.0;
        jovemLeft -= exempt;
        r.jovemExempt += exempt;
        if (trace_) trace("IRS Jovem: isento " + euros(exempt) + " de " + euros(paid) + "\n");
        return (paid - exempt) / paid;
    };
    double cents = 0.0; // what is withheld before the rounding to the euro, for the rates shown
    double part = 0.0;  // the same of the withholding just settled
    // The rate of a kind is taken before the rounding to the euro, as the IRS line's rate is.
    auto kind = [&](const char* name, double paid, double withheld) {
        cents += part;
        if (paid != 0.0) r.rates.push_back(KindRate{name, paid, withheld, paid > 0.0 ? part / paid * 100.0 : 0.0});
        part = 0.0;
    };

    // Each withholding the law keeps apart (the month's pay, the overtime, the twelfths, each
    // subsidy) is reduced and rounded on its own, as a clerk withholds it.
    const double dueMonth = dueOf(b.base + b.overtime + b.twelfths);
    double regular = settle(base * rate, dueMonth, reduceMonth, zone, date, "remuneração do mês", &part);
    kind("Remuneração do mês", base, regular);
    if (overtime != 0.0) {
        const double t = overtime * rate * *overtimePercent / 100.0;
        if (trace_)
            trace("Trabalho suplementar: " + euros(overtime) + " a " + FormatPercent(*overtimePercent) +
                  " da taxa do mês = " + euros(t) + "\n");
        const double w = settle(t, dueMonth, reduceMonth, zone, date, "trabalho suplementar", &part);
        regular += w;
        kind("Trabalho suplementar", overtime, w);
    }
    if (twelfths != 0.0) {
        // Each twelfth is a part of the whole subsidy: its share of the tax on the whole.
        const double entitled = SubsidyEntitlement(e, date);
        const double whole = entitled > 0.0 ? entitled : twelfths * 12.0;
        const TableAmount s = wholeSubsidyAmount(e, whole, zone, date);
        const double t = s.amount * twelfths / whole;
        if (trace_) trace("Duodécimos: " + euros(twelfths) + " de " + euros(whole) + ", retenção " + euros(t) + "\n");
        const bool reduce = !s.chosen && !(s.secondToLastTop > 0.0 && whole > s.secondToLastTop);
        const double w = settle(t, dueMonth, reduce, zone, date, "duodécimos dos subsídios", &part);
        regular += w;
        kind("Duodécimos dos subsídios", twelfths, w);
    }
    double subsidies = 0.0;
    const double otherSubsidies = b.subsidies - b.holiday - b.christmas;
    for (const auto& [paid, label] :
         {std::pair{b.holiday, "Subsídio de férias"}, std::pair{b.christmas, "Subsídio de Natal"},
          std::pair{otherSubsidies, "Subsídios"}}) {
        if (paid == 0.0) continue;
        const double w = subsidyWithheld(e, paid, zone, date, label, dueOf(paid), &part);
        subsidies += w;
        kind(label, paid, w);
    }
    r.monthIrs = regular + subsidies + summary.subsidiesTax;
    // For information: what is withheld over what is paid, after every rule of the date.
    const double paid = base + overtime + twelfths + b.subsidies;
    r.salaryRate = e.IRS != 0.0 ? e.IRS : paid > 0.0 ? RoundToDecimals(2, cents / paid * 100.0) : 0.0;
    r.subsidiesRate = r.salaryRate;
    r.note = RateNote(r.salaryRate);
    r.noteChanged = r.note != e.OBSS;
    if (summary.base != 0.0 && RoundWithholding(summary.base - base) != 0.0) {
        r.notices.push_back(fmt::format("Funcionário com Acumulados Mensais: {} - {}. Sujeito no mês {}, retido antes "
                                        "{}, taxa mensal aplicada {}.",
                                        e.CODI, e.NOME, euros(base), euros(summary.withheld),
                                        FormatPercent(r.salaryRate)));
        r.dialogShown = true;
    }
    r.runBase = b.base + (overtimePercent ? 0.0 : b.overtime);
    // The month's pay nets what the earlier runs withheld on it; a subsidy is withheld once,
    // in the run that pays it.
    r.runIrs = RoundWithholding(regular - summary.withheld) + subsidies;
    r.line.QUAN = r.salaryRate;
    r.line.VALO = r.runBase + b.subsidies + b.twelfths + (overtimePercent ? b.overtime : 0.0);
    r.line.TOTA = r.runIrs;
    if (trace_) {
        trace(e.NOME + ": " + FormatAmount(r.runIrs) + "\n");
        trace(RepeatText("=", 45) + "\n");
    }
    return r;
}

// ---------------------------------------------------------------- the parts of one withholding

void Withholding::requireAmount(const IrsEmployee& e, const TableAmount& t) const {
    if (!t.found)
        throw UserError("Não existe a tabela de retenção na fonte: " + t.missing + ".\r\nFuncionário " +
                            std::to_string(e.CODI) + " - " + e.NOME + ".",
                        "IRS");
}

void Withholding::requireChosenRate(const IrsEmployee& e, double income, int zone, const Date& date) const {
    if (e.IRS == 0.0) return;
    // The worker may ask for more than the tables withhold on the pay, never for less.
    const TableAmount t = tableAmount(e, e.VENC > 0.0 ? e.VENC : income, zone, date, false);
    if (t.found && e.IRS <= t.tableMarginal + 1e-9)
        throw UserError(fmt::format("O funcionário {} - {} tem a taxa fixa de IRS de {}, que não é superior à taxa "
                                    "marginal da tabela ({}, {}): o trabalhador só pode pedir uma taxa superior. "
                                    "Corrija a taxa na ficha do funcionário; nada foi gravado.",
                                    e.CODI, e.NOME, FormatPercent(e.IRS), FormatPercent(t.tableMarginal), t.table),
                        "IRS");
}

double Withholding::settle(double amount, double due, bool reduce, int zone, const Date& date, const std::string& label,
                           double* beforeRounding) const {
    double a = amount * due;
    const double percent = params_.valueOr(param::IrsWithheldPercent, zone, date, 100.0);
    if (percent != 100.0 && reduce) {
        // The share of the table amount is taken before any rounding: rounded once, to the cent.
        a = a * percent / 100.0;
        if (trace_) trace("Retenção de " + FormatPercent(percent) + " do valor das tabelas nesta data\n");
    }
    a = ToCent(a);
    if (beforeRounding) *beforeRounding += a;
    const double w = RoundWithholding(a);
    if (trace_) trace("Arredondamento (" + label + "): " + euros(a) + " -> " + euros(w) + "\n");
    return w;
}

TableAmount Withholding::wholeSubsidyAmount(const IrsEmployee& e, double whole, int zone, const Date& date) const {
    const TableAmount s = TableAmountFor(e, whole, zone, date);
    requireAmount(e, s);
    return s;
}

double Withholding::subsidyWithheld(const IrsEmployee& e, double paid, int zone, const Date& date,
                                    const std::string& label, double due, double* beforeRounding) const {
    // The table is applied to the whole subsidy the worker is entitled to (proportional in
    // the year of admission or leaving); a part paid now takes its share.
    const double entitled = SubsidyEntitlement(e, date);
    const double whole = paid > entitled ? paid : entitled;
    if (trace_) trace(label + ": " + euros(paid) + " de " + euros(whole) + "\n");
    const TableAmount s = wholeSubsidyAmount(e, whole, zone, date);
    const double t = whole > 0.0 ? s.amount * paid / whole : 0.0;
    if (trace_) trace(label + ", retenção autónoma: " + euros(t) + "\n");
    const bool reduce = !s.chosen && !(s.secondToLastTop > 0.0 && whole > s.secondToLastTop);
    return settle(t, due, reduce, zone, date, label, beforeRounding);
}

// ---------------------------------------------------------------- the month's earlier runs

MonthSummary Withholding::SummarizeMonth(const std::vector<StoredIrsLine>& lines, const IrsEmployee& e,
                                         const Date& processingDate) const {
    const bool dated = UsesDatedTables(processingDate);
    double a4 = 0.0, a5 = 0.0, earlierBase = 0.0, earlierWithheld = 0.0;
    MonthSummary s;
    // Subsidies of each earlier run date, by group: each was withheld on its own, by the
    // table of the date it was paid.
    std::map<std::pair<Date, int>, double> subsidies;
    for (const auto& l : lines) {
        if (l.DATA.year() != processingDate.year() || l.DATA.month() != processingDate.month()) continue;
        if (l.DATA == processingDate) continue;
        const double v = l.C_TIPO == "A" ? l.TOTA : -l.TOTA;
        if (l.C_GRUP == 31) {
            earlierBase += l.VALO;
            earlierWithheld += l.TOTA;
            continue;
        }
        if (!dated) {
            if (l.C_GRUP == 4)
                a4 += v;
            else if (l.C_GRUP == 5)
                a5 += v;
            continue;
        }
        if (!l.taxed) continue;
        const double subject = l.C_TIPO == "A" ? l.VSUJ : -l.VSUJ;
        if (l.twelfths)
            s.twelfths += subject;
        else if (l.C_GRUP == 4 || l.C_GRUP == 5)
            subsidies[{l.DATA, l.C_GRUP}] += v;
        else if (l.overtime)
            s.overtime += subject;
    }
    if (dated) {
        double paid = 0.0;
        const int zone = ZoneOf(e);
        for (const auto& [key, amount] : subsidies) {
            paid += amount;
            if (amount != 0.0)
                s.subsidiesTax += subsidyWithheld(
                    e, amount, zone, key.first,
                    (key.second == 4 ? "Subsídio de férias de " : "Subsídio de Natal de ") + key.first.toDisplay(),
                    1.0);
        }
        // The IRS lines carry every kind of pay of their run; the base keeps the month's pay.
        s.base = earlierBase - paid - s.twelfths - s.overtime;
        s.withheld = earlierWithheld - s.subsidiesTax;
        return s;
    }
    const double m = WithholdingRate(e.CASA, e.TITU, e.DEFI, e.DEPE, e.VENC, e.NOME + " (Subsidios - acumulados)");
    s.base = earlierBase - (a4 + a5);
    s.withheld = earlierWithheld - (a4 + a5) * m / 100.0;
    return s;
}

MonthSummary Withholding::AddMonthSummary(store::Database& company, const IrsEmployee& e,
                                          const Date& processingDate) const {
    const Date first = FirstDayOfMonth(processingDate), last = LastDayOfMonth(processingDate);
    std::vector<StoredIrsLine> lines;
    for (const auto& r : store::EmployeeRunLinesBetween(company, e.CODI, first, last, processingDate)) {
        StoredIrsLine l;
        l.DATA = r.DATA;
        l.C_GRUP = r.C_GRUP;
        l.C_TIPO = r.C_TIPO;
        l.VALO = r.VALO;
        l.TOTA = r.TOTA;
        lines.push_back(std::move(l));
    }
    return SummarizeMonth(lines, e, processingDate);
}

} // namespace tavernix::payroll
