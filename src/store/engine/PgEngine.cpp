/*
 * Runs the store's statements on a PostgreSQL server through libpq, translating each SQL text from
 * the files' dialect once per connection and presenting results as the files would. A PgConnection
 * holds the libpq connection, the company and common schema names, and caches of adapted texts and
 * unique keys. A PgStatement asks it to adapt its text, collects bound values, and sends the query
 * only on the first step or column request. Results are read back by server type into
 * store::Value, a hidden rowid column is dropped, and column names regain the program's spelling.
 * Server errors go through failWith, which maps SQLSTATEs to the files' result codes.
 */
#include "store/engine/PgEngine.h"

#include <charconv>
#include <chrono>
#include <cstring>
#include <libpq-fe.h>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unordered_map>

#include "store/engine/Dialect.h"
#include "store/schema/Schema.h"

namespace tavernix::store::engine {
namespace {

// libpq's type numbers of the results the program reads.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700;

// The server's conditions in the files' vocabulary, so that a clerk reads the same message.
int codeOf(const char* state) {
    const std::string s = state ? state : "";
    // Checked before the class test below, so a repeated unique key keeps its own code rather than
    // the general constraint code.
    if (s == "23505") return SQLITE_CONSTRAINT_UNIQUE;
    if (s.rfind("23", 0) == 0) return SQLITE_CONSTRAINT;
    // Lock timeout, deadlock, serialization failure and query cancel all read as a lock held
    // elsewhere.
    if (s == "55P03" || s == "40P01" || s == "40001" || s == "57014") return SQLITE_BUSY;
    if (s == "53100") return SQLITE_FULL;
    if (s == "25006" || s == "42501") return SQLITE_READONLY;
    // No SQLSTATE at all (no result, or a lost connection) counts as an I/O error, as do the
    // connection (08) and shutdown (57P) classes.
    if (s.empty() || s.rfind("08", 0) == 0 || s.rfind("57P", 0) == 0) return SQLITE_IOERR;
    return SQLITE_ERROR;
}

std::string numberText(double v) {
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so 0.1 is sent as "0.1".
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The spelling the program gives a name: the server folds every name to lower case, but the
// program's rows and maps show C_FUNC, not c_func.
std::string programSpelling(const std::string& name, const std::string& sql) {
    // As the statement wrote it.
    const auto lowerOf = [](std::string s) {
        for (auto& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // The match ignores case: for name "c_func" and text "SELECT C_Func FROM t", the slice
    // "C_Func" of the original text is returned.
    const std::string want = lowerOf(name);
    const std::string text = lowerOf(sql);
    for (std::size_t at = text.find(want); at != std::string::npos; at = text.find(want, at + 1)) {
        // Only whole words count, so "c_func" inside "c_func2" or "xc_func" is skipped and the
        // search moves on by one character.
        const bool startOk =
            at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
        const std::size_t end = at + want.size();
        const bool endOk =
            end >= text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_');
        if (startOk && endOk) return sql.substr(at, want.size());
    }
    // As the dictionary declares it.
    static const std::unordered_map<std::string, std::string> declared = [&] {
        std::unordered_map<std::string, std::string> m;
        for (const auto* list : {&schema::CommonTables(), &schema::CompanyTables(), &schema::MemoryTables()})
            for (const auto& t : *list)
                for (const auto& c : t.columns)
                    m.emplace(lowerOf(c.name), c.name);
        return m;
    }();
    const auto it = declared.find(want);
    // A name found neither in the statement nor in the dictionary is returned as the server gave
    // it.
    return it == declared.end() ? name : it->second;
}

class PgStatement : public StatementImpl {
public:
    PgStatement(PgConnection& c, const std::string& sql) : c_(c), original_(sql) {
        // The adapted text comes from the connection's cache; every parameter starts as NULL until
        // bound.
        text_ = c.adapt(sql, names_);
        values_.assign(names_.size(), Value{});
    }
    ~PgStatement() override { clear(); }

    int parameterCount() const override { return int(names_.size()); }
    std::string parameterName(int index) const override { return names_.at(std::size_t(index - 1)); }
    void bind(int index, const Value& v) override {
        // Same code the files give for a position outside 1..parameterCount().
        if (index < 1 || std::size_t(index) > values_.size()) throw Error(SQLITE_RANGE, "column index out of range");
        values_[std::size_t(index - 1)] = v;
    }
    void clearBindings() override { values_.assign(values_.size(), Value{}); }

    bool step() override {
        // The query is sent lazily with the values bound so far; binding after the first step has
        // no effect until reset() discards the result.
        if (!result_) run();
        // row_ starts at -1; once past the last row it is parked at the row count, so every later
        // step keeps returning false.
        if (row_ + 1 >= PQntuples(result_)) {
            row_ = PQntuples(result_);
            return false;
        }
        ++row_;
        return true;
    }
    void reset() override { clear(); }

    int columnCount() const override {
        // Asking for columns before the first step already sends the query, so bindings must be
        // complete by then.
        if (!result_) const_cast<PgStatement*>(this)->run();
        // The row id every server table carries is the server's own, unless asked for by name.
        return int(visible_.size());
    }
    std::string columnName(int c) const override {
        columnCount();
        return names(c);
    }
    bool isNull(int c) const override { return PQgetisnull(result_, row_, at(c)) == 1; }
    std::int64_t integer(int c) const override {
        const Value v = value(c);
        return ValueInt(v);
    }
    double real(int c) const override { return ValueReal(value(c)); }
    std::string text(int c) const override {
        if (isNull(c)) return {};
        const Value v = value(c);
        if (auto d = std::get_if<double>(&v)) {
            // As the files give a real as text: always with a point.
            std::string s = numberText(*d);
            // A whole value such as 3.0 comes out of numberText as "3" and is given as "3.0";
            // "1e+20", "nan" and "inf" already carry one of the tested letters.
            if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
            return s;
        }
        return ValueText(v);
    }
    Value value(int c) const override {
        const int col = at(c);
        if (PQgetisnull(result_, row_, col)) return Value{};
        const char* p = PQgetvalue(result_, row_, col);
        const int len = PQgetlength(result_, row_, col);
        switch (PQftype(result_, col)) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid: {
            std::int64_t v = 0;
            // Integer types are parsed from the text form the server sends.
            std::from_chars(p, p + len, v);
            return Value{v};
        }
        case kBool:
            // The server sends a boolean as 't' or 'f'; it becomes 1 or 0.
            return Value{std::int64_t(p[0] == 't' ? 1 : 0)};
        case kFloat4:
        case kFloat8: {
            return Value{std::strtod(p, nullptr)};
        }
        case kNumeric: {
            // A sum of whole numbers is a whole number, as on the files.
            if (!std::memchr(p, '.', std::size_t(len)) && !std::memchr(p, 'e', std::size_t(len))) {
                std::int64_t v = 0;
                auto r = std::from_chars(p, p + len, v);
                if (r.ec == std::errc()) return Value{v};
            }
            return Value{std::strtod(p, nullptr)};
        }
        default:
            // Every other type, dates and text among them, is given as the server's text.
            return Value{std::string(p, std::size_t(len))};
        }
    }

private:
    // Maps a visible column position to its position in the result, skipping a hidden rowid.
    int at(int c) const { return visible_.at(std::size_t(c)); }
    std::string names(int c) const { return spelled_.at(std::size_t(c)); }

    void clear() {
        if (result_) PQclear(result_);
        result_ = nullptr;
        // Back to -1, so the next step sends the query again.
        row_ = -1;
    }

    void run() {
        clear();
        // The strings live until PQexecParams returns; a null pointer is how libpq receives SQL
        // NULL.
        std::vector<std::string> texts(values_.size());
        std::vector<const char*> ptrs(values_.size(), nullptr);
        for (std::size_t i = 0; i < values_.size(); ++i) {
            const Value& v = values_[i];
            if (IsNull(v)) continue;
            if (auto d = std::get_if<double>(&v))
                texts[i] = numberText(*d);
            else
                texts[i] = ValueText(v);
            ptrs[i] = texts[i].c_str();
        }
        PGresult* r =
            PQexecParams(c_.raw(), text_.c_str(), int(ptrs.size()), nullptr, ptrs.data(), nullptr, nullptr, 0);
        const auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
            std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(c_.raw());
            // The SQLSTATE is copied before PQclear, because the field points into the result;
            // failWith then throws.
            const std::string s = state ? state : "";
            if (r) PQclear(r);
            c_.failWith(s.c_str(), message);
        }
        result_ = r;
        const char* tuples = PQcmdTuples(r);
        // Only commands that report a row count update the connection's changes.
        if (tuples && *tuples) c_.noteChanges(std::atoll(tuples));
        visible_.clear();
        spelled_.clear();
        // A plain substring test on the program's text, in lower or upper case only: any mention
        // of rowid keeps the column.
        const bool rowidAsked =
            original_.find("rowid") != std::string::npos || original_.find("ROWID") != std::string::npos;
        for (int i = 0; i < PQnfields(r); ++i) {
            const std::string name = PQfname(r, i);
            if (name == "rowid" && !rowidAsked) continue;
            visible_.push_back(i);
            // Names come back lower-cased from the server; programSpelling restores the spelling
            // the statement or dictionary uses.
            spelled_.push_back(programSpelling(name, original_));
        }
    }

    PgConnection& c_;
    std::string original_;
    std::string text_;
    std::vector<std::string> names_;
    std::vector<Value> values_;
    PGresult* result_ = nullptr;
    int row_ = -1;
    std::vector<int> visible_;
    std::vector<std::string> spelled_;
};

// A string literal with each single quote doubled, so O'Neil becomes 'O''Neil'.
std::string literal(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// Lower-cases ASCII letters only, matching how the server folds unquoted names.
std::string lowerName(std::string s) {
    for (auto& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

PgConnection::PgConnection(const std::string& conninfo, const std::string& schema, const std::string& commonSchema,
                           bool create, int busyTimeoutMs)
    : schema_(lowerName(schema)), commonSchema_(lowerName(commonSchema)), busyTimeoutMs_(busyTimeoutMs) {
    conn_ = PQconnectdb(conninfo.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        // A null handle has no message to report.
        const std::string message = conn_ ? PQerrorMessage(conn_) : "sem memória";
        PQfinish(conn_);
        conn_ = nullptr;
        throw Error(SQLITE_CANTOPEN, "Não foi possível ligar ao servidor de base de dados: " + message);
    }
    try {
        exec("SET client_min_messages = warning");
        // Floats are then sent in their shortest exact form, so an amount read back equals the
        // double that was stored.
        exec("SET extra_float_digits = 3");
        // The functions of the files' dialect, made once per database; two stations making
        // them at once wait for each other.
        if (ValueInt(queryValue("SELECT count(*) FROM pg_proc WHERE proname = 'julianday'")) == 0) {
            exec("BEGIN");
            // A transaction-scoped advisory lock, released at COMMIT, makes a second station wait
            // here until the first has finished.
            exec("SELECT pg_advisory_xact_lock(7402)");
            // Sent as is, since the text is already in the server's dialect.
            execServer(ServerCompatibilityFunctions());
            exec("COMMIT");
        }
        const bool exists =
            ValueInt(queryValue("SELECT count(*) FROM pg_namespace WHERE nspname = " + literal(schema_))) > 0;
        // A missing schema is an error unless the caller asked to create it.
        if (!exists && !create) throw Error(SQLITE_CANTOPEN, "não existe o esquema " + schema_ + " no servidor");
        if (!exists) exec("CREATE SCHEMA IF NOT EXISTS " + QuoteIdentifier(schema_));
        // Unqualified names resolve first in the company schema, then in public where the
        // compatibility functions live.
        exec("SET search_path TO " + QuoteIdentifier(schema_) + ", public");
    } catch (...) {
        PQfinish(conn_);
        conn_ = nullptr;
        throw;
    }
}

PgConnection::~PgConnection() {
    if (conn_) PQfinish(conn_);
}

std::string PgConnection::location() const {
    const char* host = PQhost(conn_);
    const char* db = PQdb(conn_);
    // For example host "db1", database "tav" and schema "empresa1" give "db1/tav/empresa1"; a
    // missing host or database leaves its part empty.
    return std::string(host ? host : "") + "/" + (db ? db : "") + "/" + schema_;
}

void PgConnection::failWith(const char* state, const std::string& message) const {
    std::string text = message;
    // libpq ends its messages with a newline, which is trimmed off.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    // When the connection itself is gone the clerk is told that nothing being saved was saved,
    // with the server's text kept in parentheses.
    if (PQstatus(conn_) != CONNECTION_OK)
        text = "A ligação ao servidor de base de dados perdeu-se: nada do que estava a ser gravado ficou "
               "gravado. Verifique a rede e tente novamente. (" +
               text + ")";
    throw Error(codeOf(state), text, state ? state : "");
}

std::string PgConnection::adapt(const std::string& sql, std::vector<std::string>& parameterNames) {
    // Keyed by the program's exact text; the unique-key callback is consulted only on the first
    // adaptation of a given text.
    auto it = adapted_.find(sql);
    if (it == adapted_.end()) {
        ServerText t = ToServerSql(sql, commonSchema_, [this](const std::string& table) { return uniqueKey(table); });
        it = adapted_.emplace(sql, std::make_pair(std::move(t.sql), std::move(t.parameters))).first;
    }
    parameterNames = it->second.second;
    return it->second.first;
}

std::unique_ptr<StatementImpl> PgConnection::prepare(const std::string& sql) {
    return std::make_unique<PgStatement>(*this, sql);
}

void PgConnection::exec(const std::string& sql) {
    std::vector<std::string> names;
    // Parameter names are not needed: exec takes no parameters.
    execServer(adapt(sql, names));
}

void PgConnection::execServer(const std::string& text) {
    // PQexec accepts several statements separated by semicolons, which exec relies on.
    PGresult* r = PQexec(conn_, text.c_str());
    const auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    // An empty query, such as a text holding only comments, is not an error.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY) {
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
        const std::string s = state ? state : "";
        if (r) PQclear(r);
        failWith(s.c_str(), message);
    }
    const char* tuples = PQcmdTuples(r);
    if (tuples && *tuples) changes_ = std::atoll(tuples);
    PQclear(r);
}

std::int64_t PgConnection::lastInsertId() {
    try {
        // lastval() fails when no sequence has been used in this session; that case reads as 0.
        return ValueInt(queryValue("SELECT lastval()"));
    } catch (const Error&) {
        return 0;
    }
}

bool PgConnection::inTransaction() const {
    // Any state other than idle, including a failed transaction, counts as inside one.
    return PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

void PgConnection::beginWrite() {
    exec("BEGIN");
    // A row another station holds is waited for as long as the company's lock.
    exec("SET LOCAL lock_timeout = " + std::to_string(busyTimeoutMs_));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs_);
    // The lock key is derived from the company schema name, so each company has its own write
    // lock, released at commit or rollback.
    const std::string take = "SELECT pg_try_advisory_xact_lock(hashtext(" + literal(schema_) + "))";
    for (;;) {
        if (ValueInt(queryValue(take)) == 1) return;
        if (std::chrono::steady_clock::now() >= until) break;
        // Polls every 25 ms; with a busy timeout of 5000 ms that is about 200 attempts before
        // giving up.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    try {
        exec("ROLLBACK");
    } catch (const Error&) {
    }
    // The same code and SQLSTATE as a server lock timeout, so callers see one message for both.
    throw Error(SQLITE_BUSY, "database is locked", "55P03");
}

std::string PgConnection::schemaOf(const std::string& given) const {
    // Empty and "main" mean the company schema, "comum" the common one, "memory" and "temp" the
    // session's temporary tables; any other name is lower-cased.
    if (given.empty() || given == "main") return schema_;
    if (lowerName(given) == "comum") return commonSchema_;
    if (lowerName(given) == "memory" || lowerName(given) == "temp") return "pg_temp";
    return lowerName(given);
}

bool PgConnection::tableExists(const std::string& table, const std::string& schema) {
    const std::string s = schemaOf(schema);
    // Temporary tables live in this session's own temporary schema, found with
    // pg_my_temp_schema().
    if (s == "pg_temp")
        return ValueInt(queryValue("SELECT count(*) FROM pg_class WHERE relnamespace = pg_my_temp_schema() "
                                   "AND relname = lower(?)",
                                   {Value{table}})) > 0;
    return ValueInt(queryValue("SELECT count(*) FROM information_schema.tables WHERE table_schema = ? AND "
                               "table_name = lower(?)",
                               {Value{s}, Value{table}})) > 0;
}

bool PgConnection::columnExists(const std::string& table, const std::string& column) {
    // Only the company schema is searched.
    return ValueInt(queryValue("SELECT count(*) FROM information_schema.columns WHERE table_schema = ? AND "
                               "table_name = lower(?) AND column_name = lower(?)",
                               {Value{schema_}, Value{table}, Value{column}})) > 0;
}

std::vector<std::string> PgConnection::columns(const std::string& table) {
    Statement q(*this, "SELECT column_name FROM information_schema.columns WHERE table_schema = ? AND "
                       "table_name = lower(?) AND column_name <> 'rowid' ORDER BY ordinal_position");
    q.bind(1, schema_);
    q.bind(2, table);
    std::vector<std::string> out;
    while (q.executeStep())
        out.push_back(programSpelling(q.getColumn(0).getString(), {}));
    return out;
}

std::vector<std::string> PgConnection::uniqueKey(const std::string& table) {
    const std::string key = lowerName(table);
    auto it = uniqueKeys_.find(key);
    // Results are cached per lower-cased name, empty ones included, for the connection's lifetime.
    if (it != uniqueKeys_.end()) return it->second;
    std::vector<std::string> cols;
    // The first unique index of the table in the search path (temporary tables first).
    PGresult* r = nullptr;
    {
        const std::string sql = "SELECT a.attname FROM pg_index i JOIN pg_class t ON t.oid = i.indrelid "
                                "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = ANY(i.indkey) "
                                "WHERE i.indisunique AND t.oid = to_regclass($1) AND i.indexrelid = ("
                                "SELECT min(j.indexrelid) FROM pg_index j WHERE j.indrelid = t.oid AND j.indisunique) "
                                "ORDER BY array_position(i.indkey::int2[], a.attnum)";
        // Quoted so that to_regclass reads the lower-cased name exactly.
        const std::string name = QuoteIdentifier(key);
        const char* p[1] = {name.c_str()};
        r = PQexecParams(conn_, sql.c_str(), 1, nullptr, p, nullptr, nullptr, 0);
    }
    // A failing lookup leaves the key empty.
    if (r && PQresultStatus(r) == PGRES_TUPLES_OK)
        for (int i = 0; i < PQntuples(r); ++i)
            cols.push_back(PQgetvalue(r, i, 0));
    if (r) PQclear(r);
    uniqueKeys_[key] = cols;
    return cols;
}

void PgConnection::dropSchema() {
    // CASCADE removes every table and object in the schema along with it.
    exec("DROP SCHEMA IF EXISTS " + QuoteIdentifier(schema_) + " CASCADE");
}

} // namespace tavernix::store::engine
