#pragma once
// One open database of the program: a connection of the store's engine. For the files, an
// SQLite connection with the program's settings (rollback journal, busy timeout, foreign
// keys off) and the shared in-memory database attached as MEMORY, so that SQL texts reach
// the scratch tables CS91..CS99 and the payroll working tables from either database.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "store/engine/Engine.h"

namespace tavernix::store {

// Where a database of the program lives when the installation runs on a server: a schema
// of the server's database in place of the file.
struct ServerPlace {
    std::string conninfo;     // libpq connection string or URI
    std::string schema;       // "comum", "firma001" ...
    std::string commonSchema; // what "comum." names in the SQL texts
};
using ServerRoute = std::function<std::optional<ServerPlace>(const std::filesystem::path& file)>;

// The program's own mapping of its files to schemas: DbFirmas.abs -> comum, FirmaNNN.abs ->
// firmaNNN, any other database by the name of its file. prefix goes before every schema
// name (a server that keeps more than one installation apart).
ServerRoute StandardServerRoute(const std::string& conninfo, const std::string& prefix = {});

class Database {
public:
    enum class Mode { OpenExisting, CreateIfMissing };

    // Throws UserError naming the file when it cannot be opened or is not a database.
    explicit Database(const std::filesystem::path& file, Mode mode = Mode::OpenExisting, int busyTimeoutMs = 3000);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    engine::Connection& sql() { return *db_; }
    // The file's own handle for the work only a file has (page checks, compaction, backups);
    // null on a server.
    sqlite3* handle() const;
    const std::filesystem::path& file() const { return file_; }
    int busyTimeoutMs() const { return busyTimeoutMs_; }

    // The company file (or, before any, the common file) opened last in this process: what a
    // command names when an engine error reaches it after its databases were closed.
    static std::filesystem::path LastOpenedFile();

    // Sends every database opened from now on to the server (an empty route: the files).
    static void SetServerRoute(ServerRoute route);
    static bool OnServer();
    bool onServer() const;

    void exec(const std::string& sqlText);
    bool tableExists(const std::string& table, const std::string& schema = "main");
    bool columnExists(const std::string& table, const std::string& column);

private:
    std::filesystem::path file_;
    int busyTimeoutMs_ = 3000;
    std::unique_ptr<engine::Connection> db_;
};

// The process-wide in-memory database. It lives while at least one holder exists; every
// Database attaches it as MEMORY.
class MemoryDatabase {
public:
    static std::string uri();
    // Keeps the memory database alive for the life of the returned connection.
    static std::shared_ptr<engine::Connection> keepAlive();

    // While it lives, the databases this thread opens attach a memory database of their own
    // instead of the process's: threads working on different companies at once would
    // otherwise fill and drop each other's scratch tables. Open no database of this thread
    // across its end.
    class ThreadScope {
    public:
        explicit ThreadScope(const std::string& name);
        ~ThreadScope();
        ThreadScope(const ThreadScope&) = delete;
        ThreadScope& operator=(const ThreadScope&) = delete;

    private:
        std::string previous_;
        std::shared_ptr<engine::Connection> holder_;
    };
};

} // namespace tavernix::store
