/*
 * Moves an installation's data between SQLite files in a data folder and schemas on a PostgreSQL
 * server, in both directions, and checks each copy against its source. Each table is summarised as
 * a TableDigest: a row count plus the sum of one hash per row. The hash is taken over a canonical
 * text for each value, so the same row gives the same hash whether it is read through SQLite or as
 * server COPY text. MigrateToServer loads each file into a staging schema in its own transaction,
 * compares digests, then renames every staged schema into place in one final transaction.
 * ExportFromServer reads every schema under one exported snapshot into new files, reads each file
 * back and compares. PrepareSession must run on a connection before its values are parsed or
 * hashed.
 */
#include "store/server/Migration.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "base/UserError.h"
#include "store/Database.h"
#include "store/PageChecks.h"
#include "store/schema/Schema.h"
#include "store/server/Connection.h"

namespace tavernix::store::server {
namespace fs = std::filesystem;
using schema::QuoteIdentifier;

namespace {

// How a column's values are compared and carried: the three forms both engines agree on.
enum class Kind { Integer, Real, Text };

// One column as both engines see it: kind decides how values are checked, parsed and hashed, and
// serverType is used as written in server DDL. notNull and defaultSql are filled only when reading
// a file.
struct ColumnInfo {
    std::string name;
    Kind kind = Kind::Text;
    std::string serverType; // as declared on the server
    bool notNull = false;
    std::string defaultSql; // SQL literal, empty when none
};

// The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A file's declared type read as the engine reads it (SQLite's affinity rules, narrowed to
// the types the schema dictionary writes), with the server type that keeps its values.
ColumnInfo FromDeclared(const std::string& name, const std::string& declared) {
    // Matching is exact after uppercasing, apart from the VARCHAR/CHAR prefix test. For example
    // "int" becomes integer, "VARCHAR(40)" becomes varchar of kind Text, and any unlisted type
    // such as "NUMERIC" falls to text of kind Text.
    ColumnInfo c;
    c.name = name;
    const std::string t = Upper(declared);
    if (t.rfind("VARCHAR", 0) == 0 || t.rfind("CHAR", 0) == 0) {
        // Without the size: the files never enforced it, and rows the seed or an older build
        // wrote longer than the size must come across as they are. The program checks the
        // size of what it saves itself (schema::CheckRow) on either engine.
        c.serverType = "varchar";
    } else if (t == "SMALLINT") {
        c.kind = Kind::Integer;
        c.serverType = "smallint";
    } else if (t == "INTEGER" || t == "INT") {
        c.kind = Kind::Integer;
        c.serverType = "integer";
    } else if (t == "BIGINT") {
        c.kind = Kind::Integer;
        c.serverType = "bigint";
    } else if (t == "BOOLEAN") {
        // 0/1 as in the files: the SQL texts compare logical columns with integers.
        c.kind = Kind::Integer;
        c.serverType = "smallint";
    } else if (t == "FLOAT" || t == "REAL" || t == "DOUBLE" || t == "DOUBLE PRECISION") {
        c.kind = Kind::Real;
        c.serverType = "double precision";
    } else if (t == "DATE") {
        c.serverType = "date";
    } else {
        c.serverType = "text";
    }
    return c;
}

// A server column read back for a file: the type the dictionary would have declared.
ColumnInfo FromServer(const std::string& name, const std::string& serverType) {
    // serverType is format_type output, so sizes stay in it, e.g. "character varying(40)". Every
    // type not listed here, including date and text, keeps the default Kind::Text. numeric counts
    // as Real, so its values are carried as doubles.
    ColumnInfo c;
    c.name = name;
    c.serverType = serverType;
    if (serverType == "smallint" || serverType == "integer" || serverType == "bigint")
        c.kind = Kind::Integer;
    else if (serverType == "double precision" || serverType == "real" || serverType == "numeric")
        c.kind = Kind::Real;
    return c;
}

std::string FileTypeFor(const ColumnInfo& c) {
    // "character varying" is 17 characters long, so the size suffix is kept: "character
    // varying(40)" gives "VARCHAR(40)", and an unsized column gives "VARCHAR". bigint maps to
    // INTEGER, and every Real type (real, numeric) maps to FLOAT.
    if (c.serverType.rfind("character varying", 0) == 0) return "VARCHAR" + c.serverType.substr(17);
    if (c.serverType == "smallint") return "SMALLINT";
    if (c.serverType == "integer" || c.serverType == "bigint") return "INTEGER";
    if (c.kind == Kind::Real) return "FLOAT";
    if (c.serverType == "date") return "DATE";
    return "TEXT";
}

// ----------------------------------------------------------------------------- checksum

std::string CanonicalReal(double v) {
    // Both sides hash this text, and ParseReal reads these three words back. Non-finite values
    // therefore hash the same on either engine.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    return fmt::format("{}", v); // shortest text that reads back as the same double
}

// Each field adds a one-letter tag, its length as 8 bytes (lowest byte first) and then its bytes.
// The tag separates NULL from empty text and integer 1 from text "1". The length keeps ("ab","c")
// and ("a","bc") apart.
class RowHash {
public:
    void add(char tag, std::string_view bytes) {
        mix(static_cast<unsigned char>(tag));
        for (int i = 0; i < 8; ++i)
            mix(static_cast<unsigned char>(bytes.size() >> (8 * i)));
        for (unsigned char c : bytes)
            mix(c);
    }
    std::uint64_t finish() const {
        // splitmix64: row hashes are added up, so they must spread over the whole word.
        std::uint64_t z = h_ + 0x9e3779b97f4a7c15ULL;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

private:
    void mix(unsigned char c) {
        h_ ^= c;
        h_ *= 0x100000001b3ULL;
    }
    std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

// ----------------------------------------------------------------------------- COPY text

void AppendCopyText(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

// Splits one line of COPY text output; nullopt for \N.
void SplitCopyLine(const char* data, std::size_t size, std::vector<std::optional<std::string>>& fields) {
    fields.clear();
    std::string current;
    bool isNull = false;
    auto finish = [&] {
        if (isNull)
            fields.emplace_back(std::nullopt);
        else
            fields.emplace_back(std::move(current));
        current.clear();
        isNull = false;
    };
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n' && i + 1 == size) break;
        if (c == '\t') {
            finish();
            continue;
        }
        if (c != '\\' || i + 1 >= size) {
            current += c;
            continue;
        }
        const char e = data[++i];
        switch (e) {
        case 'N':
            isNull = true;
            break;
        case 't':
            current += '\t';
            break;
        case 'n':
            current += '\n';
            break;
        case 'r':
            current += '\r';
            break;
        case 'b':
            current += '\b';
            break;
        case 'f':
            current += '\f';
            break;
        case 'v':
            current += '\v';
            break;
        default:
            // An octal escape takes at most three digits in all: "\101" gives the byte 65.
            if (e >= '0' && e <= '7') {
                int v = e - '0';
                for (int k = 0; k < 2 && i + 1 < size && data[i + 1] >= '0' && data[i + 1] <= '7'; ++k)
                    v = v * 8 + (data[++i] - '0');
                current += static_cast<char>(v);
            } else {
                current += e;
            }
        }
    }
    finish();
}

// The whole string must be consumed: "", "12a" and values outside int64 all throw.
std::int64_t ParseInteger(const std::string& s) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) throw UserError("Valor inteiro ilegível do servidor: " + s);
    return v;
}

// The three words match what CanonicalReal writes and what the server prints for special doubles.
// Any other text must parse completely as a double.
double ParseReal(const std::string& s) {
    if (s == "NaN") return std::nan("");
    if (s == "Infinity") return HUGE_VAL;
    if (s == "-Infinity") return -HUGE_VAL;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) throw UserError("Valor numérico ilegível do servidor: " + s);
    return v;
}

// ----------------------------------------------------------------------------- server side

std::string TrimEnd(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    return s;
}

std::string Qualified(const std::string& schemaName, const std::string& table) {
    return QuoteIdentifier(schemaName) + "." + QuoteIdentifier(table);
}

// The order of `columns` becomes the order of the COPY fields and INSERT parameters, which is what
// ties field i to columns[i].
std::string ColumnList(const std::vector<ColumnInfo>& columns) {
    std::string out;
    for (const ColumnInfo& c : columns)
        out += (out.empty() ? "" : ", ") + QuoteIdentifier(c.name);
    return out;
}

// attnum > 0 skips system columns and NOT attisdropped skips dropped ones. Ordering by attnum
// gives the table's own column order. The schema is matched by name, so search_path plays no part.
std::vector<ColumnInfo> ServerColumns(ServerConnection& conn, const std::string& schemaName, const std::string& table) {
    std::vector<ColumnInfo> out;
    for (auto& row : conn.query("SELECT a.attname::text, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
                                "JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                                "WHERE n.nspname = $1 AND c.relname = $2 AND a.attnum > 0 AND NOT a.attisdropped "
                                "ORDER BY a.attnum",
                                {schemaName, table}))
        out.push_back(FromServer(row[0], row[1]));
    return out;
}

// Reads a table with COPY ... TO STDOUT and hands each row's fields to `onRow`.
void CopyOut(ServerConnection& conn, const std::string& schemaName, const std::string& table,
             const std::vector<ColumnInfo>& columns,
             const std::function<void(const std::vector<std::optional<std::string>>&)>& onRow) {
    // Columns are named explicitly so each line's fields come in the order of `columns`.
    const std::string sql =
        "COPY (SELECT " + ColumnList(columns) + " FROM " + Qualified(schemaName, table) + ") TO STDOUT";
    PGresult* r = PQexec(conn.handle(), sql.c_str());
    if (PQresultStatus(r) != PGRES_COPY_OUT) {
        const std::string why = TrimEnd(PQresultErrorMessage(r));
        PQclear(r);
        throw UserError("O " + conn.target().displayName() + " não deixou ler a tabela " + table + ":\r\n" + why);
    }
    PQclear(r);
    std::vector<std::optional<std::string>> fields;
    for (;;) {
        char* line = nullptr;
        // Blocking read: n is the row's byte length, -1 when the COPY has ended, and -2 on error.
        const int n = PQgetCopyData(conn.handle(), &line, 0);
        if (n == -1) break;
        if (n < 0)
            throw UserError("A leitura da tabela " + table +
                            " do servidor falhou: " + TrimEnd(PQerrorMessage(conn.handle())));
        SplitCopyLine(line, static_cast<std::size_t>(n), fields);
        PQfreemem(line);
        if (fields.size() != columns.size())
            throw UserError("O servidor devolveu uma linha da tabela " + table + " com colunas a mais ou a menos.");
        onRow(fields);
    }
    std::string failure;
    // After -1 the command's final status still has to be collected. Results are drained until
    // null so the connection can take the next command, and only the first error is kept.
    while (PGresult* done = PQgetResult(conn.handle())) {
        if (PQresultStatus(done) != PGRES_COMMAND_OK && failure.empty()) failure = TrimEnd(PQresultErrorMessage(done));
        PQclear(done);
    }
    if (!failure.empty()) throw UserError("A leitura da tabela " + table + " do servidor falhou:\r\n" + failure);
}

// Integers and reals are parsed and printed again so the server's text gives the same canonical
// form that ReadFileTable hashes. fields and columns must have the same size, which CopyOut
// checks.
std::uint64_t HashServerRow(const std::vector<std::optional<std::string>>& fields,
                            const std::vector<ColumnInfo>& columns) {
    RowHash h;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!fields[i]) {
            h.add('N', {});
            continue;
        }
        switch (columns[i].kind) {
        case Kind::Integer:
            h.add('I', std::to_string(ParseInteger(*fields[i])));
            break;
        case Kind::Real:
            h.add('R', CanonicalReal(ParseReal(*fields[i])));
            break;
        case Kind::Text:
            h.add('T', *fields[i]);
            break;
        }
    }
    return h.finish();
}

