#include "statutory/PermanentPay.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <ctime>

#include "base/Currency.h"
#include "base/Helpers.h"
#include "base/MoneyText.h"
#include "base/UserError.h"
#include "store/CompanySession.h"

namespace tavernix::statutory {

namespace {

double Cents(double v) {
    return RoundToDecimals(2, v);
}

bool SameCents(double a, double b) {
    return Currency::fromDouble(a).roundedCents() == Currency::fromDouble(b).roundedCents();
}

bool InMonth(const Date& d, const Date& first) {
    return !d.isNull() && d.year() == first.year() && d.month() == first.month();
}

std::string NowText() {
    return fmt::format("{:%Y-%m-%d %H:%M:%S}", fmt::localtime(std::time(nullptr)));
}

} // namespace

std::string CommunicationKindText(char kind) {
    switch (kind) {
    case 'A':
        return "Admissão";
    case 'C':
        return "Cessação";
    default:
        return "Alteração da remuneração permanente";
    }
}

char CommunicationKindOf(const std::string& text) {
    std::string t;
    for (char c : text)
        t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t == "r" || t == "remuneracao" || t == "remuneração") return 'R';
    if (t == "a" || t == "admissao" || t == "admissão") return 'A';
    if (t == "c" || t == "cessacao" || t == "cessação") return 'C';
    return 0;
}

std::map<int, double> PermanentPayOf(const DeclarationInput& in) {
    std::map<int, Currency> sums;
    const Date first(in.year, in.month, 1);
    for (const auto& s : in.lines) {
        const auto& l = s.line;
        if (l.tipo != 'A') continue;
        if (!l.mref.isNull() && FirstDayOfMonth(l.mref) != first) continue;
        auto item = in.items.find(l.abon);
        if (item == in.items.end() || !item->second.subject) continue;
        const auto fixed = in.fixedItems.find(s.C_FUNC);
        const bool isFixed = fixed != in.fixedItems.end() && fixed->second.count(l.abon) > 0;
        if (!IsPermanentPay(item->second, isFixed)) continue;
        // A month's base pay is its daily value times the days of a whole month: the
        // contractual pay, whatever part of the month the run paid.
        const double value = l.grup == 1 && item->second.valueForm == 2 ? Cents(l.valo * in.salaryDays) : l.tota;
        sums[s.C_FUNC] += Currency::fromDouble(value);
    }
    std::map<int, double> out;
    for (const auto& [w, c] : sums)
        out[w] = Cents(c.toDouble());
    return out;
}

std::vector<Communication> BuildCommunications(const CommunicationsInput& in) {
    const Date first(in.month.year, in.month.month, 1), last = LastDayOfMonth(first);
    MonthDeclaration dates;
    dates.year = in.month.year;
    dates.month = in.month.month;
    SetMonthDates(dates);
    const std::map<int, double> now = PermanentPayOf(in.month);

    auto recordOf = [&](int employee, char kind) -> const store::CommunicationRecord* {
        for (const auto& r : in.records)
            if (r.employee == employee && r.kind == kind && r.month == first) return &r;
        return nullptr;
    };
    // The permanent pay the Social Security knows before this month: the last one marked
    // communicated, else the one the old declarations carried.
    auto knownBefore = [&](int employee) -> std::pair<std::optional<double>, std::string> {
        const store::CommunicationRecord* best = nullptr;
        for (const auto& r : in.records)
            if (r.employee == employee && (r.kind == 'R' || r.kind == 'A') && r.month < first &&
                !r.communicatedAt.empty() && (!best || best->month <= r.month))
                best = &r;
        if (best) return {best->value, "comunicada em " + best->communicatedAt + " por " + best->communicatedBy};
        if (auto it = in.declaredBefore.find(employee); it != in.declaredBefore.end())
            return {it->second, "declarada em " + MonthText(in.declaredMonth.year(), in.declaredMonth.month())};
        return {std::nullopt, std::string()};
    };

    std::vector<Communication> out;
    for (const auto& w : in.month.workers) {
        auto add = [&](char kind, const Date& fact, double value, std::optional<double> previous,
                       std::string source = {}) {
            Communication c;
            c.employee = w.number;
            c.niss = w.niss;
            c.name = w.name;
            c.kind = kind;
            c.month = first;
            c.factDate = fact;
            c.value = value;
            c.previous = previous;
            c.previousSource = std::move(source);
            c.deadline = dates.communicateBy;
            if (const auto* r = recordOf(w.number, kind);
                r && !r->communicatedAt.empty() && SameCents(r->value, value)) {
                c.communicated = true;
                c.communicatedAt = r->communicatedAt;
                c.communicatedBy = r->communicatedBy;
            }
            out.push_back(std::move(c));
        };
        const auto pay = now.find(w.number);
        const bool admitted = InMonth(w.admission, first);
        if (admitted) add('A', w.admission, pay != now.end() ? pay->second : Cents(w.salary), std::nullopt);
        if (!admitted && pay != now.end()) {
            const auto [before, source] = knownBefore(w.number);
            if (!before || !SameCents(*before, pay->second)) add('R', first, pay->second, before, source);
        }
        if (!w.termination.isNull() && !(w.termination < first) && !(last < w.termination))
            add('C', w.termination, 0, std::nullopt);
    }
    return out;
}

