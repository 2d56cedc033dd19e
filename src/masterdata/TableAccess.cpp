#include "masterdata/TableAccess.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include "store/Database.h"
#include "store/TableCursor.h"

namespace tavernix::masterdata {

DuplicateKeyError::DuplicateKeyError()
    : UserError("Já existe um registo com esse código. Por favor \r\nintroduza um código válido e tente novamente.",
                " Erro: Código repetido") {}

std::string QuoteName(const std::string& name) {
    return store::QuoteIdentifier(name);
}

namespace {

void bindValue(SQLite::Statement& q, int index, const FieldValue& v) {
    if (const auto* i = std::get_if<long long>(&v))
        q.bind(index, static_cast<int64_t>(*i));
    else if (const auto* d = std::get_if<double>(&v))
        q.bind(index, *d);
    else if (const auto* s = std::get_if<std::string>(&v))
        q.bind(index, *s);
    else
        q.bind(index);
}

std::string whereClause(const std::vector<KeyValue>& where) {
    std::string sql;
    for (std::size_t i = 0; i < where.size(); ++i) {
        sql += i == 0 ? " WHERE " : " AND ";
        sql += QuoteName(where[i].column) + " = ?";
    }
    return sql;
}

Record readRow(SQLite::Statement& q) {
    Record r;
    for (int c = 0; c < q.getColumnCount(); ++c) {
        SQLite::Column col = q.getColumn(c);
        const std::string name = q.getColumnName(c);
        switch (col.getType()) {
        case SQLITE_INTEGER:
            r.set(name, static_cast<long long>(col.getInt64()));
            break;
        case SQLITE_FLOAT:
            r.set(name, col.getDouble());
            break;
        case SQLITE_NULL:
            r.setNull(name);
            break;
        default:
            r.set(name, col.getString());
            break;
        }
    }
    return r;
}

[[noreturn]] void rethrow(const SQLite::Exception& e) {
    const int code = e.getExtendedErrorCode();
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) throw DuplicateKeyError();
    if ((e.getErrorCode() & 0xff) == SQLITE_BUSY || (e.getErrorCode() & 0xff) == SQLITE_LOCKED)
        throw UserError("O ficheiro encontra-se bloqueado. \r\n\r\nDeseja tentar a operação novamente ?",
                        " Erro: Ficheiro bloqueado");
    throw UserError(e.what());
}

} // namespace

std::vector<std::string> TableColumns(store::Database& db, const std::string& table) {
    SQLite::Statement q(db.sql(), "SELECT name FROM pragma_table_info(?)");
    q.bind(1, table);
    std::vector<std::string> r;
    while (q.executeStep())
        r.push_back(q.getColumn(0).getString());
    return r;
}

std::vector<Record> SelectRows(store::Database& db, const std::string& table, const std::vector<KeyValue>& where,
                               const std::string& orderBy) {
    std::string sql = "SELECT * FROM " + QuoteName(table) + whereClause(where);
    if (!orderBy.empty()) sql += " ORDER BY " + orderBy;
    try {
        SQLite::Statement q(db.sql(), sql);
        for (std::size_t i = 0; i < where.size(); ++i)
            bindValue(q, int(i + 1), where[i].value);
        std::vector<Record> rows;
        while (q.executeStep())
            rows.push_back(readRow(q));
        return rows;
    } catch (const SQLite::Exception& e) {
        rethrow(e);
    }
}