// Row hashes are summed with unsigned wraparound, so the checksum does not depend on row order.
// Files are read by rowid while the server returns rows in no set order. A duplicated row adds its
// hash twice.
TableDigest DigestServerTable(ServerConnection& conn, const std::string& schemaName, const std::string& table) {
    TableDigest d{schemaName, table, 0, 0};
    const std::vector<ColumnInfo> columns = ServerColumns(conn, schemaName, table);
    CopyOut(conn, schemaName, table, columns, [&](const std::vector<std::optional<std::string>>& fields) {
        ++d.rows;
        d.checksum += HashServerRow(fields, columns);
    });
    return d;
}

// Ends the server transaction with ROLLBACK unless it was committed.
class ServerTransaction {
public:
    ServerTransaction(ServerConnection& conn, const std::string& begin) : conn_(conn) { conn_.exec(begin); }
    ~ServerTransaction() {
        if (!done_) PQclear(PQexec(conn_.handle(), "ROLLBACK"));
    }
    void commit() {
        conn_.exec("COMMIT");
        done_ = true;
    }

private:
    ServerConnection& conn_;
    bool done_ = false;
};

void PrepareSession(ServerConnection& conn) {
    // Dates as ISO text and doubles in their shortest exact form, whatever the server's defaults.
    conn.exec("SET DateStyle = ISO, YMD; SET extra_float_digits = 1; SET client_encoding = 'UTF8'");
}

