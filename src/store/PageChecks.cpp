#include "store/PageChecks.h"

#include <mutex>
#include <sqlite3.h>

#include "base/UserError.h"
#include "store/Database.h"
#include "store/FileErrors.h"

extern "C" int sqlite3_register_cksumvfs(const char* unused);

namespace tavernix::store {

namespace {
constexpr int kChecksumBytes = 8;
}

void EnablePageChecks() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sqlite3_register_cksumvfs(nullptr) != SQLITE_OK)
            throw UserError("Não foi possível preparar a verificação das páginas das bases de dados.");
    });
}

bool HasPageChecks(sqlite3* h, const char* schema) {
    // -1 asks without changing anything.
    int reserve = -1;
    if (sqlite3_file_control(h, schema, SQLITE_FCNTL_RESERVE_BYTES, &reserve) != SQLITE_OK) return false;
    return reserve == kChecksumBytes;
}

void RequestPageChecks(sqlite3* h, const char* schema) {
    int reserve = kChecksumBytes;
    sqlite3_file_control(h, schema, SQLITE_FCNTL_RESERVE_BYTES, &reserve);
}

bool AddPageChecks(Database& db) {
    sqlite3* h = db.handle();
    if (HasPageChecks(h) || sqlite3_db_readonly(h, "main") == 1) return HasPageChecks(h);
    RequestPageChecks(h);
    // A station reading the file would hold the opening up for the whole busy timeout; the
    // change can wait for an opening when the file is free.
    sqlite3_busy_timeout(h, 250);
    const int rc = sqlite3_exec(h, "VACUUM main", nullptr, nullptr, nullptr);
    const int code = sqlite3_extended_errcode(h);
    const std::string detail = sqlite3_errmsg(h);
    sqlite3_busy_timeout(h, db.busyTimeoutMs());
    if (rc != SQLITE_OK) {
        const FileProblem kind = ClassifyFileError(code);
        if (kind == FileProblem::InUse || kind == FileProblem::ReadOnly) return false;
        throw UserError(FileProblemMessage(kind, db.file(), detail));
    }
    return HasPageChecks(h);
}

} // namespace tavernix::store
