/*
 * Runs server-side maintenance on an installation's schemas. MaintainServer opens one connection,
 * confirms that the common schema (and the company's, when a code is given) exists, then handles
 * one schema at a time: CheckServerSchemas and/or VacuumServerSchemas, each fed a progress
 * callback tagged with the option and the database index. CheckServerSchemas counts every table
 * with index scans switched off for the session, lists indexes the server left unfinished, and
 * counts repeated keys under each unique btree index. The first check that finds problems throws,
 * so later schemas are neither checked nor vacuumed.
 */
#include "store/server/ServerMaintenance.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/UserError.h"
#include "store/schema/Schema.h"
#include "store/server/Connection.h"

namespace tavernix::store::server {
namespace {

using schema::QuoteIdentifier;

// Both parts are quoted, so a schema or table name is used exactly as stored, case and all.
std::string Qualified(const std::string& s, const std::string& table) {
    return QuoteIdentifier(s) + "." + QuoteIdentifier(table);
}

} // namespace

ServerCheck CheckServerSchemas(ServerConnection& conn, const std::vector<std::string>& schemas,
                               const ServerMaintenanceProgress& progress) {
    ServerCheck check;
    for (const std::string& s : schemas) {
        const std::vector<std::string> tables = SchemaTables(conn, s);
        // A schema with no tables is recorded as a problem, but the index query below still runs
        // for it.
        if (tables.empty()) check.problems.push_back(s + ": o servidor não tem as tabelas desta base de dados");
        // Indexes the server could not finish building enforce nothing: a unique key among
        // them may already hold two rows.
        for (const auto& row : conn.query("SELECT c.relname::text FROM pg_index i JOIN pg_class c ON c.oid = "
                                          "i.indexrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                                          "WHERE n.nspname = $1 AND NOT (i.indisvalid AND i.indisready)",
                                          {s}))
            check.problems.push_back(s + ": o índice " + row[0] + " não é válido (reconstrua-o com REINDEX)");
        for (std::size_t t = 0; t < tables.size(); ++t) {
            const std::string& table = tables[t];
            // Progress is reported before each table. With 4 tables it reports 0, 25, 50 and 75,
            // and then 100 after the loop.
            if (progress) progress(s, static_cast<int>(t * 100 / tables.size()));
            // Read in full without the indexes: a table whose rows cannot be read fails here.
            conn.exec("SET enable_indexscan = off; SET enable_bitmapscan = off; SET enable_indexonlyscan = off");
            // count(*) comes back as text and is parsed with stoll. With the index scans off, it
            // has to read every row from the table itself.
            check.rows += std::stoll(conn.scalar("SELECT count(*) FROM " + Qualified(s, table)));
            ++check.tables;
            // Only unique indexes are examined here; the duplicate count below is run once per
            // such index.
            for (const auto& ix : conn.query("SELECT c.relname::text, pg_get_indexdef(i.indexrelid) FROM pg_index i "
                                             "JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_class r ON r.oid = "
                                             "i.indrelid JOIN pg_namespace n ON n.oid = r.relnamespace "
                                             "WHERE n.nspname = $1 AND r.relname = $2 AND i.indisunique",
                                             {s, table})) {
                // The key's expression as the index declares it: "(lower(x)), y".
                const std::string& def = ix[1];
                // pg_get_indexdef returns the whole CREATE statement. An index that is not a btree
                // has no " USING btree (" and is skipped.
                const auto open = def.rfind(" USING btree (");
                if (open == std::string::npos) continue;
                // 14 is the length of " USING btree (", and the extra 1 drops the closing
                // parenthesis. For "... USING btree (lower(x), y)" the key is "lower(x), y".
                const std::string key = def.substr(open + 14, def.size() - open - 15);
                const std::string duplicates =
                    conn.scalar("SELECT count(*) FROM (SELECT 1 FROM " + Qualified(s, table) + " GROUP BY " + key +
                                " HAVING count(*) > 1) d");
                // The count is compared as text: "0" means no key groups more than one row.
                if (duplicates != "0")
                    check.problems.push_back(
                        fmt::format("{}.{}: {} chave(s) repetida(s) na chave única {}", s, table, duplicates, ix[0]));
            }
        }
        // The planner settings set for each table stay in force on the connection until this reset
        // after the schema's last table.
        conn.exec("RESET enable_indexscan; RESET enable_bitmapscan; RESET enable_indexonlyscan");
        if (progress) progress(s, 100);
    }
    return check;
}

void VacuumServerSchemas(ServerConnection& conn, const std::vector<std::string>& schemas,
                         const ServerMaintenanceProgress& progress) {
    for (const std::string& s : schemas) {
        const std::vector<std::string> tables = SchemaTables(conn, s);
        for (std::size_t t = 0; t < tables.size(); ++t) {
            // The same percent scheme as the check: the share of tables started, then 100 at the
            // end.
            if (progress) progress(s, static_cast<int>(t * 100 / tables.size()));
            // One statement each: VACUUM runs outside any transaction.
            conn.exec("VACUUM ANALYZE " + Qualified(s, tables[t]));
        }
        if (progress) progress(s, 100);
    }
}

std::string MaintainServer(const ConnectionTarget& target, const std::string& companyCode, bool check, bool vacuum,
                           const std::function<void(int, int, int)>& progress) {
    ServerConnection conn(target);
    // The common schema is always first and the company's second, so the loop index is the 0
    // common / 1 company value that progress reports.
    std::vector<std::string> schemas = {kCommonSchema};
    if (!companyCode.empty()) schemas.push_back(CompanySchema(companyCode));
    // Every required schema is confirmed before any work starts, so a missing one throws with
    // nothing checked or vacuumed.
    const auto present = InstallationSchemas(conn);
    for (const std::string& s : schemas)
        if (std::find(present.begin(), present.end(), s) == present.end())
            throw UserError("O " + target.displayName() + " não tem a base de dados " + s +
                            " desta instalação: nada foi verificado.");
    std::string report = "Manutenção no " + target.displayName() + " terminada.\r\n";
    for (std::size_t i = 0; i < schemas.size(); ++i) {
        // step(option) builds the callback for one stage. It captures i and progress by reference,
        // which holds because both calls below finish inside this iteration.
        auto step = [&](int option) {
            return [&, option](const std::string&, int pct) {
                if (progress) progress(option, static_cast<int>(i), pct);
            };
        };
        if (check) {
            const ServerCheck c = CheckServerSchemas(conn, {schemas[i]}, step(0));
            // Throwing here skips the vacuum of this schema and everything for the schemas after
            // it, so the report is only returned when every check was clean.
            if (!c.problems.empty()) {
                std::string faults;
                for (const std::string& p : c.problems)
                    faults += "\r\n   " + p;
                throw UserError("A verificação no " + target.displayName() + " encontrou problemas:" + faults);
            }
            report += fmt::format("\r\nVerificado {}: {} tabelas, {} linhas lidas, chaves únicas sem repetições.",
                                  schemas[i], c.tables, c.rows);
        }
        if (vacuum) {
            VacuumServerSchemas(conn, {schemas[i]}, step(1));
            report += "\r\nVACUUM ANALYZE de " + schemas[i] + ": espaço livre devolvido e estatísticas refeitas.";
        }
    }
    // The report always ends with the note that compression and page checksums apply only to
    // files.
    return report + "\r\n\r\n" + kFilesOnlyNote;
}

} // namespace tavernix::store::server