// ----------------------------------------------------------------------------- file side

struct FileTable {
    std::string name;
    std::vector<ColumnInfo> columns;
};

struct FileIndex {
    std::string name;
    bool unique = false;
    // The flag is true when the file's index collates that column NOCASE.
    std::vector<std::pair<std::string, bool>> columns; // name, case-insensitive
};

// NULL values come back as empty strings. Reading stops at the first step that is not a row.
std::vector<std::string> Strings(sqlite3* h, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw UserError(std::string("Erro ao ler o ficheiro: ") + sqlite3_errmsg(h));
    while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
    }
    sqlite3_finalize(st);
    return out;
}

std::vector<FileTable> FileTables(SQLite::Database& db) {
    std::vector<FileTable> out;
    // The LIKE pattern escapes the underscore, so only names beginning with "sqlite_" are skipped.
    for (const std::string& name : Strings(db.getHandle(), "SELECT name FROM sqlite_master WHERE type = 'table' "
                                                           "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))
        out.push_back({name, {}});
    // Sorting by name gives a fixed table order for copying and for reports.
    std::sort(out.begin(), out.end(), [](const FileTable& a, const FileTable& b) { return a.name < b.name; });
    for (FileTable& t : out) {
        SQLite::Statement info(db, "SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info(?)");
        info.bind(1, t.name);
        while (info.executeStep()) {
            ColumnInfo c = FromDeclared(info.getColumn(0).getString(), info.getColumn(1).getString());
            c.notNull = info.getColumn(2).getInt() != 0;
            // The default is kept as the SQLite text of its expression, and CreateServerTable
            // writes it into server DDL as it stands.
            if (!info.getColumn(3).isNull()) c.defaultSql = info.getColumn(3).getString();
            t.columns.push_back(std::move(c));
        }
    }
    return out;
}

std::vector<FileIndex> FileIndexes(SQLite::Database& db, const std::string& table) {
    std::vector<FileIndex> out;
    // origin 'c' keeps only indexes made by CREATE INDEX and leaves out those that UNIQUE or
    // PRIMARY KEY constraints create.
    SQLite::Statement list(db, "SELECT name, \"unique\" FROM pragma_index_list(?) WHERE origin = 'c'");
    list.bind(1, table);
    while (list.executeStep()) {
        FileIndex ix{list.getColumn(0).getString(), list.getColumn(1).getInt() != 0, {}};
        // key = 1 keeps the index's key columns and leaves out the rowid that SQLite appends.
        SQLite::Statement cols(db, "SELECT name, coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno");
        cols.bind(1, ix.name);
        while (cols.executeStep())
            ix.columns.emplace_back(cols.getColumn(0).getString(), Upper(cols.getColumn(1).getString()) == "NOCASE");
        out.push_back(std::move(ix));
    }
    return out;
}

std::string FileRefusal(const fs::path& file, const std::string& table, const std::string& column,
                        const std::string& why) {
    return "O ficheiro " + file.filename().string() + " tem na tabela " + table + ", coluna " + column + ", " + why +
           ": a migração foi cancelada e o servidor ficou como estava.";
}

// Reads every row of a file's table in rowid order; hashes it, and when `copyText` is given
// appends its COPY text line there (flushed by the caller through `flush`).
TableDigest ReadFileTable(sqlite3* h, const fs::path& file, const std::string& database, const FileTable& t,
                          std::string* copyText, const std::function<void()>& flush) {
    TableDigest d{database, t.name, 0, 0};
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < t.columns.size(); ++i)
        sql += (i ? ", " : "") + QuoteIdentifier(t.columns[i].name);
    sql += " FROM " + QuoteIdentifier(t.name) + " ORDER BY rowid";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw UserError("Erro ao ler a tabela " + t.name + " de " + file.string() + ": " + sqlite3_errmsg(h));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
    int rc = 0;
    std::string canonical;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        RowHash hash;
        for (int i = 0; i < static_cast<int>(t.columns.size()); ++i) {
            const ColumnInfo& c = t.columns[static_cast<std::size_t>(i)];
            // A tab goes before every column except the first.
            if (copyText && i) *copyText += '\t';
            const int type = sqlite3_column_type(st, i);
            if (type == SQLITE_NULL) {
                hash.add('N', {});
                if (copyText) *copyText += "\\N";
                continue;
            }
            if (type == SQLITE_BLOB)
                throw UserError(FileRefusal(file, t.name, c.name, "um valor binário que o programa não escreve"));
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            // The length comes from sqlite3_column_bytes, called after sqlite3_column_text, so
            // bytes past an embedded NUL are kept.
            const std::string_view value(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
            char tag = 'T';
            switch (c.kind) {
            case Kind::Integer:
                if (type != SQLITE_INTEGER)
                    throw UserError(FileRefusal(file, t.name, c.name,
                                                "o valor \"" + std::string(value) + "\", que não é um número inteiro"));
                canonical = std::to_string(sqlite3_column_int64(st, i));
                tag = 'I';
                break;
            case Kind::Real:
                if (type == SQLITE_TEXT)
                    throw UserError(FileRefusal(file, t.name, c.name,
                                                "o valor \"" + std::string(value) + "\", que não é um número"));
                canonical = CanonicalReal(sqlite3_column_double(st, i));
                tag = 'R';
                break;
            case Kind::Text:
                canonical.assign(value);
                break;
            }
            hash.add(tag, canonical);
            if (copyText) AppendCopyText(*copyText, canonical);
        }
        ++d.rows;
        d.checksum += hash.finish();
        if (copyText) {
            *copyText += '\n';
            // Whole rows are pushed to the server once the buffer passes 1,048,576 bytes, which
            // bounds memory on large tables.
            if (copyText->size() > (1 << 20)) flush();
        }
    }
    // The loop also ends on an error code, and that error must not pass as the end of the table.
    if (rc != SQLITE_DONE)
        throw UserError("Erro ao ler a tabela " + t.name + " de " + file.string() + ": " + sqlite3_errmsg(h));
    return d;
}

// The file is opened read-only with a 3000 ms busy timeout, so a file a station is writing to is
// waited on rather than refused at once.
SQLite::Database OpenForReading(const fs::path& file) {
    EnablePageChecks();
    try {
        SQLite::Database db(file.string(), SQLite::OPEN_READONLY, 3000);
        return db;
    } catch (const std::exception& e) {
        throw UserError("Não foi possível ler " + file.string() + ": " + e.what());
    }
}

// If the folder cannot be read, ec is set and the list is empty. Only names that SchemaForFile
// maps are kept, sorted by schema name. MigrateToServer looks at the front of this order to find
// the common file.
std::vector<fs::path> DataFiles(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file() && !SchemaForFile(entry.path().filename().string()).empty())
            out.push_back(entry.path());
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
        return SchemaForFile(a.filename().string()) < SchemaForFile(b.filename().string());
    });
    return out;
}

