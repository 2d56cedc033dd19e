#include "store/Database.h"

#include <mutex>
#include <sqlite3.h>
#include <unistd.h>

#include "base/UserError.h"
#include "store/FileErrors.h"
#include "store/PageChecks.h"

namespace tavernix::store {

namespace {
thread_local std::string threadMemoryName;
} // namespace

std::string MemoryDatabase::uri() {
    return "file:tavernix-memory-" + std::to_string(::getpid()) + threadMemoryName + "?mode=memory&cache=shared";
}

MemoryDatabase::ThreadScope::ThreadScope(const std::string& name) : previous_(threadMemoryName) {
    threadMemoryName = "-" + name;
    holder_ =
        std::make_shared<SQLite::Database>(uri(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_URI);
}

MemoryDatabase::ThreadScope::~ThreadScope() {
    holder_.reset();
    threadMemoryName = previous_;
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

namespace {
std::mutex lastOpenedMutex;
std::filesystem::path lastOpened;
} // namespace

std::filesystem::path Database::LastOpenedFile() {
    std::lock_guard lock(lastOpenedMutex);
    return lastOpened;
}

Database::Database(const std::filesystem::path& file, Mode mode, int busyTimeoutMs)
    : file_(file), busyTimeoutMs_(busyTimeoutMs) {
    EnablePageChecks();
    {
        std::lock_guard lock(lastOpenedMutex);
        if (lastOpened.empty() || file.filename().string().rfind("Firma", 0) == 0) lastOpened = file;
    }
    if (mode == Mode::OpenExisting && !std::filesystem::exists(file))
        throw UserError("Ficheiro não encontrado: " + file.string());
    // The engine would take an empty file for a new database and fill it quietly; for the
    // program it is a company whose data is gone.
    std::error_code ec;
    if (mode == Mode::OpenExisting && std::filesystem::is_regular_file(file, ec) &&
        std::filesystem::file_size(file, ec) == 0 && !ec)
        throw UserError(FileProblemMessage(FileProblem::Empty, file));
    try {
        int flags = SQLite::OPEN_READWRITE | SQLite::OPEN_URI;
        if (mode == Mode::CreateIfMissing) flags |= SQLite::OPEN_CREATE;
        db_ = std::make_unique<SQLite::Database>(file.string(), flags, busyTimeoutMs);
        // The full codes: a wrong page checksum met while the schema is read would otherwise
        // arrive as a plain I/O error, not as the damage it is.
        sqlite3_extended_result_codes(db_->getHandle(), 1);
        // Reading the schema is the cheapest way to find out that the file is not a database.
        db_->exec("PRAGMA schema_version");
        // A new file gets its checksums before its first page is written.
        if (mode == Mode::CreateIfMissing && db_->execAndGet("PRAGMA main.page_count").getInt64() == 0)
            RequestPageChecks(db_->getHandle());
        db_->exec("PRAGMA journal_mode=DELETE");
        db_->exec("PRAGMA foreign_keys=OFF");
        db_->exec("ATTACH DATABASE '" + MemoryDatabase::uri() + "' AS MEMORY");
    } catch (const SQLite::Exception& e) {
        db_.reset();
        ThrowFileError(file, e.getExtendedErrorCode(), e.what());
    }
    // A damaged page is found here, at the door, rather than read into a wrong answer later.
    if (mode == Mode::OpenExisting) {
        const std::string check = IntegrityReport(*this, true);
        if (check != "ok") {
            db_.reset();
            throw UserError(FileProblemMessage(FileProblem::Damaged, file, check));
        }
    }
}

Database::~Database() = default;

sqlite3* Database::handle() const {
    return db_->getHandle();
}

void Database::exec(const std::string& sqlText) {
    db_->exec(sqlText);
}

bool Database::tableExists(const std::string& table, const std::string& schema) {
    SQLite::Statement q(*db_, "SELECT 1 FROM \"" + schema +
                                  "\".sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE");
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
