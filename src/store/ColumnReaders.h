#pragma once
// Reading a column of a stored row whatever it holds: NULL gives 0, "" or a null date, as the
// program's own records treat a field never filled in (store-internal).

#include "store/engine/Engine.h"

#include <string>

#include "base/Date.h"

namespace tavernix::store::detail {

inline double Dbl(const store::engine::Column& c, double def = 0) {
    return c.isNull() ? def : c.getDouble();
}
inline int Int(const store::engine::Column& c, int def = 0) {
    return c.isNull() ? def : c.getInt();
}
inline std::string Text(const store::engine::Column& c) {
    return c.isNull() ? std::string() : c.getString();
}
inline Date DateOf(const store::engine::Column& c) {
    if (c.isNull()) return {};
    return Date::fromIso(c.getString()).value_or(Date{});
}

} // namespace tavernix::store::detail