void PutCopy(ServerConnection& conn, std::string& buffer) {
    if (buffer.empty()) return;
    // The buffer is cleared only after libpq has accepted the data.
    if (PQputCopyData(conn.handle(), buffer.data(), static_cast<int>(buffer.size())) != 1)
        throw UserError("A cópia para o servidor falhou: " + TrimEnd(PQerrorMessage(conn.handle())));
    buffer.clear();
}

void EndCopy(ServerConnection& conn, const std::string& table, const fs::path& file) {
    // A null message ends the COPY normally. Rows the server rejects, for example under NOT NULL,
    // surface in the results collected next.
    if (PQputCopyEnd(conn.handle(), nullptr) != 1)
        throw UserError("A cópia para o servidor falhou: " + TrimEnd(PQerrorMessage(conn.handle())));
    std::string failure;
    while (PGresult* r = PQgetResult(conn.handle())) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && failure.empty()) failure = TrimEnd(PQresultErrorMessage(r));
        PQclear(r);
    }
    if (!failure.empty())
        throw UserError("O servidor recusou as linhas da tabela " + table + " de " + file.filename().string() +
                        ":\r\n" + failure + "\r\nA migração foi cancelada e o servidor ficou como estava.");
}

// The only constraints created are NOT NULL and DEFAULT, in the file's column order; indexes are
// created separately after the rows are in.
void CreateServerTable(ServerConnection& conn, const std::string& schemaName, const FileTable& t) {
    std::string sql = "CREATE TABLE " + Qualified(schemaName, t.name) + " (";
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const ColumnInfo& c = t.columns[i];
        sql += (i ? ", " : "") + QuoteIdentifier(c.name) + " " + c.serverType;
        if (!c.defaultSql.empty()) sql += " DEFAULT " + c.defaultSql;
        if (c.notNull) sql += " NOT NULL";
    }
    conn.exec(sql + ")");
}

