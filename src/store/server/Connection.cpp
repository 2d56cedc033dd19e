/*
 * Turns what the user gives as a PostgreSQL connection (a service name or a URI) into a
 * ConnectionTarget, using libpq's own parser and keeping any password out of error text. The
 * installation's choice between files and server is read from and written to Servidor.ini in the
 * data folder, and a loaded choice never keeps a password. StorePassword writes the password into
 * libpq's password file by rewriting the whole file through a temporary file and a rename.
 * ServerConnection opens one libpq connection in its constructor and closes it in its destructor;
 * exec, query, column and scalar all turn a failed result into a UserError naming the server. The
 * schema helpers at the end list the installation's schemas and tables through such a connection.
 */
#include "store/server/Connection.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/Settings.h"
#include "base/UserError.h"

namespace tavernix::store::server {
namespace fs = std::filesystem;

namespace {

// LoadChoice and SaveChoice share these names, so changing one of them stops a file written by
// SaveChoice from being read back.
constexpr const char* kSection = "Servidor";
constexpr const char* kKindKey = "Motor";
constexpr const char* kConnectionKey = "Ligação";

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), s.begin());
}

// Only these two schemes count as a URI; any other text, such as "host=x dbname=y", goes to the
// service-name check and fails there on '=' and the spaces.
bool IsUri(const std::string& s) {
    return StartsWith(s, "postgresql://") || StartsWith(s, "postgres://");
}

// Example: "escritorio" passes, while "my office" fails on the space and a 64-character name fails
// on length.
bool IsServiceName(const std::string& s) {
    return !s.empty() && s.size() <= 63 && std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-' || c == '.';
    });
}

