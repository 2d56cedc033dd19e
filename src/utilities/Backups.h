#pragma once
// Backups of the data folder "UserZurel" as zip archives, and their restore.
//
// A copy is written under a temporary name beside its final one, read back (every entry's
// CRC and an integrity check of each database inside) and only then put in place of an
// older archive of the same name, so a failed copy never costs the last good one.
//
// A restore never writes outside the data folder: every entry must be a bare database file
// name the chosen scope allows (no folders, "..", absolute paths or links). Entries are
// extracted under temporary names and checked; the data files are replaced only when all of
// them are sound, and the replaced files are kept beside them until the databases have been
// opened again. The renames run under the data folder's journal (store/MaintenanceJournal.h):
// a restore cut off there is finished at the next start of any program or command.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"

namespace tavernix {
class ProgramIdentity;
namespace store {
class DataModule;
}
} // namespace tavernix

namespace tavernix::utilities {

// "Só a firma corrente", "Ficheiros comuns", "Cópia global".
enum class BackupScope { CurrentCompany = 0, CommonFiles = 1, Global = 2 };

// "ZUREL_Firma001.zip", "ZUREL_DbFirmas.zip", "ZUREL_Completo.zip".
std::string BackupArchiveName(BackupScope scope, const std::string& companyCode);
// "Backups" under the program folder, or "Velmo/Backups" on the chosen drive or folder.
std::filesystem::path BackupFolder(const std::filesystem::path& programFolder,
                                   const std::optional<std::filesystem::path>& drive);
// The database files of the data folder a copy of the scope takes, by bare name, sorted.
std::vector<std::string> BackupFileNames(const std::filesystem::path& userData, BackupScope scope,
                                         const std::string& companyCode);

enum class BackupPhase { Writing, Verifying, Extracting, Checking };

struct BackupProgress {
    std::function<void(int percent)> total;
    std::function<void(BackupPhase phase, const std::string& file, int percent)> file;
};

struct ArchiveEntry {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
};

// Writes the files (bare names inside userData) into a new archive, replacing `archive`.
// Throws UserError; on failure nothing is left under the archive's name that was not there.
void WriteArchive(const std::filesystem::path& userData, const std::vector<std::string>& names,
                  const std::filesystem::path& archive, const BackupProgress& progress = {});
// Reads every entry back: ZIP consistency, CRC, and an integrity check of each database.
// Throws UserError naming the archive and the entry at fault.
std::vector<ArchiveEntry> VerifyArchive(const std::filesystem::path& archive, const BackupProgress& progress = {});

struct ArchiveSummary {
    std::filesystem::path path;
    std::uint64_t size = 0;
    std::string modified; // dd-mm-yyyy hh:mm
    std::vector<ArchiveEntry> entries;
    std::string error; // why the archive could not be read; empty when it could
};
// The "ZUREL_*.zip" archives of a folder, by name.
std::vector<ArchiveSummary> ListBackups(const std::filesystem::path& folder);

// Finishes an operation on the data files that was interrupted (a restore's renames among
// them) and removes what it left. True when there was something to finish or remove.
bool RecoverInterruptedRestore(const std::filesystem::path& userData);

// The whole operations as the window and the command line run them: the databases of the
// data module are closed for the work and opened again afterwards, on every path. The last
// copy / restore date and the destination used are kept in the settings.
struct BackupRequest {
    BackupScope scope = BackupScope::CurrentCompany;
    std::optional<std::filesystem::path> drive; // nothing: the local "Backups" folder
};

struct BackupOutcome {
    std::filesystem::path archive;
    std::vector<ArchiveEntry> entries;
    double writeSeconds = 0;
    double verifySeconds = 0;
};

// True when no company is open to be copied or restored alone.
bool NoCompanySelected(const store::DataModule& dm);

// Throws UserError with the message to show; the databases are open again by then.
BackupOutcome MakeBackup(ProgramIdentity& id, store::DataModule& dm, const BackupRequest& request,
                         const BackupProgress& progress = {});
std::vector<std::string> RestoreBackup(ProgramIdentity& id, store::DataModule& dm, const BackupRequest& request,
                                       const BackupProgress& progress = {});

// The reminder shown at start-up when the last copy is older than the days asked
// ("Lembrar seguranças em dias..."); nothing when 0 days are asked or a copy is recent.
std::optional<std::string> BackupReminder(const Date& lastCopy, int remindDays, const Date& today);

} // namespace tavernix::utilities
