#include <CLI/CLI.hpp>

#include "app/cli_register.h"

namespace tavernix {

void RegisterShellCommands(CLI::App& app, CliContext& ctx) {
    (void)app;
    (void)ctx;
}

} // namespace tavernix