// Decodes %XX only when two hex digits follow, and copies a lone or short '%' as it is: "p%40ss"
// gives "p@ss", and "a%2" stays "a%2".
std::string PercentDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Keeps letters, digits and "-_.~" and writes every other byte as upper-case %XX, so "a b" becomes
// "a%20b" and each UTF-8 byte of an accented letter is encoded on its own.
std::string PercentEncode(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The password a URI carries in its user part, as written and as decoded: both are hidden
// from any message that quotes the text or libpq's reading of it.
std::vector<std::string> UriSecrets(const std::string& uri) {
    const std::size_t start = uri.find("://") + 3;
    std::size_t end = uri.find_first_of("/?", start);
    if (end == std::string::npos) end = uri.size();
    const std::string authority = uri.substr(start, end - start);
    const std::size_t at = authority.rfind('@');
    if (at == std::string::npos) return {};
    const std::string userInfo = authority.substr(0, at);
    const std::size_t colon = userInfo.find(':');
    if (colon == std::string::npos) return {};
    const std::string raw = userInfo.substr(colon + 1);
    if (raw.empty()) return {};
    return {raw, PercentDecode(raw)};
}

// Each match becomes "***", and the next search starts at p + 3, just past the stars, so a secret
// that occurs inside "***" itself cannot loop; "xabyab" with secret "ab" becomes "x***y***".
std::string Hide(std::string text, const std::vector<std::string>& secrets) {
    for (const std::string& s : secrets) {
        if (s.empty()) continue;
        for (std::size_t p = text.find(s); p != std::string::npos; p = text.find(s, p + 3))
            text.replace(p, s.size(), "***");
    }
    return text;
}

// libpq's error messages end in a newline; this removes it before the message is quoted.
std::string TrimEnd(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    return s;
}

// Wraps the value in single quotes and backslash-escapes ' and \, so a value with spaces or
// quotes, such as o'neil written as 'o\'neil', stays one keyword value.
std::string QuoteConnValue(const std::string& v) {
    std::string out = "'";
    for (char c : v) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// A field of a password-file line: ':' and '\' escaped; an empty field matches anything.
std::string PassField(const std::string& v) {
    if (v.empty()) return "*";
    std::string out;
    for (char c : v) {
        if (c == ':' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// The first four fields of a password-file line, as written (escapes kept).
std::string LineKey(const std::string& line) {
    // Skips the character after each backslash, so an escaped ':' does not count;
    // "h:5432:db:ana:pw" gives "h:5432:db:ana", and a blank line or one with fewer than four
    // separators gives "".
    int fields = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
            continue;
        }
        if (line[i] == ':' && ++fields == 4) return line.substr(0, i);
    }
    return {};
}

// Installed by the ServerConnection constructor in place of libpq's default notice output.
void IgnoreNotice(void*, const char*) {}

} // namespace

std::string ConnectionTarget::text() const {
    if (!service.empty()) return service;
    std::string uri = "postgresql://";
    if (!user.empty()) uri += PercentEncode(user) + "@";
    if (host.find(':') != std::string::npos && host.find(',') == std::string::npos)
        uri += "[" + host + "]";
    else
        uri += host;
    if (!port.empty()) uri += ":" + port;
    uri += "/" + PercentEncode(dbname);
    if (!sslmode.empty()) uri += "?sslmode=" + sslmode;
    return uri;
}

std::string ConnectionTarget::displayName() const {
    if (!service.empty()) return "serviço " + service;
    return "servidor " + (host.empty() ? std::string("local") : host);
}

// Each non-empty field becomes key='value', separated by spaces. For a target that ParseConnection
// built from a service name, only service= is emitted, plus password when one is set.
std::string ConnectionTarget::conninfo() const {
    std::string out;
    auto add = [&](const char* key, const std::string& value) {
        if (value.empty()) return;
        if (!out.empty()) out += ' ';
        out += std::string(key) + "=" + QuoteConnValue(value);
    };
    add("service", service);
    add("host", host);
    add("port", port);
    add("dbname", dbname);
    add("user", user);
    add("sslmode", sslmode);
    if (password) add("password", *password);
    return out;
}

// Trims both ends. Text that is not a URI must be a service name, and the target returns with only
// service set. A URI goes through PQconninfoParse, so libpq judges its syntax; the values it
// reports are then mapped and checked here.
ConnectionTarget ParseConnection(const std::string& given) {
    std::string text = given;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.erase(text.begin());
    if (text.empty()) throw UserError("Indique o nome do serviço ou o endereço (URI) do servidor PostgreSQL.");
    ConnectionTarget t;
    if (!IsUri(text)) {
        if (!IsServiceName(text))
            throw UserError("\"" + text +
                            "\" não é um nome de serviço nem um endereço do servidor. Indique um nome de serviço "
                            "(letras, algarismos, '_', '-', '.') ou um endereço como "
                            "postgresql://utilizador@servidor:5432/tavernix?sslmode=require.");
        t.service = text;
        return t;
    }
    // The secrets are found before parsing so that even libpq's parse error can be hidden; shown
    // is the text with the password replaced, and every message below quotes it.
    const std::vector<std::string> secrets = UriSecrets(text);
    const std::string shown = Hide(text, secrets);
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(text.c_str(), &error);
    if (!options) {
        // A null options pointer with no error text is reported as out of memory.
        std::string why = error ? TrimEnd(error) : std::string("sem memória");
        PQfreemem(error);
        throw UserError("O endereço do servidor \"" + shown + "\" não é válido: " + Hide(why, secrets) + ".");
    }
    std::string unsupported;
    // The option array ends at a null keyword; a null val marks an option the URI did not set.
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val) continue;
        const std::string key = o->keyword, value = o->val;
        if (key == "host")
            t.host = value;
        else if (key == "port")
            t.port = value;
        else if (key == "dbname")
            t.dbname = value;
        else if (key == "user")
            t.user = value;
        else if (key == "sslmode")
            t.sslmode = value;
        else if (key == "password")
            t.password = value;
        else
            unsupported += (unsupported.empty() ? "" : ", ") + key;
    }
    PQconninfoFree(options);
    if (!unsupported.empty())
        throw UserError("O endereço do servidor \"" + shown + "\" tem parâmetros que o programa não usa (" +
                        unsupported + "): indique só o servidor, a porta, a base de dados, o utilizador e sslmode.");
    if (t.dbname.empty())
        throw UserError("O endereço do servidor \"" + shown + "\" não indica a base de dados (…/tavernix).");
    // The length check comes before stoi, so a long run of digits cannot overflow it; "0" and
    // "70000" are rejected, while "08080" is accepted as 8080.
    if (!t.port.empty()) {
        const bool digits = std::all_of(t.port.begin(), t.port.end(), [](unsigned char c) { return std::isdigit(c); });
        if (!digits || t.port.size() > 5 || std::stoi(t.port) < 1 || std::stoi(t.port) > 65535)
            throw UserError("A porta do servidor \"" + t.port + "\" não é válida: indique um número de 1 a 65535.");
    }
    static const std::set<std::string> modes = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};
    if (!t.sslmode.empty() && !modes.count(t.sslmode))
        throw UserError("O modo TLS \"" + t.sslmode +
                        "\" não existe: use disable, allow, prefer, require, verify-ca ou verify-full.");
    if (t.password && t.password->empty()) t.password.reset();
    return t;
}

fs::path ChoiceFile(const fs::path& dataFolder) {
    return dataFolder / "Servidor.ini";
}

