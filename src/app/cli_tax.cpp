#include <CLI/CLI.hpp>

#include "app/cli_register.h"

namespace tavernix {

void RegisterTaxCommands(CLI::App& app, CliContext& ctx) {
    (void)app;
    (void)ctx;
}

} // namespace tavernix
