#include "store/Maintenance.h"

#include <memory>
#include <sqlite3.h>
#include <string>

#include "base/UserError.h"
#include "store/FileErrors.h"
#include "store/MaintenanceJournal.h"
#include "store/PageChecks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <ctime>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tavernix::store {
bool CheckIntegrity(sqlite3* h, int lines, std::string& report) {
    sqlite3_stmt* st = nullptr;
    const std::string pragma = "PRAGMA integrity_check(" + std::to_string(lines) + ")";
    if (sqlite3_prepare_v2(h, pragma.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        report = sqlite3_errmsg(h);
        return false;
    }
    report.clear();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        report += (report.empty() ? "" : "\r\n") + std::string(t ? t : "");
    }
    if (rc != SQLITE_DONE) report += (report.empty() ? "" : "\r\n") + std::string(sqlite3_errmsg(h));
    sqlite3_finalize(st);
    return true;
}

namespace {

namespace fs = std::filesystem;

using Handle = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

Handle openFile(const fs::path& file, int flags) {
    EnablePageChecks();
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    Handle h(raw, sqlite3_close_v2);
    if (raw) sqlite3_extended_result_codes(raw, 1);
    if (rc != SQLITE_OK)
        throw UserError("Não foi possível abrir o ficheiro " + file.string() + ".\r\n\r\n" +
                        (raw ? sqlite3_errmsg(raw) : ""));
    sqlite3_busy_timeout(raw, 3000);
    return h;
}

std::int64_t pragmaInt(sqlite3* h, const char* sql) {
    sqlite3_stmt* st = nullptr;
    std::int64_t v = 0;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

// The first lines of an integrity check; "ok" when sound. Throws when the check cannot run.
std::string integrity(sqlite3* h, const fs::path& file) {
    std::string report;
    if (!CheckIntegrity(h, 20, report))
        throw UserError("O ficheiro " + file.string() + " não é uma base de dados válida ou está danificado.\r\n\r\n" +
                        report);
    return report;
}

struct ProgressState {
    fs::path tmp;
    std::int64_t expected = 1;
    int lastPercent = -1;
    const std::function<void(int)>* callback = nullptr;
    int from = 0, to = 100;
};

int onProgress(void* p) {
    auto* s = static_cast<ProgressState*>(p);
    std::error_code ec;
    const auto size = std::int64_t(fs::file_size(s->tmp, ec));
    if (ec) return 0;
    int pct = s->from + int((s->to - s->from) * std::min<std::int64_t>(size, s->expected) /
                            std::max<std::int64_t>(s->expected, 1));
    if (pct >= s->to) pct = s->to - 1;
    if (pct != s->lastPercent && *s->callback) {
        s->lastPercent = pct;
        (*s->callback)(pct);
    }
    return 0;
}

std::int64_t countWith(sqlite3* h, const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::int64_t n = -1;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

// The rows a table held: counted on the table, or, when a damaged page stops that, on any
// of its indexes that still reads whole (the largest count wins).
std::int64_t countRows(sqlite3* h, const std::string& table, const std::vector<std::string>& indexes) {
    std::int64_t n = countWith(h, "SELECT count(*) FROM \"" + table + "\" NOT INDEXED");
    if (n >= 0) return n;
    for (const auto& index : indexes)
        n = std::max(n, countWith(h, "SELECT count(*) FROM \"" + table + "\" INDEXED BY \"" + index + "\""));
    return n;
}

// The table's columns as a statement reads them, quoted, in order.
std::string columnList(sqlite3_stmt* st) {
    std::string out;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
        std::string name = sqlite3_column_name(st, i);
        std::string quoted = "\"";
        for (char ch : name)
            quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        out += (i ? ", " : "") + quoted + "\"";
    }
    return out;
}

// The first rowid of `table` at or after `from` that can be reached, or nothing (an
// unreadable page is on the way, or no row follows); `failed` tells which.
std::optional<std::int64_t> firstRowidFrom(sqlite3* h, const std::string& table, std::int64_t from, bool& failed) {
    sqlite3_stmt* st = nullptr;
    std::optional<std::int64_t> found;
    failed = true;
    const std::string sql = "SELECT rowid FROM \"" + table + "\" WHERE rowid >= ? ORDER BY rowid LIMIT 1";
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(st, 1, from);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) found = sqlite3_column_int64(st, 0);
        failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    }
    sqlite3_finalize(st);
    return found;
}