// A NOCASE column becomes lower(name), so a unique index on "Ana" and "ana" stays as strict as in
// the file. Index names are unqualified, and the server places each index in its table's schema.
// An index with no key columns is skipped.
void CreateServerIndexes(ServerConnection& conn, const std::string& schemaName, const std::string& table,
                         const std::vector<FileIndex>& indexes) {
    for (const FileIndex& ix : indexes) {
        std::string cols;
        for (const auto& [name, noCase] : ix.columns)
            cols +=
                (cols.empty() ? "" : ", ") + (noCase ? "lower(" + QuoteIdentifier(name) + ")" : QuoteIdentifier(name));
        if (cols.empty()) continue;
        conn.exec(std::string("CREATE ") + (ix.unique ? "UNIQUE " : "") + "INDEX " + QuoteIdentifier(ix.name) + " ON " +
                  Qualified(schemaName, table) + " (" + cols + ")");
    }
}

// A database on its way in, and one it replaced on its way out: names no station opens.
std::string StagingSchema(const std::string& schemaName) {
    return "tavernix_novo_" + schemaName;
}
std::string ReplacedSchema(const std::string& schemaName) {
    return "tavernix_anterior_" + schemaName;
}

// Drops what a migration left, each schema in a transaction of its own.
void DropLeftovers(ServerConnection& conn) {
    for (const std::string& s : conn.column("SELECT nspname::text FROM pg_namespace WHERE nspname ~ "
                                            "'^tavernix_(novo|anterior)_(comum|firma[0-9]{3})$'"))
        conn.exec("DROP SCHEMA " + QuoteIdentifier(s) + " CASCADE");
}

std::string Describe(const TableDigest& d) {
    return d.database + "." + d.table;
}

// Lines naming each table whose rows or checksum differ between the two lists.
std::vector<std::string> Differences(const std::vector<TableDigest>& files, const std::vector<TableDigest>& server,
                                     bool fileOnlyMayBeEmpty) {
    std::map<std::pair<std::string, std::string>, TableDigest> onServer;
    for (const TableDigest& d : server)
        onServer[{d.database, d.table}] = d;
    std::vector<std::string> out;
    for (const TableDigest& f : files) {
        auto it = onServer.find({f.database, f.table});
        if (it == onServer.end()) {
            if (!(fileOnlyMayBeEmpty && f.rows == 0)) out.push_back(Describe(f) + ": não existe no servidor");
            continue;
        }
        if (it->second.rows != f.rows)
            out.push_back(
                fmt::format("{}: {} linhas nos ficheiros, {} no servidor", Describe(f), f.rows, it->second.rows));
        else if (it->second.checksum != f.checksum)
            out.push_back(Describe(f) + ": os valores diferem (soma de controlo)");
        onServer.erase(it);
    }
    for (const auto& [key, d] : onServer)
        out.push_back(Describe(d) + ": não existe nos ficheiros");
    return out;
}

// At most 20 lines are shown: 25 lines print 20 and then "(e mais 5)".
std::string Listing(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size() && i < 20; ++i)
        out += "\r\n  " + lines[i];
    if (lines.size() > 20) out += fmt::format("\r\n  (e mais {})", lines.size() - 20);
    return out;
}

} // namespace

