#include "store/Database.h"

#include <mutex>
#include <sqlite3.h>
#include <unistd.h>

#include "base/UserError.h"
#include "store/CompanySession.h"

namespace tavernix::store {

std::string MemoryDatabase::uri() {
    return "file:tavernix-memory-" + std::to_string(::getpid()) + "?mode=memory&cache=shared";
}

std::shared_ptr<SQLite::Database> MemoryDatabase::keepAlive() {
    static std::mutex m;
    static std::weak_ptr<SQLite::Database> weak;
    std::lock_guard lock(m);
    if (auto s = weak.lock()) return s;
    auto s = std::make_shared<SQLite::Database>(uri(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_URI);
    weak = s;
    return s;
}

Database::Database(const std::filesystem::path& file, Mode mode, int busyTimeoutMs) : file_(file) {
    if (mode == Mode::OpenExisting && !std::filesystem::exists(file))
        throw UserError("Ficheiro não encontrado: " + file.string());
    try {
        int flags = SQLite::OPEN_READWRITE | SQLite::OPEN_URI;
        if (mode == Mode::CreateIfMissing) flags |= SQLite::OPEN_CREATE;
        db_ = std::make_unique<SQLite::Database>(file.string(), flags, busyTimeoutMs);
        // Reading the schema is the cheapest way to find out that the file is not a database.
        db_->exec("PRAGMA schema_version");
        db_->exec("PRAGMA journal_mode=DELETE");
        db_->exec("PRAGMA foreign_keys=OFF");
        db_->exec("ATTACH DATABASE '" + MemoryDatabase::uri() + "' AS MEMORY");
    } catch (const SQLite::Exception& e) {
        db_.reset();
        // Another station writing the file is no damage: it is told apart, so that nobody
        // repairs a sound file.
        const int code = e.getErrorCode();
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) throw UserError(LockedFileText(file));
        throw UserError(DamagedFileText(file, e.what()));
    }
}

Database::~Database() = default;

sqlite3* Database::handle() const { return db_->getHandle(); }

void Database::exec(const std::string& sqlText) { db_->exec(sqlText); }

bool Database::tableExists(const std::string& table, const std::string& schema) {
    SQLite::Statement q(*db_, "SELECT 1 FROM \"" + schema + "\".sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE");
    q.bind(1, table);
    return q.executeStep();
}

bool Database::columnExists(const std::string& table, const std::string& column) {
    SQLite::Statement q(*db_, "SELECT 1 FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE");
    q.bind(1, table);
    q.bind(2, column);
    return q.executeStep();
}

} // namespace tavernix::store
