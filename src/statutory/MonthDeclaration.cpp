#include "statutory/MonthDeclaration.h"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>

#include "base/Currency.h"
#include "base/Helpers.h"
#include "base/MoneyText.h"
#include "base/UserError.h"
#include "store/CompanySession.h"
#include "store/PayrollStore.h"

namespace tavernix::statutory {

namespace {

double Cents(double v) {
    return RoundToDecimals(2, v);
}

bool Bonded(const store::ContributionWorker& w, const Date& first, const Date& last) {
    if (!w.admission.isNull() && last < w.admission) return false;
    if (!w.termination.isNull() && w.termination < first) return false;
    return true;
}

int ClassOf(const store::RunLine& l) {
    const int c = l.covid.value_or(0);
    return c <= 1 ? 1 : c;
}

} // namespace

std::string NatureCode(const store::ContributionItem& item) {
    switch (item.nature) {
    case 1:
        return "P";
    case 2:
        return "C";
    case 3:
        return "D";
    case 4:
        return "N";
    case 5:
        return "F";
    case 6:
        return "X";
    case 7:
        return "A";
    case 8:
        return "B";
    case 9:
        return "2";
    case 10:
        return "M";
    case 11:
        return "O";
    case 12:
        return "6";
    case 13:
        return "H";
    case 14:
        return "R";
    case 15:
        return "S";
    case 16:
        return "T";
    case 18:
        return "I";
    default:
        break;
    }
    if (item.group == 2 || item.group == 21) return "R";
    if (item.group == 4) return "F";
    if (item.group == 5) return "N";
    return "P";
}

bool IsPermanentPay(const store::ContributionItem& item, bool fixedForWorker) {
    if (item.group == 1 || item.twelfths) return true;
    const std::string code = NatureCode(item);
    return code == "P" || (fixedForWorker && code == "M");
}

void SetMonthDates(MonthDeclaration& d) {
    const Date next = Date(d.year, d.month, 1).addMonths(1);
    d.paymentFrom = next;
    d.paymentTo = Date(next.year(), next.month(), 25);
    d.confirmBy = Date(next.year(), next.month(), 20);
    d.communicateBy = Date(next.year(), next.month(), 10);
}

MonthDeclaration BuildMonthDeclaration(const DeclarationInput& in) {
    MonthDeclaration d;
    d.year = in.year;
    d.month = in.month;
    SetMonthDates(d);
    const Date first(in.year, in.month, 1), last = LastDayOfMonth(first);

    struct Key {
        int employee;
        Date ref;
        int cls;
        std::string nature;
        auto tie() const { return std::tie(employee, ref, cls, nature); }
        bool operator<(const Key& o) const { return tie() < o.tie(); }
    };
    std::map<Key, Currency> amounts;
    struct WorkerDays {
        double salaryQuantity = 0;
        int salaryLines = 0;
        int salaryClass = 1;
        double absentDays = 0;
    };
    std::map<int, WorkerDays> days;
    std::map<int, const store::ContributionWorker*> workers;
    for (const auto& w : in.workers)
        workers.emplace(w.number, &w);

    for (const auto& s : in.lines) {
        const auto& l = s.line;
        if (l.tipo != 'A' && l.tipo != 'B') continue;
        auto item = in.items.find(l.abon);
        if (item == in.items.end() || !item->second.subject) continue;
        const auto fixed = in.fixedItems.find(s.C_FUNC);
        const bool isFixed = fixed != in.fixedItems.end() && fixed->second.count(l.abon) > 0;
        const std::string nature = IsPermanentPay(item->second, isFixed) ? "P" : NatureCode(item->second);
        const Date ref = FirstDayOfMonth(l.mref.isNull() ? s.DATA : l.mref);
        const double value = l.tipo == 'B' ? -l.vsuj : l.vsuj;
        amounts[Key{s.C_FUNC, ref, ClassOf(l), nature}] += Currency::fromDouble(value);
        auto& wd = days[s.C_FUNC];
        if (l.grup == 1 && l.tipo == 'A') {
            if (wd.salaryLines == 0) wd.salaryClass = ClassOf(l);
            ++wd.salaryLines;
            if (l.quan > 1.5 && l.quan <= 31) wd.salaryQuantity += l.quan;
        }
        if (l.grup == 20 && l.tipo == 'B') {
            const bool hours = item->second.valueForm == 4;
            if (!hours) wd.absentDays += l.quan;
            auto w = workers.find(s.C_FUNC);
            d.absences.push_back(AbsenceLine{s.C_FUNC, w != workers.end() ? w->second->niss : std::string(),
                                             w != workers.end() ? w->second->name : std::string(), l.abon,
                                             item->second.description, l.quan, hours});
        }
    }

    // A worker bound to the company all month with no line at all was away the whole month:
    // the Social Security still expects the worker, with no days and no pay.
    if (!in.lines.empty())
        for (const auto& w : in.workers) {
            if (!w.active || !Bonded(w, first, last) || days.count(w.number)) continue;
            amounts[Key{w.number, first, 1, "P"}] = Currency();
            days[w.number];
            d.absences.push_back(AbsenceLine{w.number, w.niss, w.name, 0, "Ausente todo o mês", 30, false});
        }

    std::map<std::pair<double, double>, RateTotal> totals;
    for (const auto& [k, amount] : amounts) {
        // A nature that adds up to nothing (meal allowance within the exempt limit) is not
        // declared; the month's permanent line stays, with 0 € for a worker away all month.
        if (amount.roundedCents() == 0 && !(k.nature == "P" && k.ref == first)) continue;
        DeclarationLine l;
        l.employee = k.employee;
        if (auto w = workers.find(k.employee); w != workers.end()) {
            l.niss = w->second->niss;
            l.name = w->second->name;
            if (auto r = in.regimes.find(w->second->regime); r != in.regimes.end()) {
                l.workerRate = r->second.FUNC;
                l.employerRate = k.cls == 3 ? 0 : k.cls == 2 ? Cents(r->second.EMPR * 0.5) : r->second.EMPR;
            }
        }
        l.nature = k.nature;
        l.refMonth = k.ref;
        l.contributionClass = k.cls;
        l.amount = Cents(amount.toDouble());
        if (l.permanent() && k.ref == first) {
            const auto& wd = days[k.employee];
            if (wd.salaryLines > 0 && wd.salaryClass == k.cls) {
                double worked =
                    wd.salaryQuantity > 0 ? wd.salaryQuantity * 30 / (in.salaryDays > 0 ? in.salaryDays : 30) : 30;
                worked = std::min(30.0, worked) - wd.absentDays;
                l.days = std::clamp(RoundToDecimals(1, worked), 0.0, 30.0);
            }
        }
        l.workerContribution = Cents(l.amount * l.workerRate / 100);
        l.employerContribution = Cents(l.amount * l.employerRate / 100);
        auto& t = totals[{l.workerRate, l.employerRate}];
        t.workerRate = l.workerRate;
        t.employerRate = l.employerRate;
        t.amount = Cents(t.amount + l.amount);
        ++t.lines;
        d.lines.push_back(std::move(l));
    }
    // Within a worker: the month's own pay before earlier months', the permanent line first.
    std::stable_sort(d.lines.begin(), d.lines.end(), [](const DeclarationLine& a, const DeclarationLine& b) {
        return std::make_tuple(a.employee, b.refMonth, a.contributionClass, !a.permanent(), a.nature) <
               std::make_tuple(b.employee, a.refMonth, b.contributionClass, !b.permanent(), b.nature);
    });
    for (auto& [rate, t] : totals) {
        t.workerContribution = Cents(t.amount * t.workerRate / 100);
        t.employerContribution = Cents(t.amount * t.employerRate / 100);
        d.totalAmount = Cents(d.totalAmount + t.amount);
        d.totalWorker = Cents(d.totalWorker + t.workerContribution);
        d.totalEmployer = Cents(d.totalEmployer + t.employerContribution);
        d.totals.push_back(t);
    }
    // Highest rate first: the general regime before the reduced ones.
    std::sort(d.totals.begin(), d.totals.end(), [](const RateTotal& a, const RateTotal& b) {
        return a.workerRate + a.employerRate > b.workerRate + b.employerRate;
    });
    return d;
}

DeclarationInput LoadDeclarationInput(store::Database& common, store::Database& company, const std::string& code,
                                      int year, int month) {
    DeclarationInput in;
    in.year = year;
    in.month = month;
    if (auto pay = store::LoadCompanyPay(common, code)) in.salaryDays = pay->DIA_VENC;
    in.items = store::LoadContributionItems(common);
    in.workers = store::LoadContributionWorkers(company);
    for (const auto& [worker, items] : store::LoadAutoItems(company))
        for (const auto& i : items)
            in.fixedItems[worker].insert(i.C_ABON);
    in.regimes = store::LoadRegimes(company);
    const Date first(year, month, 1);
    in.lines = store::LoadLines(company, first, LastDayOfMonth(first));
    return in;
}

MonthDeclaration LoadMonthDeclaration(const StatutoryContext& ctx, const std::string& company, int year, int month) {
    CheckDeclarationMonth(year, month);
    store::CompanySession session(ctx.userData, ctx.systemFolder, company);
    return LoadMonthDeclaration(session, year, month);
}

MonthDeclaration LoadMonthDeclaration(store::CompanySession& session, int year, int month) {
    CheckDeclarationMonth(year, month);
    MonthDeclaration d =
        BuildMonthDeclaration(LoadDeclarationInput(session.common(), session.company(), session.code(), year, month));
    d.companyCode = session.code();
    std::tie(d.companyName, d.companyNif) = store::LoadCompanyNameAndNif(session.common(), session.code());
    d.employerNiss = store::LoadEmployerSocialSecurity(session.company()).niss;
    d.model = MonthModelOf(session.company(), year, month);
    if (d.model.workers == 0)
        throw UserError(fmt::format("A firma {} não tem processamentos em {}: processe o mês primeiro.", d.companyCode,
                                    MonthText(year, month)));
    return d;
}

std::vector<DeclarationLine> ExceptionLines(const MonthDeclaration& d) {
    std::vector<DeclarationLine> out;
    for (const auto& l : d.lines)
        if (!l.permanent() && Cents(l.amount) != 0) out.push_back(l);
    return out;
}

std::string RefMonthText(const Date& d) {
    return MonthText(d.year(), d.month());
}

namespace {

std::string LineText(const DeclarationLine& l) {
    return fmt::format("{:>5} {:<11} {:<34.34} {:<2} {:>7} {:>5} {:>12} {:>6} {:>10} {:>10}{}\n", l.employee, l.niss,
                       l.name, l.nature, RefMonthText(l.refMonth), FormatQuantity(l.days), FormatAmount(l.amount),
                       FormatAmount(l.rate()), FormatAmount(l.workerContribution), FormatAmount(l.employerContribution),
                       l.contributionClass == 1 ? "" : " (classe " + std::to_string(l.contributionClass) + ")");
}

} // namespace

std::string DeclarationSummary(const MonthDeclaration& d, bool exceptionsOnly) {
    std::string out;
    out += fmt::format("{} - {} (NIF {}, NISS {})\n", d.companyCode, d.companyName, d.companyNif, d.employerNiss);
    out += fmt::format("{} de {}\n",
                       exceptionsOnly ? "Exceções a comunicar à Segurança Social" : "Declaração à Segurança Social",
                       MonthText(d.year, d.month));
    out += ModelText(d.model) + "\n";
    out += WorkersText(d.model) + "\n\n";
    const std::string header =
        fmt::format("{:>5} {:<11} {:<34} {:<2} {:>7} {:>5} {:>12} {:>6} {:>10} {:>10}\n", "Func.", "NISS", "Nome", "N.",
                    "Mês", "Dias", "Valor", "Taxa", "Trabalh.", "Entidade");
    if (exceptionsOnly) {
        const auto exceptions = ExceptionLines(d);
        out += "Remunerações além da permanente (P):\n";
        if (exceptions.empty())
            out += "  (nenhuma)\n";
        else {
            out += header;
            for (const auto& l : exceptions)
                out += LineText(l);
        }
        out += "\nAusências com dias:\n";
        if (d.absences.empty()) out += "  (nenhuma)\n";
        for (const auto& a : d.absences)
            out += fmt::format("{:>5} {:<11} {:<34.34} {:<26.26} {:>6} {}\n", a.employee, a.niss, a.name, a.description,
                               FormatQuantity(a.quantity), a.hours ? "horas" : "dias");
    } else {
        out += header;
        for (const auto& l : d.lines)
            out += LineText(l);
        out += "\nTotais por taxa:\n";
        for (const auto& t : d.totals)
            out += fmt::format("  Taxa {:>6} % ({} + {}): remunerações {:>12}, trabalhador {:>10}, entidade {:>10}\n",
                               FormatAmount(t.workerRate + t.employerRate), FormatAmount(t.workerRate),
                               FormatAmount(t.employerRate), FormatAmount(t.amount), FormatAmount(t.workerContribution),
                               FormatAmount(t.employerContribution));
        out += fmt::format("  Total: remunerações {}, contribuições {} (trabalhador {}, entidade {})\n",
                           FormatAmount(d.totalAmount), FormatAmount(Cents(d.totalWorker + d.totalEmployer)),
                           FormatAmount(d.totalWorker), FormatAmount(d.totalEmployer));
    }
    out +=
        fmt::format("\nConfirmar ou corrigir a declaração até {} (sem resposta, os valores apurados ficam aceites).\n",
                    d.confirmBy.toDisplay());
    out += fmt::format("Comunicar alterações da remuneração permanente, admissões e cessações até {}.\n",
                       d.communicateBy.toDisplay());
    out += fmt::format("Pagar as contribuições de {} a {}.\n", d.paymentFrom.toDisplay(), d.paymentTo.toDisplay());
    return out;
}

} // namespace tavernix::statutory
