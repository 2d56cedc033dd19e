// Backups without windows: create, list, verify and restore the archives of the data folder.

#include <CLI/CLI.hpp>
#include <cstdio>

#include "app/cli_register.h"
#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/MainSettings.h"
#include "base/MoneyText.h"
#include "base/Notice.h"
#include "base/UserError.h"
#include "store/CompanySession.h"
#include "store/DataModule.h"
#include "utilities/Backups.h"

namespace tavernix {
namespace {

namespace fs = std::filesystem;
using utilities::BackupScope;

// Options for every backup subcommand; one instance is shared by all four, and each subcommand
// fills only the fields it registered, so unset ones keep these defaults.
struct BackupOptions {
    std::string scope = "company";
    std::string drive;
    std::string company;
    std::string archive;
    bool yes = false;
};

// Anything other than "common" or "global" becomes the current company, including the default
// "company" and the unchecked value that list leaves in place.
BackupScope scopeOf(const std::string& s) {
    if (s == "common") return BackupScope::CommonFiles;
    if (s == "global") return BackupScope::Global;
    return BackupScope::CurrentCompany;
}

// Prepares the data folder the way the desktop program does: it settles a restore cut off half-way
// before settings are read, makes sure the default databases exist, then opens either the named
// company or the last one selected in the settings. Each failure is raised as a UserError.
void openData(ProgramIdentity& id, store::DataModule& dm, const std::string& company) {
    utilities::RecoverInterruptedRestore(id.UserDataPath());
    const MainSettings main = MainSettings::Load(id.settings());
    Notices problems;
    const bool made = store::EnsureDefaultDatabaseFiles(id.ProgramFolder, id.SystemFolder, &problems);
    ShowNotices(problems);
    if (!made)
        throw UserError("Não foi possível criar as bases de dados iniciais em " + id.UserDataPath().string() + ".");
    if (!company.empty()) {
        // A company named on the line is opened as every command opens one.
        dm.OpenCompany(company);
        ShowNotices(dm.TakeNotices());
        return;
    }
    // Without a company on the line, the code saved in the settings file picks which company Start
    // opens.
    const bool opened = dm.Start(main.CurrentCompanyCode).opened;
    ShowNotices(dm.TakeNotices());
    if (!opened) throw UserError("Não foi possível abrir as bases de dados de " + id.UserDataPath().string() + ".");
}

// No --drive means no drive, and the default backup folder is used; a relative path is resolved
// against the working directory.
std::optional<fs::path> driveOf(const BackupOptions& o) {
    if (o.drive.empty()) return std::nullopt;
    return fs::absolute(o.drive);
}

const char* phaseText(utilities::BackupPhase p) {
    switch (p) {
    case utilities::BackupPhase::Writing:
        return "A copiar";
    case utilities::BackupPhase::Verifying:
        return "A verificar";
    case utilities::BackupPhase::Extracting:
        return "A extrair";
    case utilities::BackupPhase::Checking:
        return "A conferir";
    }
    // Reached only by a phase value outside the four cases above.
    return "";
}

// One line per file and phase, when it finishes: enough to follow a long copy in a log.
utilities::BackupProgress printer() {
    utilities::BackupProgress p;
    // The callback is called repeatedly with a percentage; printing only at 100 gives one line per
    // file and phase.
    p.file = [](utilities::BackupPhase phase, const std::string& file, int pct) {
        if (pct == 100) {
            std::printf("%s %s\n", phaseText(phase), file.c_str());
            std::fflush(stdout);
        }
    };
    return p;
}

std::string sizeText(std::uint64_t bytes) {
    // Bytes shown in whole kilobytes, e.g. 2048 bytes gives "2 KB".
    return FormatAmount(double(bytes) / 1024.0, 0) + " KB";
}

void runCreate(CliContext& ctx, const BackupOptions& o) {
    ProgramIdentity& id = ctx.identity();
    store::DataModule dm(id);
    openData(id, dm, o.company);
    // The data must already be open, because MakeBackup takes the open DataModule; each entry's
    // original and compressed sizes are printed, then the archive's path.
    const auto r = utilities::MakeBackup(id, dm, {scopeOf(o.scope), driveOf(o)}, printer());
    for (const auto& e : r.entries)
        std::printf("  %-20s %14s -> %s\n", e.name.c_str(), sizeText(e.size).c_str(),
                    sizeText(e.compressedSize).c_str());
    std::printf("%s\n", r.archive.string().c_str());
    std::printf("Copia de segurança completa.\n");
}

void runList(CliContext& ctx, const BackupOptions& o) {
    ProgramIdentity& id = ctx.identity();
    // Only reads the backup folder, so no database is opened and the data folder is never touched.
    const fs::path folder = utilities::BackupFolder(id.ProgramFolder, driveOf(o));
    const auto list = utilities::ListBackups(folder);
    if (list.empty()) std::printf("Não há cópias de segurança em %s\n", folder.string().c_str());
    for (const auto& a : list) {
        std::printf("%s  %s  %s\n", a.path.filename().string().c_str(), a.modified.c_str(), sizeText(a.size).c_str());
        // An unreadable archive is still listed, followed by its error.
        if (!a.error.empty()) std::printf("  ilegível: %s\n", a.error.c_str());
        for (const auto& e : a.entries)
            std::printf("  %-20s %14s\n", e.name.c_str(), sizeText(e.size).c_str());
    }
}

// Judged exactly as a restore would judge it, databases extracted into the data folder one
// by one and checked from the disk; an archive named on the line is judged by its own name's
// scope.
void runVerify(CliContext& ctx, const BackupOptions& o) {
    ProgramIdentity& id = ctx.identity();
    utilities::ArchiveCheckRequest r;
    // With no archive given, the file is found from scope and company: the backup folder plus the
    // name BackupArchiveName builds, with the company taken from the settings when --company is
    // absent.
    if (o.archive.empty()) {
        const MainSettings main = MainSettings::Load(id.settings());
        r.scope = scopeOf(o.scope);
        r.companyCode = o.company.empty() ? main.CurrentCompanyCode : o.company;
        r.archive = utilities::BackupFolder(id.ProgramFolder, driveOf(o)) /
                    utilities::BackupArchiveName(r.scope, r.companyCode);
    } else {
        // A given archive's scope and company come from its file name, and --scope and --company
        // are ignored.
        r = utilities::CheckRequestForArchiveName(fs::absolute(o.archive));
    }
    std::error_code ec;
    // The error_code overload makes an unreadable path count as not found instead of throwing
    // filesystem_error.
    if (!fs::exists(r.archive, ec)) throw UserError("O ficheiro " + r.archive.string() + " não foi encontrado");
    utilities::RemoveBackupLeftovers(r.archive.parent_path());
    // The data folder is the working folder, matching how a restore would extract and check it.
    r.workFolder = id.UserDataPath();
    r.use = utilities::ArchiveUse::Verify;
    const auto entries = utilities::CheckArchive(r, printer());
    std::printf("%s: %zu ficheiro(s) verificado(s), sem erros.\n", r.archive.string().c_str(), entries.size());
}

void runRestore(CliContext& ctx, const BackupOptions& o) {
    ProgramIdentity& id = ctx.identity();
    // Refused before anything is opened, so a run without --yes leaves the data folder untouched.
    if (!o.yes)
        throw UserError(
            "A reposição de copias irá substituir os ficheiros existentes pelos que se encontram na cópia de "
            "segurança.\nRepita o comando com --yes para confirmar.");
    store::DataModule dm(id);
    openData(id, dm, o.company);
    // Lists the names RestoreBackup returns, one per line.
    const auto names = utilities::RestoreBackup(id, dm, {scopeOf(o.scope), driveOf(o)}, printer());
    for (const auto& n : names)
        std::printf("  %s\n", n.c_str());
    std::printf("Reposição de copias completa.\n");
}

} // namespace

void RegisterUtilityCommands(CLI::App& app, CliContext& ctx) {
    auto* backup = app.add_subcommand("backup", "Cópias de segurança da pasta de dados");
    // The bare "backup" command is rejected; exactly one of create, list, verify or restore must
    // follow.
    backup->require_subcommand(1);
    // Held by shared_ptr because the callbacks copy it and run after this function returns; CLI11
    // writes parsed values straight into its fields.
    auto o = std::make_shared<BackupOptions>();
    // ctx is captured by reference, so it must outlive parsing and the callbacks.
    auto common = [&ctx, o](CLI::App* c, bool withScope) {
        c->add_option("--home", ctx.homeOption, "Pasta do programa");
        c->add_option("--drive", o->drive, "Pasta de outra unidade (a cópia fica em <pasta>/Velmo/Backups)");
        if (withScope) {
            c->add_option("--scope", o->scope, "company (só a firma corrente), common (ficheiros comuns) ou global")
                ->check(CLI::IsMember({"company", "common", "global"}));
            c->add_option("--company", o->company, "Código da firma (por omissão a última seleccionada)");
        }
    };
    auto* create = backup->add_subcommand("create", "Faz uma cópia de segurança e verifica-a");
    common(create, true);
    create->callback([&ctx, o] { runCreate(ctx, *o); });
    auto* list = backup->add_subcommand("list", "Lista as cópias de segurança de uma pasta");
    // List takes no --scope or --company, since it only reads a folder.
    common(list, false);
    list->callback([&ctx, o] { runList(ctx, *o); });
    auto* verify = backup->add_subcommand("verify", "Lê uma cópia e verifica cada ficheiro");
    common(verify, true);
    // Positional and optional; when empty, runVerify builds the archive's path itself.
    verify->add_option("archive", o->archive, "Ficheiro .zip (por omissão o da escolha)");
    verify->callback([&ctx, o] { runVerify(ctx, *o); });
    auto* restore = backup->add_subcommand("restore", "Repõe uma cópia de segurança");
    common(restore, true);
    restore->add_flag("--yes", o->yes, "Confirma a substituição dos ficheiros existentes");
    restore->callback([&ctx, o] { runRestore(ctx, *o); });
}

} // namespace tavernix
