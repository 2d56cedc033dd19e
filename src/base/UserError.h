#pragma once
#include <stdexcept>
#include <string>

namespace tavernix {

// A failure whose message (Portuguese, in UTF-8) is meant for the user as it stands.
// Windows catch it at the handler and show it; the command line prints it and exits non-zero.
class UserError : public std::runtime_error {
public:
    explicit UserError(const std::string& message, std::string title = {})
        : std::runtime_error(message), title_(std::move(title)) {}
    const std::string& title() const { return title_; }

private:
    std::string title_;
};

} // namespace tavernix
