#pragma once
// The embedded engine: one database file (or an in-memory database), with the busy timeout
// and the full result codes; store::Database adds the program's settings.

#include <filesystem>
#include <memory>
#include <string>

#include "store/engine/Engine.h"

namespace tavernix::store::engine {

class SqliteConnection : public Connection {
public:
    // Opens (or creates) the file; Error with the engine's code when that fails or the file
    // is not a database.
    SqliteConnection(const std::filesystem::path& file, bool create, int busyTimeoutMs);
    // An in-memory database of its own (a holder that keeps a shared one alive).
    explicit SqliteConnection(const std::string& uri);
    ~SqliteConnection() override;

    EngineKind kind() const override { return EngineKind::Files; }
    std::string location() const override { return file_.string(); }
    std::unique_ptr<StatementImpl> prepare(const std::string& sql) override;
    void exec(const std::string& sql) override;
    std::int64_t changes() const override;
    std::int64_t lastInsertId() override;
    bool inTransaction() const override;
    void beginWrite() override;
    void attachCommon(const std::string& commonLocation) override;
    void detachCommon() override;
    bool tableExists(const std::string& table, const std::string& schema = {}) override;
    bool columnExists(const std::string& table, const std::string& column) override;
    std::vector<std::string> columns(const std::string& table) override;
    sqlite3* fileHandle() const override { return db_; }

private:
    [[noreturn]] void fail() const;
    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
};

} // namespace tavernix::store::engine