std::optional<Record> FindRow(store::Database& db, const std::string& table, const std::vector<KeyValue>& key) {
    auto rows = SelectRows(db, table, key);
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

bool RowExists(store::Database& db, const std::string& table, const std::vector<KeyValue>& key) {
    return CountRows(db, table, key) > 0;
}

long long CountRows(store::Database& db, const std::string& table, const std::vector<KeyValue>& where) {
    try {
        SQLite::Statement q(db.sql(), "SELECT COUNT(*) FROM " + QuoteName(table) + whereClause(where));
        for (std::size_t i = 0; i < where.size(); ++i)
            bindValue(q, int(i + 1), where[i].value);
        q.executeStep();
        return q.getColumn(0).getInt64();
    } catch (const SQLite::Exception& e) {
        rethrow(e);
    }
}

void InsertRow(store::Database& db, const std::string& table, const Record& row) {
    std::string cols, marks;
    for (const auto& [name, v] : row.values()) {
        (void)v;
        if (!cols.empty()) cols += ", ", marks += ", ";
        cols += QuoteName(name);
        marks += "?";
    }
    try {
        SQLite::Statement q(db.sql(), "INSERT INTO " + QuoteName(table) + " (" + cols + ") VALUES (" + marks + ")");
        int i = 1;
        for (const auto& [name, v] : row.values())
            bindValue(q, i++, v);
        q.exec();
    } catch (const SQLite::Exception& e) {
        rethrow(e);
    }
}

int UpdateRow(store::Database& db, const std::string& table, const std::vector<KeyValue>& key, const Record& row) {
    if (row.values().empty()) return 0;
    std::string sets;
    for (const auto& [name, v] : row.values()) {
        (void)v;
        if (!sets.empty()) sets += ", ";
        sets += QuoteName(name) + " = ?";
    }
    try {
        SQLite::Statement q(db.sql(), "UPDATE " + QuoteName(table) + " SET " + sets + whereClause(key));
        int i = 1;
        for (const auto& [name, v] : row.values())
            bindValue(q, i++, v);
        for (const auto& k : key)
            bindValue(q, i++, k.value);
        return q.exec();
    } catch (const SQLite::Exception& e) {
        rethrow(e);
    }
}

int DeleteRows(store::Database& db, const std::string& table, const std::vector<KeyValue>& where) {
    try {
        SQLite::Statement q(db.sql(), "DELETE FROM " + QuoteName(table) + whereClause(where));
        for (std::size_t i = 0; i < where.size(); ++i)
            bindValue(q, int(i + 1), where[i].value);
        return q.exec();
    } catch (const SQLite::Exception& e) {
        rethrow(e);
    }
}

namespace {

store::Value storeValue(const FieldValue& v) {
    if (const auto* i = std::get_if<long long>(&v)) return store::Value{std::int64_t(*i)};
    if (const auto* d = std::get_if<double>(&v)) return store::Value{*d};
    if (const auto* t = std::get_if<std::string>(&v)) return store::Value{*t};
    return store::Value{};
}

store::Row storeRow(const Record& r) {
    store::Row row;
    for (const auto& [name, v] : r.values())
        row.set(name, storeValue(v));
    return row;
}

store::Row storeKey(const std::vector<KeyValue>& key) {
    store::Row row;
    for (const auto& k : key)
        row.set(k.column, storeValue(k.value));
    return row;
}

// The row as read, narrowed to the key when it was read whole but is written by key only.
store::Row asReadRow(const std::vector<KeyValue>& key, const Record& asRead) {
    store::Row row = storeRow(asRead);
    for (const auto& k : key)
        row.set(k.column, storeValue(k.value));
    return row;
}

[[noreturn]] void refused(store::SaveOperation op, const store::SaveError& e) {
    using store::SaveErrorKind;
    switch (e.kind) {
    case SaveErrorKind::ModifiedByOther:
    case SaveErrorKind::DeletedByOther:
        throw ChangedByOtherError(store::SaveErrorText(op, e), e.kind == SaveErrorKind::DeletedByOther);
    case SaveErrorKind::DuplicateKey:
        throw DuplicateKeyError();
    case SaveErrorKind::TableLocked:
    case SaveErrorKind::RecordLocked:
        throw UserError(store::SaveErrorText(store::SaveOperation::Post, e), " Erro: Ficheiro bloqueado");
    default:
        throw UserError(e.message);
    }
}

} // namespace

void ThrowDeletedByOther() {
    refused(store::SaveOperation::Edit, {store::SaveErrorKind::DeletedByOther, {}, 0});
}

void UpdateRowIfUnchanged(store::Database& db, const std::string& table, const std::vector<KeyValue>& key,
                          const Record& asRead, const Record& changes) {
    const store::SaveError e =
        store::UpdateIfUnchanged(db, table, asReadRow(key, asRead), storeRow(changes), storeKey(key));
    if (e.kind != store::SaveErrorKind::None) refused(store::SaveOperation::Edit, e);
}

void DeleteRowIfUnchanged(store::Database& db, const std::string& table, const std::vector<KeyValue>& key,
                          const Record& asRead) {
    const store::SaveError e = store::DeleteIfUnchanged(db, table, asReadRow(key, asRead), storeKey(key));
    if (e.kind != store::SaveErrorKind::None) refused(store::SaveOperation::Delete, e);
}

std::optional<long long> MaxInteger(store::Database& db, const std::string& table, const std::string& column,
                                    std::optional<long long> below) {
    std::string sql = "SELECT MAX(" + QuoteName(column) + ") FROM " + QuoteName(table);
    if (below) sql += " WHERE " + QuoteName(column) + " < ?";
    SQLite::Statement q(db.sql(), sql);
    if (below) q.bind(1, static_cast<int64_t>(*below));
    q.executeStep();
    if (q.getColumn(0).isNull()) return std::nullopt;
    return q.getColumn(0).getInt64();
}

std::optional<std::string> MaxText(store::Database& db, const std::string& table, const std::string& column) {
    SQLite::Statement q(db.sql(), "SELECT MAX(" + QuoteName(column) + ") FROM " + QuoteName(table));
    q.executeStep();
    if (q.getColumn(0).isNull()) return std::nullopt;
    return q.getColumn(0).getString();
}

} // namespace tavernix::masterdata
