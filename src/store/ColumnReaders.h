#pragma once
// Reading a column of a stored row whatever it holds: NULL gives 0, "" or a null date, as the
// program's own records treat a field never filled in (store-internal).

#include <SQLiteCpp/Column.h>

#include <string>

#include "base/Date.h"

namespace tavernix::store::detail {

inline double Dbl(const SQLite::Column& c, double def = 0) {
    return c.isNull() ? def : c.getDouble();
}
inline int Int(const SQLite::Column& c, int def = 0) {
    return c.isNull() ? def : c.getInt();
}
inline std::string Text(const SQLite::Column& c) {
    return c.isNull() ? std::string() : c.getString();
}
inline Date DateOf(const SQLite::Column& c) {
    if (c.isNull()) return {};
    return Date::fromIso(c.getString()).value_or(Date{});
}

} // namespace tavernix::store::detail
