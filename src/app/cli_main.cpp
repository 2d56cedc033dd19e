// tavernix-cli: the program's operations without windows, for scripts, tests and benchmarks.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/cli_register.h"
#include "base/Identity.h"
#include "base/Platform.h"
#include "base/SafeOutput.h"
#include "base/Settings.h"
#include "base/UserError.h"
#include "shell/CliCommands.h"
#include "shell/ConsoleDialogs.h"
#include "store/FileErrors.h"
#include "store/MaintenanceJournal.h"
#include "utilities/Backups.h"

using namespace tavernix;

int main(int argc, char** argv) {
    // Databases, exports, payslips and the settings file hold personal data: owner only.
    platform::RestrictNewFilesToOwner();
    ConsoleDialogService console;
    SetDialogService(&console);
    CLI::App app{"Gestão de Pessoal Tavernix — linha de comandos", "tavernix-cli"};
    app.require_subcommand(1);
    app.fallthrough();

    CliContext ctx;
    std::error_code ec;
    ctx.executable = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) ctx.executable = std::filesystem::absolute(argv[0]);
    app.add_option("--home", ctx.homeOption, "Pasta do programa (também TAVERNIX_HOME)");

    std::unique_ptr<ProgramIdentity> id;
    ctx.identity = [&]() -> ProgramIdentity& {
        if (!id) {
            id = std::make_unique<ProgramIdentity>(
                ProgramIdentity::ResolveProgramFolder(ctx.homeOption, ctx.executable));
            // Everything of the program's own resolves from ProgramFolder; files the user names
            // on the command line (--out, --pdf, a CSV) resolve from where the command was typed.
            std::error_code ec;
            std::filesystem::current_path(id->StartFolder, ec);
            id->settings().onProblem = [](const std::string& text) {
                std::fprintf(stderr, "Aviso: %s\n", text.c_str());
            };
            platform::RestrictDataFolder(id->UserDataPath());
            // An operation on the data files cut off half-way is finished (or undone) before
            // any command opens them; one still running elsewhere keeps every command out.
            for (const auto& notice : store::FinishInterruptedOperations(id->UserDataPath(), 5000))
                std::fprintf(stderr, "Aviso: %s\n", notice.text.c_str());
            RemoveOutputLeftovers(id->UserDataPath());
            RemoveOutputLeftovers(id->ProgramFolder);
            RemoveListedOutputLeftovers(id->UserDataPath() / kOutputFolderList);
            NoteOutputFoldersIn(id->UserDataPath() / kOutputFolderList);
            utilities::RemoveBackupLeftovers(utilities::BackupFolder(id->ProgramFolder, std::nullopt));
        }
        return *id;
    };

    for (auto reg : CliRegistrations())
        reg(app, ctx);
    // Every command, whether it opens the data or not, starts on a finished data folder.
    app.parse_complete_callback([&ctx] { ctx.identity(); });

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const UserError& e) {
        std::fprintf(stderr, "Erro: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        if (const auto engine = store::DescribeEngineError(e)) {
            std::fprintf(stderr, "Erro: %s\n", engine->message.c_str());
            return engine->fileCondition ? 1 : 2;
        }
        std::fprintf(stderr, "Erro inesperado: %s\n", e.what());
        return 2;
    }
    return 0;
}
