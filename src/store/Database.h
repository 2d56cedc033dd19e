#pragma once
// One open database file of the program: an SQLite connection with the program's settings
// (rollback journal, busy timeout, foreign keys off) and the shared in-memory database
// attached as MEMORY, so that SQL texts reach the scratch tables CS91..CS99 and the payroll
// working tables from either database.

#include <filesystem>
#include <memory>
#include <string>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

struct sqlite3;

namespace tavernix::store {

class Database {
public:
    enum class Mode { OpenExisting, CreateIfMissing };

    // Throws UserError naming the file when it cannot be opened or is not a database.
    explicit Database(const std::filesystem::path& file, Mode mode = Mode::OpenExisting, int busyTimeoutMs = 3000);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    SQLite::Database& sql() { return *db_; }
    sqlite3* handle() const;
    const std::filesystem::path& file() const { return file_; }
    int busyTimeoutMs() const { return busyTimeoutMs_; }

    // The company file (or, before any, the common file) opened last in this process: what a
    // command names when an engine error reaches it after its databases were closed.
    static std::filesystem::path LastOpenedFile();

    void exec(const std::string& sqlText);
    bool tableExists(const std::string& table, const std::string& schema = "main");
    bool columnExists(const std::string& table, const std::string& column);

private:
    std::filesystem::path file_;
    int busyTimeoutMs_ = 3000;
    std::unique_ptr<SQLite::Database> db_;
};

// The process-wide in-memory database. It lives while at least one holder exists; every
// Database attaches it as MEMORY.
class MemoryDatabase {
public:
    static std::string uri();
    // Keeps the memory database alive for the life of the returned connection.
    static std::shared_ptr<SQLite::Database> keepAlive();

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
        std::shared_ptr<SQLite::Database> holder_;
    };
};

} // namespace tavernix::store
