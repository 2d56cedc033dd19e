#include "masterdata/TableAccess.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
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

void bindValue(SQLite::Statement& q, int index, const store::Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
        q.bind(index, *i);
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

store::Row readRow(SQLite::Statement& q) {
    store::Row r;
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

std::vector<store::Row> SelectRows(store::Database& db, const std::string& table, const std::vector<KeyValue>& where,
                                   const std::string& orderBy) {
    std::string sql = "SELECT * FROM " + QuoteName(table) + whereClause(where);
    if (!orderBy.empty()) sql += " ORDER BY " + orderBy;
    try {
        SQLite::Statement q(db.sql(), sql);
        for (std::size_t i = 0; i < where.size(); ++i)
            bindValue(q, int(i + 1), where[i].value);
        std::vector<store::Row> rows;
        while (q.executeStep())
            rows.push_back(readRow(q));
        return rows;
    } catch (const SQLite::Exception& e) {
        rethrow(e);
    }
}

std::optional<store::Row> FindRow(store::Database& db, const std::string& table, const std::vector<KeyValue>& key) {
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

namespace {

void insertRow(store::Database& db, const std::string& table, const store::Row& row) {
    std::string cols, marks;
    for (const auto& [name, v] : row.fields()) {
        (void)v;
        if (!cols.empty()) cols += ", ", marks += ", ";
        cols += QuoteName(name);
        marks += "?";
    }
    try {
        SQLite::Statement q(db.sql(), "INSERT INTO " + QuoteName(table) + " (" + cols + ") VALUES (" + marks + ")");
        int i = 1;
        for (const auto& [name, v] : row.fields())
            bindValue(q, i++, v);
        q.exec();
    } catch (const SQLite::Exception& e) {
        rethrow(e);
    }
}

// Only the rows that belong to a row deleted through the optimistic check (DeleteRowWithDetails).
void deleteRows(store::Database& db, const std::string& table, const std::vector<KeyValue>& where) {
    try {
        SQLite::Statement q(db.sql(), "DELETE FROM " + QuoteName(table) + whereClause(where));
        for (std::size_t i = 0; i < where.size(); ++i)
            bindValue(q, int(i + 1), where[i].value);
        q.exec();
    } catch (const SQLite::Exception& e) {
        rethrow(e);
    }
}

store::Row storeKey(const std::vector<KeyValue>& key) {
    store::Row row;
    for (const auto& k : key)
        row.set(k.column, k.value);
    return row;
}

// The row as read, narrowed to the key when it was read whole but is written by key only.
store::Row asReadRow(const std::vector<KeyValue>& key, const store::Row& asRead) {
    store::Row row = asRead;
    row.rowId = 0; // found by its key, as the windows read it
    for (const auto& k : key)
        row.set(k.column, k.value);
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

void InsertNewRow(store::Database& db, const std::string& table, const store::Row& row) {
    insertRow(db, table, row);
}

void UpdateFoundRow(store::Database& db, const std::string& table, const std::vector<KeyValue>& key,
                    const store::Row& changes) {
    const std::optional<store::Row> found = FindRow(db, table, key);
    if (!found) throw UserError("O registo a alterar não existe na tabela " + table + ".");
    UpdateRowIfUnchanged(db, table, key, *found, changes);
}

void DeleteRowWithDetails(store::Database& db, const std::string& table, const KeyValue& key, const store::Row& asRead,
                          const std::vector<std::string>& detailTables, const std::string& linkColumn) {
    SQLite::Transaction t(db.sql());
    DeleteRowIfUnchanged(db, table, {key}, asRead);
    for (const std::string& detail : detailTables)
        deleteRows(db, detail, {{linkColumn, key.value}});
    t.commit();
}

void ThrowDeletedByOther() {
    refused(store::SaveOperation::Edit, {store::SaveErrorKind::DeletedByOther, {}, 0});
}

void UpdateRowIfUnchanged(store::Database& db, const std::string& table, const std::vector<KeyValue>& key,
                          const store::Row& asRead, const store::Row& changes) {
    const store::SaveError e = store::UpdateIfUnchanged(db, table, asReadRow(key, asRead), changes, storeKey(key));
    if (e.kind != store::SaveErrorKind::None) refused(store::SaveOperation::Edit, e);
}

void DeleteRowIfUnchanged(store::Database& db, const std::string& table, const std::vector<KeyValue>& key,
                          const store::Row& asRead) {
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
