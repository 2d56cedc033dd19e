#include "utilities/Backups.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "base/Helpers.h"
#include "base/Identity.h"
#include "base/SafeOutput.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "store/DataModule.h"
#include "store/FileChecks.h"
#include "store/Maintenance.h"
#include "store/MaintenanceJournal.h"
#include "store/server/Connection.h"
#include "store/server/Migration.h"
#include "utilities/ArchiveParts.h"

namespace tavernix::utilities {
namespace {

namespace fs = std::filesystem;
using namespace archive;
using Clock = std::chrono::steady_clock;

constexpr const char* kExtractSuffix = ".repor"; // an entry being restored
constexpr const char* kKeptSuffix = ".anterior"; // a data file replaced by a restore
constexpr const char* kUnchanged = "\r\n\r\nOs ficheiros existentes não foram alterados.";

double seconds(Clock::time_point a) {
    return std::chrono::duration<double>(Clock::now() - a).count();
}

struct WriteState {
    const BackupProgress* progress;
    const std::vector<std::string>* names;
    std::vector<std::uint64_t> sizes;
    std::uint64_t totalBytes = 0;
    int lastFile = -1, lastFilePct = -1, lastTotal = -1;
};

// libzip reports the share of the entries written, each entry one equal part; the bars want
// the current file's share and the bytes of all files.
void onWriteProgress(zip_t*, double fraction, void* data) {
    auto* s = static_cast<WriteState*>(data);
    const std::size_t n = s->names->size();
    if (n == 0) return;
    double pos = std::clamp(fraction, 0.0, 1.0) * double(n);
    std::size_t index = std::min(n - 1, std::size_t(pos));
    const double within = std::clamp(pos - double(index), 0.0, 1.0);
    std::uint64_t done = 0;
    for (std::size_t i = 0; i < index; ++i)
        done += s->sizes[i];
    done += std::uint64_t(within * double(s->sizes[index]));
    const int filePct = fraction >= 1.0 ? 100 : int(within * 100);
    if (int(index) != s->lastFile || filePct != s->lastFilePct) {
        if (int(index) != s->lastFile && s->lastFile >= 0)
            ReportFile(*s->progress, BackupPhase::Writing, (*s->names)[std::size_t(s->lastFile)], 100);
        s->lastFile = int(index);
        s->lastFilePct = filePct;
        ReportFile(*s->progress, BackupPhase::Writing, (*s->names)[index], filePct);
    }
    const int total = PercentOf(done, s->totalBytes);
    if (total != s->lastTotal) {
        s->lastTotal = total;
        ReportTotal(*s->progress, total);
    }
}

// Extracts every entry under a temporary name in the data folder, each one checked. Returns
// the names restored. On any failure the temporary files are removed and UserError is
// thrown: the data files have not been touched.
std::vector<std::string> extractChecked(const fs::path& archive, const fs::path& userData, BackupScope scope,
                                        const std::string& companyCode, const BackupProgress& progress,
                                        const ArchiveLimits& limits) {
    const auto entries = CheckArchive({archive, userData, scope, companyCode, ArchiveUse::Restore, limits}, progress);
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    return names;
}

// Puts the extracted files in place under the folder's journal, each replaced one kept as
// "<name>.anterior" until the restored files have opened. No file is touched while another
// station has it open.
void replaceFiles(store::OperationJournal& journal, const fs::path& userData, const std::vector<std::string>& names) {
    std::vector<store::FileReplacement> plan;
    std::error_code ec;
    for (const auto& n : names) {
        if (fs::exists(userData / n, ec)) store::SettleDatabaseFile(userData / n, false);
        plan.push_back({n, n + kExtractSuffix, n + kKeptSuffix, false});
    }
    try {
        journal.replace(plan);
    } catch (const UserError& e) {
        const std::string why = e.what();
        throw UserError(why.find(kUnchanged) == std::string::npos ? why + kUnchanged : why);
    }
}

// A folder of its own for the files a server installation exports or restores, removed with it.
struct ServerFiles {
    fs::path folder;
    ServerFiles() {
        folder = fs::temp_directory_path() / ("tavernix-servidor-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(Clock::now().time_since_epoch().count()));
        fs::create_directories(folder);
    }
    ~ServerFiles() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    ServerFiles(const ServerFiles&) = delete;
    ServerFiles& operator=(const ServerFiles&) = delete;
};

// The server's schemas a copy of the scope takes: all of them for a global copy.
std::vector<std::string> ServerSchemasOf(BackupScope scope, const std::string& code) {
    if (scope == BackupScope::Global) return {};
    if (scope == BackupScope::CommonFiles) return {store::server::kCommonSchema};
    return {store::server::CompanySchema(code)};
}

std::optional<fs::path> chosenDrive(const BackupRequest& r) {
    return r.drive;
}

void reopenAfterFailure(store::DataModule& dm, std::string& message) {
    try {
        dm.ReopenDatabases();
    } catch (const UserError& e) {
        message += "\r\n\r\n" + std::string(e.what());
    }
}

} // namespace

std::string BackupArchiveName(BackupScope scope, const std::string& companyCode) {
    switch (scope) {
    case BackupScope::CurrentCompany:
        return "ZUREL_Firma" + companyCode + ".zip";
    case BackupScope::CommonFiles:
        return "ZUREL_DbFirmas.zip";
    case BackupScope::Global:
        break;
    }
    return "ZUREL_Completo.zip";
}

fs::path BackupFolder(const fs::path& programFolder, const std::optional<fs::path>& drive) {
    if (!drive) return programFolder / "Backups";
    return *drive / "Velmo" / "Backups";
}

std::vector<std::string> BackupFileNames(const fs::path& userData, BackupScope scope, const std::string& companyCode) {
    switch (scope) {
    case BackupScope::CurrentCompany:
        return {"Firma" + companyCode + ".abs"};
    case BackupScope::CommonFiles:
        return {"DbFirmas.abs"};
    case BackupScope::Global:
        break;
    }
    std::vector<std::string> out;
    std::error_code ec;
    // Only the program's databases: a damaged original a repair kept beside them is no part
    // of the installation a restore would bring back.
    for (const auto& e : fs::directory_iterator(userData, ec)) {
        const std::string n = e.path().filename().string();
        if (e.is_regular_file(ec) && BackupDatabaseName(n)) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void WriteArchive(const fs::path& userData, const std::vector<std::string>& names, const fs::path& archive,
                  const BackupProgress& progress) {
    std::error_code ec;
    fs::create_directories(archive.parent_path(), ec);
    if (!fs::is_directory(archive.parent_path(), ec))
        throw UserError("Não foi possível criar a pasta " + archive.parent_path().string() + ".");
    // The archive is made in a temporary file of our own (never through a link planted at a
    // name, readable by the owner only) and put in place only when whole and on the disk.
    SafeOutputFile out(archive);
    const fs::path tmp = out.tempPath();

    WriteState state;
    state.progress = &progress;
    state.names = &names;
    for (const auto& n : names) {
        const auto size = fs::file_size(userData / n, ec);
        if (ec) throw UserError("Não foi possível encontrar o ficheiro " + (userData / n).string() + ".");
        state.sizes.push_back(size);
        state.totalBytes += size;
    }

    int err = 0;
    zip_t* raw = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!raw)
        throw UserError("Não foi possível criar o ficheiro " + archive.string() + ".\r\n\r\n" + ZipOpenError(err));
    Zip za(raw);
    for (const auto& n : names) {
        const fs::path file = userData / n;
        zip_source_t* src = zip_source_file(raw, file.c_str(), 0, -1);
        if (!src) throw UserError("Não foi possível ler o ficheiro " + file.string() + ".\r\n\r\n" + ZipError(raw));
        const zip_int64_t idx = zip_file_add(raw, n.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_CP437);
        if (idx < 0) {
            zip_source_free(src);
            throw UserError("Não foi possível juntar o ficheiro " + n + " à cópia.\r\n\r\n" + ZipError(raw));
        }
        // The strongest compression, as a plain DOS file (archive attribute) of the data folder.
        zip_set_file_compression(raw, zip_uint64_t(idx), ZIP_CM_DEFLATE, 9);
        zip_file_set_external_attributes(raw, zip_uint64_t(idx), 0, ZIP_OPSYS_DOS, 0x20);
    }
    zip_register_progress_callback_with_state(raw, 0.002, onWriteProgress, nullptr, &state);
    ReportTotal(progress, 0);
    if (zip_close(raw) != 0) {
        const std::string why = ZipError(raw);
        za.reset();
        throw UserError("Não foi possível gravar a cópia de segurança " + archive.string() +
                        " (o disco pode estar cheio).\r\n\r\n" + why);
    }
    za.release();
    if (!names.empty()) ReportFile(progress, BackupPhase::Writing, names.back(), 100);
    ReportTotal(progress, 100);
    out.commit();
}

std::vector<ArchiveSummary> ListBackups(const fs::path& folder) {
    std::vector<ArchiveSummary> out;
    RemoveBackupLeftovers(folder);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string n = e.path().filename().string();
        if (!e.is_regular_file(ec) || !n.starts_with("ZUREL_") || !n.ends_with(".zip")) continue;
        ArchiveSummary s;
        s.path = e.path();
        s.size = e.file_size(ec);
        struct stat st {};
        if (::stat(e.path().c_str(), &st) == 0) {
            std::tm tm{};
            localtime_r(&st.st_mtime, &tm);
            char buf[32];
            std::strftime(buf, sizeof buf, "%d-%m-%Y %H:%M", &tm);
            s.modified = buf;
        }
        int err = 0;
        if (zip_t* za = zip_open(e.path().c_str(), ZIP_RDONLY, &err)) {
            const zip_int64_t count = zip_get_num_entries(za, 0);
            for (zip_int64_t i = 0; i < count; ++i) {
                zip_stat_t zs;
                if (zip_stat_index(za, zip_uint64_t(i), 0, &zs) == 0)
                    s.entries.push_back({zs.name, zs.size, zs.comp_size});
            }
            zip_discard(za);
        } else {
            s.error = ZipOpenError(err);
        }
        out.push_back(std::move(s));
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return out;
}

bool RecoverInterruptedRestore(const fs::path& userData) {
    std::error_code ec;
    if (!fs::is_directory(userData, ec)) return false;
    // What the interrupted extraction was writing goes too: a database half written.
    RemoveOutputLeftovers(userData);
    return !store::FinishInterruptedOperations(userData).empty();
}

bool NoCompanySelected(const store::DataModule& dm) {
    return dm.CurrentCompanyCode.empty() || !dm.companyOpen() ||
           (dm.CurrentCompanyCode == "999" && dm.CurrentCompanyName.empty());
}

BackupOutcome MakeBackup(ProgramIdentity& id, store::DataModule& dm, const BackupRequest& request,
                         const BackupProgress& progress, const ArchiveLimits& limits) {
    if (request.scope == BackupScope::CurrentCompany && NoCompanySelected(dm))
        throw UserError("Não está nenhuma firma seleccionada");
    const fs::path userData = id.UserDataPath();
    const std::string code = dm.CurrentCompanyCode;
    BackupOutcome outcome;
    outcome.archive = BackupFolder(id.ProgramFolder, chosenDrive(request)) / BackupArchiveName(request.scope, code);
    CheckOutputDestination(outcome.archive);
    dm.CloseDatabases();
    try {
        RecoverInterruptedRestore(userData);
        // A server installation is copied as the files it exports: the same archive as on
        // files, which restores into either.
        std::optional<ServerFiles> exported;
        const store::server::StoreChoice choice = store::server::LoadChoice(userData);
        if (choice.kind == store::server::StoreKind::Server) {
            exported.emplace();
            store::server::ExportFromServer(*choice.server, exported->folder, {}, ServerSchemasOf(request.scope, code));
        }
        const fs::path& source = exported ? exported->folder : userData;
        const std::vector<std::string> names = BackupFileNames(source, request.scope, code);
        if (names.empty()) throw UserError("Não há nenhum ficheiro de dados na pasta " + source.string() + ".");
        std::vector<store::HeldFile> held;
        for (const auto& n : names) {
            store::SettleDatabaseFile(source / n);
            held.emplace_back(source / n);
        }
        // The new archive is written and read back under a temporary name; the archive of an
        // earlier copy stays in place until the new one is known to be sound.
        const fs::path staged = outcome.archive.string() + ".verificar";
        std::error_code ec;
        RemoveBackupLeftovers(outcome.archive.parent_path());
        auto t0 = Clock::now();
        WriteArchive(source, names, staged, progress);
        outcome.writeSeconds = seconds(t0);
        t0 = Clock::now();
        try {
            try {
                outcome.entries =
                    CheckArchive({staged, source, request.scope, code, ArchiveUse::NewCopy, limits}, progress);
            } catch (const UserError&) {
                // A database that is damaged in the data folder itself is told as such: the
                // cure is the file maintenance, not another copy.
                for (const auto& n : names)
                    if (const std::string why = CheckDatabaseFile(source / n, n); !why.empty())
                        throw UserError("O ficheiro " + n + " da pasta de dados está danificado.\r\n\r\n" + why +
                                        "\r\n\r\nRepare-o em \"Manutenção de ficheiros\" antes de fazer a cópia.");
                throw;
            }
            if (outcome.entries.size() != names.size())
                throw UserError("A cópia de segurança " + outcome.archive.string() + " não ficou completa.");
            for (std::size_t i = 0; i < names.size(); ++i)
                if (outcome.entries[i].name != names[i] ||
                    outcome.entries[i].size != fs::file_size(source / names[i], ec))
                    throw UserError("A cópia de segurança " + outcome.archive.string() +
                                    " não corresponde ao ficheiro " + names[i] + ".");
        } catch (...) {
            fs::remove(staged, ec);
            throw;
        }
        outcome.verifySeconds = seconds(t0);
        // A link or a device planted at the archive's name is refused, never replaced.
        CheckOutputDestination(outcome.archive);
        fs::rename(staged, outcome.archive, ec);
        if (ec) {
            fs::remove(staged, ec);
            throw UserError("Não foi possível substituir a cópia de segurança " + outcome.archive.string() +
                            ".\r\n\r\n" + ec.message());
        }
    } catch (const UserError& e) {
        std::string message = std::string(e.what()) + "\r\n\r\nA cópia de segurança não foi feita.";
        reopenAfterFailure(dm, message);
        throw UserError(message);
    }
    dm.ReopenDatabases();
    id.LastBackupDate = Date::today();
    id.DefaultBackupTarget = request.drive ? 2 : 1;
    id.SaveSettings(20);
    if (request.drive) id.settings().writeString(keys::SecBackups, keys::PastaPorDefeito, request.drive->string());
    return outcome;
}

std::vector<std::string> RestoreBackup(ProgramIdentity& id, store::DataModule& dm, const BackupRequest& request,
                                       const BackupProgress& progress, const ArchiveLimits& limits) {
    if (request.scope == BackupScope::CurrentCompany && NoCompanySelected(dm))
        throw UserError("Não está nenhuma firma seleccionada");
    const fs::path userData = id.UserDataPath();
    const std::string code = dm.CurrentCompanyCode;
    const fs::path archive =
        BackupFolder(id.ProgramFolder, chosenDrive(request)) / BackupArchiveName(request.scope, code);
    std::error_code ec;
    if (!fs::exists(archive, ec)) throw UserError("O ficheiro " + ToUpperPt(archive.string()) + " não foi encontrado");

    dm.CloseDatabases();
    std::vector<std::string> names;
    // Opened before anything is extracted: the extracted files are the journal's until they
    // are in place, and a crash at any later point is finished at the next start.
    std::optional<store::OperationJournal> journal;
    try {
        RecoverInterruptedRestore(userData);
        RemoveBackupLeftovers(archive.parent_path());
        const store::server::StoreChoice choice = store::server::LoadChoice(userData);
        if (choice.kind == store::server::StoreKind::Server) {
            // Into a server installation: the archive's files, checked as for any restore in a
            // folder of their own, replace the server's schemas of the same databases in one
            // transaction; the other companies on the server stay as they are.
            ServerFiles extracted;
            names = extractChecked(archive, extracted.folder, request.scope, code, progress, limits);
            for (const auto& n : names)
                fs::rename(extracted.folder / (n + kExtractSuffix), extracted.folder / n);
            store::server::MigrateOptions replace;
            replace.replaceExisting = true;
            store::server::MigrateToServer(extracted.folder, *choice.server, replace);
            dm.ReopenDatabases();
            id.LastRestoreDate = Date::today();
            id.SaveSettings(20);
            return names;
        }
        journal.emplace(userData, store::FileOperation::Restore);
        names = extractChecked(archive, userData, request.scope, code, progress, limits);
        replaceFiles(*journal, userData, names);
    } catch (const UserError& e) {
        journal.reset();
        std::string message = e.what();
        if (message.find(kUnchanged) == std::string::npos) message += kUnchanged;
        reopenAfterFailure(dm, message);
        throw UserError(message);
    }
    // The restored files must open (and be brought up to date) before the old ones go.
    try {
        dm.ReopenDatabases();
    } catch (const UserError& e) {
        dm.CloseDatabases();
        journal->rollBack();
        journal.reset();
        std::string message =
            "Não foi possível abrir os ficheiros repostos.\r\n\r\n" + std::string(e.what()) + kUnchanged;
        reopenAfterFailure(dm, message);
        throw UserError(message);
    }
    journal->finish();
    id.LastRestoreDate = Date::today();
    id.SaveSettings(20);
    return names;
}

std::optional<std::string> BackupReminder(const Date& lastCopy, int remindDays, const Date& today) {
    if (remindDays <= 0) return std::nullopt;
    const bool never = lastCopy.isNull() || !lastCopy.isValid() || lastCopy <= Date(2000, 1, 1);
    if (!never && today.serial() - lastCopy.serial() < remindDays) return std::nullopt;
    if (never)
        return std::string("Não há registo de nenhuma cópia de segurança dos seus dados.\r\n\r\n"
                           "Faça uma cópia em Utilitários, \"Copias de segurança\".");
    return "A última cópia de segurança dos seus dados foi feita em " + lastCopy.toDisplay() + ", há " +
           std::to_string(today.serial() - lastCopy.serial()) +
           " dias.\r\n\r\nFaça uma cópia em Utilitários, \"Copias de segurança\".";
}

} // namespace tavernix::utilities
