#pragma once
// File maintenance has two halves on files: the integrity check with repair, and compaction.
// On a server the database keeps its own pages, so their equivalents are a check of every
// table (each read in full and counted) and of its unique keys (no two rows under one key,
// no index the server left invalid), and VACUUM ANALYZE, which gives the space of deleted
// rows back to the server and refreshes its statistics. Page checksums and compaction are
// for files only.

#include <functional>
#include <string>
#include <vector>

namespace tavernix::store::server {

class ServerConnection;

struct ServerCheck {
    int tables = 0;
    long long rows = 0;
    std::vector<std::string> problems; // one line per fault found; empty when sound
};

// (schema, percent of that schema's tables done)
using ServerMaintenanceProgress = std::function<void(const std::string& schema, int percent)>;

// Checks the tables of the given schemas ("comum", "firma001").
ServerCheck CheckServerSchemas(ServerConnection& connection, const std::vector<std::string>& schemas,
                               const ServerMaintenanceProgress& progress = {});
// VACUUM ANALYZE of every table of the given schemas.
void VacuumServerSchemas(ServerConnection& connection, const std::vector<std::string>& schemas,
                         const ServerMaintenanceProgress& progress = {});

struct ConnectionTarget;

// The maintenance the file-maintenance window and `maintenance` run on a server installation:
// `check` verifies the common schema and the company's, `vacuum` runs VACUUM ANALYZE on them;
// progress is (0 check / 1 vacuum, 0 common / 1 company, percent). Returns the report for the
// user; throws UserError listing the faults when the check finds any.
std::string MaintainServer(const ConnectionTarget& target, const std::string& companyCode, bool check, bool vacuum,
                           const std::function<void(int option, int database, int percent)>& progress = {});

// What the program says when compaction or page checks are asked of a server installation.
inline constexpr const char* kFilesOnlyNote =
    "A compressão e as somas de controlo das páginas são só para ficheiros: no servidor, a manutenção verifica as "
    "tabelas e as chaves únicas e faz VACUUM ANALYZE.";

} // namespace tavernix::store::server
