#pragma once
// The memory tables of the declarations: a common table copied into the memory database,
// an installed SQL text run with named parameters, and the memory tables it leaves read row
// by row. Table names are the program's own, never user input.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/Date.h"

namespace tavernix::store {

class Database;

struct MapParam {
    std::string name; // without the colon
    std::variant<long long, double, std::string, Date> value;
};

// Replaces MEMORY.<memoryTable> with a copy of main.<source> of `common`, indexed on CODI
// (the copies are joined on their code for every stored line of a period). A failure is a
// UserError naming the table.
void CopyToMemoryByCode(Database& common, const std::string& source, const std::string& memoryTable);

// Loads System/SQL/<name>.SQL and runs every statement, binding the parameters by name.
// A missing file, a statement that fails or a parameter the text uses but is not given
// raise a UserError naming the file (and the statement).
void RunMapScript(Database& db, const std::filesystem::path& systemFolder, const std::string& name,
                  const std::vector<MapParam>& params);

// One row of a memory table; a field the program needs but the SQL text did not leave is an
// error naming it.
class MemoryRow {
public:
    std::string text(const std::string& field) const;  // a number gives its text form
    double real(const std::string& field) const;       // NULL gives 0
    long long integer(const std::string& field) const; // NULL gives 0
    bool has(const std::string& field) const;

    struct Reading; // the statement being read, known to the store only

private:
    friend void ReadMemoryTable(Database&, const std::string&, const std::function<void(const MemoryRow&)>&);
    explicit MemoryRow(const Reading& reading) : reading_(reading) {}
    const Reading& reading_;
};

// Reads MEMORY.<table> in the order of its index <table>_KEY_1 when the SQL text made one,
// else in the order the rows were written. Throws UserError when the table does not exist.
void ReadMemoryTable(Database& db, const std::string& table, const std::function<void(const MemoryRow&)>& onRow);

void DropMemoryTables(Database& db, const std::vector<std::string>& tables);

// Drops the scratch tables CS91..CS99 a map leaves; a table another connection holds locked
// stays for the next map to drop.
void ReleaseScratchTables(Database& db);

} // namespace tavernix::store
