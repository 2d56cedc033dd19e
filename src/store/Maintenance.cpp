#include "store/Maintenance.h"

#include <memory>
#include <sqlite3.h>
#include <string>

#include "base/UserError.h"
#include "store/FileErrors.h"
#include "store/PageChecks.h"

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

std::string today() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d-%H%M%S", &tm);
    return buf;
}

struct TableCount {
    std::string table;
    std::int64_t before = -1; // -1: the damaged file could not tell
    std::int64_t after = 0;
};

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

thread_local std::string repairNote;

// Copies what can be read of every table of a damaged file into `tmp`, keeps the damaged
// original beside it under a dated name and puts the copy in its place. Throws UserError
// (after the swap) listing every table that lost rows, so that the loss is never silent.
void salvage(sqlite3* h, const fs::path& file, const fs::path& tmp, const std::function<void(int)>& report) {
    std::vector<std::pair<std::string, std::string>> tables, indexes; // name, sql
    std::map<std::string, std::vector<std::string>> indexesOf;
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h,
                               "SELECT type, name, sql, tbl_name FROM sqlite_master WHERE sql IS NOT NULL AND name NOT "
                               "LIKE 'sqlite_%'",
                               -1, &st, nullptr) != SQLITE_OK)
            throw UserError("O ficheiro " + file.filename().string() +
                            " está demasiado danificado para ser reparado; não foi alterado."
                            "\r\nReponha a última cópia de segurança.\r\n\r\nFicheiro: " +
                            file.string());
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            (type == "table" ? tables : indexes).emplace_back(name, sql);
            if (type == "index") indexesOf[reinterpret_cast<const char*>(sqlite3_column_text(st, 3))].push_back(name);
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE || tables.empty())
            throw UserError(
                "O ficheiro " + file.filename().string() +
                " está demasiado danificado para ser reparado (a lista das "
                "tabelas não se lê); não foi alterado.\r\nReponha a última cópia de segurança.\r\n\r\nFicheiro: " +
                file.string());
    }
    std::error_code ec;
    fs::remove(tmp, ec);
    std::vector<TableCount> counts;
    {
        Handle out = openFile(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3* o = out.get();
        RequestPageChecks(o);
        sqlite3_exec(o, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
        for (const auto& [name, sql] : tables)
            if (sqlite3_exec(o, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                throw UserError("Não foi possível reparar o ficheiro " + file.string() + ": " + sqlite3_errmsg(o));
        std::size_t done = 0;
        for (const auto& [name, sql] : tables) {
            TableCount c{name, countRows(h, name, indexesOf[name]), 0};
            sqlite3_stmt* rd = nullptr;
            // In rowid order, so that reading can go on past a page that cannot be read (a
            // wrong checksum, a broken page): the rows on it are lost and counted, the
            // rows after it are kept.
            const std::string select = "SELECT * FROM \"" + name + "\" WHERE rowid >= ? ORDER BY rowid";
            const std::string rowid = "SELECT rowid FROM \"" + name + "\" WHERE rowid >= ? ORDER BY rowid";
            sqlite3_stmt* ids = nullptr;
            if (sqlite3_prepare_v2(h, select.c_str(), -1, &rd, nullptr) == SQLITE_OK &&
                sqlite3_prepare_v2(h, rowid.c_str(), -1, &ids, nullptr) == SQLITE_OK) {
                const int n = sqlite3_column_count(rd);
                std::string marks;
                for (int i = 0; i < n; ++i)
                    marks += i ? ",?" : "?";
                sqlite3_stmt* wr = nullptr;
                const std::string insert =
                    "INSERT INTO \"" + name + "\" (rowid, " + columnList(rd) + ") VALUES (?," + marks + ")";
                if (sqlite3_prepare_v2(o, insert.c_str(), -1, &wr, nullptr) == SQLITE_OK) {
                    std::optional<std::int64_t> from = INT64_MIN;
                    while (from) {
                        sqlite3_reset(rd);
                        sqlite3_reset(ids);
                        sqlite3_bind_int64(rd, 1, *from);
                        sqlite3_bind_int64(ids, 1, *from);
                        std::optional<std::int64_t> last;
                        int rc;
                        // The rowid walk runs beside the row walk: the row's own columns
                        // may not include it (a column named like it hides it).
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
            report(10 + int(80 * ++done / tables.size()));
        }
        // Indexes last; a unique one the salvaged rows break is left out (rebuilt at the
        // next upgrade or told then).
        for (const auto& [name, sql] : indexes)
            sqlite3_exec(o, sql.c_str(), nullptr, nullptr, nullptr);
        if (sqlite3_exec(o, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw UserError(
                FileProblemMessage(ClassifyFileError(sqlite3_extended_errcode(o)), file, sqlite3_errmsg(o)));
        if (integrity(o, tmp) != "ok")
            throw UserError("O ficheiro " + file.filename().string() +
                            " está danificado e não foi possível repará-lo; não foi "
                            "alterado.\r\nReponha a última cópia de segurança.\r\n\r\nFicheiro: " +
                            file.string());
    }
    // The damaged original stays beside the repaired file, under the date of the repair.
    const fs::path kept =
        file.parent_path() / (file.stem().string() + ".danificado-" + today() + file.extension().string());
    fs::rename(file, kept, ec);
    if (ec)
        throw UserError("Não foi possível guardar o ficheiro danificado " + file.string() +
                        " antes de o substituir; nada foi alterado."
                        "\r\n\r\n" +
                        ec.message());
    fs::rename(tmp, file, ec);
    if (ec) {
        std::error_code back;
        fs::rename(kept, file, back);
        throw UserError("Não foi possível substituir o ficheiro " + file.string() +
                        " pela cópia reparada; nada foi alterado."
                        "\r\n\r\n" +
                        ec.message());
    }
    std::string lost;
    for (const auto& c : counts) {
        if (c.before >= 0 && c.after >= c.before) continue;
        lost += "\r\n   " + c.table + ": " +
                (c.before < 0
                     ? std::to_string(c.after) + " registos recuperados (o número original não se pôde ler)"
                     : std::to_string(c.before - c.after) + " de " + std::to_string(c.before) + " registos perdidos");
    }
    const std::string where = "\r\n\r\nO ficheiro danificado foi guardado como " + kept.filename().string() + ".";
    if (!lost.empty())
        throw UserError("O ficheiro " + file.filename().string() +
                        " estava danificado. A reparação não recuperou tudo:" + lost + where +
                        "\r\nVerifique os dados ou reponha a última cópia de segurança.");
    repairNote =
        "O ficheiro " + file.filename().string() + " estava danificado e foi reparado sem perda de registos." + where;
}

void rewrite(const fs::path& file, const std::function<void(int)>& progress, bool repair) {
    std::error_code ec;
    if (!fs::exists(file, ec)) throw UserError("Ficheiro não encontrado: " + file.string());
    // An empty file would "repair" into an empty database under the company's name.
    if (fs::file_size(file, ec) == 0 && !ec) throw UserError(FileProblemMessage(FileProblem::Empty, file));
    const fs::path tmp = file.string() + ".tmp";
    fs::remove(tmp, ec);
    auto report = [&](int pct) {
        if (progress) progress(pct);
    };
    report(0);
    try {
        Handle src = openFile(file, SQLITE_OPEN_READWRITE);
        sqlite3* h = src.get();
        // Hold the file for ourselves until the copy is in place.
        sqlite3_exec(h, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        if (sqlite3_exec(h, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const int code = sqlite3_extended_errcode(h);
            std::string msg = sqlite3_errmsg(h);
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
            if ((code & 0xff) == SQLITE_NOTADB)
                throw UserError("O ficheiro " + file.filename().string() +
                                " não é uma base de dados do programa; não foi alterado."
                                "\r\nReponha a última cópia de segurança.\r\n\r\nFicheiro: " +
                                file.string());
            throw UserError(FileProblemMessage(ClassifyFileError(code), file, msg));
        }
        ProgressState state;
        state.tmp = tmp;
        state.callback = &progress;
        if (repair) {
            const std::string check = integrity(h, file);
            if (check != "ok") {
                // Damaged: salvaged row by row into a new file, counted table by table.
                sqlite3_progress_handler(h, 0, nullptr, nullptr);
                report(10);
                salvage(h, file, tmp, report);
                report(100);
                return;
            }
            report(20);
            // Rebuilt indexes are the usual cure for a damaged index; the rows are copied below.
            sqlite3_exec(h, "REINDEX", nullptr, nullptr, nullptr);
            state.from = 25;
        }
        state.expected =
            std::max<std::int64_t>(1, (pragmaInt(h, "PRAGMA page_count") - pragmaInt(h, "PRAGMA freelist_count")) *
                                          pragmaInt(h, "PRAGMA page_size"));
        // The copy carries page checksums even when the original was made without them.
        RequestPageChecks(h);
        sqlite3_progress_handler(h, 2000, onProgress, &state);
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(h, "VACUUM INTO ?", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            const std::string t = tmp.string();
            sqlite3_bind_text(st, 1, t.c_str(), int(t.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(st);
        }
        const std::string vacuumError = sqlite3_errmsg(h);
        sqlite3_finalize(st);
        sqlite3_progress_handler(h, 0, nullptr, nullptr);
        if (rc != SQLITE_DONE)
            throw UserError("Não foi possível " + std::string(repair ? "reparar" : "comprimir") + " o ficheiro " +
                            file.string() + ".\r\n\r\n" + vacuumError);

        {
            Handle copy = openFile(tmp, SQLITE_OPEN_READONLY);
            const std::string check = integrity(copy.get(), tmp);
            if (check != "ok")
                throw UserError("O ficheiro " + file.string() +
                                " está danificado e não foi possível repará-lo.\r\n\r\n" + check);
        }
        src.reset();
        fs::rename(tmp, file, ec);
        if (ec)
            throw UserError("Não foi possível substituir o ficheiro " + file.string() +
                            " pela cópia reparada.\r\n\r\n" + ec.message());
    } catch (...) {
        fs::remove(tmp, ec);
        throw;
    }
    report(100);
}

} // namespace

void RepairDatabaseFile(const fs::path& file, const std::function<void(int)>& progress) {
    repairNote.clear();
    rewrite(file, progress, true);
}

std::string TakeRepairNote() {
    return std::exchange(repairNote, {});
}
void CompactDatabaseFile(const fs::path& file, const std::function<void(int)>& progress) {
    rewrite(file, progress, false);
}

} // namespace tavernix::store