// No file, or Motor other than "servidor" (its default is "ficheiros"), means files. Only a server
// choice whose Ligação cannot be parsed throws, and the message names the file.
StoreChoice LoadChoice(const fs::path& dataFolder) {
    StoreChoice choice;
    const fs::path file = ChoiceFile(dataFolder);
    std::error_code ec;
    if (!fs::exists(file, ec)) return choice;
    Settings ini(file);
    const std::string kind = ini.readString(kSection, kKindKey, "ficheiros");
    if (kind != "servidor") return choice;
    const std::string connection = ini.readString(kSection, kConnectionKey);
    try {
        choice.server = ParseConnection(connection);
    } catch (const UserError& e) {
        throw UserError("A instalação está configurada para um servidor, mas a ligação guardada em " + file.string() +
                        " não é válida:\r\n" + e.what());
    }
    // A stored URI that held a password still loads, but the password is discarded here.
    choice.server->password.reset();
    choice.kind = StoreKind::Server;
    return choice;
}

void SaveChoice(const fs::path& dataFolder, const StoreChoice& choice) {
    Settings ini(ChoiceFile(dataFolder));
    // Counts as a server only when kind is Server and a target is present; otherwise files are
    // written with an empty Ligação. Both keys go in one writeStrings call.
    const bool server = choice.kind == StoreKind::Server && choice.server;
    if (!ini.writeStrings(kSection, {{kKindKey, server ? "servidor" : "ficheiros"},
                                     {kConnectionKey, server ? choice.server->text() : std::string()}}))
        throw UserError("Não foi possível gravar a escolha do servidor em " + ini.file().string() + ": " +
                        ini.lastError());
}

std::string DescribeChoice(const StoreChoice& choice) {
    if (choice.kind == StoreKind::Server && choice.server) return choice.server->displayName();
    return "ficheiros";
}

// PGPASSFILE comes first. On Windows a missing APPDATA falls through to HOME, which can throw.
fs::path PasswordFile() {
    if (const char* env = std::getenv("PGPASSFILE"); env && *env) return env;
#ifdef _WIN32
    if (const char* appData = std::getenv("APPDATA"); appData && *appData)
        return fs::path(appData) / "postgresql" / "pgpass.conf";
#endif
    const char* home = std::getenv("HOME");
    if (!home || !*home) throw UserError("Não foi possível saber a pasta pessoal do utilizador (HOME).");
    return fs::path(home) / ".pgpass";
}

// An empty host, port, database or user becomes "*". Any line whose first four written fields
// equal the new key is dropped, and the new line is appended last. Example: host h, port empty,
// dbname tavernix, user ana gives "h:*:tavernix:ana:<password>".
void StorePassword(const ConnectionTarget& target, const std::string& password, const fs::path& file) {
    if (password.empty()) throw UserError("Indique a palavra-passe do servidor.");
    if (password.find_first_of("\r\n") != std::string::npos)
        throw UserError("A palavra-passe não pode ter mudanças de linha.");
    const std::string line = PassField(target.host) + ":" + PassField(target.port) + ":" + PassField(target.dbname) +
                             ":" + PassField(target.user) + ":" + PassField(password);
    // Keys are compared as written, so an equivalent line spelled differently (say "localhost"
    // where the new line has "*") is kept beside the new one.
    const std::string key = LineKey(line + ":");
    std::string kept;
    {
        // A missing file reads as empty, so the loop keeps nothing and a new file is created. A
        // trailing '\r' is removed, so CRLF lines compare correctly and are rewritten with '\n'.
        std::ifstream in(file, std::ios::binary);
        std::string existing;
        while (std::getline(in, existing)) {
            if (!existing.empty() && existing.back() == '\r') existing.pop_back();
            if (LineKey(existing) == key) continue;
            kept += existing + "\n";
        }
    }
    kept += line + "\n";
    std::error_code ec;
    if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), ec);
    const fs::path temp = file.string() + ".tmp";
    auto fail = [&](const std::string& why) {
        fs::remove(temp, ec);
        throw UserError("Não foi possível gravar a palavra-passe em " + file.string() + ": " + why);
    };
