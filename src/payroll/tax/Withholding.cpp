#include "payroll/tax/Withholding.h"

#include <array>
#include <cmath>
#include <fmt/format.h>
#include <string_view>

#include <SQLiteCpp/Statement.h>

#include "base/Currency.h"
#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/MainSettings.h"
#include "store/Database.h"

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

// Shortest text that reads back as the same number, as the trace has always shown values.
std::string plain(double v) {
    return fmt::format("{}", v);
}

// Two decimals, halves away from zero, as amounts are shown everywhere else.
std::string twoDecimals(double v) {
    return Currency::fromDouble(v).toString(2);
}
std::string euros(double v) {
    return twoDecimals(v) + " €";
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
    // The mainland formula table whatever the zone: the Azores table has no official rows
    // yet, and reading it would silently withhold nothing from every employee there.
    IrsTable table = settings.Irs2023T2 == 1 ? IrsTable::LoadFormula(common, kFormulaTableMainland)
                                             : IrsTable::LoadPercentage(common);
    return Withholding(std::move(table), settings.IrsRounding, std::move(trace));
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
        trace("Valor para apuramento\t" + plain(income) + "\n");
        trace("nTaxaMarginal\t" + plain(b.Taxa_marginal) + "\n");
        trace("nValorAbater\t" + plain(b.Abate_valor) + "\n");
        trace("nFator\t" + plain(b.Abate_fator1) + "\n");
        trace("nValorBase\t" + plain(b.Abate_fator2) + "\n");
        trace("nValorDependente\t" + plain(b.Abate_dependentes) + "\n");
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
        trace("Taxa efetiva IRS\t" + plain(rate) + "\n");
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
    IrsStepResult r;
    const double base = summary.base + bases.base;
    const double subsidies = bases.subsidies;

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
                        euros(RoundWithholding(r.monthIrs - summary.withheld)), twoDecimals(r.salaryRate));
        ShowDialog(text, DialogKind::Information, Ok, std::string("Funcionário com Acumulados Mensais"));
        r.dialogShown = true;
    }

    r.runBase = base - summary.base;
    r.runIrs = RoundWithholding(r.monthIrs - summary.withheld);
    r.line.QUAN = r.salaryRate;
    r.line.VALO = r.runBase + subsidies;
    r.line.TOTA = r.runIrs;

    if (trace_) {
        trace(e.NOME + ": " + plain(r.monthIrs) + "\n");
        trace(RepeatText("=", 45) + "\n");
    }
    return r;
}

// ---------------------------------------------------------------- the month's earlier runs

MonthSummary Withholding::SummarizeMonth(const std::vector<StoredIrsLine>& lines, const IrsEmployee& e,
                                         const Date& processingDate) const {
    double a4 = 0.0, a5 = 0.0, earlierBase = 0.0, earlierWithheld = 0.0;
    for (const auto& l : lines) {
        if (l.DATA.year() != processingDate.year() || l.DATA.month() != processingDate.month()) continue;
        if (l.DATA == processingDate) continue;
        const double v = l.C_TIPO == "A" ? l.TOTA : -l.TOTA;
        if (l.C_GRUP == 4)
            a4 += v;
        else if (l.C_GRUP == 5)
            a5 += v;
        else if (l.C_GRUP == 31) {
            earlierBase += l.VALO;
            earlierWithheld += l.TOTA;
        }
    }
    const double m = WithholdingRate(e.CASA, e.TITU, e.DEFI, e.DEPE, e.VENC, e.NOME + " (Subsidios - acumulados)");
    MonthSummary s;
    s.base = earlierBase - (a4 + a5);
    s.withheld = earlierWithheld - (a4 + a5) * m / 100.0;
    return s;
}

MonthSummary Withholding::AddMonthSummary(store::Database& company, const IrsEmployee& e,
                                          const Date& processingDate) const {
    const Date first = FirstDayOfMonth(processingDate), last = LastDayOfMonth(processingDate);
    SQLite::Statement q(company.sql(), "SELECT DATA, C_GRUP, C_TIPO, VALO, TOTA FROM proc "
                                       "WHERE C_FUNC = ? AND DATA >= ? AND DATA <= ? AND DATA <> ? ORDER BY DATA");
    q.bind(1, e.CODI);
    q.bind(2, first.toIso());
    q.bind(3, last.toIso());
    q.bind(4, processingDate.toIso());
    std::vector<StoredIrsLine> lines;
    while (q.executeStep()) {
        StoredIrsLine l;
        l.DATA = Date::fromIso(q.getColumn(0).getString()).value_or(Date{});
        l.C_GRUP = q.getColumn(1).getInt();
        l.C_TIPO = q.getColumn(2).getString();
        l.VALO = q.getColumn(3).getDouble();
        l.TOTA = q.getColumn(4).getDouble();
        lines.push_back(std::move(l));
    }
    return SummarizeMonth(lines, e, processingDate);
}

} // namespace tavernix::payroll
