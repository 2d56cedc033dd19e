#pragma once
// Text from the engine (UTF-8 std::string) and the system's own literals as Qt shows them.

#include <QString>
#include <string>

namespace tavernix::ui {

inline QString q(const std::string& s) {
    return QString::fromStdString(s);
}
inline QString q(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace tavernix::ui
