/*
 * Builds and runs parameterised statements for generic reads, counts, inserts and deletes on any
 * table, plus two MAX lookups. whereClause and orderClause assemble SQL fragments from names
 * passed through QuoteIdentifier, and bindValue then fills each placeholder in the order the
 * fragments were built. Engine errors on the read, count, insert and delete paths go through
 * refuse, which turns them into StatementRefused with a Why a caller can act on; the MAX helpers
 * let engine errors through unchanged. DeleteEmployeeEverywhere runs the optimistic employee
 * delete and the cascade over related tables in one transaction.
 */
#include "store/ReferenceTableStore.h"

#include <sqlite3.h>

#include "store/Database.h"
#include "store/StatementRows.h"
#include "store/TableCursor.h"

namespace tavernix::store {

namespace {

// Picks the bind overload from the variant's alternative; the remaining case, monostate (NULL),
// goes to the index-only bind.
void bindValue(store::engine::Statement& q, int index, const Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
        q.bind(index, *i);
    else if (const auto* d = std::get_if<double>(&v))
        q.bind(index, *d);
    else if (const auto* s = std::get_if<std::string>(&v))
        q.bind(index, *s);
    else
        q.bind(index);
}

// Placeholders follow vector order, which the callers' bind loops match with i + 1; an empty
// vector adds no WHERE, so every row qualifies.
std::string whereClause(const std::vector<FieldValue>& where) {
    std::string sql;
    for (std::size_t i = 0; i < where.size(); ++i) {
        sql += i == 0 ? " WHERE " : " AND ";
        sql += QuoteIdentifier(where[i].column) + " = ?";
    }
    return sql;
}

// COLLATE NOCASE and DESC follow every column, not just the first: columns NOME and CODI with both
// flags and limit 5 give ORDER BY NOME COLLATE NOCASE DESC, CODI COLLATE NOCASE DESC LIMIT 5,
// names quoted. A limit of 0 or below adds no LIMIT.
std::string orderClause(const RowOrder& order) {
    std::string sql;
    for (const auto& c : order.columns) {
        sql += sql.empty() ? " ORDER BY " : ", ";
        sql += QuoteIdentifier(c);
        if (order.ignoreCase) sql += " COLLATE NOCASE";
        if (order.descending) sql += " DESC";
    }
    if (order.limit > 0) sql += " LIMIT " + std::to_string(order.limit);
    return sql;
}

[[noreturn]] void refuse(const store::engine::Error& e) {
    const int code = e.code();
    // The unique and primary-key codes are extended result codes and are compared whole; for busy
    // and locked only the low byte, the primary code, is compared, so any extended variant of
    // either maps to Locked.
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
        throw StatementRefused(StatementRefused::Why::DuplicateKey, e.what());
    if ((e.code() & 0xff) == SQLITE_BUSY || (e.code() & 0xff) == SQLITE_LOCKED)
        throw StatementRefused(StatementRefused::Why::Locked, e.what());
    throw StatementRefused(StatementRefused::Why::Other, e.what());
}

} // namespace

std::vector<std::string> ColumnNames(Database& db, const std::string& table) {
    store::engine::Statement q(db.sql(), "SELECT name FROM pragma_table_info(?)");
    q.bind(1, table);
    std::vector<std::string> r;
    while (q.executeStep())
        r.push_back(q.getColumn(0).getString());
    return r;
}

std::vector<Row> RowsWhere(Database& db, const std::string& table, const std::vector<FieldValue>& where,
                           const RowOrder& order) {
    try {
        store::engine::Statement q(db.sql(),
                                   "SELECT * FROM " + QuoteIdentifier(table) + whereClause(where) + orderClause(order));
        for (std::size_t i = 0; i < where.size(); ++i)
            bindValue(q, int(i + 1), where[i].value);
        return detail::AllRows(q);
    } catch (const store::engine::Error& e) {
        refuse(e);
    }
}

long long CountWhere(Database& db, const std::string& table, const std::vector<FieldValue>& where) {
    try {
        store::engine::Statement q(db.sql(), "SELECT COUNT(*) FROM " + QuoteIdentifier(table) + whereClause(where));
        for (std::size_t i = 0; i < where.size(); ++i)
            bindValue(q, int(i + 1), where[i].value);
        // COUNT(*) always yields exactly one row, so the step result is not checked.
        q.executeStep();
        return q.getColumn(0).getInt64();
    } catch (const store::engine::Error& e) {
        refuse(e);
    }
}

void InsertFields(Database& db, const std::string& table, const Row& row) {
    std::string cols, marks;
    // Both loops walk fields() in the same order, so the n-th marker receives the n-th value.
    for (const auto& [name, v] : row.fields()) {
        (void)v;
        if (!cols.empty()) cols += ", ", marks += ", ";
        cols += QuoteIdentifier(name);
        marks += "?";
    }
    try {
        store::engine::Statement q(db.sql(),
                                   "INSERT INTO " + QuoteIdentifier(table) + " (" + cols + ") VALUES (" + marks + ")");
        int i = 1;
        for (const auto& [name, v] : row.fields())
            bindValue(q, i++, v);
        q.exec();
    } catch (const store::engine::Error& e) {
        refuse(e);
    }
}

namespace {

// Only the rows that belong to a row deleted through the optimistic check.
int deleteWhere(Database& db, const std::string& table, const std::vector<FieldValue>& where) {
    try {
        store::engine::Statement q(db.sql(), "DELETE FROM " + QuoteIdentifier(table) + whereClause(where));
        for (std::size_t i = 0; i < where.size(); ++i)
            bindValue(q, int(i + 1), where[i].value);
        return q.exec();
    } catch (const store::engine::Error& e) {
        refuse(e);
    }
}

} // namespace

SaveError DeleteEmployeeEverywhere(Database& company, const Row& asRead, const Row& key) {
    // The early return and any exception from the cascade both skip t.commit(); that is what gives
    // the all-or-none result.
    store::engine::Transaction t(company.sql());
    const SaveError e = DeleteIfUnchanged(company, "func", asRead, key);
    if (e.kind != SaveErrorKind::None) return e;
    for (const char* table : {"auto", "feri", "proc", "rend", "obse"})
        deleteWhere(company, table, {{"C_FUNC", key.get("CODI")}});
    t.commit();
    return {};
}

std::optional<long long> HighestInteger(Database& db, const std::string& table, const std::string& column,
                                        std::optional<long long> below) {
    std::string sql = "SELECT MAX(" + QuoteIdentifier(column) + ") FROM " + QuoteIdentifier(table);
    // With below set to 1000, the result is the highest value under 1000; an empty table or
    // nothing below the limit makes MAX NULL, hence nullopt.
    if (below) sql += " WHERE " + QuoteIdentifier(column) + " < ?";
    store::engine::Statement q(db.sql(), sql);
    if (below) q.bind(1, static_cast<int64_t>(*below));
    q.executeStep();
    if (q.getColumn(0).isNull()) return std::nullopt;
    return q.getColumn(0).getInt64();
}

std::optional<std::string> HighestText(Database& db, const std::string& table, const std::string& column) {
    store::engine::Statement q(db.sql(), "SELECT MAX(" + QuoteIdentifier(column) + ") FROM " + QuoteIdentifier(table));
    q.executeStep();
    // For text values MAX compares text, not numbers, so "9" ranks above "10".
    if (q.getColumn(0).isNull()) return std::nullopt;
    return q.getColumn(0).getString();
}

} // namespace tavernix::store
