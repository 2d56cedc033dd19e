/*
 * Implements the case-blind ordering of column names and Record's typed readers. Each reader finds
 * the column through value() and converts whichever alternative is stored. A missing column, a
 * null value or text that does not convert gives nullopt, or an empty string in the case of
 * text().
 */
#include "masterdata/Record.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/Helpers.h"
#include "base/MoneyText.h"

namespace tavernix::masterdata {

// Characters are compared one by one after tolower, and a proper prefix sorts first, so "COD"
// comes before "codi". "ABC" and "abc" count as equal, so the map keeps only one entry for them.
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i])),
                  y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// Text made only of spaces counts as empty; a number, even 0, never does.
bool Record::isEmpty(const std::string& column) const {
    const FieldValue* v = value(column);
    if (!v || std::holds_alternative<std::monostate>(*v)) return true;
    if (const auto* s = std::get_if<std::string>(v)) return Trim(*s).empty();
    return false;
}

const FieldValue* Record::value(const std::string& column) const {
    auto it = values_.find(column);
    return it == values_.end() ? nullptr : &it->second;
}

// A double is rounded to the nearest integer, with halves going away from zero (2.5 gives 3). Text
// must be a whole base-10 number with nothing after it, so "12,5" and "12.0" both give nullopt.
std::optional<long long> Record::integer(const std::string& column) const {
    const FieldValue* v = value(column);
    if (!v) return std::nullopt;
    if (const auto* i = std::get_if<long long>(v)) return *i;
    if (const auto* d = std::get_if<double>(v)) return static_cast<long long>(std::llround(*d));
    if (const auto* s = std::get_if<std::string>(v)) {
        const std::string t = Trim(*s);
        if (t.empty()) return std::nullopt;
        char* end = nullptr;
        const long long r = std::strtoll(t.c_str(), &end, 10);
        if (end && *end == '\0') return r;
    }
    return std::nullopt;
}

// Text goes to ParsePlain as it is, without ParseDecimal's handling of the decimal comma.
std::optional<double> Record::number(const std::string& column) const {
    const FieldValue* v = value(column);
    if (!v) return std::nullopt;
    if (const auto* i = std::get_if<long long>(v)) return double(*i);
    if (const auto* d = std::get_if<double>(v)) return *d;
    if (const auto* s = std::get_if<std::string>(v)) {
        const std::string t = Trim(*s);
        if (t.empty()) return std::nullopt;
        if (auto r = ParsePlain(t)) return *r;
    }
    return std::nullopt;
}

// Doubles are printed with %.15g, so 0.1 gives "0.1" and 1e20 gives "1e+20"; a null value gives an
// empty string.
std::string Record::text(const std::string& column) const {
    const FieldValue* v = value(column);
    if (!v) return {};
    if (const auto* s = std::get_if<std::string>(v)) return *s;
    if (const auto* i = std::get_if<long long>(v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(v)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    return {};
}

} // namespace tavernix::masterdata
