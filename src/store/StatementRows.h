#pragma once
// The current row of a prepared statement as the store's values (store-internal): the value
// keeps the kind the engine stored, so a reader above tells a whole number from a real and
// an empty text from NULL exactly as the engine did.

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <string>

#include "store/Row.h"

namespace tavernix::store::detail {

inline Value ValueOf(const SQLite::Column& c) {
    switch (c.getType()) {
    case SQLITE_INTEGER:
        return Value{std::int64_t(c.getInt64())};
    case SQLITE_FLOAT:
        return Value{c.getDouble()};
    case SQLITE_NULL:
        return Value{};
    default:
        return Value{c.getString()};
    }
}

inline Row CurrentRow(SQLite::Statement& q) {
    Row r;
    for (int c = 0; c < q.getColumnCount(); ++c)
        r.set(q.getColumnName(c), ValueOf(q.getColumn(c)));
    return r;
}

inline std::vector<Row> AllRows(SQLite::Statement& q) {
    std::vector<Row> rows;
    while (q.executeStep())
        rows.push_back(CurrentRow(q));
    return rows;
}

} // namespace tavernix::store::detail
