#pragma once
// Repair and compaction of a closed database file. Each writes a new copy beside the file
// (the file name with ".tmp" appended) and puts it in the file's place only when the copy
// was made and checks sound; on any failure the copy is removed and the file stays exactly
// as it was. The file is held exclusively while it is read, so another copy of the program
// cannot write to it meanwhile (it is reported as in use instead).

#include <filesystem>
#include <functional>
#include <string>

struct sqlite3;

namespace tavernix::store {

// The first `lines` lines of SQLite's integrity check of an open file, "ok" when sound; false
// (with the engine's message in `report`) when the check could not even start.
bool CheckIntegrity(sqlite3* handle, int lines, std::string& report);

// progress receives percentages from 0 to 100. Both throw UserError naming the file.
// Repair checks the file, rebuilds its indexes and rewrites it from the rows it can read.
// A damaged file is salvaged table by table into a new file; the damaged original is kept
// beside it ("Firma001.danificado-<date>.abs") and the row counts of every table compared:
// UserError lists what was lost; a repair that lost nothing returns and leaves its note for
// TakeRepairNote. An empty file or one that is not a database is refused and left as it was.
void RepairDatabaseFile(const std::filesystem::path& file, const std::function<void(int)>& progress);
// What the last repair on this thread has to tell besides success (a damaged file repaired
// without loss, and where its original was kept); empty when nothing. Cleared when taken.
std::string TakeRepairNote();
// Compaction rewrites the file without the space of deleted rows.
void CompactDatabaseFile(const std::filesystem::path& file, const std::function<void(int)>& progress);

} // namespace tavernix::store
