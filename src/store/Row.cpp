/*
 * Implements the row with case-insensitive column names and the conversions between stored values
 * and typed reads. Row keeps its fields as a vector of name and value pairs searched linearly with
 * sameName, so set either overwrites in place or appends, keeping table order. The free Value
 * functions convert one stored value and fall back to a default for NULL or unreadable input; the
 * Row accessors apply them to get(column). ResultSet::row turns one positional result row into a
 * Row through the same set path.
 */
#include "store/Row.h"

#include "base/Helpers.h"
#include "base/MoneyText.h"
#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace tavernix::store {
namespace {

// Equal length plus strncasecmp gives ASCII case-insensitive equality: "codi" matches "CODI",
// "COD" does not.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// A single static NULL lets get return a reference when the column is missing.
const Value kNull{};

} // namespace

Value IntValue(std::int64_t v) {
    return Value{v};
}

bool IsNull(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}

std::string ValueText(const Value& v, const std::string& def) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        char buf[64];
        // %.15g keeps up to 15 significant digits and drops trailing zeros: 1234.5 gives "1234.5",
        // 1e20 gives "1e+20".
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    return def;
}

std::int64_t ValueInt(const Value& v, std::int64_t def) {
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    // A real truncates toward zero (2.9 gives 2, -2.9 gives -2), unlike optionalInteger, which
    // rounds.
    if (auto d = std::get_if<double>(&v)) return std::int64_t(*d);
    if (auto s = std::get_if<std::string>(&v)) {
        char* end = nullptr;
        const long long n = std::strtoll(s->c_str(), &end, 10);
        // Leading digits are enough: "12abc" gives 12, while "abc" consumes nothing and gives the
        // default.
        return end != s->c_str() ? n : def;
    }
    return def;
}

double ValueReal(const Value& v, double def) {
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto i = std::get_if<std::int64_t>(&v)) return double(*i);
    if (auto s = std::get_if<std::string>(&v)) {
        return ParsePlain(*s).value_or(def);
    }
    return def;
}

bool SameValue(const Value& a, const Value& b) {
    // NULL equals only NULL; numbers compare as reals, so 3 and 3.0 match, but the text "3" never
    // equals the integer 3.
    if (IsNull(a) || IsNull(b)) return IsNull(a) && IsNull(b);
    const bool numA = !std::holds_alternative<std::string>(a), numB = !std::holds_alternative<std::string>(b);
    if (numA && numB) return ValueReal(a) == ValueReal(b);
    if (numA != numB) return false;
    return std::get<std::string>(a) == std::get<std::string>(b);
}

// Goes through set, so a name repeated in another letter case keeps one field, at its first
// position, with the last value.
Row::Row(std::initializer_list<std::pair<std::string, Value>> fields) {
    for (const auto& [name, value] : fields)
        set(name, value);
}

bool Row::has(const std::string& column) const {
    for (const auto& f : fields_)
        if (sameName(f.first, column)) return true;
    return false;
}

const Value& Row::get(const std::string& column) const {
    for (const auto& f : fields_)
        if (sameName(f.first, column)) return f.second;
    return kNull;
}

Row& Row::set(const std::string& column, Value value) {
    for (auto& f : fields_)
        if (sameName(f.first, column)) {
            f.second = std::move(value);
            return *this;
        }
    fields_.emplace_back(column, std::move(value));
    return *this;
}

const Value* Row::find(const std::string& column) const {
    for (const auto& f : fields_)
        if (sameName(f.first, column)) return &f.second;
    return nullptr;
}

bool Row::isEmpty(const std::string& column) const {
    const Value* v = find(column);
    if (!v || IsNull(*v)) return true;
    if (const auto* s = std::get_if<std::string>(v)) return Trim(*s).empty();
    return false;
}

std::optional<std::int64_t> Row::optionalInteger(const std::string& column) const {
    const Value* v = find(column);
    if (!v) return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(v)) return *i;
    // llround rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
    if (const auto* d = std::get_if<double>(v)) return static_cast<std::int64_t>(std::llround(*d));
    if (const auto* s = std::get_if<std::string>(v)) {
        const std::string t = Trim(*s);
        if (t.empty()) return std::nullopt;
        char* end = nullptr;
        const long long r = std::strtoll(t.c_str(), &end, 10);
        // The whole trimmed text must parse, an optional sign and digits: "42" gives 42, "42x"
        // gives nothing.
        if (end && *end == '\0') return r;
    }
    return std::nullopt;
}

std::optional<double> Row::optionalNumber(const std::string& column) const {
    const Value* v = find(column);
    if (!v) return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(v)) return double(*i);
    if (const auto* d = std::get_if<double>(v)) return *d;
    if (const auto* s = std::get_if<std::string>(v)) {
        const std::string t = Trim(*s);
        if (t.empty()) return std::nullopt;
        if (auto r = ParsePlain(t)) return *r;
    }
    return std::nullopt;
}

bool Row::remove(const std::string& column) {
    for (auto it = fields_.begin(); it != fields_.end(); ++it)
        if (sameName(it->first, column)) {
            fields_.erase(it);
            return true;
        }
    return false;
}

bool Row::logical(const std::string& column, bool def) const {
    const Value& v = get(column);
    if (IsNull(v)) return def;
    if (auto s = std::get_if<std::string>(&v)) {
        // "S" and "N" match only in upper case, "true" and "false" in any case, and empty text is
        // false. Anything else goes through ValueInt: "1" is true, "yes" reads as 0 and is false,
        // and a real 0.5 truncates to 0 and is false.
        if (::strcasecmp(s->c_str(), "true") == 0 || *s == "S") return true;
        if (::strcasecmp(s->c_str(), "false") == 0 || *s == "N" || s->empty()) return false;
    }
    return ValueInt(v) != 0;
}

Date Row::date(const std::string& column) const {
    const Value& v = get(column);
    // Only text is parsed; a value stored as a number gives a null Date.
    if (auto s = std::get_if<std::string>(&v))
        if (auto d = Date::fromIso(*s)) return *d;
    return {};
}

Row& Row::setDate(const std::string& column, const Date& d) {
    // A null date is stored as NULL rather than as text, so date() reads it back as a null Date.
    return d.isNull() ? setNull(column) : setText(column, d.toIso());
}

std::vector<std::string> Row::columns() const {
    std::vector<std::string> out;
    for (const auto& f : fields_)
        out.push_back(f.first);
    return out;
}

int ResultSet::columnIndex(const std::string& name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (sameName(columns[i], name)) return int(i);
    return -1;
}

Row ResultSet::row(std::size_t i) const {
    Row r;
    for (std::size_t c = 0; c < columns.size(); ++c)
        r.set(columns[c], rows.at(i).at(c));
    return r;
}

} // namespace tavernix::store
