#pragma once
// Every page of the program's database files carries a checksum in its last 8 bytes, kept by
// SQLite's checksum file layer. A byte changed on the disk inside a stored value leaves the
// page's structure sound, so no integrity check of the engine would see it and a read would
// return the wrong amount; with the checksum, the read fails (SQLITE_IOERR_DATA) and the
// file is reported damaged instead.

struct sqlite3;

namespace tavernix::store {

class Database;

// Makes the checksum layer the engine's default file layer; once per process, before any
// file is opened. Files without the reserved bytes are read and written as before.
void EnablePageChecks();

// True when the pages of `schema` carry checksums.
bool HasPageChecks(sqlite3* h, const char* schema = "main");

// Asks for checksums on a file that has no pages yet; the first table written sets them.
void RequestPageChecks(sqlite3* h, const char* schema = "main");

// Gives an older file its checksums: the reserved bytes need every page rewritten, which
// VACUUM does in place under the file's exclusive lock and its rollback journal, so a kill
// in the middle leaves the file as it was and another station only ever waits. Returns
// false, with the file unchanged, when it cannot be done now (another station is using the
// file, or it may only be read): the next opening tries again. Other failures throw the
// file's message.
bool AddPageChecks(Database& db);

} // namespace tavernix::store
