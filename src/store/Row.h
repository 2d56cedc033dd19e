#pragma once
// One row of any table as windows, maps, the master-data operations and the payroll see it:
// column names in table order, each with a value in its stored form (NULL, integer, real or
// UTF-8 text). Dates are stored as ISO text and logical values as 0/1, so the typed
// accessors below convert. Column names are matched regardless of letter case, as the SQL
// engine does. Column names always come from the program (or are checked against the
// table's columns before they reach a statement), never straight from the user.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/Date.h"

namespace tavernix::store {

using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

bool IsNull(const Value& v);
Value IntValue(std::int64_t v);
// How a value reads as each kind; NULL gives the default.
std::string ValueText(const Value& v, const std::string& def = {});
std::int64_t ValueInt(const Value& v, std::int64_t def = 0);
double ValueReal(const Value& v, double def = 0.0);
// True when two values would compare equal as stored (an integer and the same real are equal).
bool SameValue(const Value& a, const Value& b);

class Row {
public:
    Row() = default;
    Row(std::initializer_list<std::pair<std::string, Value>> fields);

    bool has(const std::string& column) const;
    // NULL when the column is missing.
    const Value& get(const std::string& column) const;
    // Null when the column is missing.
    const Value* find(const std::string& column) const;
    // True when the column is missing, null or a blank text.
    bool isEmpty(const std::string& column) const;
    // The value as a whole number or a number when it reads as one (a text must hold nothing
    // else, blanks aside; a real rounds to the nearest integer); nothing when missing, null or
    // not a number. For typed input, where "not given" and 0 differ.
    std::optional<std::int64_t> optionalInteger(const std::string& column) const;
    std::optional<double> optionalNumber(const std::string& column) const;
    // Replaces the value of the column, or adds the column at the end.
    Row& set(const std::string& column, Value value);
    bool remove(const std::string& column);

    bool isNull(const std::string& column) const { return IsNull(get(column)); }
    std::string text(const std::string& column, const std::string& def = {}) const {
        return ValueText(get(column), def);
    }
    std::int64_t integer(const std::string& column, std::int64_t def = 0) const { return ValueInt(get(column), def); }
    double real(const std::string& column, double def = 0.0) const { return ValueReal(get(column), def); }
    bool logical(const std::string& column, bool def = false) const;
    Date date(const std::string& column) const; // a null Date when empty or not a date

    Row& setNull(const std::string& column) { return set(column, Value{}); }
    Row& setText(const std::string& column, std::string v) { return set(column, Value{std::move(v)}); }
    Row& setInt(const std::string& column, std::int64_t v) { return set(column, Value{v}); }
    Row& setReal(const std::string& column, double v) { return set(column, Value{v}); }
    Row& setBool(const std::string& column, bool v) { return set(column, Value{std::int64_t(v ? 1 : 0)}); }
    Row& setDate(const std::string& column, const Date& d); // NULL for a null date

    const std::vector<std::pair<std::string, Value>>& fields() const { return fields_; }
    std::vector<std::string> columns() const;
    bool empty() const { return fields_.empty(); }

    // The engine's row id when the row was read from a table; 0 for a new row.
    std::int64_t rowId = 0;

private:
    std::vector<std::pair<std::string, Value>> fields_;
};

// A result set: column names and rows of values, as a map or a list reads it.
struct ResultSet {
    std::vector<std::string> columns;
    std::vector<std::vector<Value>> rows;
    int columnIndex(const std::string& name) const; // -1 when absent
    Row row(std::size_t i) const;
};

} // namespace tavernix::store
