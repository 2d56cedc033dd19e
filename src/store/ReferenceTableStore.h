#pragma once
// The generic statements of the master-data operations: rows of a table found by the values
// of some of its columns, counted, added, changed, deleted, and the highest code of a table.
// Table and column names are the program's own (or checked against the table's real columns
// first); every value is bound as a parameter.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/Row.h"
#include "store/SaveErrors.h"

namespace tavernix::store {

class Database;

// A column and the value it must hold (a condition) or is given.
struct FieldValue {
    std::string column;
    Value value;
};

// How rows come back: sorted by the columns given (as stored; without letter case when
// `ignoreCase`), all of them descending when `descending`, at most `limit` rows when above 0.
// Without columns the order is the table's own.
struct RowOrder {
    std::vector<std::string> columns;
    bool descending = false;
    bool ignoreCase = false;
    int limit = 0;
};

// What the engine refused in one of the statements below, told by what a caller does about it.
class StatementRefused : public std::runtime_error {
public:
    enum class Why { DuplicateKey, Locked, Other };
    StatementRefused(Why why, const std::string& engineMessage) : std::runtime_error(engineMessage), why_(why) {}
    Why why() const { return why_; }

private:
    Why why_;
};

// The names of the table's columns in table order (none when there is no such table).
std::vector<std::string> ColumnNames(Database& db, const std::string& table);

// The rows whose columns hold every value of `where`. Throws StatementRefused.
std::vector<Row> RowsWhere(Database& db, const std::string& table, const std::vector<FieldValue>& where,
                           const RowOrder& order = {});
long long CountWhere(Database& db, const std::string& table, const std::vector<FieldValue>& where);
// Adds a row of the fields given. Throws StatementRefused.
void InsertFields(Database& db, const std::string& table, const Row& row);
// The employee as read and the employee's rows in every table that holds them (automatic
// items, holidays, run lines, annual income, observations), all or none: through the one
// optimistic delete (TableCursor.h), so an employee another station changed or deleted
// meanwhile comes back as that error and nothing is deleted. Throws StatementRefused for
// what the engine refuses in the other tables.
SaveError DeleteEmployeeEverywhere(Database& company, const Row& asRead, const Row& key);

// Highest value of an integer column (optionally only values below a limit).
std::optional<long long> HighestInteger(Database& db, const std::string& table, const std::string& column,
                                        std::optional<long long> below = std::nullopt);
std::optional<std::string> HighestText(Database& db, const std::string& table, const std::string& column);

} // namespace tavernix::store