// Where reading can go on after an unreadable page met past rowid `last`: the first rowid
// that can be reached beyond it, found by leaps that double and then narrowed down, so that
// the rows of the next sound page are kept. Nothing when no further row can be reached.
std::optional<std::int64_t> resumeAfter(sqlite3* h, const std::string& table, std::int64_t last) {
    std::int64_t bad = last, step = 1;
    std::optional<std::int64_t> good;
    for (int leap = 0; leap < 62; ++leap, step *= 2) {
        if (bad > INT64_MAX - step) return std::nullopt;
        bool failed = false;
        const std::int64_t probe = bad + step;
        const auto row = firstRowidFrom(h, table, probe, failed);
        if (!failed) {
            if (!row) return std::nullopt;
            good = *row;
            // Narrow between the last probe that failed and this one.
            std::int64_t lo = bad, hi = probe;
            while (hi - lo > 1) {
                const std::int64_t mid = lo + (hi - lo) / 2;
                bool midFailed = false;
                const auto r = firstRowidFrom(h, table, mid, midFailed);
                if (midFailed) {
                    lo = mid;
                } else {
                    hi = mid;
                    if (r) good = *r;
                }
            }
            return good;
        }
        bad = probe;
    }
    return std::nullopt;
}

// The file cannot be worked on now (another station has it, it may only be read, another
// operation of the folder runs); a conversion waits for the next opening.
struct NotNow : UserError {
    using UserError::UserError;
};

// The objects of a file's schema, in the order they were made.
struct SchemaObject {
    std::string type, name, table, sql;
};

struct Schema {
    std::vector<SchemaObject> tables, others; // others: indexes, triggers, views
    std::map<std::string, std::vector<std::string>> indexesOf;
    bool hasSequence = false;
};

// Throws when the list of tables cannot be read (the file is then past repairing).
Schema readSchema(sqlite3* h, const fs::path& file) {
    Schema schema;
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid";
    const bool prepared = sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK;
    int rc = SQLITE_ERROR;
    while (prepared && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        auto text = [&](int i) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            return std::string(t ? t : "");
        };
        SchemaObject o{text(0), text(1), text(2), text(3)};
        if (o.name == "sqlite_sequence") {
            schema.hasSequence = true;
            continue;
        }
        if (o.name.rfind("sqlite_", 0) == 0) continue;
        if (o.type == "index") schema.indexesOf[o.table].push_back(o.name);
        (o.type == "table" ? schema.tables : schema.others).push_back(std::move(o));
    }
    const std::string why = sqlite3_errmsg(h);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE || schema.tables.empty())
        throw UserError("O ficheiro " + file.filename().string() +
                        " está demasiado danificado para ser reparado (a lista das tabelas não se lê); não foi "
                        "alterado.\r\nReponha a última cópia de segurança.\r\n\r\nFicheiro: " +
                        file.string() + "\r\n\r\n" + why);
    return schema;
}

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char ch : name)
        out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
}

void execOrThrow(sqlite3* h, const std::string& sql, const fs::path& file) {
    if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw UserError(FileProblemMessage(ClassifyFileError(sqlite3_extended_errcode(h)), file, sqlite3_errmsg(h)));
}