namespace {

CommunicationsInput LoadInput(store::CompanySession& s, int year, int month) {
    CommunicationsInput in;
    in.month = LoadDeclarationInput(s.common(), s.company(), s.code(), year, month);
    const Date first(year, month, 1);
    const Date start = ModelStart(store::LoadEmployerSocialSecurity(s.company()).modelSince);
    // What the last declaration of the old model carried, or the last run before the month.
    if (auto lastRun = store::LastRunDateBefore(s.company(), first < start ? first : start)) {
        const DeclarationInput before =
            LoadDeclarationInput(s.common(), s.company(), s.code(), lastRun->year(), lastRun->month());
        in.declaredBefore = PermanentPayOf(before);
        in.declaredMonth = FirstDayOfMonth(*lastRun);
    }
    in.records = store::LoadCommunications(s.company());
    return in;
}

} // namespace

std::vector<Communication> LoadCommunicationsOfMonth(const StatutoryContext& ctx, const std::string& company, int year,
                                                     int month) {
    CheckDeclarationMonth(year, month);
    store::CompanySession s(ctx.userData, ctx.systemFolder, company);
    return BuildCommunications(LoadInput(s, year, month));
}

SocialSecurityMonthData LoadSocialSecurityMonth(const StatutoryContext& ctx, const std::string& company, int year,
                                                int month) {
    CheckDeclarationMonth(year, month);
    store::CompanySession s(ctx.userData, ctx.systemFolder, company);
    SocialSecurityMonthData m;
    m.declaration = LoadMonthDeclaration(s, year, month);
    m.communications = BuildCommunications(LoadInput(s, year, month));
    return m;
}

Communication MarkCommunicated(const StatutoryContext& ctx, const std::string& company, int year, int month,
                               int employee, char kind, const std::string& user) {
    CheckDeclarationMonth(year, month);
    store::CompanySession s(ctx.userData, ctx.systemFolder, company);
    for (auto& c : BuildCommunications(LoadInput(s, year, month))) {
        if (c.employee != employee || c.kind != kind) continue;
        store::CommunicationRecord r;
        r.employee = c.employee;
        r.kind = c.kind;
        r.month = c.month;
        r.factDate = c.factDate;
        r.value = c.value;
        r.previous = c.previous.value_or(0);
        r.deadline = c.deadline;
        r.communicatedAt = NowText();
        r.communicatedBy = user.empty() ? std::string("(sem utilizador)") : user;
        store::SaveCommunication(s.company(), r);
        c.communicated = true;
        c.communicatedAt = r.communicatedAt;
        c.communicatedBy = r.communicatedBy;
        return c;
    }
    throw UserError(fmt::format("Em {} não há \"{}\" a comunicar para o funcionário {}.", MonthText(year, month),
                                CommunicationKindText(kind), employee));
}

std::string CommunicationsText(const std::vector<Communication>& list, int year, int month) {
    std::string out =
        fmt::format("Comunicações de {} à Segurança Social (prazo: dia 10 do mês seguinte)\n", MonthText(year, month));
    if (list.empty()) return out + "  (nada a comunicar)\n";
    for (const auto& c : list) {
        std::string what = CommunicationKindText(c.kind);
        if (c.kind == 'R')
            what += fmt::format(": {} -> {}{}", c.previous ? FormatAmount(*c.previous) : std::string("(sem registo)"),
                                FormatAmount(c.value),
                                c.previousSource.empty() ? std::string() : " (anterior " + c.previousSource + ")");
        else if (c.kind == 'A')
            what += fmt::format(" em {}: remuneração permanente {}", c.factDate.toDisplay(), FormatAmount(c.value));
        else
            what += " em " + c.factDate.toDisplay();
        out += fmt::format("{:>5} {:<11} {:<34.34} {}; prazo {}; {}\n", c.employee, c.niss, c.name, what,
                           c.deadline.toDisplay(),
                           c.communicated ? "comunicado em " + c.communicatedAt + " por " + c.communicatedBy
                                          : std::string("por comunicar"));
    }
    return out;
}

} // namespace tavernix::statutory
