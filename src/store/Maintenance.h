#pragma once
// Repair, compaction and conversion of a closed database file. Each writes a new copy beside
// the file (the file name with ".tmp" appended) whose first page carries the checksum's
// reserved bytes before any other page is written, so every page of it, however large, has
// its checksum. The copy is verified (every page's checksum, the rows of every table, the
// integrity check) and put in the file's place under the folder's journal
// (store/MaintenanceJournal.h) while the file is still held exclusively; on any failure the
// copy is removed and the file stays exactly as it was. Another copy of the program cannot
// write to the file meanwhile (it is reported as in use instead).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

struct sqlite3;

namespace tavernix::store {

// The first `lines` lines of SQLite's integrity check of an open file, "ok" when sound; false
// (with the engine's message in `report`) when the check could not even start.
bool CheckIntegrity(sqlite3* handle, int lines, std::string& report);

// progress receives percentages from 0 to 100. Both throw UserError naming the file.
// Repair trusts only what it can check: the pages are read from the disk first, and a header
// whose reserved bytes or page size no longer say what the program writes is put back in a
// working copy, so a changed byte cannot switch the verification off. A page whose checksum
// fails is never read: the rows on it are lost and said so, table by table. A damaged file is
// salvaged table by table into a new file and the damaged original kept beside it
// ("Firma001.danificado-<date>.abs"): UserError lists what was lost; a repair that lost
// nothing returns its note (a damaged file repaired, and where its original was kept), which
// says "sem perda de registos" only when every page verified; empty when the file was sound.
// An empty file or one that is not a database is refused and left as it was.
std::string RepairDatabaseFile(const std::filesystem::path& file, const std::function<void(int)>& progress);
// Compaction rewrites the file without the space of deleted rows; it has nothing to tell
// (the empty text), the same shape as repair so the two run alike.
// A file whose pages fail their checks is refused (repair is what it needs).
std::string CompactDatabaseFile(const std::filesystem::path& file, const std::function<void(int)>& progress);
// Gives a file of an earlier build its checksums, and recovers a file an earlier conversion
// left with pages written without them (all their rows are still there). False, with the file
// unchanged, when it cannot be done now (in use, read-only, another operation running); a
// file whose checks fail otherwise is refused as damaged. Otherwise returns what it has to
// tell (empty when the file only got its checksums).
std::optional<std::string> ConvertDatabaseFile(const std::filesystem::path& file);

} // namespace tavernix::store