void syncFile(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The new file: its first page, with the reserved bytes, on the disk before any other page,
// so the checksum layer seals every page written after it; then the tables, empty.
void createSealed(sqlite3* source, const fs::path& tmp, int pageSize, const Schema& schema) {
    std::error_code ec;
    fs::remove(tmp, ec);
    Handle out = openFile(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3* o = out.get();
    const std::string encoding = [&] {
        sqlite3_stmt* st = nullptr;
        std::string e = "UTF-8";
        if (sqlite3_prepare_v2(source, "PRAGMA main.encoding", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            e = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return e;
    }();
    execOrThrow(o,
                "PRAGMA page_size=" + std::to_string(pageSize) + "; PRAGMA encoding='" + encoding +
                    "'; PRAGMA journal_mode=OFF",
                tmp);
    RequestPageChecks(o);
    execOrThrow(o, "PRAGMA user_version=" + std::to_string(pragmaInt(source, "PRAGMA main.user_version")), tmp);
    if (!HasPageChecks(o)) throw UserError("Não foi possível preparar a cópia " + tmp.string() + ".");
    std::string create = "BEGIN;";
    for (const auto& t : schema.tables)
        create += t.sql + ";";
    execOrThrow(o,
                create + "PRAGMA application_id=" + std::to_string(pragmaInt(source, "PRAGMA main.application_id")) +
                    "; COMMIT;",
                tmp);
}

// The indexes, triggers and views, made once the rows are in; a unique index the salvaged
// rows of a damaged file break is left out when `strict` is off (rebuilt or told at the next
// upgrade), and throws otherwise.
void finishSchema(const fs::path& tmp, const Schema& schema, bool strict) {
    Handle out = openFile(tmp, SQLITE_OPEN_READWRITE);
    sqlite3* o = out.get();
    execOrThrow(o, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", tmp);
    for (const auto& x : schema.others)
        if (sqlite3_exec(o, x.sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK && strict)
            throw UserError("Não foi possível refazer " + x.name + " na cópia " + tmp.string() + ": " +
                            sqlite3_errmsg(o));
    execOrThrow(o, "COMMIT", tmp);
    out.reset();
    syncFile(tmp);
}

// The rowid as a statement may name it: the table's columns may hide any of the three names.
std::optional<std::string> rowidName(sqlite3* h, const std::string& table, const std::string& sql) {
    std::string upper = sql;
    for (auto& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find("WITHOUT ROWID") != std::string::npos) return std::nullopt;
    std::vector<std::string> columns;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, ("SELECT name FROM pragma_table_info(" + quoted(table) + ")").c_str(), -1, &st,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string c = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            for (auto& ch : c)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            columns.push_back(c);
        }
    sqlite3_finalize(st);
    for (const char* name : {"rowid", "_rowid_", "oid"})
        if (std::find(columns.begin(), columns.end(), name) == columns.end()) return std::string(name);
    return std::nullopt;
}

std::string columnsOf(sqlite3* h, const std::string& table) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(h, ("SELECT * FROM " + quoted(table) + " LIMIT 0").c_str(), -1, &st, nullptr) == SQLITE_OK)
        out = columnList(st);
    sqlite3_finalize(st);
    return out;
}

using Counts = std::map<std::string, std::int64_t>;

// Every row of every table of a sound source, through an attachment of the new file, with the
// rowids kept. Returns the rows each table held.
Counts copyRows(sqlite3* h, const fs::path& file, const fs::path& tmp, const Schema& schema, ProgressState& state) {
    Counts counts;
    for (const auto& t : schema.tables) {
        const std::int64_t n = countWith(h, "SELECT count(*) FROM " + quoted(t.name));
        if (n < 0)
            throw UserError(
                FileProblemMessage(ClassifyFileError(sqlite3_extended_errcode(h)), file, sqlite3_errmsg(h)));
        counts[t.name] = n;
    }
    sqlite3_stmt* attach = nullptr;
    sqlite3_prepare_v2(h, "ATTACH DATABASE ? AS copia", -1, &attach, nullptr);
    const std::string t = tmp.string();
    sqlite3_bind_text(attach, 1, t.c_str(), int(t.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(attach);
    sqlite3_finalize(attach);
    if (rc != SQLITE_DONE) throw UserError("Não foi possível abrir a cópia " + tmp.string() + ": " + sqlite3_errmsg(h));
    try {
        execOrThrow(h, "PRAGMA copia.journal_mode=OFF; PRAGMA copia.synchronous=OFF; BEGIN", tmp);
        sqlite3_progress_handler(h, 4000, onProgress, &state);
        for (const auto& table : schema.tables) {
            const std::string cols = columnsOf(h, table.name);
            const auto id = rowidName(h, table.name, table.sql);
            const std::string list = id ? *id + ", " + cols : cols;
            execOrThrow(h,
                        "INSERT INTO copia." + quoted(table.name) + " (" + list + ") SELECT " + list + " FROM main." +
                            quoted(table.name),
                        file);
        }
        if (schema.hasSequence)
            execOrThrow(h,
                        "DELETE FROM copia.sqlite_sequence; INSERT INTO copia.sqlite_sequence SELECT * FROM "
                        "main.sqlite_sequence",
                        file);
        FileOperationPoint("copia");
        execOrThrow(h, "COMMIT", tmp);
    } catch (...) {
        sqlite3_progress_handler(h, 0, nullptr, nullptr);
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_exec(h, "DETACH DATABASE copia", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_progress_handler(h, 0, nullptr, nullptr);
    sqlite3_exec(h, "DETACH DATABASE copia", nullptr, nullptr, nullptr);
    return counts;
}

struct TableCountPair {
    std::string table;
    std::int64_t before = -1; // -1: the damaged file could not tell
    std::int64_t after = 0;
};

// Copies what can be read of every table of a damaged file into the new file, row by row in
// rowid order, so that reading goes on past a page that cannot be read: the rows on it are
// lost and counted, the rows after it are kept.
std::vector<TableCountPair> salvageRows(sqlite3* h, const fs::path& tmp, const Schema& schema,
                                        const std::function<void(int)>& report) {
    std::vector<TableCountPair> counts;
    Handle out = openFile(tmp, SQLITE_OPEN_READWRITE);
    sqlite3* o = out.get();
    execOrThrow(o, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", tmp);
    std::size_t done = 0;
    for (const auto& table : schema.tables) {
        const std::string& name = table.name;
        auto idx = schema.indexesOf.find(name);
        TableCountPair c{
            name, countRows(h, name, idx == schema.indexesOf.end() ? std::vector<std::string>{} : idx->second), 0};
        sqlite3_stmt* rd = nullptr;
        sqlite3_stmt* ids = nullptr;
        const std::string select = "SELECT * FROM " + quoted(name) + " WHERE rowid >= ? ORDER BY rowid";
        const std::string rowid = "SELECT rowid FROM " + quoted(name) + " WHERE rowid >= ? ORDER BY rowid";
        if (sqlite3_prepare_v2(h, select.c_str(), -1, &rd, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(h, rowid.c_str(), -1, &ids, nullptr) == SQLITE_OK) {
            const int n = sqlite3_column_count(rd);
            std::string marks;
            for (int i = 0; i < n; ++i)
                marks += i ? ",?" : "?";
            sqlite3_stmt* wr = nullptr;
            const std::string insert =
                "INSERT INTO " + quoted(name) + " (rowid, " + columnList(rd) + ") VALUES (?," + marks + ")";
            if (sqlite3_prepare_v2(o, insert.c_str(), -1, &wr, nullptr) == SQLITE_OK) {
                std::optional<std::int64_t> from = INT64_MIN;
                while (from) {
                    sqlite3_reset(rd);
                    sqlite3_reset(ids);
                    sqlite3_bind_int64(rd, 1, *from);
                    sqlite3_bind_int64(ids, 1, *from);
                    std::optional<std::int64_t> last;
                    int rc;
                    // The rowid walk runs beside the row walk: the row's own columns may not
                    // include it (a column named like it hides it).
                    while ((rc = sqlite3_step(rd)) == SQLITE_ROW && sqlite3_step(ids) == SQLITE_ROW) {
                        last = sqlite3_column_int64(ids, 0);
                        sqlite3_bind_int64(wr, 1, *last);
                        for (int i = 0; i < n; ++i)
                            sqlite3_bind_value(wr, i + 2, sqlite3_column_value(rd, i));
                        if (sqlite3_step(wr) == SQLITE_DONE) ++c.after;
                        sqlite3_reset(wr);
                    }
                    if (rc == SQLITE_DONE) break;
                    from = resumeAfter(h, name, last ? *last : *from);
                }
            }
            sqlite3_finalize(wr);
        }
        sqlite3_finalize(ids);
        sqlite3_finalize(rd);
        counts.push_back(c);
        report(10 + int(70 * ++done / schema.tables.size()));
    }
    if (schema.hasSequence) {
        sqlite3_stmt* rd = nullptr;
        sqlite3_stmt* wr = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT name, seq FROM sqlite_sequence", -1, &rd, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(o, "INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)", -1, &wr, nullptr) ==
                SQLITE_OK)
            while (sqlite3_step(rd) == SQLITE_ROW) {
                sqlite3_bind_value(wr, 1, sqlite3_column_value(rd, 0));
                sqlite3_bind_value(wr, 2, sqlite3_column_value(rd, 1));
                sqlite3_step(wr);
                sqlite3_reset(wr);
            }
        sqlite3_finalize(rd);
        sqlite3_finalize(wr);
    }
    execOrThrow(o, "COMMIT", tmp);
    return counts;
}

// The copy is put in place only when every page carries a checksum that holds, every table
// has the rows it should and the engine's full integrity check passes.
void verifyCopy(const fs::path& file, const fs::path& tmp, int pageSize, const Counts& expected) {
    auto refuse = [&](const std::string& why) {
        throw UserError("A cópia nova do ficheiro " + file.string() + " não passou a verificação (" + why +
                        "); o ficheiro não foi alterado.");
    };
    const PageScan scan = ScanPages(tmp);
    if (!scan.allVerified() || scan.pageSize != pageSize)
        refuse(std::to_string(scan.failed.size() + scan.unsealed.size()) + " páginas sem verificação válida");
    Handle copy = openFile(tmp, SQLITE_OPEN_READONLY);
    std::string check;
    if (!CheckIntegrity(copy.get(), 20, check) || check != "ok") refuse("verificação de integridade: " + check);
    for (const auto& [table, rows] : expected) {
        const std::int64_t n = countWith(copy.get(), "SELECT count(*) FROM " + quoted(table));
        if (n != rows)
            refuse("a tabela " + table + " tem " + std::to_string(n) + " registos em vez de " + std::to_string(rows));
    }
}

// Holds the file for this process until the copy is in place: the engine's exclusive lock.
// A first page that fails its check would stop it; the lock is then taken again with the
// verification off (the layer takes its settings from the first page it reads, so it can only
// be switched off once that page was read).
thread_local std::string lockError;
thread_local int lockCode = 0;

Handle holdFile(const fs::path& file, int busyMs, bool& locked) {
    Handle h = openFile(file, SQLITE_OPEN_READWRITE);
    sqlite3* raw = h.get();
    sqlite3_busy_timeout(raw, busyMs);
    sqlite3_exec(raw, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    int code = SQLITE_OK;
    std::string detail;
    auto lock = [&] {
        const bool ok = sqlite3_exec(raw, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok) {
            code = sqlite3_extended_errcode(raw);
            detail = sqlite3_errmsg(raw);
            if (!sqlite3_get_autocommit(raw)) sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return ok;
    };
    locked = lock();
    if (!locked && ClassifyFileError(code) == FileProblem::Damaged) {
        sqlite3_exec(raw, "PRAGMA checksum_verification=OFF", nullptr, nullptr, nullptr);
        locked = lock();
    }
    if (!locked) {
        const FileProblem kind = ClassifyFileError(code);
        if (kind == FileProblem::InUse || kind == FileProblem::ReadOnly)
            throw NotNow(FileProblemMessage(kind, file, detail));
        lockError = FileProblemMessage(kind, file, detail);
        lockCode = code;
    }
    return h;
}

void setVerification(sqlite3* h, bool on) {
    sqlite3_exec(h, on ? "PRAGMA checksum_verification=ON" : "PRAGMA checksum_verification=OFF", nullptr, nullptr,
                 nullptr);
}

enum class Kind { Repair, Compaction, Conversion };

std::string lostText(const std::vector<TableCountPair>& counts) {
    std::string lost;
    for (const auto& c : counts) {
        if (c.before >= 0 && c.after >= c.before) continue;
        lost += "\r\n   " + c.table + ": " +
                (c.before < 0
                     ? std::to_string(c.after) + " registos recuperados (o número original não se pôde ler)"
                     : std::to_string(c.before - c.after) + " de " + std::to_string(c.before) + " registos perdidos");
    }
    return lost;
}

std::string pagesText(std::size_t n) {
    return n == 1 ? "1 página" : std::to_string(n) + " páginas";
}

// The one path of repair, compaction and conversion: see Maintenance.h.
// Returns what the operation has to tell besides success; empty when nothing.
std::string rewrite(const fs::path& file, const std::function<void(int)>& progress, Kind kind) {
    std::error_code ec;
    if (!fs::exists(file, ec)) throw UserError("Ficheiro não encontrado: " + file.string());
    // An empty file would "repair" into an empty database under the company's name.
    if (fs::file_size(file, ec) == 0 && !ec) throw UserError(FileProblemMessage(FileProblem::Empty, file));
    auto report = [&](int pct) {
        if (progress) progress(pct);
    };
    report(0);
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const std::string name = file.filename().string();
    const FileOperation op = kind == Kind::Repair       ? FileOperation::Repair
                             : kind == Kind::Compaction ? FileOperation::Compaction
                                                        : FileOperation::Conversion;
    std::optional<OperationJournal> started;
    try {
        started.emplace(folder, op);
    } catch (const UserError& e) {
        throw NotNow(e.what());
    }
    OperationJournal& journal = *started;
    const fs::path tmp = folder / (name + ".tmp"), scratch = folder / (name + ".tmp-origem");
    journal.addTemporary(tmp.filename().string());
    journal.addTemporary(scratch.filename().string());
    journal.addTemporary(tmp.filename().string() + "-journal");
    journal.addTemporary(scratch.filename().string() + "-journal");

    bool locked = false;
    Handle held = holdFile(file, kind == Kind::Conversion ? 250 : 3000, locked);
    const PageScan scan = ScanPages(file);
    auto notADatabase = [&] {
        return UserError("O ficheiro " + name +
                         " não é uma base de dados do programa; não foi alterado.\r\nReponha a última cópia de "
                         "segurança.\r\n\r\nFicheiro: " +
                         file.string());
    };
    if (!scan.isDatabase) throw notADatabase();
    // A header changed to another valid page size can keep the engine out; that file is
    // useless to any other station too, so the lock it could not give is not needed.
    if (!locked && !scan.headerAltered()) {
        if ((lockCode & 0xff) == SQLITE_NOTADB) throw notADatabase();
        throw UserError(lockError);
    }
    const std::string damagedHere =
        "O ficheiro " + name + " está danificado (" +
        (scan.headerAltered() ? std::string("o cabeçalho foi alterado")
                              : pagesText(scan.failed.size() + scan.unsealed.size()) + " sem verificação válida") +
        ")";
    if (kind == Kind::Compaction && scan.checksums && !scan.allVerified())
        throw UserError(damagedHere + "; não foi comprimido.\r\nRepare-o primeiro em \"Verificar e reparar\".");
    // Pages without their checksum and nothing else wrong are what an earlier conversion left:
    // the rows on them are read as they are. Anything else is for the repair.
    const bool unsealedOnly = scan.checksums && !scan.headerAltered() && scan.failed.empty() && !scan.unsealed.empty();
    if (kind == Kind::Conversion && scan.checksums && !unsealedOnly)
        throw UserError(damagedHere + "; não foi convertido.\r\nRepare-o em \"Verificar e reparar\".");

    // What the rows are read through: the file itself, or a working copy whose header was put
    // back and whose unsealed pages were sealed, so that only the pages that fail stay unread.
    Handle workingCopy(nullptr, sqlite3_close_v2);
    sqlite3* h = held.get();
    PageScan readScan = scan;
    if (scan.checksums && (scan.headerAltered() || (!scan.unsealed.empty() && !unsealedOnly))) {
        fs::copy_file(file, scratch, fs::copy_options::overwrite_existing, ec);
        if (ec) throw UserError("Não foi possível copiar o ficheiro " + file.string() + ".\r\n\r\n" + ec.message());
        SealPages(scratch, scan);
        readScan = ScanPages(scratch);
        workingCopy = openFile(scratch, SQLITE_OPEN_READWRITE);
        h = workingCopy.get();
        sqlite3_exec(h, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    }
    setVerification(h, !unsealedOnly);

    const std::string check = integrity(h, file);
    const bool sound = check == "ok" && readScan.failed.empty();
    if (kind != Kind::Repair && !sound)
        throw UserError("O ficheiro " + name + " está danificado; não foi " +
                        (kind == Kind::Compaction ? "comprimido" : "convertido") +
                        ".\r\nRepare-o em \"Verificar e reparar\".\r\n\r\n" + check);
    report(10);

    const Schema schema = readSchema(h, file);
    const int pageSize = scan.pageSize;
    createSealed(h, tmp, pageSize, schema);
    Counts expected;
    std::vector<TableCountPair> salvaged;
    if (sound) {
        ProgressState state;
        state.tmp = tmp;
        state.callback = &progress;
        state.from = 10;
        state.to = 80;
        state.expected =
            std::max<std::int64_t>(1, (pragmaInt(h, "PRAGMA page_count") - pragmaInt(h, "PRAGMA freelist_count")) *
                                          pragmaInt(h, "PRAGMA page_size"));
        expected = copyRows(h, file, tmp, schema, state);
    } else {
        salvaged = salvageRows(h, tmp, schema, report);
        for (const auto& c : salvaged)
            expected[c.table] = c.after;
    }
    finishSchema(tmp, schema, sound);
    report(85);
    FileOperationPoint("verificar");
    verifyCopy(file, tmp, pageSize, expected);
    workingCopy.reset();
    report(95);
    FileOperationPoint("copiado");

    // A file that was not sound or not fully verified stays beside the new one, dated.
    const bool plain = sound && !scan.headerAltered() && scan.unsealed.empty();
    const std::string kept =
        plain || kind != Kind::Repair ? std::string() : DatedName(file.filename().string(), "danificado");
    journal.replace({{name, tmp.filename().string(), kept, !kept.empty()}});
    journal.finish();
    held.reset();
    report(100);

    const std::string where =
        kept.empty() ? std::string() : "\r\n\r\nO ficheiro danificado foi guardado como " + kept + ".";
    if (kind == Kind::Conversion) {
        return unsealedOnly ? "O ficheiro " + name + " tinha " + pagesText(scan.unsealed.size()) +
                                  " sem verificação, deixadas por uma conversão anterior; foi recuperado com "
                                  "todos os registos e tem agora verificação em todas as páginas."
                            : std::string();
    }
    if (kind == Kind::Compaction || plain) return {};
    const std::string lost = lostText(salvaged);
    std::string what;
    if (scan.headerAltered()) what += "o cabeçalho tinha sido alterado";
    if (!readScan.failed.empty())
        what += (what.empty() ? "" : "; ") + pagesText(readScan.failed.size()) + " não passaram a verificação";
    if (!scan.unsealed.empty())
        what += (what.empty() ? "" : "; ") + pagesText(scan.unsealed.size()) + " não tinham verificação";
    if (!scan.checksums) what += (what.empty() ? "" : "; ") + std::string("as páginas não tinham verificação");
    if (what.empty()) what = "a verificação de integridade falhou";
    if (!lost.empty())
        throw UserError("O ficheiro " + name + " estava danificado (" + what + "). A reparação não recuperou tudo:" +
                        lost + where + "\r\nVerifique os dados ou reponha a última cópia de segurança.");
    const bool everyPageVerified = scan.checksums && readScan.failed.empty() && scan.unsealed.empty();
    return "O ficheiro " + name + " estava danificado (" + what + ") e foi reparado " +
           (everyPageVerified ? std::string("sem perda de registos.")
                              : std::string("com todos os registos que as tabelas contavam; os registos das "
                                            "páginas sem verificação não puderam ser confirmados.")) +
           where;
}

} // namespace

std::string RepairDatabaseFile(const fs::path& file, const std::function<void(int)>& progress) {
    return rewrite(file, progress, Kind::Repair);
}

std::string CompactDatabaseFile(const fs::path& file, const std::function<void(int)>& progress) {
    return rewrite(file, progress, Kind::Compaction);
}

std::optional<std::string> ConvertDatabaseFile(const fs::path& file) {
    try {
        return rewrite(file, {}, Kind::Conversion);
    } catch (const NotNow&) {
        return std::nullopt;
    }
}

} // namespace tavernix::store
