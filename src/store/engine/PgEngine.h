#pragma once
// The database server (PostgreSQL through libpq): one connection per open database, whose
// tables live in their own schema (the common data in `comum`, each company in `firmaNNN`).
// The SQL texts arrive in the files' dialect and are adapted by Dialect.h.

#include <map>
#include <string>
#include <vector>

#include "store/engine/Engine.h"

struct pg_conn;

namespace tavernix::store::engine {

class PgConnection : public Connection {
public:
    // conninfo: a libpq connection string or URI. schema: where this database's tables are;
    // commonSchema: the one "comum." names. create: make the schema when it is missing;
    // otherwise Error(SQLITE_CANTOPEN) when it is. busyTimeoutMs: how long a lock held by
    // another station is waited for.
    PgConnection(const std::string& conninfo, const std::string& schema, const std::string& commonSchema, bool create,
                 int busyTimeoutMs);
    ~PgConnection() override;

    EngineKind kind() const override { return EngineKind::Server; }
    std::string location() const override;
    std::unique_ptr<StatementImpl> prepare(const std::string& sql) override;
    void exec(const std::string& sql) override;
    std::int64_t changes() const override { return changes_; }
    std::int64_t lastInsertId() override;
    bool inTransaction() const override;
    void beginWrite() override;
    void attachCommon(const std::string&) override {}
    void detachCommon() override {}
    bool tableExists(const std::string& table, const std::string& schema = {}) override;
    bool columnExists(const std::string& table, const std::string& column) override;
    std::vector<std::string> columns(const std::string& table) override;

    const std::string& schema() const { return schema_; }
    // Removes the schema and everything in it (a company deleted, a test's leftovers).
    void dropSchema();
    // Runs a text already in the server's dialect.
    void execServer(const std::string& text);

    // Internal to the engine: runs an adapted text with text parameters.
    struct Result;
    pg_conn* raw() const { return conn_; }
    std::string adapt(const std::string& sql, std::vector<std::string>& parameterNames);
    void noteChanges(std::int64_t n) { changes_ = n; }
    [[noreturn]] void failWith(const char* state, const std::string& message) const;

private:
    std::vector<std::string> uniqueKey(const std::string& table);
    std::string schemaOf(const std::string& given) const;

    pg_conn* conn_ = nullptr;
    std::string schema_;
    std::string commonSchema_;
    int busyTimeoutMs_;
    std::int64_t changes_ = 0;
    std::map<std::string, std::vector<std::string>> uniqueKeys_;
    std::map<std::string, std::pair<std::string, std::vector<std::string>>> adapted_;
};

} // namespace tavernix::store::engine
