/*
 * Implements the engine-neutral Statement, Transaction, one-value query and identifier quoting on
 * top of whatever StatementImpl the Connection's prepare() returns. A Statement keeps its
 * connection only to read changes() once it has run to the end.
 */
#include "store/engine/Engine.h"

namespace tavernix::store::engine {

Statement::Statement(Connection& connection, const std::string& sql)
    : connection_(&connection), impl_(connection.prepare(sql)) {}

Statement::~Statement() = default;

void Statement::bindAll(const std::vector<Value>& values) {
    // Binding positions are 1-based, so the first value goes to parameter 1.
    for (std::size_t i = 0; i < values.size(); ++i)
        impl_->bind(int(i + 1), values[i]);
}

std::int64_t Statement::exec() {
    while (impl_->step()) {
    }
    // Read after the last step, so the count belongs to this statement.
    return connection_->changes();
}

Row Statement::row() const {
    Row r;
    for (int i = 0; i < impl_->columnCount(); ++i)
        r.set(impl_->columnName(i), impl_->value(i));
    return r;
}

Value Connection::queryValue(const std::string& sql, const std::vector<Value>& binds) {
    Statement q(*this, sql);
    q.bindAll(binds);
    return q.executeStep() ? q.getColumn(0).value() : Value{};
}

Transaction::Transaction(Connection& c, Kind kind) : c_(c) {
    if (kind == Kind::Write)
        c_.beginWrite();
    else
        c_.exec("BEGIN");
    open_ = true;
}

Transaction::~Transaction() {
    // After commit() the destructor does nothing; a failing rollback is swallowed because a
    // destructor must not throw.
    if (!open_) return;
    try {
        c_.exec("ROLLBACK");
    } catch (...) {
    }
}

void Transaction::commit() {
    c_.exec("COMMIT");
    open_ = false;
}

std::string QuoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        // An embedded quote is doubled, so a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace tavernix::store::engine
