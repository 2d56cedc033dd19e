#include "statutory/MapScript.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "shell/UserError.h"

namespace tavernix::statutory {

namespace fs = std::filesystem;

void CopyToMemory(store::Database& common, const std::string& source, const std::string& memoryTable) {
    try {
        common.exec(fmt::format("DROP TABLE IF EXISTS MEMORY.\"{0}\"; CREATE TABLE MEMORY.\"{0}\" AS SELECT * FROM main.\"{1}\";",
                                memoryTable, source));
    } catch (const SQLite::Exception& e) {
        throw UserError(fmt::format("Não foi possível copiar a tabela {} para a memória: {}", source, e.what()));
    }
}

void RunMapScript(store::Database& db, const fs::path& systemFolder, const std::string& name, const std::vector<SqlParam>& params) {
    const fs::path file = systemFolder / "SQL" / (name + ".SQL");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw UserError(fmt::format("O ficheiro de SQL \"{}\" não existe ou não pode ser lido.", file.string()));
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();

    sqlite3* h = db.handle();
    const char* tail = text.c_str();
    const char* end = text.c_str() + text.size();
    while (tail < end) {
        sqlite3_stmt* raw = nullptr;
        const char* next = nullptr;
        const int rc = sqlite3_prepare_v2(h, tail, static_cast<int>(end - tail), &raw, &next);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
        const std::string statement(tail, next ? static_cast<std::size_t>(next - tail) : std::size_t(0));
        auto fail = [&](const std::string& why) {
            std::string shown = statement;
            const auto first = shown.find_first_not_of(" \t\r\n");
            shown = first == std::string::npos ? std::string() : shown.substr(first, 300);
            return UserError(fmt::format("Erro no ficheiro de SQL \"{}.SQL\": {}\r\n\r\nInstrução: {}", name, why, shown));
        };
        if (rc != SQLITE_OK) throw fail(sqlite3_errmsg(h));
        tail = next;
        if (!raw) continue; // blanks or comments only
        const int count = sqlite3_bind_parameter_count(raw);
        for (int i = 1; i <= count; ++i) {
            const char* pname = sqlite3_bind_parameter_name(raw, i);
            if (!pname) throw fail("parâmetro sem nome");
            const std::string bare = (pname[0] == ':' || pname[0] == '@' || pname[0] == '$') ? pname + 1 : pname;
            const SqlParam* found = nullptr;
            for (const auto& p : params)
                if (p.name == bare) found = &p;
            if (!found) throw fail(fmt::format("o parâmetro :{} não tem valor", bare));
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, long long>) sqlite3_bind_int64(raw, i, v);
                    else if constexpr (std::is_same_v<T, double>) sqlite3_bind_double(raw, i, v);
                    else if constexpr (std::is_same_v<T, std::string>) sqlite3_bind_text(raw, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
                    else {
                        const std::string iso = v.toIso();
                        sqlite3_bind_text(raw, i, iso.c_str(), int(iso.size()), SQLITE_TRANSIENT);
                    }
                },
                found->value);
        }
        int step;
        while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        }
        if (step != SQLITE_DONE) throw fail(sqlite3_errmsg(h));
    }
}

int MemoryRow::index(const std::string& field) const {
    auto it = columns_.find(field);
    if (it == columns_.end())
        throw UserError(fmt::format("O campo \"{}\" não existe na tabela {} deixada pelo ficheiro de SQL.", field, table_));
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
        try {
            return std::stod(col.getString());
        } catch (...) {
            throw UserError(fmt::format("O campo \"{}\" da tabela {} não tem um número: \"{}\".", field, table_, col.getString()));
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
            throw UserError(fmt::format("O campo \"{}\" da tabela {} não tem um número: \"{}\".", field, table_, col.getString()));
        }
    }
    return col.getInt64();
}

void ReadMemoryTable(store::Database& db, const std::string& table, const std::function<void(const MemoryRow&)>& onRow) {
    if (!db.tableExists(table, "MEMORY"))
        throw UserError(fmt::format("A tabela {} não foi criada pelo ficheiro de SQL.", table));
    std::string order;
    {
        SQLite::Statement q(db.sql(), "SELECT name FROM pragma_index_info(?, 'MEMORY') ORDER BY seqno");
        q.bind(1, table + "_KEY_1");
        while (q.executeStep()) order += (order.empty() ? "" : ", ") + fmt::format("\"{}\"", q.getColumn(0).getString());
    }
    if (order.empty()) order = "rowid";
    SQLite::Statement stmt(db.sql(), fmt::format("SELECT * FROM MEMORY.\"{}\" ORDER BY {}", table, order));
    std::unordered_map<std::string, int> columns;
    for (int i = 0; i < stmt.getColumnCount(); ++i) columns.emplace(stmt.getColumnName(i), i);
    MemoryRow row(table, columns, stmt);
    while (stmt.executeStep()) onRow(row);
}

void DropMemoryTables(store::Database& db, const std::vector<std::string>& tables) {
    for (const auto& t : tables) db.exec(fmt::format("DROP TABLE IF EXISTS MEMORY.\"{}\"", t));
}

} // namespace tavernix::statutory
