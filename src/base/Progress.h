#pragma once
// Progress of long work (payslips, maps, exports): the engine's loops report how far they
// are and learn whether the user asked to stop; the desktop program shows a window with a
// cancel button, the command line a bar on a terminal. Neither appears for work that ends
// within about a second.

#include <stdexcept>
#include <string>
#include <string_view>

namespace tavernix {

class Progress {
public:
    virtual ~Progress() = default;
    // A new piece of work of `total` steps (0 when unknown).
    virtual void begin(std::string_view title, long long total) = 0;
    // `done` steps finished; false once the user asked to stop (the loop then stops and
    // leaves nothing half-written behind).
    virtual bool advance(long long done, std::string_view note = {}) = 0;
    virtual void end() = 0;
};

// Thrown by a loop whose progress said stop; callers end quietly (it is not an error).
class WorkCancelled : public std::runtime_error {
public:
    WorkCancelled() : std::runtime_error("Operação cancelada.") {}
};

// Reports to nobody and never stops: the default of every loop.
Progress& NoProgress();

// Begins on construction and ends on leaving the scope, also when the work throws.
class ProgressScope {
public:
    ProgressScope(Progress& p, std::string_view title, long long total) : p_(p) { p_.begin(title, total); }
    ~ProgressScope() { p_.end(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    bool advance(long long done, std::string_view note = {}) { return p_.advance(done, note); }

private:
    Progress& p_;
};

} // namespace tavernix
