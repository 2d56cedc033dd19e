/*
 * Loads a named SQL text and runs it against an SQLite connection, one statement at a time.
 * RunMapScript walks the text using sqlite3_prepare_v2's tail pointer and binds every parameter of
 * a statement through Bind. It then steps the statement to the end, discarding any rows, and
 * finalizes it before moving on or before throwing.
 */
#include "reports/MapScript.h"

#include <fstream>
#include <sstream>

#include <sqlite3.h>

#include "shell/UserError.h"
#include "store/Database.h"

namespace tavernix::reports {

std::string LoadMapSql(const std::filesystem::path& systemFolder, const std::string& name) {
    const auto file = systemFolder / "SQL" / (name + ".SQL");
    // The file is read whole and in binary, so its bytes reach SQLite unchanged.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw UserError("Não foi possível ler o ficheiro SQL \"" + file.string() + "\".");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

void Bind(sqlite3_stmt* stmt, int index, const MapParameter& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The Date alternative falls through to the last branch and is bound as ISO text.
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because the local
            // string goes out of scope.
            if constexpr (std::is_same_v<T, long long>)
                sqlite3_bind_int64(stmt, index, v);
            else if constexpr (std::is_same_v<T, double>)
                sqlite3_bind_double(stmt, index, v);
            else if constexpr (std::is_same_v<T, std::string>)
                sqlite3_bind_text(stmt, index, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
            else {
                const std::string iso = v.toIso();
                sqlite3_bind_text(stmt, index, iso.c_str(), int(iso.size()), SQLITE_TRANSIENT);
            }
        },
        value);
}

} // namespace

void RunMapScript(store::Database& db, const std::string& sqlText, const MapParameters& params) {
    sqlite3* handle = db.handle();
    const char* tail = sqlText.c_str();
    const char* end = tail + sqlText.size();
    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* start = tail;
        // On failure the message quotes the text between start and tail, or nothing when tail did
        // not advance.
        if (sqlite3_prepare_v2(handle, tail, int(end - tail), &stmt, &tail) != SQLITE_OK)
            throw UserError("Erro no texto SQL: " + std::string(sqlite3_errmsg(handle)) + "\n" +
                            std::string(start, std::size_t(tail > start ? tail - start : 0)));
        if (!stmt) continue; // blanks or a comment after the last statement
        const std::string statement(start, std::size_t(tail - start));
        for (int i = 1, n = sqlite3_bind_parameter_count(stmt); i <= n; ++i) {
            const char* raw = sqlite3_bind_parameter_name(stmt, i);
            // The name SQLite returns includes its prefix character, which +1 drops, so ":ano" is
            // looked up as "ano". A parameter with no name is looked up as "".
            std::string name = raw ? raw + 1 : "";
            auto it = params.find(name);
            if (it == params.end()) {
                // The statement is finalized before throwing, so the throw does not leave it
                // prepared.
                sqlite3_finalize(stmt);
                throw UserError("O parâmetro \"" + name + "\" não tem valor.\n" + statement);
            }
            Bind(stmt, i, it->second);
        }
        int rc;
        // Any rows produced are stepped over and ignored; only the statement's effects on the
        // database count.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            std::string message = sqlite3_errmsg(handle);
            sqlite3_finalize(stmt);
            throw UserError("Erro no texto SQL: " + message + "\n" + statement);
        }
        sqlite3_finalize(stmt);
    }
}

} // namespace tavernix::reports
