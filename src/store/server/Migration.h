#pragma once
// Moving an installation between its files and a PostgreSQL server.
//
// MigrateToServer copies the common database and every company file of a data folder into
// the server (schema "comum" and one "firmaNNN" per company), every table, and compares each
// table's row count and checksum on both sides before it commits: any difference, or any
// value the server refuses, rolls the whole copy back, so the server is left as it was. The
// files are only read.
//
// ExportFromServer writes the server's schemas back as the program's files in an empty
// folder: the schema dictionary makes each empty file (with its page checksums, as every
// file of the program), then the rows go in, and each file is compared with the server the
// same way before the export counts as done.
//
// The checksum of a table is computed from the values, never from the bytes of either
// engine: each row is written in one canonical form (null, integer, the shortest text that
// reads back as the same double, or text) and hashed, and the row hashes are added, so the
// order in which an engine returns the rows does not matter.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tavernix::store::server {

struct ConnectionTarget;
class ServerConnection;

struct TableDigest {
    std::string database; // "comum" or "firma001"
    std::string table;
    std::int64_t rows = 0;
    std::uint64_t checksum = 0;
    bool operator==(const TableDigest&) const = default;
};

struct TransferSummary {
    std::vector<TableDigest> tables; // in the order copied
    int companies = 0;
    std::int64_t rows = 0;
};

// (stage text, percent of the whole): "DbFirmas.abs", "Firma001.abs", ...
using TransferProgress = std::function<void(const std::string& stage, int percent)>;

struct MigrateOptions {
    // Replace the schemas of the databases the folder holds, leaving the server's others as
    // they are (a restore into a server installation, which may bring one company alone).
    // Without it the folder must hold the common database, and a server that already holds
    // an installation refuses the migration.
    bool replaceExisting = false;
    TransferProgress progress;
};

// Throws UserError with what differs or what was refused; nothing is left on the server then.
TransferSummary MigrateToServer(const std::filesystem::path& dataFolder, const ConnectionTarget& target,
                                const MigrateOptions& options = {});

// Throws UserError when the folder already holds data files, the server holds no
// installation, or a file does not match the server; the files it made are removed then.
// `only`, when not empty, names the schemas to export ("comum", "firma001").
TransferSummary ExportFromServer(const ConnectionTarget& target, const std::filesystem::path& folder,
                                 const TransferProgress& progress = {}, const std::vector<std::string>& only = {});

// The checksums of every table of a data folder's files, and of the installation's schemas
// on the server: what the two sides compare, and what a test compares after a round trip.
std::vector<TableDigest> DigestFiles(const std::filesystem::path& dataFolder);
std::vector<TableDigest> DigestServer(ServerConnection& connection);

// "DbFirmas.abs" -> "comum", "Firma001.abs" -> "firma001"; empty for any other file.
std::string SchemaForFile(const std::string& fileName);
std::string FileForSchema(const std::string& schema);

} // namespace tavernix::store::server
