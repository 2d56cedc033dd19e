#pragma once
// Every page of the program's database files carries a checksum in its last 8 bytes, kept by
// SQLite's checksum file layer. A byte changed on the disk inside a stored value leaves the
// page's structure sound, so no integrity check of the engine would see it and a read would
// return the wrong amount; with the checksum, the read fails (SQLITE_IOERR_DATA) and the
// file is reported damaged instead.

#include <cstdint>
#include <filesystem>
#include <vector>

struct sqlite3;

namespace tavernix::store {

class Database;

// The bytes kept at the end of every page for its checksum.
inline constexpr int kPageCheckBytes = 8;

// Makes the checksum layer the engine's default file layer; once per process, before any
// file is opened. Files without the reserved bytes are read and written as before.
void EnablePageChecks();

// True when the pages of `schema` carry checksums.
bool HasPageChecks(sqlite3* h, const char* schema = "main");

// Asks for checksums on a file that has no pages yet; the first table written sets them.
void RequestPageChecks(sqlite3* h, const char* schema = "main");

// Gives an older file its checksums. The file is copied beside itself into a new file whose
// first page carries the reserved bytes before any other page is written, so that every page
// of the copy gets its checksum whatever the file's size; the copy is verified page by page,
// table by table and by the integrity check, journaled, and only then put in the file's place
// while the file is still held exclusively. Returns false, with the file unchanged, when it
// cannot be done now (another station is using the file, it may only be read, another file
// operation of the folder is in progress): the next opening tries again. Other failures
// throw the file's message and leave the file as it was. After true, `db` still reads the
// replaced file: the caller opens the file again.
bool AddPageChecks(Database& db);

// What the pages of a file hold, read straight from the disk (no engine, no checksum layer),
// so that a header whose fields turn the verification off cannot hide a damaged page.
struct PageScan {
    bool isDatabase = false; // the file starts with the database header
    int headerPageSize = 0;  // as the header says
    int headerReserve = 0;   // the reserved bytes at the end of each page, as the header says
    int pageSize = 0;        // the size whose trailers verify (the header's when none does)
    bool checksums = false;  // the pages carry checksums, whatever the header says
    std::int64_t pages = 0;
    std::vector<std::int64_t> failed;   // 1-based: checksum present and wrong
    std::vector<std::int64_t> unsealed; // written without their checksum (all-zero trailer)

    // The header no longer says what the program writes for a file with checksums.
    bool headerAltered() const { return checksums && (headerPageSize != pageSize || headerReserve != kPageCheckBytes); }
    // Every page carries its checksum and holds what it held when it was written.
    bool allVerified() const { return checksums && !headerAltered() && failed.empty() && unsealed.empty(); }
};

// Throws UserError naming the file when it cannot be read.
PageScan ScanPages(const std::filesystem::path& file);

// In a working copy of a file whose pages carry checksums: puts back the header fields the
// program writes and gives each unsealed page its checksum, so that the checksum layer reads
// it with verification on and only the pages that fail their check stay unreadable.
void SealPages(const std::filesystem::path& copy, const PageScan& scan);

} // namespace tavernix::store