std::string SchemaForFile(const std::string& name) {
    if (name == "DbFirmas.abs") return kCommonSchema;
    // Exactly "Firma", three digits and ".abs" (12 characters, case-sensitive): "Firma007.abs"
    // gives CompanySchema("007"). Every other name gives an empty string, which DataFiles treats
    // as not a data file.
    if (name.size() == 12 && name.rfind("Firma", 0) == 0 && name.compare(8, 4, ".abs") == 0 &&
        std::all_of(name.begin() + 5, name.begin() + 8, [](unsigned char c) { return std::isdigit(c); }))
        return CompanySchema(name.substr(5, 3));
    return {};
}

std::string FileForSchema(const std::string& schemaName) {
    if (schemaName == kCommonSchema) return "DbFirmas.abs";
    // Any 8-character name beginning with "firma" maps back: "firma007" gives "Firma007.abs".
    if (schemaName.size() == 8 && schemaName.rfind("firma", 0) == 0) return "Firma" + schemaName.substr(5) + ".abs";
    return {};
}

std::vector<TableDigest> DigestFiles(const fs::path& dataFolder) {
    std::vector<TableDigest> out;
    for (const fs::path& file : DataFiles(dataFolder)) {
        SQLite::Database db = OpenForReading(file);
        // A read transaction per file makes all of that file's tables come from one state of the
        // file.
        SQLite::Transaction snapshot(db, SQLite::TransactionBehavior::DEFERRED);
        for (const FileTable& t : FileTables(db))
            out.push_back(ReadFileTable(db.getHandle(), file, SchemaForFile(file.filename().string()), t, nullptr, {}));
    }
    return out;
}

std::vector<TableDigest> DigestServer(ServerConnection& conn) {
    // The session settings must be in place before COPY output is parsed and hashed.
    PrepareSession(conn);
    std::vector<TableDigest> out;
    for (const std::string& schemaName : InstallationSchemas(conn))
        for (const std::string& table : SchemaTables(conn, schemaName))
            out.push_back(DigestServerTable(conn, schemaName, table));
    return out;
}

TransferSummary MigrateToServer(const fs::path& dataFolder, const ConnectionTarget& target,
                                const MigrateOptions& options) {
    const std::vector<fs::path> files = DataFiles(dataFolder);
    const bool hasCommon = !files.empty() && SchemaForFile(files.front().filename().string()) == kCommonSchema;
    // Without the common file, a migration goes ahead only when it replaces an existing
    // installation and has at least one file, so company databases can be replaced on their own.
    if (!hasCommon && !(options.replaceExisting && !files.empty()))
        throw UserError("A pasta " + dataFolder.string() + " não tem a base de dados comum (DbFirmas.abs).");
    ServerConnection conn(target);
    PrepareSession(conn);
    // One migration at a time on a server; the lock goes with the connection.
    conn.exec("SELECT pg_advisory_lock(hashtext('tavernix migracao'))");
    // Leftovers of an interrupted run are dropped only once the lock is held, so a running
    // migration's staging schemas are never touched.
    DropLeftovers(conn);
    const std::vector<std::string> existing = InstallationSchemas(conn);
    auto refuseExisting = [&](const std::vector<std::string>& found) {
        std::string names;
        for (const std::string& s : found)
            names += (names.empty() ? "" : ", ") + s;
        return UserError("O " + target.displayName() + " já tem os dados de uma instalação (" + names +
                         "). A migração não foi feita: os dados do servidor ficaram como estavam.");
    };
    if (!existing.empty() && !options.replaceExisting) throw refuseExisting(existing);

    // Each database goes into a schema of its own under a staging name, in a transaction of
    // its own (an office of hundreds of companies would need more locks than one transaction
    // may hold), compared there with its file, and the staged schemas take the installation's
    // names together in one last transaction. Until then no station sees any of it; on any
    // failure the staged schemas are dropped and the server is as it was.
    TransferSummary summary;
    std::vector<std::string> staged;
    try {
        std::string buffer;
        for (std::size_t f = 0; f < files.size(); ++f) {
            const fs::path& file = files[f];
            const std::string schemaName = SchemaForFile(file.filename().string());
            const std::string staging = StagingSchema(schemaName);
            // The percentage counts finished files: the third of four files (f = 2) reports 50.
            if (options.progress) options.progress(file.filename().string(), static_cast<int>(f * 100 / files.size()));
            SQLite::Database db = OpenForReading(file);
            // One read transaction per file: the rows copied and the rows counted are the same,
            // even while a station writes to the file.
            SQLite::Transaction snapshot(db, SQLite::TransactionBehavior::DEFERRED);
            // tx is declared after snapshot, so it is destroyed first and the server rolls back
            // before the file's read transaction ends.
            ServerTransaction tx(conn, "BEGIN");
            conn.exec("CREATE SCHEMA " + QuoteIdentifier(staging));
            std::vector<TableDigest> fromFile;
            for (const FileTable& t : FileTables(db)) {
                CreateServerTable(conn, staging, t);
                // The COPY must be running before ReadFileTable starts pushing rows through the
                // flush callback.
                PGresult* r = PQexec(
                    conn.handle(),
                    ("COPY " + Qualified(staging, t.name) + " (" + ColumnList(t.columns) + ") FROM STDIN").c_str());
                const bool copying = PQresultStatus(r) == PGRES_COPY_IN;
                const std::string why = copying ? std::string() : TrimEnd(PQresultErrorMessage(r));
                PQclear(r);
                if (!copying) throw UserError("O servidor recusou a tabela " + t.name + ":\r\n" + why);
                try {
                    fromFile.push_back(
                        ReadFileTable(db.getHandle(), file, schemaName, t, &buffer, [&] { PutCopy(conn, buffer); }));
                    PutCopy(conn, buffer);
                } catch (...) {
                    buffer.clear();
                    PQputCopyEnd(conn.handle(), "cancelada");
                    while (PGresult* rest = PQgetResult(conn.handle()))
                        PQclear(rest);
                    throw;
                }
                EndCopy(conn, t.name, file);
                CreateServerIndexes(conn, staging, t.name, FileIndexes(db, t.name));
                summary.rows += fromFile.back().rows;
            }
            std::vector<TableDigest> onServer;
            // Each staged table is digested back and relabelled from the staging schema to
            // schemaName, so Differences matches it with the file's digest of the same table.
            for (const TableDigest& d : fromFile) {
                onServer.push_back(DigestServerTable(conn, staging, d.table));
                onServer.back().database = schemaName;
            }
            const std::vector<std::string> differences = Differences(fromFile, onServer, false);
            if (!differences.empty())
                throw UserError("A cópia no servidor não é igual aos ficheiros:" + Listing(differences) +
                                "\r\nA migração foi cancelada e o servidor ficou como estava.");
            tx.commit();
            // A schema enters `staged` only after its commit, so on failure DropLeftovers alone
            // removes everything this run created.
            staged.push_back(schemaName);
            summary.tables.insert(summary.tables.end(), fromFile.begin(), fromFile.end());
            if (schemaName != kCommonSchema) ++summary.companies;
        }
        if (options.progress) options.progress("A substituir", 98);
        ServerTransaction tx(conn, "BEGIN");
        // The installation is checked again inside the renaming transaction, so the decision and
        // the renames happen together.
        const std::vector<std::string> now = InstallationSchemas(conn);
        if (!options.replaceExisting && !now.empty()) throw refuseExisting(now);
        // Only schemas that have a file are swapped; with replaceExisting, installation schemas
        // without a file keep their data. A replaced schema is renamed aside, and DropLeftovers
        // drops it after the commit.
        for (const std::string& s : staged) {
            // Renaming a schema locks it alone, whatever it holds.
            if (std::find(now.begin(), now.end(), s) != now.end())
                conn.exec("ALTER SCHEMA " + QuoteIdentifier(s) + " RENAME TO " + QuoteIdentifier(ReplacedSchema(s)));
            conn.exec("ALTER SCHEMA " + QuoteIdentifier(StagingSchema(s)) + " RENAME TO " + QuoteIdentifier(s));
        }
        tx.commit();
    } catch (...) {
        try {
            DropLeftovers(conn);
        } catch (const UserError&) {
            // The next migration drops them before it starts.
        }
        throw;
    }
    DropLeftovers(conn);
    if (options.progress) options.progress("Concluído", 100);
    return summary;
}

