#include "store/Maintenance.h"

#include <memory>
#include <sqlite3.h>
#include <string>

#include "base/UserError.h"

namespace tavernix::store {
namespace {

namespace fs = std::filesystem;

using Handle = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

Handle openFile(const fs::path& file, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    Handle h(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK)
        throw UserError("Não foi possível abrir o ficheiro " + file.string() + ".\r\n\r\n" + (raw ? sqlite3_errmsg(raw) : ""));
    sqlite3_busy_timeout(raw, 3000);
    return h;
}

std::int64_t pragmaInt(sqlite3* h, const char* sql) {
    sqlite3_stmt* st = nullptr;
    std::int64_t v = 0;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

// The first lines of an integrity check; "ok" when sound. Throws when the check cannot run.
std::string integrity(sqlite3* h, const fs::path& file) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "PRAGMA integrity_check(20)", -1, &st, nullptr) != SQLITE_OK)
        throw UserError("O ficheiro " + file.string() + " não é uma base de dados válida ou está danificado.\r\n\r\n" +
                        sqlite3_errmsg(h));
    std::string out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out += (out.empty() ? "" : "\r\n") + std::string(t ? t : "");
    }
    if (rc != SQLITE_DONE) out += (out.empty() ? "" : "\r\n") + std::string(sqlite3_errmsg(h));
    sqlite3_finalize(st);
    return out;
}

struct ProgressState {
    fs::path tmp;
    std::int64_t expected = 1;
    int lastPercent = -1;
    const std::function<void(int)>* callback = nullptr;
    int from = 0, to = 100;
};

int onProgress(void* p) {
    auto* s = static_cast<ProgressState*>(p);
    std::error_code ec;
    const auto size = std::int64_t(fs::file_size(s->tmp, ec));
    if (ec) return 0;
    int pct = s->from + int((s->to - s->from) * std::min<std::int64_t>(size, s->expected) / std::max<std::int64_t>(s->expected, 1));
    if (pct >= s->to) pct = s->to - 1;
    if (pct != s->lastPercent && *s->callback) {
        s->lastPercent = pct;
        (*s->callback)(pct);
    }
    return 0;
}

void rewrite(const fs::path& file, const std::function<void(int)>& progress, bool repair) {
    std::error_code ec;
    if (!fs::exists(file, ec)) throw UserError("Ficheiro não encontrado: " + file.string());
    const fs::path tmp = file.string() + ".tmp";
    fs::remove(tmp, ec);
    auto report = [&](int pct) {
        if (progress) progress(pct);
    };
    report(0);
    try {
        Handle src = openFile(file, SQLITE_OPEN_READWRITE);
        sqlite3* h = src.get();
        // Hold the file for ourselves until the copy is in place.
        sqlite3_exec(h, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        if (sqlite3_exec(h, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const int code = sqlite3_errcode(h);
            std::string msg = sqlite3_errmsg(h);
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
            if (code == SQLITE_BUSY)
                throw UserError("O ficheiro " + file.string() + " está a ser usado por outro posto ou programa.\r\n"
                                "Feche o programa nos outros postos e tente novamente.");
            throw UserError("O ficheiro " + file.string() + " não é uma base de dados válida ou está danificado.\r\n\r\n" + msg);
        }
        ProgressState state;
        state.tmp = tmp;
        state.callback = &progress;
        if (repair) {
            const std::string check = integrity(h, file);
            report(check == "ok" ? 20 : 10);
            // Rebuilt indexes are the usual cure for a damaged index; the rows are copied below.
            sqlite3_exec(h, "REINDEX", nullptr, nullptr, nullptr);
            state.from = 25;
        }
        state.expected = std::max<std::int64_t>(1, (pragmaInt(h, "PRAGMA page_count") - pragmaInt(h, "PRAGMA freelist_count")) *
                                                       pragmaInt(h, "PRAGMA page_size"));
        sqlite3_progress_handler(h, 2000, onProgress, &state);
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(h, "VACUUM INTO ?", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            const std::string t = tmp.string();
            sqlite3_bind_text(st, 1, t.c_str(), int(t.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(st);
        }
        const std::string vacuumError = sqlite3_errmsg(h);
        sqlite3_finalize(st);
        sqlite3_progress_handler(h, 0, nullptr, nullptr);
        if (rc != SQLITE_DONE)
            throw UserError("Não foi possível " + std::string(repair ? "reparar" : "comprimir") + " o ficheiro " + file.string() +
                            ".\r\n\r\n" + vacuumError);

        {
            Handle copy = openFile(tmp, SQLITE_OPEN_READONLY);
            const std::string check = integrity(copy.get(), tmp);
            if (check != "ok")
                throw UserError("O ficheiro " + file.string() + " está danificado e não foi possível repará-lo.\r\n\r\n" + check);
        }
        src.reset();
        fs::rename(tmp, file, ec);
        if (ec)
            throw UserError("Não foi possível substituir o ficheiro " + file.string() + " pela cópia reparada.\r\n\r\n" + ec.message());
    } catch (...) {
        fs::remove(tmp, ec);
        throw;
    }
    report(100);
}

} // namespace

void RepairDatabaseFile(const fs::path& file, const std::function<void(int)>& progress) { rewrite(file, progress, true); }
void CompactDatabaseFile(const fs::path& file, const std::function<void(int)>& progress) { rewrite(file, progress, false); }

} // namespace tavernix::store
