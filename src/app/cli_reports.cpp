#include <CLI/CLI.hpp>

#include "app/cli_register.h"

namespace tavernix {

void RegisterReportCommands(CLI::App& app, CliContext& ctx) {
    (void)app;
    (void)ctx;
}

} // namespace tavernix
