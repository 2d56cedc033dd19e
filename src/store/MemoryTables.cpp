#include "store/MemoryTables.h"

#include <fmt/format.h>

#include <unordered_map>

#include "base/MoneyText.h"
#include "base/UserError.h"
#include "store/Database.h"
#include "store/ScriptRunner.h"

namespace tavernix::store {

namespace fs = std::filesystem;

struct MemoryRow::Reading {
    const std::string& table;
    std::unordered_map<std::string, int> columns;
    SQLite::Statement& stmt;

    int index(const std::string& field) const {
        auto it = columns.find(field);
        if (it == columns.end())
            throw UserError(
                fmt::format("O campo \"{}\" não existe na tabela {} deixada pelo ficheiro de SQL.", field, table));
        return it->second;
    }
};

void CopyToMemoryByCode(Database& common, const std::string& source, const std::string& memoryTable) {
    try {
        common.exec(fmt::format(
            "DROP TABLE IF EXISTS MEMORY.\"{0}\"; CREATE TABLE MEMORY.\"{0}\" AS SELECT * FROM main.\"{1}\"; "
            "CREATE INDEX MEMORY.\"{0}_CODI\" ON \"{0}\" (CODI);",
            memoryTable, source));
    } catch (const SQLite::Exception& e) {
        throw UserError(fmt::format("Não foi possível copiar a tabela {} para a memória: {}", source, e.what()));
    }
}

void RunMapScript(Database& db, const fs::path& systemFolder, const std::string& name,
                  const std::vector<MapParam>& params) {
    ScriptParams bound;
    for (const auto& p : params) {
        Value v = std::visit(
            [](const auto& x) -> Value {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, long long>)
                    return std::int64_t(x);
                else if constexpr (std::is_same_v<T, double>)
                    return x;
                else if constexpr (std::is_same_v<T, std::string>)
                    return x;
                else
                    return x.toIso();
            },
            p.value);
        bound.emplace_back(p.name, std::move(v));
    }
    ScriptRunner::RunFile(db, systemFolder / "SQL" / (name + ".SQL"), bound);
}

bool MemoryRow::has(const std::string& field) const {
    return reading_.columns.count(field) > 0;
}

std::string MemoryRow::text(const std::string& field) const {
    auto col = reading_.stmt.getColumn(reading_.index(field));
    if (col.isNull()) return {};
    if (col.isFloat()) {
        // The text of a whole number stored as a real is the number without decimals.
        const double d = col.getDouble();
        if (d == static_cast<double>(static_cast<long long>(d))) return std::to_string(static_cast<long long>(d));
    }
    return col.getString();
}

double MemoryRow::real(const std::string& field) const {
    auto col = reading_.stmt.getColumn(reading_.index(field));
    if (col.isNull()) return 0;
    if (col.isText()) {
        if (auto v = ParsePlain(col.getString())) return *v;
        throw UserError(fmt::format("O campo \"{}\" da tabela {} não tem um número: \"{}\".", field, reading_.table,
                                    col.getString()));
    }
    return col.getDouble();
}

long long MemoryRow::integer(const std::string& field) const {
    auto col = reading_.stmt.getColumn(reading_.index(field));
    if (col.isNull()) return 0;
    if (col.isFloat()) return static_cast<long long>(col.getDouble());
    if (col.isText()) {
        try {
            return std::stoll(col.getString());
        } catch (...) {
            throw UserError(fmt::format("O campo \"{}\" da tabela {} não tem um número: \"{}\".", field, reading_.table,
                                        col.getString()));
        }
    }
    return col.getInt64();
}

void ReadMemoryTable(Database& db, const std::string& table, const std::function<void(const MemoryRow&)>& onRow) {
    if (!db.tableExists(table, "MEMORY"))
        throw UserError(fmt::format("A tabela {} não foi criada pelo ficheiro de SQL.", table));
    std::string order;
    {
        SQLite::Statement q(db.sql(), "SELECT name FROM pragma_index_info(?, 'MEMORY') ORDER BY seqno");
        q.bind(1, table + "_KEY_1");
        while (q.executeStep())
            order += (order.empty() ? "" : ", ") + fmt::format("\"{}\"", q.getColumn(0).getString());
    }
    if (order.empty()) order = "rowid";
    SQLite::Statement stmt(db.sql(), fmt::format("SELECT * FROM MEMORY.\"{}\" ORDER BY {}", table, order));
    MemoryRow::Reading reading{table, {}, stmt};
    for (int i = 0; i < stmt.getColumnCount(); ++i)
        reading.columns.emplace(stmt.getColumnName(i), i);
    const MemoryRow row(reading);
    while (stmt.executeStep())
        onRow(row);
}

void DropMemoryTables(Database& db, const std::vector<std::string>& tables) {
    for (const auto& t : tables)
        db.exec(fmt::format("DROP TABLE IF EXISTS MEMORY.\"{}\"", t));
}

void ReleaseScratchTables(Database& db) {
    for (int n = 91; n <= 99; ++n) {
        try {
            db.exec(fmt::format("DROP TABLE IF EXISTS MEMORY.CS{};", n));
        } catch (...) {
            // Left for the next map to drop.
        }
    }
}

} // namespace tavernix::store
