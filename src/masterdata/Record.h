#pragma once
// One row of a table as the master-data operations see it: column name -> value. Column
// names always come from the program (or are checked against the table's columns before
// they reach a statement), never straight from the user.

#include <map>
#include <optional>
#include <string>
#include <variant>

namespace tavernix::masterdata {

using FieldValue = std::variant<std::monostate, long long, double, std::string>;

// Column names compare without regard to letter case, as the SQL engine compares them.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class Record {
public:
    void set(const std::string& column, FieldValue value) { values_[column] = std::move(value); }
    void setNull(const std::string& column) { values_[column] = std::monostate{}; }
    void erase(const std::string& column) { values_.erase(column); }
    bool has(const std::string& column) const { return values_.count(column) != 0; }
    // True when the column is missing, null or an empty text.
    bool isEmpty(const std::string& column) const;

    std::optional<long long> integer(const std::string& column) const;
    std::optional<double> number(const std::string& column) const;
    std::string text(const std::string& column) const;
    const FieldValue* value(const std::string& column) const;

    const std::map<std::string, FieldValue, NoCaseLess>& values() const { return values_; }

private:
    std::map<std::string, FieldValue, NoCaseLess> values_;
};

} // namespace tavernix::masterdata
