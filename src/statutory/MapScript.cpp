#include "statutory/MapScript.h"

#include <fmt/format.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "base/MoneyText.h"
#include "base/UserError.h"
#include "store/ScriptRunner.h"

namespace tavernix::statutory {

namespace fs = std::filesystem;

void CopyToMemory(store::Database& common, const std::string& source, const std::string& memoryTable) {
    try {
        // The copies are joined on their code for every stored line of a period: index it.
        common.exec(fmt::format(
            "DROP TABLE IF EXISTS MEMORY.\"{0}\"; CREATE TABLE MEMORY.\"{0}\" AS SELECT * FROM main.\"{1}\"; "
            "CREATE INDEX MEMORY.\"{0}_CODI\" ON \"{0}\" (CODI);",
            memoryTable, source));
    } catch (const store::engine::Error& e) {
        throw UserError(fmt::format("Não foi possível copiar a tabela {} para a memória: {}", source, e.what()));
    }
}

void RunMapScript(store::Database& db, const fs::path& systemFolder, const std::string& name,
                  const std::vector<SqlParam>& params) {
    store::ScriptParams bound;
    for (const auto& p : params) {
        store::Value v = std::visit(
            [](const auto& x) -> store::Value {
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
    store::ScriptRunner::RunFile(db, systemFolder / "SQL" / (name + ".SQL"), bound);
}

int MemoryRow::index(const std::string& field) const {
    auto it = columns_.find(field);
    if (it == columns_.end())
        throw UserError(
            fmt::format("O campo \"{}\" não existe na tabela {} deixada pelo ficheiro de SQL.", field, table_));
    return it->second;
}

std::string MemoryRow::text(const std::string& field) const {
    auto col = stmt_.getColumn(index(field));
    if (col.isNull()) return {};
    if (col.isFloat()) {
        // The text of a whole number stored as a real is the number without decimals.
        const double d = col.getDouble();
        if (d == static_cast<double>(static_cast<long long>(d))) return std::to_string(static_cast<long long>(d));
    }
    return col.getString();
}

double MemoryRow::real(const std::string& field) const {
    auto col = stmt_.getColumn(index(field));
    if (col.isNull()) return 0;
    if (col.isText()) {
        if (auto v = ParsePlain(col.getString())) return *v;
        {
            throw UserError(
                fmt::format("O campo \"{}\" da tabela {} não tem um número: \"{}\".", field, table_, col.getString()));
        }
    }
    return col.getDouble();
}

long long MemoryRow::integer(const std::string& field) const {
    auto col = stmt_.getColumn(index(field));
    if (col.isNull()) return 0;
    if (col.isFloat()) return static_cast<long long>(col.getDouble());
    if (col.isText()) {
        try {
            return std::stoll(col.getString());
        } catch (...) {
            throw UserError(
                fmt::format("O campo \"{}\" da tabela {} não tem um número: \"{}\".", field, table_, col.getString()));
        }
    }
    return col.getInt64();
}

void ReadMemoryTable(store::Database& db, const std::string& table,
                     const std::function<void(const MemoryRow&)>& onRow) {
    if (!db.tableExists(table, "MEMORY"))
        throw UserError(fmt::format("A tabela {} não foi criada pelo ficheiro de SQL.", table));
    std::string order;
    {
        store::engine::Statement q(db.sql(), "SELECT name FROM pragma_index_info(?, 'MEMORY') ORDER BY seqno");
        q.bind(1, table + "_KEY_1");
        while (q.executeStep())
            order += (order.empty() ? "" : ", ") + fmt::format("\"{}\"", q.getColumn(0).getString());
    }
    if (order.empty()) order = "rowid";
    store::engine::Statement stmt(db.sql(), fmt::format("SELECT * FROM MEMORY.\"{}\" ORDER BY {}", table, order));
    std::unordered_map<std::string, int> columns;
    for (int i = 0; i < stmt.getColumnCount(); ++i)
        columns.emplace(stmt.getColumnName(i), i);
    MemoryRow row(table, columns, stmt);
    while (stmt.executeStep())
        onRow(row);
}

void DropMemoryTables(store::Database& db, const std::vector<std::string>& tables) {
    for (const auto& t : tables)
        db.exec(fmt::format("DROP TABLE IF EXISTS MEMORY.\"{}\"", t));
}

} // namespace tavernix::statutory
