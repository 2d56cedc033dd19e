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

// The rows still to come as a result set: cheaper than rows of named fields for wide tables,
// whose names a Row would compare field by field as it is built.
inline ResultSet RemainingResult(SQLite::Statement& q) {
    ResultSet rs;
    for (int c = 0; c < q.getColumnCount(); ++c)
        rs.columns.push_back(q.getColumnName(c));
    while (q.executeStep()) {
        auto& values = rs.rows.emplace_back();
        values.reserve(rs.columns.size());
        for (int c = 0; c < q.getColumnCount(); ++c)
            values.push_back(ValueOf(q.getColumn(c)));
    }
    return rs;
}

inline std::vector<Row> AllRows(SQLite::Statement& q) {
    std::vector<Row> rows;
    while (q.executeStep())
        rows.push_back(CurrentRow(q));
    return rows;
}

} // namespace tavernix::store::detail
