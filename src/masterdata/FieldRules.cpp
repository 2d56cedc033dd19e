/*
 * Converts and checks rows against field rules. RulesFromSchema builds the rules from the schema
 * dictionary, letting a window's own rules take the place of those for the same columns.
 * CheckFields walks the rules over a row, rewrites each accepted value in place into its stored
 * form, and collects at most one FieldProblem per rule; JoinProblems then turns the problems into
 * message text. A thread-local chain of FieldCaptionScope objects lets a caller change the field
 * names used in those messages, and each scope restores the one it found when it is destroyed, so
 * scopes must end in reverse order of creation.
 */
#include "masterdata/FieldRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>

#include "base/Date.h"
#include "base/Helpers.h"
#include "base/MoneyText.h"
#include "base/UserError.h"
#include "store/schema/Schema.h"

namespace tavernix::masterdata {

// A comma is taken as the decimal point only when no point is present. "1234,56" becomes
// "1234.56", but "1,234.5" keeps its comma and is then refused by the character filter below.
std::optional<double> ParseDecimal(const std::string& raw) {
    std::string t = Trim(raw);
    if (t.empty()) return std::nullopt;
    // One comma and no point: a Portuguese decimal comma.
    if (t.find(',') != std::string::npos && t.find('.') == std::string::npos) {
        if (t.find(',') != t.rfind(',')) return std::nullopt;
        t[t.find(',')] = '.';
    }
    // Only digits, points and signs may remain, so text such as "12 €" or "1 234" gives nullopt
    // before ParsePlain sees it.
    for (char c : t)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+')) return std::nullopt;
    return ParsePlain(t);
}

namespace {
// Each thread has its own innermost scope, so a scope opened on one thread never changes the
// messages built on another.
thread_local const FieldCaptionScope* currentCaptions = nullptr;
}

// The scope remembers the one that was current and becomes current itself; the destructor puts the
// remembered one back, which is right only when scopes end in reverse order of creation, as stack
// objects do.
FieldCaptionScope::FieldCaptionScope(std::map<std::string, std::string, NoCaseLess> captions)
    : captions_(std::move(captions)), outer_(currentCaptions) {
    currentCaptions = this;
}

FieldCaptionScope::~FieldCaptionScope() {
    currentCaptions = outer_;
}

// Only the innermost scope is looked at: a column it does not list, or lists with an empty
// caption, falls back to the rule's label even when an outer scope names it.
std::string FieldCaption(const FieldRule& rule) {
    if (currentCaptions) {
        auto it = currentCaptions->captions_.find(rule.column);
        if (it != currentCaptions->captions_.end() && !it->second.empty()) return it->second;
    }
    return rule.label;
}

// Compares upper-cased ASCII forms, so "codi" finds the rule for "CODI"; when two rules share a
// column, the first one wins.
const FieldRule* FindRule(const std::vector<FieldRule>& rules, const std::string& column) {
    for (const auto& r : rules)
        if (ToUpperAscii(r.column) == ToUpperAscii(column)) return &r;
    return nullptr;
}

// Rules come out in the table's column order, and a window rule for a column the table lacks is
// dropped. An unknown table name throws UserError.
std::vector<FieldRule> RulesFromSchema(const std::string& tableName, const std::vector<FieldRule>& windowRules) {
    namespace sc = store::schema;
    const sc::Table* table = sc::FindTable(tableName);
    if (!table) throw UserError("Tabela desconhecida: " + tableName);
    std::vector<FieldRule> rules;
    for (const auto& c : table->columns) {
        if (const FieldRule* own = FindRule(windowRules, c.name)) {
            rules.push_back(*own);
            // The window's own rule narrows a money field, never lifts its bound.
            if (c.money && own->type == FieldType::Number) {
                if (!rules.back().max) rules.back().max = sc::kMoneyLimit;
                if (!rules.back().min) rules.back().min = -sc::kMoneyLimit;
            }
            continue;
        }
        // Logical columns become integers from 0 to 1. SmallInt and Integer columns get their
        // type's range unless the schema gives one. Float and Currency columns get bounds only
        // when they are money.
        FieldType type = FieldType::Text;
        std::optional<double> min = c.min, max = c.max;
        switch (c.type) {
        case sc::ColumnType::Text:
            type = FieldType::Text;
            break;
        case sc::ColumnType::Memo:
            type = FieldType::Memo;
            break;
        case sc::ColumnType::Date:
            type = FieldType::Date;
            break;
        case sc::ColumnType::Float:
        case sc::ColumnType::Currency:
            type = FieldType::Number;
            if (c.money && !min) min = -sc::kMoneyLimit;
            if (c.money && !max) max = sc::kMoneyLimit;
            break;
        case sc::ColumnType::Logical:
            type = FieldType::Integer, min = 0, max = 1;
            break;
        case sc::ColumnType::SmallInt:
            type = FieldType::Integer;
            if (!min) min = -32768;
            if (!max) max = 32767;
            break;
        case sc::ColumnType::Integer:
            type = FieldType::Integer;
            if (!min) min = -2147483648.0;
            if (!max) max = 2147483647.0;
            break;
        }
        // Choice lists apply only to plain text columns; a memo column's choices are ignored.
        std::vector<std::string> allowed;
        if (type == FieldType::Text)
            for (const auto& ch : c.choices)
                allowed.push_back(ch.value);
        rules.emplace_back(c.name, type, table->caption(c.name), c.required, min, max, c.size, allowed);
    }
    return rules;
}

// Problems are joined with CRLF, with nothing after the last one; an empty list gives an empty
// string.
std::string JoinProblems(const std::vector<FieldProblem>& problems) {
    std::string r;
    for (const auto& p : problems) {
        if (!r.empty()) r += "\r\n";
        r += p.message;
    }
    return r;
}

namespace {

// Whole values print without decimals, e.g. 99.0 gives "99"; others use fmt's default form, e.g.
// 0.5 gives "0.5".
std::string numberText(double v) {
    if (v == std::floor(v)) return fmt::format("{}", static_cast<long long>(v));
    return fmt::format("{}", v);
}

// Called only when at least one bound is set, so the last branch always has a max.
std::string rangeText(const FieldRule& r) {
    if (r.min && r.max) return "entre " + numberText(*r.min) + " e " + numberText(*r.max);
    if (r.min) return "no mínimo " + numberText(*r.min);
    return "no máximo " + numberText(*r.max);
}

} // namespace

// Unknown columns are reported first, then rule problems in rule order. A column that passes is
// rewritten with its converted value, so the caller must save the row as changed here.
std::vector<FieldProblem> CheckFields(const std::vector<FieldRule>& rules, store::Row& row) {
    std::vector<FieldProblem> problems;
    auto fail = [&](const FieldRule& r, const std::string& msg) {
        problems.push_back({r.column, FieldCaption(r), msg});
    };

    // Unknown columns are told in name order, whatever order they were given in.
    std::vector<std::string> unknown;
    for (const auto& [column, v] : row.fields()) {
        (void)v;
        if (!FindRule(rules, column)) unknown.push_back(column);
    }
    std::sort(unknown.begin(), unknown.end(), NoCaseLess{});
    for (const auto& column : unknown)
        problems.push_back({column, column, "Campo desconhecido: \"" + column + "\"."});

    for (const auto& r : rules) {
        // A required column that is missing or blank is a problem. An optional column that is
        // present but blank, for example "   ", is stored as null. An optional column that is
        // absent stays absent.
        if (!row.has(r.column) || row.isEmpty(r.column)) {
            if (r.required)
                fail(r, "O campo \"" + FieldCaption(r) + "\" é de preenchimento obrigatório.");
            else if (row.has(r.column))
                row.setNull(r.column);
            continue;
        }
        const store::Value& v = *row.find(r.column);
        switch (r.type) {
        case FieldType::Integer:
        case FieldType::Number: {
            std::optional<double> n;
            // Typed text goes through ParseDecimal, so "1,5" is accepted; values already stored as
            // numbers are read directly.
            if (const auto* s = std::get_if<std::string>(&v))
                n = ParseDecimal(*s);
            else
                n = row.optionalNumber(r.column);
            // Infinity, NaN and absurd amounts are no values: stored, they would be taxed at 0 %.
            if (!n || !std::isfinite(*n) || std::fabs(*n) > store::schema::kAmountLimit) {
                fail(r, "O campo \"" + FieldCaption(r) + "\" tem um valor inválido: \"" + row.text(r.column) + "\".");
                continue;
            }
            // 2.0 passes and is stored as the integer 2; 2.5 is refused.
            if (r.type == FieldType::Integer && *n != std::floor(*n)) {
                fail(r, "O campo \"" + FieldCaption(r) + "\" tem de ser um número inteiro.");
                continue;
            }
            // For a rule from 1 to 99, the value 100 gives "tem de ser entre 1 e 99".
            if ((r.min && *n < *r.min) || (r.max && *n > *r.max)) {
                fail(r, "O campo \"" + FieldCaption(r) + "\" tem de ser " + rangeText(r) + ".");
                continue;
            }
            if (r.type == FieldType::Integer)
                row.set(r.column, static_cast<long long>(*n));
            else
                row.set(r.column, *n);
            break;
        }
        case FieldType::Date: {
            // The text is trimmed before Date::parse, and an accepted date is stored as ISO text
            // whatever form it was typed in.
            const std::string t = Trim(row.text(r.column));
            auto d = Date::parse(t);
            if (!d || !d->isValid()) {
                fail(r, "O campo \"" + FieldCaption(r) + "\" tem uma data inválida: \"" + t + "\".");
                continue;
            }
            row.set(r.column, d->toIso());
            break;
        }
        case FieldType::Text:
        case FieldType::Memo: {
            std::string t = row.text(r.column);
            if (store::schema::HasControlCharacter(t, r.type == FieldType::Memo)) {
                fail(r, "O campo \"" + r.label + "\" contém caracteres de controlo, que não são permitidos.");
                continue;
            }
            if (!r.allowed.empty()) {
                // Matching is done on trimmed, upper-cased forms, and the list's own spelling is
                // what gets stored; for example, "  sim " becomes "Sim" when the list holds "Sim".
                // If several entries match, the last one is kept.
                const std::string up = ToUpperPt(Trim(t));
                bool ok = false;
                for (const auto& a : r.allowed)
                    if (ToUpperPt(a) == up) ok = true, t = a;
                if (!ok) {
                    std::string list;
                    for (const auto& a : r.allowed)
                        list += (list.empty() ? "\"" : ", \"") + a + "\"";
                    fail(r, "O campo \"" + FieldCaption(r) + "\" só aceita " + list + ".");
                    continue;
                }
            }
            // Size is counted in UTF-8 characters, not bytes, and only for Text columns, never
            // Memo. It is checked after any list replacement, so it measures the spelling that
            // will be stored.
            if (r.type == FieldType::Text && r.size > 0 && Utf8Length(t) > std::size_t(r.size)) {
                fail(r, fmt::format("O campo \"{}\" tem no máximo {} caracteres.", FieldCaption(r), r.size));
                continue;
            }
            row.set(r.column, t);
            break;
        }
        }
    }
    return problems;
}

} // namespace tavernix::masterdata
