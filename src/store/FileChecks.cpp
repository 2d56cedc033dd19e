#include "store/FileChecks.h"

#include <sqlite3.h>

#include <vector>

#include "base/UserError.h"
#include "store/Maintenance.h"
#include "store/PageChecks.h"

namespace tavernix::store {

namespace fs = std::filesystem;

namespace {

using Handle = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

// Opened for reading and writing, as a copy or a restore must settle the file's journal
// first; another station's lock is waited for a few seconds before it is told.
Handle openToCopy(const fs::path& file) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Handle h(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK)
        throw UserError("Não foi possível abrir o ficheiro " + file.filename().string() + ".\r\n\r\n" +
                        (raw ? sqlite3_errmsg(raw) : ""));
    sqlite3_busy_timeout(raw, 3000);
    return h;
}

bool hasTable(sqlite3* h, const char* table) {
    sqlite3_stmt* st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(h, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE", -1, &st,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}

sqlite3_int64 pragmaNumber(sqlite3* h, const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_int64 v = -1;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

// The integrity check reads the pages that hold rows; the free ones it leaves alone. Read
// through the file layer, every page has its checksum compared, so a changed byte anywhere
// in the file is found. A file of an earlier build has no checksums to compare (its first
// opening gives it them) and is judged by the integrity check alone.
std::string readEveryPage(sqlite3* h) {
    if (!HasPageChecks(h)) return {};
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(h, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return "não é possível ler as suas páginas";
    const sqlite3_int64 pageSize = pragmaNumber(h, "PRAGMA page_size");
    const sqlite3_int64 pages = pragmaNumber(h, "PRAGMA page_count");
    if (pageSize < 512 || pages < 0) return "não é possível ler as suas páginas";
    std::vector<char> page(static_cast<std::size_t>(pageSize));
    for (sqlite3_int64 i = 0; i < pages; ++i) {
        const int rc = file->pMethods->xRead(file, page.data(), int(pageSize), i * pageSize);
        if (rc == SQLITE_IOERR_DATA)
            return "a página " + std::to_string(i + 1) + " não confere com a sua soma de verificação";
        if (rc != SQLITE_OK) return "a página " + std::to_string(i + 1) + " não pode ser lida";
    }
    return {};
}

} // namespace

struct HeldFile::Connection {
    Handle handle;
};

HeldFile::HeldFile(const fs::path& file) : connection_(std::make_unique<Connection>(Connection{openToCopy(file)})) {
    sqlite3* const raw = connection_->handle.get();
    if (sqlite3_exec(raw, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (sqlite3_errcode(raw) == SQLITE_BUSY)
            throw UserError("O ficheiro " + file.filename().string() +
                            " está a ser usado por outro posto ou programa.\r\n"
                            "Feche o programa nos outros postos e tente novamente.");
        throw UserError("O ficheiro " + file.filename().string() + " da pasta de dados está danificado.\r\n\r\n" +
                        sqlite3_errmsg(raw) +
                        "\r\n\r\nRepare-o em \"Manutenção de ficheiros\" antes de fazer a cópia.");
    }
}

HeldFile::~HeldFile() = default;
HeldFile::HeldFile(HeldFile&&) noexcept = default;
HeldFile& HeldFile::operator=(HeldFile&&) noexcept = default;

void SettleDatabaseFile(const fs::path& file, bool mustBeSound) {
    Handle h = openToCopy(file);
    sqlite3* const raw = h.get();
    if (sqlite3_exec(raw, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const bool busy = sqlite3_errcode(raw) == SQLITE_BUSY;
        const std::string msg = sqlite3_errmsg(raw);
        sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        if (busy)
            throw UserError("O ficheiro " + file.filename().string() +
                            " está a ser usado por outro posto ou programa.\r\n"
                            "Feche o programa nos outros postos e tente novamente.");
        if (!mustBeSound) return;
        throw UserError("O ficheiro " + file.filename().string() +
                        " não é uma base de dados válida ou está danificado.\r\n\r\n" + msg);
    }
}

std::string CheckDatabaseFileAlone(const fs::path& file, const std::string& requiredTable) {
    EnablePageChecks();
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Handle h(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK) return raw ? sqlite3_errmsg(raw) : "não abre";
    sqlite3_busy_timeout(raw, 3000);
    // One read transaction for the whole check: the pages read are those of one state.
    if (sqlite3_exec(raw, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(raw);
    if (std::string why = readEveryPage(raw); !why.empty()) return why;
    std::string check;
    CheckIntegrity(raw, 10, check);
    if (check != "ok") return check;
    if (!hasTable(raw, requiredTable.c_str())) return "falta a tabela " + requiredTable;
    return {};
}

} // namespace tavernix::store
