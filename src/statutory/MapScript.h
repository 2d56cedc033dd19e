#pragma once
// The map path of the declarations: copy a common table into the memory database, run an
// installed SQL text with named parameters, and read the memory tables it leaves.

#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/Date.h"
#include "store/Database.h"

namespace tavernix::statutory {

struct SqlParam {
    std::string name; // without the colon
    std::variant<long long, double, std::string, Date> value;
};

// "DROP TABLE if exists MEMORY <table>; SELECT * INTO MEMORY <table> FROM <source>" on the
// common database. Both names are the program's own, never user input.
void CopyToMemory(store::Database& common, const std::string& source, const std::string& memoryTable);

// Loads System/SQL/<name>.SQL and runs every statement, binding the parameters by name.
// A missing file, a statement that fails or a parameter the text uses but is not given
// raise a UserError naming the file (and the statement).
void RunMapScript(store::Database& db, const std::filesystem::path& systemFolder, const std::string& name,
                  const std::vector<SqlParam>& params);

// One row of a memory table; a field the program needs but the SQL text did not leave is an
// error naming it.
class MemoryRow {
public:
    MemoryRow(const std::string& table, const std::unordered_map<std::string, int>& columns,
              store::engine::Statement& stmt)
        : table_(table), columns_(columns), stmt_(stmt) {}
    std::string text(const std::string& field) const;  // a number gives its text form
    double real(const std::string& field) const;       // NULL gives 0
    long long integer(const std::string& field) const; // NULL gives 0
    bool has(const std::string& field) const { return columns_.count(field) > 0; }

private:
    int index(const std::string& field) const;
    const std::string& table_;
    const std::unordered_map<std::string, int>& columns_;
    store::engine::Statement& stmt_;
};

// Reads MEMORY.<table> in the order of its index <table>_KEY_1 when the SQL text made one,
// else in the order the rows were written. Throws UserError when the table does not exist.
void ReadMemoryTable(store::Database& db, const std::string& table, const std::function<void(const MemoryRow&)>& onRow);

void DropMemoryTables(store::Database& db, const std::vector<std::string>& tables);

} // namespace tavernix::statutory
