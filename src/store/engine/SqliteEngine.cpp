/*
 * Implements the embedded engine's connection and statements over the SQLite C API.
 * SqliteConnection opens a database file or an in-memory URI, and prepare hands out
 * SqliteStatement objects that use the same raw handle to bind, step and read columns. Every
 * failure becomes an Error carrying SQLite's extended code and message, copied before any cleanup
 * call can replace them. The common data is reached by attaching it under the name comum, and the
 * schema lookups run as ordinary parameterized queries through Statement.
 */
#include "store/engine/SqliteEngine.h"

#include <sqlite3.h>

namespace tavernix::store::engine {
namespace {

// Reads the connection's current error, so it is only meaningful right after the failing call,
// before another call on the same handle overwrites it.
[[noreturn]] void throwFrom(sqlite3* db) {
    throw Error(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

class SqliteStatement : public StatementImpl {
public:
    SqliteStatement(sqlite3* db, const std::string& sql) : db_(db) {
        // SQLite leaves stmt_ null when preparation fails and also when the text holds no
        // statement at all, such as an empty or comment-only string; the latter succeeds, which is
        // why the other methods check stmt_ for null.
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
            const int code = sqlite3_extended_errcode(db);
            const std::string message = sqlite3_errmsg(db);
            sqlite3_finalize(stmt_);
            throw Error(code, message);
        }
    }
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }

    int parameterCount() const override { return stmt_ ? sqlite3_bind_parameter_count(stmt_) : 0; }
    std::string parameterName(int index) const override {
        const char* n = stmt_ ? sqlite3_bind_parameter_name(stmt_, index) : nullptr;
        // Skipping the first character drops the prefix: ":id" gives "id". A bare "?" has no name,
        // so it gives an empty string.
        return n ? std::string(n + 1) : std::string();
    }
    // Indexes are 1-based. A monostate binds NULL. SQLITE_TRANSIENT makes SQLite copy the text, so
    // the Value need not outlive the call.
    void bind(int index, const Value& v) override {
        if (!stmt_) return;
        int rc;
        if (auto i = std::get_if<std::int64_t>(&v))
            rc = sqlite3_bind_int64(stmt_, index, *i);
        else if (auto d = std::get_if<double>(&v))
            rc = sqlite3_bind_double(stmt_, index, *d);
        else if (auto s = std::get_if<std::string>(&v))
            rc = sqlite3_bind_text(stmt_, index, s->data(), int(s->size()), SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_null(stmt_, index);
        if (rc != SQLITE_OK) throwFrom(db_);
    }
    void clearBindings() override {
        if (stmt_) sqlite3_clear_bindings(stmt_);
    }
    bool step() override {
        // done_ stops any further sqlite3_step once the statement has finished or failed, so a
        // caller that loops again gets false rather than a restarted query. Only reset clears it.
        if (!stmt_ || done_) return false;
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        done_ = true;
        if (rc == SQLITE_DONE) return false;
        // The statement's own code: the connection's may already have moved on.
        const int code = sqlite3_extended_errcode(db_);
        const std::string message = sqlite3_errmsg(db_);
        // Rewinds the statement after the error so it can be reused; the code and message were
        // copied first.
        sqlite3_reset(stmt_);
        throw Error(code, message);
    }
    void reset() override {
        done_ = false;
        if (stmt_) sqlite3_reset(stmt_);
    }
    int columnCount() const override { return stmt_ ? sqlite3_column_count(stmt_) : 0; }
    std::string columnName(int c) const override {
        const char* n = sqlite3_column_name(stmt_, c);
        return n ? n : "";
    }
    bool isNull(int c) const override { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
    std::int64_t integer(int c) const override { return sqlite3_column_int64(stmt_, c); }
    double real(int c) const override { return sqlite3_column_double(stmt_, c); }
    std::string text(int c) const override {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
        // The byte count is taken after the text pointer so it matches the converted text, and
        // embedded NULs are kept.
        return p ? std::string(p, std::size_t(sqlite3_column_bytes(stmt_, c))) : std::string();
    }
    Value value(int c) const override {
        switch (sqlite3_column_type(stmt_, c)) {
        case SQLITE_INTEGER:
            return Value{std::int64_t(sqlite3_column_int64(stmt_, c))};
        case SQLITE_FLOAT:
            return Value{sqlite3_column_double(stmt_, c)};
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(stmt_, c));
            // A zero-length blob comes back as a null pointer, hence the fallback to an empty
            // string.
            return Value{std::string(p ? p : "", std::size_t(sqlite3_column_bytes(stmt_, c)))};
        }
        default:
            return Value{};
        }
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool done_ = false;
};

} // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& file, bool create, int busyTimeoutMs) : file_(file) {
    // Without CREATE, a missing file fails to open instead of becoming a new empty database; URI
    // allows "file:" names with query parameters.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI;
    if (create) flags |= SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(file.string().c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // A handle is usually returned even on failure and must still be closed; it is null only
        // when memory ran out.
        const int code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
        const std::string message = db_ ? sqlite3_errmsg(db_) : "unable to open database file";
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw Error(code, message);
    }
    // A throwing constructor never runs the destructor, so the handle is closed here before the
    // exception goes on.
    try {
        // The full codes: a wrong page checksum met while the schema is read would otherwise
        // arrive as a plain I/O error, not as the damage it is.
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, busyTimeoutMs);
        // Reading the schema is the cheapest way to find out that the file is not a database.
        exec("PRAGMA schema_version");
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

// Always creates, sets no busy timeout or extended codes, and reports any open failure as
// SQLITE_CANTOPEN.
SqliteConnection::SqliteConnection(const std::string& uri) : file_(uri) {
    if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw Error(SQLITE_CANTOPEN, message);
    }
}

SqliteConnection::~SqliteConnection() {
    sqlite3_close_v2(db_);
}

void SqliteConnection::fail() const {
    throwFrom(db_);
}

std::unique_ptr<StatementImpl> SqliteConnection::prepare(const std::string& sql) {
    return std::make_unique<SqliteStatement>(db_, sql);
}

// Runs every ';'-separated statement in the text and discards any rows.
void SqliteConnection::exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail();
}

