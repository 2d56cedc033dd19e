#pragma once
// The command line's progress: a bar redrawn in place on standard error when it is a
// terminal, after the first second of the work; nothing at all when the output goes to a
// file or a pipe, so that scripts and logs stay clean.

#include <chrono>
#include <cstdio>
#include <string>

#include "base/Progress.h"

namespace tavernix {

class TerminalProgress : public Progress {
public:
    // `out` defaults to standard error; `forceTerminal` is for tests.
    explicit TerminalProgress(std::FILE* out = stderr, bool forceTerminal = false);

    void begin(std::string_view title, long long total) override;
    bool advance(long long done, std::string_view note = {}) override;
    void end() override;

    bool active() const { return terminal_; }
    // Time before the bar first appears (one second by default; tests set zero).
    std::chrono::milliseconds delay{1000};

    // "A imprimir recibos [#########-----------]  45%  278/619" (width of the bar: 20).
    static std::string Line(std::string_view title, long long done, long long total);

private:
    void draw(long long done);
    std::FILE* out_;
    bool terminal_;
    std::string title_;
    long long total_ = 0;
    bool drawn_ = false;
    int lastPercent_ = -1;
    std::chrono::steady_clock::time_point started_{};
};

} // namespace tavernix
