#pragma once
// Moving values between Row/ResultSet and SQLite statements (store-internal).

#include <sqlite3.h>
#include <string>

#include "store/Row.h"

namespace tavernix::store::detail {

inline int BindValue(sqlite3_stmt* stmt, int index, const Value& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return sqlite3_bind_int64(stmt, index, *i);
    if (auto d = std::get_if<double>(&v)) return sqlite3_bind_double(stmt, index, *d);
    if (auto s = std::get_if<std::string>(&v))
        return sqlite3_bind_text(stmt, index, s->data(), int(s->size()), SQLITE_TRANSIENT);
    return sqlite3_bind_null(stmt, index);
}

inline Value ColumnValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return Value{std::int64_t(sqlite3_column_int64(stmt, i))};
    case SQLITE_FLOAT:
        return Value{sqlite3_column_double(stmt, i)};
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(stmt, i));
        return Value{std::string(p ? p : "", std::size_t(sqlite3_column_bytes(stmt, i)))};
    }
    default:
        return Value{};
    }
}

// A prepared statement that finalizes itself.
class Stmt {
public:
    Stmt(sqlite3* db, const std::string& sql) : db_(db) {
        rc_ = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &stmt_, nullptr);
    }
    ~Stmt() { sqlite3_finalize(stmt_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    int prepareCode() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }
    std::string error() const { return sqlite3_errmsg(db_); }
    int extendedCode() const { return sqlite3_extended_errcode(db_); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

} // namespace tavernix::store::detail
