#pragma once
// The current row of a prepared statement as the store's values (store-internal): the value
// keeps the kind the engine stored, so a reader above tells a whole number from a real and
// an empty text from NULL exactly as the engine did.

#include <string>

#include "store/Row.h"
#include "store/engine/Engine.h"

namespace tavernix::store::detail {

inline Value ValueOf(const store::engine::Column& c) {
    return c.value();
}

inline Row CurrentRow(store::engine::Statement& q) {
    Row r;
    for (int c = 0; c < q.getColumnCount(); ++c)
        r.set(q.getColumnName(c), ValueOf(q.getColumn(c)));
    return r;
}

// The rows still to come as a result set: cheaper than rows of named fields for wide tables,
// whose names a Row would compare field by field as it is built.
inline ResultSet RemainingResult(store::engine::Statement& q) {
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

inline std::vector<Row> AllRows(store::engine::Statement& q) {
    std::vector<Row> rows;
    while (q.executeStep())
        rows.push_back(CurrentRow(q));
    return rows;
}

} // namespace tavernix::store::detail
