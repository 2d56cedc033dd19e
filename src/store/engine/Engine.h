#pragma once
// The store's one way to speak SQL, whichever engine holds the data: the embedded files
// (SQLite) of a single station, or a database server (PostgreSQL) shared by an office.
// Everything in the store that runs a statement goes through a Connection and a Statement;
// values travel as store::Value and rows as store::Row. The SQL texts are written once, in
// the files' dialect; a server connection adapts them on the way in (see Dialect.h).
//
// Errors are engine::Error, whose code() speaks one vocabulary for both engines: the files'
// extended result codes (a lock held elsewhere is SQLITE_BUSY, a repeated unique key
// SQLITE_CONSTRAINT_UNIQUE ...), to which the server's SQLSTATEs are mapped, so that the
// messages a clerk reads are the same on both.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/Row.h"

struct sqlite3;

namespace tavernix::store::engine {

enum class EngineKind { Files, Server };

class Error : public std::runtime_error {
public:
    Error(int code, const std::string& message, std::string state = {})
        : std::runtime_error(message), code_(code), state_(std::move(state)) {}
    // The extended result code in the files' vocabulary.
    int code() const { return code_; }
    // The server's SQLSTATE; empty for the files.
    const std::string& state() const { return state_; }

private:
    int code_;
    std::string state_;
};

// What a connection's statement needs from its engine; Statement below is the face the
// store uses.
class StatementImpl {
public:
    virtual ~StatementImpl() = default;
    virtual int parameterCount() const = 0;
    // The name of a parameter without its ':' ('@', '$'); empty for a "?".
    virtual std::string parameterName(int index) const = 0;
    virtual void bind(int index, const Value& value) = 0; // 1-based
    virtual void clearBindings() = 0;
    virtual bool step() = 0; // true while a row is there
    virtual void reset() = 0;
    virtual int columnCount() const = 0;
    virtual std::string columnName(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    virtual std::int64_t integer(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual std::string text(int column) const = 0;
    virtual Value value(int column) const = 0;
};

class Connection;
class Statement;

// One value of the current row of a statement; it keeps the statement alive, so that it may
// outlive the Statement it came from.
class Column {
public:
    Column(std::shared_ptr<const StatementImpl> s, int i) : s_(std::move(s)), i_(i) {}
    bool isNull() const { return s_->isNull(i_); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(value()); }
    bool isFloat() const { return std::holds_alternative<double>(value()); }
    bool isText() const { return std::holds_alternative<std::string>(value()); }
    int getInt() const { return int(s_->integer(i_)); }
    std::int64_t getInt64() const { return s_->integer(i_); }
    double getDouble() const { return s_->real(i_); }
    std::string getString() const { return s_->text(i_); }
    Value value() const { return s_->value(i_); }
    std::string getName() const { return s_->columnName(i_); }

private:
    std::shared_ptr<const StatementImpl> s_;
    int i_;
};

class Statement {
public:
    Statement(Connection& connection, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const Value& v) { impl_->bind(index, v); }
    void bind(int index, int v) { impl_->bind(index, Value{std::int64_t(v)}); }
    void bind(int index, long v) { impl_->bind(index, Value{std::int64_t(v)}); }
    void bind(int index, long long v) { impl_->bind(index, Value{std::int64_t(v)}); }
    void bind(int index, unsigned v) { impl_->bind(index, Value{std::int64_t(v)}); }
    void bind(int index, double v) { impl_->bind(index, Value{v}); }
    void bind(int index, const std::string& v) { impl_->bind(index, Value{v}); }
    void bind(int index, const char* v) { impl_->bind(index, Value{std::string(v)}); }
    void bind(int index) { impl_->bind(index, Value{}); } // NULL
    void bindAll(const std::vector<Value>& values);
    void clearBindings() { impl_->clearBindings(); }
    int parameterCount() const { return impl_->parameterCount(); }
    std::string parameterName(int index) const { return impl_->parameterName(index); }

    // Runs to the next row; false when there is none left.
    bool executeStep() { return impl_->step(); }
    // Runs to the end; the rows the statement changed.
    std::int64_t exec();
    void reset() { impl_->reset(); }

    int getColumnCount() const { return impl_->columnCount(); }
    std::string getColumnName(int i) const { return impl_->columnName(i); }
    Column getColumn(int i) const { return Column(impl_, i); }
    // The current row as a Row (column names as the statement gives them).
    Row row() const;

private:
    Connection* connection_;
    std::shared_ptr<StatementImpl> impl_;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual EngineKind kind() const = 0;
    // Where the data lives, for messages: the file, or "server/schema".
    virtual std::string location() const = 0;

    virtual std::unique_ptr<StatementImpl> prepare(const std::string& sql) = 0;
    // Runs one or more statements without parameters or results.
    virtual void exec(const std::string& sql) = 0;
    // Rows changed by the last statement, and the key the last insert was given.
    virtual std::int64_t changes() const = 0;
    virtual std::int64_t lastInsertId() = 0;
    virtual bool inTransaction() const = 0;

    // A transaction that takes the database's (the company's) write lock before anything
    // is read, waiting as long as the busy timeout; Error(SQLITE_BUSY) when another station
    // keeps it.
    virtual void beginWrite() = 0;
    // The common data seen from a company connection as "comum" (a file attached; on the
    // server the schema is always there).
    virtual void attachCommon(const std::string& commonLocation) = 0;
    virtual void detachCommon() = 0;

    virtual bool tableExists(const std::string& table, const std::string& schema = {}) = 0;
    virtual bool columnExists(const std::string& table, const std::string& column) = 0;
    // Column names of a table in their order.
    virtual std::vector<std::string> columns(const std::string& table) = 0;

    // The file's own handle, for the work that only a file has (page checks, compaction,
    // backups of the file); null on the server.
    virtual sqlite3* fileHandle() const { return nullptr; }

    // One-value convenience: the first column of the first row, NULL when none.
    Value queryValue(const std::string& sql, const std::vector<Value>& binds = {});
};

// Commits on commit(), rolls back when left otherwise.
class Transaction {
public:
    enum class Kind { Plain, Write };
    explicit Transaction(Connection& c, Kind kind = Kind::Plain);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& c_;
    bool open_ = false;
};

// Quotes an identifier ("a""b"): table and column names from the dictionary and from callers
// always pass through it, so that no name can change what a statement does.
std::string QuoteIdentifier(std::string_view name);

} // namespace tavernix::store::engine
