// Compiled into every program that links the engine (not only into its library), so that
// the checksum layer is in place before main: a connection opened without the Database
// class (a tool, a test, SQLiteCpp directly) keeps the checksums of what it writes too,
// instead of leaving pages a later reading takes for damage.

#include "base/UserError.h"
#include "store/PageChecks.h"

namespace {

[[maybe_unused]] const bool pageChecksAtStart = [] {
    try {
        tavernix::store::EnablePageChecks();
        return true;
    } catch (const tavernix::UserError&) {
        return false; // said to the user by the first database opened
    }
}();

} // namespace
