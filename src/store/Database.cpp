#include "store/Database.h"

#include <cctype>
#include <mutex>
#include <sqlite3.h>
#include <unistd.h>

#include "base/UserError.h"
#include "store/FileErrors.h"
#include "store/PageChecks.h"
#include "store/engine/PgEngine.h"
#include "store/engine/SqliteEngine.h"

namespace tavernix::store {

namespace {
thread_local std::string threadMemoryName;
} // namespace

std::string MemoryDatabase::uri() {
    return "file:tavernix-memory-" + std::to_string(::getpid()) + threadMemoryName + "?mode=memory&cache=shared";
}

MemoryDatabase::ThreadScope::ThreadScope(const std::string& name) : previous_(threadMemoryName) {
    threadMemoryName = "-" + name;
    holder_ = std::make_shared<engine::SqliteConnection>(uri());
}

MemoryDatabase::ThreadScope::~ThreadScope() {
    holder_.reset();
    threadMemoryName = previous_;
}

std::shared_ptr<engine::Connection> MemoryDatabase::keepAlive() {
    static std::mutex m;
    static std::weak_ptr<engine::Connection> weak;
    std::lock_guard lock(m);
    if (auto s = weak.lock()) return s;
    std::shared_ptr<engine::Connection> s = std::make_shared<engine::SqliteConnection>(uri());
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

namespace {
std::mutex routeMutex;
// Set before main by whoever chooses the engine: made on first use, whatever the order in
// which the program's files are initialised.
ServerRoute& route() {
    static ServerRoute r;
    return r;
}

std::string schemaName(const std::filesystem::path& file) {
    std::string stem = file.stem().string();
    std::string out;
    for (char c : stem)
        out += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(static_cast<unsigned char>(c))) : '_';
    if (out == "dbfirmas") return "comum";
    return out;
}
} // namespace

ServerRoute StandardServerRoute(const std::string& conninfo, const std::string& prefix) {
    return [conninfo, prefix](const std::filesystem::path& file) -> std::optional<ServerPlace> {
        return ServerPlace{conninfo, prefix + schemaName(file), prefix + "comum"};
    };
}

void Database::SetServerRoute(ServerRoute r) {
    std::lock_guard lock(routeMutex);
    route() = std::move(r);
}

bool Database::OnServer() {
    std::lock_guard lock(routeMutex);
    return bool(route());
}

bool Database::onServer() const {
    return db_->kind() == engine::EngineKind::Server;
}

Database::Database(const std::filesystem::path& file, Mode mode, int busyTimeoutMs)
    : file_(file), busyTimeoutMs_(busyTimeoutMs) {
    std::optional<ServerPlace> place;
    {
        std::lock_guard lock(routeMutex);
        if (route()) place = route()(file);
    }
    if (place) {
        {
            std::lock_guard lock(lastOpenedMutex);
            if (lastOpened.empty() || file.filename().string().rfind("Firma", 0) == 0) lastOpened = file;
        }
        try {
            db_ = std::make_unique<engine::PgConnection>(place->conninfo, place->schema, place->commonSchema,
                                                         mode == Mode::CreateIfMissing, busyTimeoutMs);
        } catch (const engine::Error& e) {
            if (e.code() == SQLITE_CANTOPEN && mode == Mode::OpenExisting && e.state().empty() &&
                std::string(e.what()).find("esquema") != std::string::npos)
                throw UserError("Ficheiro não encontrado: " + file.string());
            throw UserError(e.what());
        }
        return;
    }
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
        auto c = std::make_unique<engine::SqliteConnection>(file, mode == Mode::CreateIfMissing, busyTimeoutMs);
        // A new file gets its checksums before its first page is written.
        if (mode == Mode::CreateIfMissing && ValueInt(c->queryValue("PRAGMA main.page_count")) == 0)
            RequestPageChecks(c->fileHandle());
        c->exec("PRAGMA journal_mode=DELETE");
        c->exec("PRAGMA foreign_keys=OFF");
        c->exec("ATTACH DATABASE '" + MemoryDatabase::uri() + "' AS MEMORY");
        db_ = std::move(c);
    } catch (const engine::Error& e) {
        ThrowFileError(file, e.code(), e.what());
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
    return db_->fileHandle();
}

void Database::exec(const std::string& sqlText) {
    db_->exec(sqlText);
}

bool Database::tableExists(const std::string& table, const std::string& schema) {
    return db_->tableExists(table, schema == "main" ? std::string() : schema);
}

bool Database::columnExists(const std::string& table, const std::string& column) {
    return db_->columnExists(table, column);
}

} // namespace tavernix::store