std::int64_t SqliteConnection::changes() const {
    return sqlite3_changes64(db_);
}

std::int64_t SqliteConnection::lastInsertId() {
    return sqlite3_last_insert_rowid(db_);
}

bool SqliteConnection::inTransaction() const {
    // Autocommit is off only inside an explicit transaction.
    return sqlite3_get_autocommit(db_) == 0;
}

void SqliteConnection::beginWrite() {
    // IMMEDIATE takes the write lock at once, so a conflict with another writer shows up here,
    // after the busy timeout, rather than at the first write.
    exec("BEGIN IMMEDIATE");
}

void SqliteConnection::attachCommon(const std::string& commonLocation) {
    // The location is bound as a parameter and needs no quoting; comum is the alias the SQL texts
    // use for the common tables.
    Statement attach(*this, "ATTACH DATABASE ? AS comum");
    attach.bind(1, commonLocation);
    attach.exec();
}

void SqliteConnection::detachCommon() {
    exec("DETACH DATABASE comum");
}

bool SqliteConnection::tableExists(const std::string& table, const std::string& schema) {
    // A schema name cannot be bound, so it is quoted into the text, with "main" when none is
    // given; NOCASE matches SQLite's case-insensitive table names.
    Statement q(*this, "SELECT 1 FROM " + QuoteIdentifier(schema.empty() ? "main" : schema) +
                           ".sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE");
    q.bind(1, table);
    return q.executeStep();
}

bool SqliteConnection::columnExists(const std::string& table, const std::string& column) {
    Statement q(*this, "SELECT 1 FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE");
    q.bind(1, table);
    q.bind(2, column);
    return q.executeStep();
}

std::vector<std::string> SqliteConnection::columns(const std::string& table) {
    // cid is the declaration position, so the names come back in CREATE order.
    Statement q(*this, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
    q.bind(1, table);
    std::vector<std::string> out;
    while (q.executeStep())
        out.push_back(q.getColumn(0).getString());
    return out;
}

} // namespace tavernix::store::engine
