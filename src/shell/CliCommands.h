#pragma once
// The command-line program is assembled from one registration function per subsystem, so
// each subsystem keeps its commands beside its own code.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace CLI {
class App;
}

namespace tavernix {

class ProgramIdentity;

struct CliContext {
    std::string homeOption;           // --home, before or after the command
    std::filesystem::path executable; // argv[0], resolved
    // Builds the identity on first use (after parsing, so --home is known).
    std::function<ProgramIdentity&()> identity;
};

// Parses a date given as yyyy-mm-dd or dd-mm-yyyy; throws UserError naming the option.
class Date;
Date ParseCliDate(const std::string& text, const std::string& option);

} // namespace tavernix
