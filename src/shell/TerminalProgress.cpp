#include "shell/TerminalProgress.h"

#include <unistd.h>

namespace tavernix {

namespace {

class Silent : public Progress {
public:
    void begin(std::string_view, long long) override {}
    bool advance(long long, std::string_view) override { return true; }
    void end() override {}
};

} // namespace

Progress& NoProgress() {
    static Silent silent;
    return silent;
}

TerminalProgress::TerminalProgress(std::FILE* out, bool forceTerminal)
    : out_(out), terminal_(forceTerminal || (out && isatty(fileno(out)) == 1)) {}

std::string TerminalProgress::Line(std::string_view title, long long done, long long total) {
    constexpr int width = 20;
    std::string line(title);
    if (total <= 0) return line + "  " + std::to_string(done);
    if (done > total) done = total;
    const int filled = int(done * width / total);
    const int percent = int(done * 100 / total);
    line += " [" + std::string(std::size_t(filled), '#') + std::string(std::size_t(width - filled), '-') + "] ";
    const std::string p = std::to_string(percent);
    line += std::string(3 - p.size(), ' ') + p + "%  " + std::to_string(done) + "/" + std::to_string(total);
    return line;
}

void TerminalProgress::begin(std::string_view title, long long total) {
    title_ = std::string(title);
    total_ = total;
    drawn_ = false;
    lastPercent_ = -1;
    started_ = std::chrono::steady_clock::now();
}

void TerminalProgress::draw(long long done) {
    const int percent = total_ > 0 ? int(done * 100 / total_) : int(done);
    if (drawn_ && percent == lastPercent_) return;
    lastPercent_ = percent;
    drawn_ = true;
    std::fprintf(out_, "\r%s\x1b[K", Line(title_, done, total_).c_str());
    std::fflush(out_);
}

bool TerminalProgress::advance(long long done, std::string_view) {
    if (!terminal_) return true;
    if (!drawn_ && std::chrono::steady_clock::now() - started_ < delay) return true;
    draw(done);
    return true;
}

void TerminalProgress::end() {
    if (!terminal_ || !drawn_) return;
    draw(total_ > 0 ? total_ : lastPercent_);
    std::fputc('\n', out_);
    std::fflush(out_);
    drawn_ = false;
}

} // namespace tavernix
