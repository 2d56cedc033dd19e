#include "statutory/SocialSecurityComparison.h"

#include <fmt/format.h>

#include <fstream>
#include <map>
#include <sstream>

#include "base/Currency.h"
#include "base/Helpers.h"
#include "base/MoneyText.h"
#include "base/UserError.h"

namespace tavernix::statutory {

namespace {

std::vector<std::string> SplitFields(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                cur += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == sep && !quoted) {
            out.push_back(Trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(Trim(cur));
    return out;
}

double ReadNumber(const std::string& text, int lineNo, const char* what) {
    if (text.empty()) return 0;
    if (auto v = ParseAmount(text)) return *v;
    throw UserError(fmt::format("Linha {} do ficheiro da Segurança Social: {} inválido \"{}\".", lineNo, what, text));
}

long long CentsOf(double v) {
    return Currency::fromDouble(RoundToDecimals(2, v)).roundedCents();
}

} // namespace

std::vector<ReportedValue> ParseReportedValues(const std::string& text) {
    std::vector<ReportedValue> out;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (Trim(line).empty()) continue;
        const char sep = line.find(';') != std::string::npos ? ';' : ',';
        const auto f = SplitFields(line, sep);
        if (f.size() < 5)
            throw UserError(fmt::format("Linha {} do ficheiro da Segurança Social: esperava 5 campos (NISS, natureza, "
                                        "valor, dias, contribuições) e tem {}.",
                                        lineNo, f.size()));
        // A header names the columns; a NISS is digits only.
        if (out.empty() && f[0].find_first_not_of("0123456789") != std::string::npos && !ParseAmount(f[2])) continue;
        if (f[0].empty() || f[0].find_first_not_of("0123456789") != std::string::npos)
            throw UserError(
                fmt::format("Linha {} do ficheiro da Segurança Social: NISS inválido \"{}\".", lineNo, f[0]));
        ReportedValue v;
        v.niss = f[0];
        v.nature = f[1];
        if (v.nature.empty())
            throw UserError(fmt::format("Linha {} do ficheiro da Segurança Social: falta a natureza.", lineNo));
        v.amount = ReadNumber(f[2], lineNo, "valor");
        v.days = ReadNumber(f[3], lineNo, "número de dias");
        v.contributions = ReadNumber(f[4], lineNo, "valor das contribuições");
        out.push_back(std::move(v));
    }
    return out;
}

std::vector<ReportedValue> ReadReportedValues(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw UserError("Não foi possível ler o ficheiro " + file.string() + ".");
    std::stringstream text;
    text << in.rdbuf();
    return ParseReportedValues(text.str());
}

std::vector<ValueDifference> CompareWithReported(const MonthDeclaration& d,
                                                 const std::vector<ReportedValue>& reported) {
    struct Sums {
        std::string name;
        Currency amount, contributions;
        double days = 0;
        bool present = false;
    };
    using Key = std::pair<std::string, std::string>;
    std::map<Key, Sums> mine, theirs;
    for (const auto& l : d.lines) {
        auto& s = mine[{l.niss, l.nature}];
        s.name = l.name;
        s.amount += Currency::fromDouble(l.amount);
        s.contributions += Currency::fromDouble(l.workerContribution + l.employerContribution);
        s.days += l.days;
        s.present = true;
    }
    for (const auto& r : reported) {
        auto& s = theirs[{r.niss, r.nature}];
        s.amount += Currency::fromDouble(r.amount);
        s.contributions += Currency::fromDouble(r.contributions);
        s.days += r.days;
        s.present = true;
    }
    std::map<std::string, std::string> names;
    for (const auto& l : d.lines)
        names.emplace(l.niss, l.name);

    std::vector<ValueDifference> out;
    std::map<Key, bool> keys;
    for (const auto& [k, s] : mine)
        keys[k] = true;
    for (const auto& [k, s] : theirs)
        keys[k] = true;
    for (const auto& [k, unused] : keys) {
        const auto m = mine.find(k);
        const auto t = theirs.find(k);
        ValueDifference base;
        base.niss = k.first;
        base.nature = k.second;
        if (auto n = names.find(k.first); n != names.end()) base.name = n->second;
        if (t == theirs.end()) {
            if (CentsOf(m->second.amount.toDouble()) == 0 && m->second.days == 0) continue;
            base.field = "Só no programa";
            base.program = m->second.amount.toDouble();
            out.push_back(base);
            continue;
        }
        if (m == mine.end()) {
            base.field = "Só na Segurança Social";
            base.reported = t->second.amount.toDouble();
            out.push_back(base);
            continue;
        }
        auto differ = [&](const char* field, double a, double b) {
            if (CentsOf(a) == CentsOf(b)) return;
            ValueDifference v = base;
            v.field = field;
            v.program = a;
            v.reported = b;
            out.push_back(v);
        };
        differ("Valor", m->second.amount.toDouble(), t->second.amount.toDouble());
        differ("Dias", m->second.days, t->second.days);
        differ("Contribuições", m->second.contributions.toDouble(), t->second.contributions.toDouble());
    }
    return out;
}

std::string DifferenceValueText(const ValueDifference& d, double value) {
    return d.field == "Dias" ? FormatQuantity(value) : FormatAmount(value);
}

std::string DifferencesText(const std::vector<ValueDifference>& list) {
    if (list.empty()) return "Os valores da Segurança Social coincidem com os do programa.\n";
    std::string out =
        fmt::format("{} diferença{} a corrigir até ao dia 20:\n", list.size(), list.size() == 1 ? "" : "s");
    out += fmt::format("{:<11} {:<34} {:<3} {:<24} {:>12} {:>12}\n", "NISS", "Nome", "N.", "Campo", "Programa",
                       "Seg. Social");
    for (const auto& v : list)
        out += fmt::format("{:<11} {:<34.34} {:<3} {:<24} {:>12} {:>12}\n", v.niss, v.name, v.nature, v.field,
                           DifferenceValueText(v, v.program), DifferenceValueText(v, v.reported));
    return out;
}

} // namespace tavernix::statutory