TransferSummary ExportFromServer(const ConnectionTarget& target, const fs::path& folder,
                                 const TransferProgress& progress, const std::vector<std::string>& only) {
    std::error_code ec;
    // Errors from create_directories are ignored; a folder that cannot be used fails later when a
    // file is created in it.
    fs::create_directories(folder, ec);
    if (!DataFiles(folder).empty())
        throw UserError("A pasta " + folder.string() +
                        " já tem ficheiros de dados do programa: indique uma pasta vazia para exportar.");
    // One snapshot of the whole installation, so the files agree with each other as the
    // server's schemas did at one moment; each schema is read in a transaction of its own
    // under that snapshot, so no transaction holds the locks of hundreds of companies.
    ServerConnection holder(target);
    // This transaction exports the snapshot and must stay open while `conn` imports it. It is
    // committed at the end, and on any throw its destructor rolls it back.
    ServerTransaction held(holder, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    const std::string snapshot = holder.scalar("SELECT pg_export_snapshot()");
    ServerConnection conn(target);
    PrepareSession(conn);
    std::vector<std::string> schemas = InstallationSchemas(holder);
    if (std::find(schemas.begin(), schemas.end(), kCommonSchema) == schemas.end())
        throw UserError("O " + target.displayName() + " não tem os dados de nenhuma instalação (schema comum).");
    // The common schema must exist even when `only` is given. `only` then sets which schemas are
    // exported and in what order.
    if (!only.empty()) {
        for (const std::string& s : only)
            if (std::find(schemas.begin(), schemas.end(), s) == schemas.end())
                throw UserError("O " + target.displayName() + " não tem a base de dados " + s + ".");
        schemas = only;
    }

    std::vector<fs::path> written;
    TransferSummary summary;
    try {
        for (std::size_t s = 0; s < schemas.size(); ++s) {
            const std::string& schemaName = schemas[s];
            const fs::path file = folder / FileForSchema(schemaName);
            if (progress) progress(file.filename().string(), static_cast<int>(s * 100 / schemas.size()));
            // The path is recorded before the file exists, so a partly written file is removed on
            // failure.
            written.push_back(file);
            ServerTransaction tx(conn, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
            // SET TRANSACTION SNAPSHOT has to come before any query in the transaction, so it
            // follows BEGIN directly.
            conn.exec("SET TRANSACTION SNAPSHOT '" + snapshot + "'");
            std::vector<TableDigest> serverDigests;
            {
                // The program's schema is created first. Server tables the file lacks are then
                // created from server types, and missing columns are added. The block closes the
                // file before it is read back.
                Database db(file, Database::Mode::CreateIfMissing);
                if (schemaName == kCommonSchema)
                    schema::CreateCommonSchema(db);
                else
                    schema::CreateCompanySchema(db);
                // All rows of a file go in under one SQLite transaction; if anything throws before
                // the commit, the Transaction object rolls it back.
                SQLite::Transaction fill(db.sql());
                for (const std::string& table : SchemaTables(conn, schemaName)) {
                    const std::vector<ColumnInfo> columns = ServerColumns(conn, schemaName, table);
                    if (!db.tableExists(table)) {
                        std::string sql = "CREATE TABLE " + QuoteIdentifier(table) + " (";
                        for (std::size_t i = 0; i < columns.size(); ++i)
                            sql += (i ? ", " : "") + QuoteIdentifier(columns[i].name) + " " + FileTypeFor(columns[i]);
                        db.exec(sql + ")");
                    } else {
                        for (const ColumnInfo& c : columns)
                            if (!db.columnExists(table, c.name))
                                db.exec("ALTER TABLE " + QuoteIdentifier(table) + " ADD COLUMN " +
                                        QuoteIdentifier(c.name) + " " + FileTypeFor(c));
                    }
                    std::string sql =
                        "INSERT INTO " + QuoteIdentifier(table) + " (" + ColumnList(columns) + ") VALUES (";
                    for (std::size_t i = 0; i < columns.size(); ++i)
                        sql += i ? ", ?" : "?";
                    sqlite3_stmt* st = nullptr;
                    if (sqlite3_prepare_v2(db.handle(), (sql + ")").c_str(), -1, &st, nullptr) != SQLITE_OK)
                        throw UserError("Erro ao escrever " + file.string() + ": " + sqlite3_errmsg(db.handle()));
                    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> insert(st, sqlite3_finalize);
                    TableDigest d{schemaName, table, 0, 0};
                    // Each row is hashed from the server's text, then bound by kind.
                    // SQLITE_TRANSIENT makes SQLite copy the text, because the field vectors are
                    // reused for the next row. Every parameter is bound again on each row, so
                    // sqlite3_reset alone is enough between rows.
                    CopyOut(conn, schemaName, table, columns, [&](const std::vector<std::optional<std::string>>& f) {
                        ++d.rows;
                        d.checksum += HashServerRow(f, columns);
                        for (std::size_t i = 0; i < f.size(); ++i) {
                            const int p = static_cast<int>(i + 1);
                            if (!f[i])
                                sqlite3_bind_null(st, p);
                            else if (columns[i].kind == Kind::Integer)
                                sqlite3_bind_int64(st, p, ParseInteger(*f[i]));
                            else if (columns[i].kind == Kind::Real)
                                sqlite3_bind_double(st, p, ParseReal(*f[i]));
                            else
                                sqlite3_bind_text(st, p, f[i]->data(), static_cast<int>(f[i]->size()),
                                                  SQLITE_TRANSIENT);
                        }
                        if (sqlite3_step(st) != SQLITE_DONE)
                            throw UserError("Erro ao escrever a tabela " + table + " em " + file.string() + ": " +
                                            sqlite3_errmsg(db.handle()));
                        sqlite3_reset(st);
                    });
                    serverDigests.push_back(d);
                    summary.rows += d.rows;
                }
                fill.commit();
            }
            // The file as written, read back and compared with the server.
            std::vector<TableDigest> fileDigests;
            {
                // The file is read back with the same code the migration uses. Tables created by
                // the program's schema but absent on the server must be empty for the comparison
                // to pass.
                SQLite::Database db = OpenForReading(file);
                for (const FileTable& t : FileTables(db))
                    fileDigests.push_back(ReadFileTable(db.getHandle(), file, schemaName, t, nullptr, {}));
            }
            const std::vector<std::string> differences = Differences(fileDigests, serverDigests, true);
            if (!differences.empty())
                throw UserError("O ficheiro " + file.filename().string() +
                                " não ficou igual ao servidor:" + Listing(differences));
            // Committing ends this schema's read-only transaction; the next schema imports the
            // same snapshot in a new one.
            tx.commit();
            summary.tables.insert(summary.tables.end(), serverDigests.begin(), serverDigests.end());
            if (schemaName != kCommonSchema) ++summary.companies;
        }
    } catch (...) {
        // Each written file is removed together with the "-journal" rollback journal SQLite may
        // leave beside it, and errors are ignored so every path is tried.
        for (const fs::path& f : written) {
            fs::remove(f, ec);
            fs::remove(f.string() + "-journal", ec);
        }
        throw;
    }
    // Ending the holder's transaction releases the exported snapshot, and only after every file
    // has been written and checked.
    held.commit();
    if (progress) progress("Concluído", 100);
    return summary;
}

} // namespace tavernix::store::server