#ifndef _WIN32
    // Created with 0600 from the start: the password is never readable by others, not even
    // between the write and a later chmod.
    ::unlink(temp.c_str());
    // After the unlink, O_EXCL fails if anything has reappeared at that name rather than opening
    // it.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) fail(std::generic_category().message(errno));
    std::size_t done = 0;
    // write may store fewer bytes than asked, so the loop continues from done; a return of 0
    // counts as failure to avoid an endless loop.
    while (done < kept.size()) {
        const ssize_t n = ::write(fd, kept.data() + done, kept.size() - done);
        if (n <= 0) {
            ::close(fd);
            fail(std::generic_category().message(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    // The mode given to open is reduced by the umask, so fchmod makes it exactly 0600; fsync puts
    // the content on disk before the rename.
    if (::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0) {
        ::close(fd);
        fail(std::generic_category().message(errno));
    }
    ::close(fd);
#else
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << kept;
        if (!out.flush()) fail("erro de escrita");
    }
#endif
    fs::rename(temp, file, ec);
    if (ec) fail(ec.message());
}

// The fixed options come after the user's keywords: a 10-second connect timeout, the application
// name and UTF-8 client encoding.
ServerConnection::ServerConnection(const ConnectionTarget& target) : target_(target) {
    const std::string info = target.conninfo() + " connect_timeout=10 application_name=tavernix client_encoding=UTF8";
    conn_ = PQconnectdb(info.c_str());
    if (!conn_) throw UserError("Não foi possível ligar ao " + target.displayName() + ": sem memória.");
    if (PQstatus(conn_) != CONNECTION_OK) {
        // Both the password flag and the message are read before PQfinish frees the connection,
        // and any given password is then masked in the message.
        const bool needsPassword = PQconnectionNeedsPassword(conn_) != 0;
        std::string why = TrimEnd(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        if (target.password) why = Hide(why, {*target.password});
        // target.text() carries no password, so the suggested command is fit to show.
        if (needsPassword)
            throw UserError("O " + target.displayName() +
                            " pede uma palavra-passe. Guarde-a neste posto com \"tavernix-cli server connect " +
                            target.text() + " --password-stdin\" ou na configuração do programa.");
        throw UserError("Não foi possível ligar ao " + target.displayName() + ":\r\n" + why);
    }
    // The engine tells through its results, never on the terminal.
    PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
}

ServerConnection::~ServerConnection() {
    if (conn_) PQfinish(conn_);
}

// Also accepts a result with rows, so a SELECT runs but its rows are dropped.
void ServerConnection::exec(const std::string& sql) {
    PGresult* r = PQexec(conn_, sql.c_str());
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const std::string why = TrimEnd(PQresultErrorMessage(r));
        PQclear(r);
        throw UserError("O " + target_.displayName() + " recusou a operação:\r\n" + why);
    }
    PQclear(r);
}

// A row with no columns gives "", so the output has one entry per row.
std::vector<std::string> ServerConnection::column(const std::string& sql) {
    std::vector<std::string> out;
    for (auto& row : query(sql))
        out.push_back(row.empty() ? std::string() : std::move(row.front()));
    return out;
}

// Parameters are sent as text with types left to the server, and results come back as text. A NULL
// comes back as "", the same as an empty string.
std::vector<std::vector<std::string>> ServerConnection::query(const std::string& sql,
                                                              const std::vector<std::string>& params) {
    std::vector<const char*> values;
    for (const std::string& p : params)
        values.push_back(p.c_str());
    PGresult* r =
        PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    // Only a result with rows passes, so a statement such as UPDATE given here counts as refused.
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const std::string why = TrimEnd(PQresultErrorMessage(r));
        PQclear(r);
        throw UserError("O " + target_.displayName() + " recusou a consulta:\r\n" + why);
    }
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < PQntuples(r); ++i) {
        std::vector<std::string> row;
        for (int j = 0; j < PQnfields(r); ++j)
            row.emplace_back(PQgetvalue(r, i, j));
        rows.push_back(std::move(row));
    }
    PQclear(r);
    return rows;
}

// No rows, a NULL and an empty value all give "".
std::string ServerConnection::scalar(const std::string& sql) {
    const auto values = column(sql);
    return values.empty() ? std::string() : values.front();
}

// "PostgreSQL 15.18 on x86_64-..." gives "PostgreSQL 15.18".
std::string ServerConnection::serverVersion() {
    std::istringstream words(scalar("SELECT version()"));
    std::string a, b;
    words >> a >> b;
    return a + " " + b;
}

// Lower-cased so that it names the same schema as the unquoted name; the code itself is not
// checked: "ABC" gives "firmaabc".
std::string CompanySchema(const std::string& companyCode) {
    std::string lower = "firma" + companyCode;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The pattern matches only "firma" followed by exactly three digits, so "firma01" or "firma0001"
// are not listed.
std::vector<std::string> InstallationSchemas(ServerConnection& connection) {
    return connection.column("SELECT nspname::text FROM pg_namespace WHERE nspname = 'comum' OR nspname ~ "
                             "'^firma[0-9]{3}$' ORDER BY 1");
}

// relkind 'r' keeps ordinary tables only, so views and sequences are left out, and COLLATE "C"
// makes the order bytewise whatever the server's locale.
std::vector<std::string> SchemaTables(ServerConnection& connection, const std::string& schema) {
    std::vector<std::string> out;
    for (auto& row : connection.query("SELECT c.relname::text FROM pg_class c JOIN pg_namespace n ON n.oid = "
                                      "c.relnamespace WHERE n.nspname = $1 AND c.relkind = 'r' "
                                      "ORDER BY c.relname::text COLLATE \"C\"",
                                      {schema}))
        out.push_back(std::move(row.front()));
    return out;
}

} // namespace tavernix::store::server
