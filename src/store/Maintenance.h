#pragma once
// Repair and compaction of a closed database file. Each writes a new copy beside the file
// (the file name with ".tmp" appended) and puts it in the file's place only when the copy
// was made and checks sound; on any failure the copy is removed and the file stays exactly
// as it was. The file is held exclusively while it is read, so another copy of the program
// cannot write to it meanwhile (it is reported as in use instead).

#include <filesystem>
#include <functional>

namespace tavernix::store {

// progress receives percentages from 0 to 100. Both throw UserError naming the file.
// Repair checks the file, rebuilds its indexes and rewrites it from the rows it can read.
void RepairDatabaseFile(const std::filesystem::path& file, const std::function<void(int)>& progress);
// Compaction rewrites the file without the space of deleted rows.
void CompactDatabaseFile(const std::filesystem::path& file, const std::function<void(int)>& progress);

} // namespace tavernix::store
