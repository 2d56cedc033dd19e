#pragma once
// Each cli_<subsystem>.cpp registers its commands through one function declared here.
// A command reports failure by throwing (UserError for what the user must read), which
// main turns into a message on standard error and a non-zero exit code.

#include <vector>

#include "shell/CliCommands.h"

namespace tavernix {

using CliRegistration = void (*)(CLI::App&, CliContext&);

void RegisterShellCommands(CLI::App&, CliContext&);      // cli_shell.cpp: init, status, maintenance
void RegisterMasterdataCommands(CLI::App&, CliContext&); // cli_masterdata.cpp: company, employee, item
void RegisterPayrollCommands(CLI::App&, CliContext&);    // cli_payroll.cpp: process, runs, lines, demo
void RegisterTaxCommands(CLI::App&, CliContext&);        // cli_tax.cpp: withholding, layoff, tax tables
void RegisterStatutoryCommands(CLI::App&, CliContext&);  // cli_statutory.cpp: declare, accum
void RegisterReportCommands(CLI::App&, CliContext&);     // cli_reports.cpp: payslips
void RegisterUtilityCommands(CLI::App&, CliContext&);    // cli_utilities.cpp: backup
void RegisterServerCommands(CLI::App&, CliContext&);     // cli_server.cpp: server connect, status, migrate, export

inline std::vector<CliRegistration> CliRegistrations() {
    return {RegisterShellCommands,     RegisterMasterdataCommands, RegisterPayrollCommands, RegisterTaxCommands,
            RegisterStatutoryCommands, RegisterReportCommands,     RegisterUtilityCommands, RegisterServerCommands};
}

} // namespace tavernix
