#pragma once
// Where an installation keeps its data: in the program's files ("ficheiros", one station or a
// share) or on a PostgreSQL server ("servidor", an office of several stations). The choice is
// kept in the data folder, beside the common database, so that every station running the
// installation reads the same one; a station's own Tavernix.ini never holds it. The password
// of the server never goes into either: it lives in libpq's password file of the station's
// user (mode 0600), or is asked when the connection needs it.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pg_conn;

namespace tavernix::store::server {

// What the user gave: a libpq service name ("escritorio") or a URI
// ("postgresql://user@host:5432/tavernix?sslmode=require"), parsed and checked.
struct ConnectionTarget {
    std::string service; // set for a service name
    std::string host, port, dbname, user, sslmode;
    // Only while the command that received it runs: never stored with the choice.
    std::optional<std::string> password;

    // The connection as stored and shown: the service name, or the URI without a password.
    std::string text() const;
    // "servidor 10.0.0.5" / "serviço escritorio": what the status bar and messages name.
    std::string displayName() const;
    // Keyword/value connection string for libpq (password included when one was given).
    std::string conninfo() const;
};

// Parses a service name or a URI. Throws UserError in Portuguese naming what is wrong; the
// message never repeats a password the text held.
ConnectionTarget ParseConnection(const std::string& serviceOrUri);

enum class StoreKind { Files, Server };

struct StoreChoice {
    StoreKind kind = StoreKind::Files;
    std::optional<ConnectionTarget> server; // set when kind is Server
};

// The file of the data folder that keeps the choice ("Servidor.ini").
std::filesystem::path ChoiceFile(const std::filesystem::path& dataFolder);
// No file (every installation before the server existed) means files. A file that names a
// connection that cannot be parsed throws UserError: guessing "files" would have a station
// write to old files while the others work on the server.
StoreChoice LoadChoice(const std::filesystem::path& dataFolder);
// Throws UserError when the file cannot be written.
void SaveChoice(const std::filesystem::path& dataFolder, const StoreChoice& choice);

// "ficheiros" or "servidor <name>": what the status bar and `server status` say.
std::string DescribeChoice(const StoreChoice& choice);

// libpq's password file of this station's user: PGPASSFILE, or ~/.pgpass
// (%APPDATA%\postgresql\pgpass.conf on Windows).
std::filesystem::path PasswordFile();
// Adds or replaces the line of the target (host, port, database, user) in the password file
// and leaves the file with mode 0600, which libpq requires before it reads it. A service
// name has no host of its own here: its line matches any host. Throws UserError.
void StorePassword(const ConnectionTarget& target, const std::string& password,
                   const std::filesystem::path& file = PasswordFile());

// One libpq connection. Throws UserError naming the server when it cannot connect; the
// message says when the server asked for a password that was not given.
class ServerConnection {
public:
    explicit ServerConnection(const ConnectionTarget& target);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    pg_conn* handle() const { return conn_; }
    const ConnectionTarget& target() const { return target_; }
    // Runs statements that return no rows; throws UserError with the server's message.
    void exec(const std::string& sql);
    // The first column of each row of a query (text form).
    std::vector<std::string> column(const std::string& sql);
    std::string scalar(const std::string& sql);
    // Every row of a query with text parameters ($1, $2, ...), in text form.
    std::vector<std::vector<std::string>> query(const std::string& sql, const std::vector<std::string>& params = {});
    // "PostgreSQL 15.18": the server's own version string, first two words.
    std::string serverVersion();

private:
    ConnectionTarget target_;
    pg_conn* conn_ = nullptr;
};

// The schema of the common database and of a company on the server.
inline constexpr const char* kCommonSchema = "comum";
std::string CompanySchema(const std::string& companyCode); // "001" -> "firma001"

// Schemas of this installation the server holds: "comum" and each "firmaNNN", in order.
std::vector<std::string> InstallationSchemas(ServerConnection& connection);
// The tables of a schema, by name in byte order.
std::vector<std::string> SchemaTables(ServerConnection& connection, const std::string& schema);

} // namespace tavernix::store::server
