#include "utilities/Backups.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>

#include "base/Helpers.h"
#include "base/Identity.h"
#include "base/SafeOutput.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "store/DataModule.h"
#include "store/Maintenance.h"
#include "store/MaintenanceJournal.h"

namespace tavernix::utilities {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kExtractSuffix = ".repor"; // an entry being restored
constexpr const char* kKeptSuffix = ".anterior"; // a data file replaced by a restore
constexpr const char* kUnchanged = "\r\n\r\nOs ficheiros existentes não foram alterados.";

std::string zipError(zip_t* za) {
    return za ? zip_strerror(za) : std::string();
}

std::string zipOpenError(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

double seconds(Clock::time_point a) {
    return std::chrono::duration<double>(Clock::now() - a).count();
}

int percentOf(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return 100;
    return int(std::min<std::uint64_t>(100, done * 100 / total));
}

void reportTotal(const BackupProgress& p, int pct) {
    if (p.total) p.total(pct);
}
void reportFile(const BackupProgress& p, BackupPhase phase, const std::string& name, int pct) {
    if (p.file) p.file(phase, name, pct);
}

// A database file name a restore may write: "DbFirmas.abs" or "FirmaNNN.abs" and other bare
// "*.abs" names of plain letters, digits, "_" and "-".
bool plainDatabaseName(const std::string& name) {
    static const std::regex re(R"([A-Za-z0-9_\-]{1,64}\.abs)", std::regex::icase);
    return std::regex_match(name, re);
}

bool hasTable(sqlite3* h, const char* table) {
    sqlite3_stmt* st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(h, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE", -1, &st,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}

// What makes a file a database of its kind: the common one has the companies, a company's
// its employees. Empty when sound, else why not.
std::string checkHandle(sqlite3* h, const std::string& name) {
    std::string check;
    store::CheckIntegrity(h, 10, check);
    if (check != "ok") return check;
    const bool common = ToUpperPt(name) == "DBFIRMAS.ABS";
    const char* table = common ? "firm" : "func";
    if (!hasTable(h, table)) return std::string("falta a tabela ") + table;
    return {};
}

using Handle = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

std::string checkDatabaseBytes(std::vector<unsigned char>& bytes, const std::string& name) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
    Handle h(raw, sqlite3_close_v2);
    if (!raw) return "sem memória";
    // The buffer stays ours: SQLite reads it in place and never frees or grows it.
    const int rc = sqlite3_deserialize(raw, "main", bytes.data(), sqlite3_int64(bytes.size()),
                                       sqlite3_int64(bytes.size()), SQLITE_DESERIALIZE_READONLY);
    if (rc != SQLITE_OK) return sqlite3_errmsg(raw);
    return checkHandle(raw, name);
}

std::string checkDatabaseFile(const fs::path& file, const std::string& name) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Handle h(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK) return raw ? sqlite3_errmsg(raw) : "não abre";
    return checkHandle(raw, name);
}

// Opened for reading and writing, as a copy or a restore must settle the file's journal
// first; another station's lock is waited for a few seconds before it is told.
Handle openToCopy(const fs::path& file) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Handle h(raw, sqlite3_close_v2);
    if (rc != SQLITE_OK)
        throw UserError("Não foi possível abrir o ficheiro " + file.filename().string() + ".\r\n\r\n" +
                        (raw ? sqlite3_errmsg(raw) : ""));
    sqlite3_busy_timeout(raw, 3000);
    return h;
}

// Holds a file still while it is copied: the read transaction of the returned connection
// keeps every other station from committing into the middle of the copy (it waits, or is
// told the file is in use) until the connection is closed.
Handle holdStill(const fs::path& file) {
    Handle h = openToCopy(file);
    sqlite3* const raw = h.get();
    if (sqlite3_exec(raw, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (sqlite3_errcode(raw) == SQLITE_BUSY)
            throw UserError("O ficheiro " + file.filename().string() +
                            " está a ser usado por outro posto ou programa.\r\n"
                            "Feche o programa nos outros postos e tente novamente.");
        throw UserError("O ficheiro " + file.filename().string() + " da pasta de dados está danificado.\r\n\r\n" +
                        sqlite3_errmsg(raw) +
                        "\r\n\r\nRepare-o em \"Manutenção de ficheiros\" antes de fazer a cópia.");
    }
    return h;
}

// Makes sure no other copy of the program has the file open for writing, and lets SQLite
// finish (roll back) a transaction an earlier crash left in its journal, so that the bytes
// copied are a consistent database.
// A file about to be replaced by a restore may well be damaged (that is why it is restored):
// then only its being in use elsewhere stops the restore.
void settleDatabaseFile(const fs::path& file, bool mustBeSound = true) {
    Handle h = openToCopy(file);
    sqlite3* const raw = h.get();
    if (sqlite3_exec(raw, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const bool busy = sqlite3_errcode(raw) == SQLITE_BUSY;
        const std::string msg = sqlite3_errmsg(raw);
        sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        if (busy)
            throw UserError("O ficheiro " + file.filename().string() +
                            " está a ser usado por outro posto ou programa.\r\n"
                            "Feche o programa nos outros postos e tente novamente.");
        if (!mustBeSound) return;
        throw UserError("O ficheiro " + file.filename().string() +
                        " não é uma base de dados válida ou está danificado.\r\n\r\n" + msg);
    }
}

struct ZipCloser {
    void operator()(zip_t* za) const {
        if (za) zip_discard(za);
    }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

Zip openArchive(const fs::path& archive) {
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        throw UserError("O ficheiro " + archive.string() +
                        " não é uma cópia de segurança válida ou está danificado.\r\n\r\n" + zipOpenError(err));
    return Zip(za);
}

struct WriteState {
    const BackupProgress* progress;
    const std::vector<std::string>* names;
    std::vector<std::uint64_t> sizes;
    std::uint64_t totalBytes = 0;
    int lastFile = -1, lastFilePct = -1, lastTotal = -1;
};

// libzip reports the share of the entries written, each entry one equal part; the bars want
// the current file's share and the bytes of all files.
void onWriteProgress(zip_t*, double fraction, void* data) {
    auto* s = static_cast<WriteState*>(data);
    const std::size_t n = s->names->size();
    if (n == 0) return;
    double pos = std::clamp(fraction, 0.0, 1.0) * double(n);
    std::size_t index = std::min(n - 1, std::size_t(pos));
    const double within = std::clamp(pos - double(index), 0.0, 1.0);
    std::uint64_t done = 0;
    for (std::size_t i = 0; i < index; ++i)
        done += s->sizes[i];
    done += std::uint64_t(within * double(s->sizes[index]));
    const int filePct = fraction >= 1.0 ? 100 : int(within * 100);
    if (int(index) != s->lastFile || filePct != s->lastFilePct) {
        if (int(index) != s->lastFile && s->lastFile >= 0)
            reportFile(*s->progress, BackupPhase::Writing, (*s->names)[std::size_t(s->lastFile)], 100);
        s->lastFile = int(index);
        s->lastFilePct = filePct;
        reportFile(*s->progress, BackupPhase::Writing, (*s->names)[index], filePct);
    }
    const int total = percentOf(done, s->totalBytes);
    if (total != s->lastTotal) {
        s->lastTotal = total;
        reportTotal(*s->progress, total);
    }
}

std::string scopeEntryError(BackupScope scope, const std::string& companyCode, const std::string& name) {
    switch (scope) {
    case BackupScope::CurrentCompany:
        if (name != "Firma" + companyCode + ".abs") return "não é o ficheiro da firma " + companyCode;
        break;
    case BackupScope::CommonFiles:
        if (name != "DbFirmas.abs") return "não é o ficheiro dos dados comuns";
        break;
    case BackupScope::Global:
        break;
    }
    return {};
}

// Extracts every entry under a temporary name in the data folder and checks it. Returns the
// names restored. On any failure the temporary files are removed and UserError is thrown:
// the data files have not been touched.
std::vector<std::string> extractChecked(const fs::path& archive, const fs::path& userData, BackupScope scope,
                                        const std::string& companyCode, const BackupProgress& progress) {
    Zip za = openArchive(archive);
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    if (n <= 0)
        throw UserError("A cópia de segurança " + archive.string() + " não contém nenhum ficheiro." + kUnchanged);

    struct Entry {
        zip_uint64_t index;
        std::string name;
        std::uint64_t size;
    };
    std::vector<Entry> entries;
    std::uint64_t totalBytes = 0;
    // Every name is judged before anything is written.
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            throw UserError("A cópia de segurança " + archive.string() + " está danificada.\r\n\r\n" +
                            zipError(za.get()) + kUnchanged);
        const std::string name = st.name;
        std::string why;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(za.get(), zip_uint64_t(i), 0, &opsys, &attributes);
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name.find(':') != std::string::npos)
            why = "tem um caminho de pasta";
        else if (opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) != 0 &&
                 ((attributes >> 16) & S_IFMT) != S_IFREG)
            why = "não é um ficheiro simples (ligação ou pasta)";
        else if (!plainDatabaseName(name))
            why = "não é um ficheiro de dados do programa";
        else
            why = scopeEntryError(scope, companyCode, name);
        if (!why.empty())
            throw UserError("A cópia de segurança " + archive.string() + " contém o ficheiro \"" + name +
                            "\", que não pode ser reposto: " + why + "." + kUnchanged);
        for (const auto& e : entries)
            if (ToUpperPt(e.name) == ToUpperPt(name))
                throw UserError("A cópia de segurança " + archive.string() + " contém o ficheiro \"" + name +
                                "\" duas vezes." + kUnchanged);
        entries.push_back({zip_uint64_t(i), name, (st.valid & ZIP_STAT_SIZE) ? st.size : 0});
        totalBytes += entries.back().size;
    }

    std::uint64_t done = 0;
    std::vector<char> buffer(1 << 20);
    try {
        for (const auto& e : entries) {
            const fs::path tmp = userData / (e.name + kExtractSuffix);
            reportFile(progress, BackupPhase::Extracting, e.name, 0);
            zip_file_t* zf = zip_fopen_index(za.get(), e.index, 0);
            if (!zf)
                throw UserError("A cópia de segurança " + archive.string() +
                                " está danificada: não é possível ler o ficheiro " + e.name + ".\r\n\r\n" +
                                zipError(za.get()) + kUnchanged);
            std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zf, zip_fclose);
            std::uint64_t written = 0;
            std::error_code gone;
            fs::remove(tmp, gone); // a leftover of an interrupted restore (a link is removed, not followed)
            try {
                // A database extracted never through a link planted at its name, readable by
                // the owner only, and on the disk before it replaces anything.
                SafeOutputFile out(tmp);
                int lastPct = -1;
                for (;;) {
                    const zip_int64_t got = zip_fread(zf, buffer.data(), buffer.size());
                    if (got < 0) {
                        const std::string why = zip_error_strerror(zip_file_get_error(zf));
                        throw UserError("A cópia de segurança " + archive.string() + " está danificada: o ficheiro " +
                                        e.name + " não pode ser lido sem erros.\r\n\r\n" + why + kUnchanged);
                    }
                    if (got == 0) break;
                    out.write(std::string_view(buffer.data(), std::size_t(got)));
                    written += std::uint64_t(got);
                    const int pct = percentOf(written, e.size);
                    if (pct != lastPct) {
                        lastPct = pct;
                        reportFile(progress, BackupPhase::Extracting, e.name, pct);
                        reportTotal(progress, percentOf(done + written, totalBytes));
                    }
                }
                out.commit();
            } catch (const UserError& failure) {
                const std::string why = failure.what();
                if (why.find(kUnchanged) != std::string::npos) throw;
                throw UserError("Não foi possível extrair o ficheiro " + e.name + " para a pasta " + userData.string() +
                                " (o disco pode estar cheio).\r\n\r\n" + why + kUnchanged);
            }
            if (written != e.size)
                throw UserError("A cópia de segurança " + archive.string() + " está danificada: o ficheiro " + e.name +
                                " está incompleto." + kUnchanged);
            done += written;
            reportFile(progress, BackupPhase::Checking, e.name, 0);
            const std::string why = checkDatabaseFile(tmp, e.name);
            if (!why.empty())
                throw UserError("A cópia de segurança " + archive.string() + " está danificada: o ficheiro " + e.name +
                                " não é uma base de dados íntegra.\r\n\r\n" + why + kUnchanged);
            reportFile(progress, BackupPhase::Checking, e.name, 100);
        }
    } catch (...) {
        std::error_code ec;
        for (const auto& e : entries)
            fs::remove(userData / (e.name + kExtractSuffix), ec);
        throw;
    }
    reportTotal(progress, 100);
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    return names;
}

// Puts the extracted files in place under the folder's journal, each replaced one kept as
// "<name>.anterior" until the restored files have opened. No file is touched while another
// station has it open.
void replaceFiles(store::OperationJournal& journal, const fs::path& userData, const std::vector<std::string>& names) {
    std::vector<store::FileReplacement> plan;
    std::error_code ec;
    for (const auto& n : names) {
        if (fs::exists(userData / n, ec)) settleDatabaseFile(userData / n, false);
        plan.push_back({n, n + kExtractSuffix, n + kKeptSuffix, false});
    }
    try {
        journal.replace(plan);
    } catch (const UserError& e) {
        const std::string why = e.what();
        throw UserError(why.find(kUnchanged) == std::string::npos ? why + kUnchanged : why);
    }
}

std::optional<fs::path> chosenDrive(const BackupRequest& r) {
    return r.drive;
}

void reopenAfterFailure(store::DataModule& dm, std::string& message) {
    try {
        dm.ReopenDatabases();
    } catch (const UserError& e) {
        message += "\r\n\r\n" + std::string(e.what());
    }
}

} // namespace

std::string BackupArchiveName(BackupScope scope, const std::string& companyCode) {
    switch (scope) {
    case BackupScope::CurrentCompany:
        return "ZUREL_Firma" + companyCode + ".zip";
    case BackupScope::CommonFiles:
        return "ZUREL_DbFirmas.zip";
    case BackupScope::Global:
        break;
    }
    return "ZUREL_Completo.zip";
}

fs::path BackupFolder(const fs::path& programFolder, const std::optional<fs::path>& drive) {
    if (!drive) return programFolder / "Backups";
    return *drive / "Velmo" / "Backups";
}

std::vector<std::string> BackupFileNames(const fs::path& userData, BackupScope scope, const std::string& companyCode) {
    switch (scope) {
    case BackupScope::CurrentCompany:
        return {"Firma" + companyCode + ".abs"};
    case BackupScope::CommonFiles:
        return {"DbFirmas.abs"};
    case BackupScope::Global:
        break;
    }
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(userData, ec)) {
        const std::string n = e.path().filename().string();
        if (e.is_regular_file(ec) && n.size() > 4 && ToUpperPt(n.substr(n.size() - 4)) == ".ABS") out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void WriteArchive(const fs::path& userData, const std::vector<std::string>& names, const fs::path& archive,
                  const BackupProgress& progress) {
    std::error_code ec;
    fs::create_directories(archive.parent_path(), ec);
    if (!fs::is_directory(archive.parent_path(), ec))
        throw UserError("Não foi possível criar a pasta " + archive.parent_path().string() + ".");
    // The archive is made in a temporary file of our own (never through a link planted at a
    // name, readable by the owner only) and put in place only when whole and on the disk.
    SafeOutputFile out(archive);
    const fs::path tmp = out.tempPath();

    WriteState state;
    state.progress = &progress;
    state.names = &names;
    for (const auto& n : names) {
        const auto size = fs::file_size(userData / n, ec);
        if (ec) throw UserError("Não foi possível encontrar o ficheiro " + (userData / n).string() + ".");
        state.sizes.push_back(size);
        state.totalBytes += size;
    }

    int err = 0;
    zip_t* raw = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!raw)
        throw UserError("Não foi possível criar o ficheiro " + archive.string() + ".\r\n\r\n" + zipOpenError(err));
    Zip za(raw);
    for (const auto& n : names) {
        const fs::path file = userData / n;
        zip_source_t* src = zip_source_file(raw, file.c_str(), 0, -1);
        if (!src) throw UserError("Não foi possível ler o ficheiro " + file.string() + ".\r\n\r\n" + zipError(raw));
        const zip_int64_t idx = zip_file_add(raw, n.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_CP437);
        if (idx < 0) {
            zip_source_free(src);
            throw UserError("Não foi possível juntar o ficheiro " + n + " à cópia.\r\n\r\n" + zipError(raw));
        }
        // The strongest compression, as a plain DOS file (archive attribute) of the data folder.
        zip_set_file_compression(raw, zip_uint64_t(idx), ZIP_CM_DEFLATE, 9);
        zip_file_set_external_attributes(raw, zip_uint64_t(idx), 0, ZIP_OPSYS_DOS, 0x20);
    }
    zip_register_progress_callback_with_state(raw, 0.002, onWriteProgress, nullptr, &state);
    reportTotal(progress, 0);
    if (zip_close(raw) != 0) {
        const std::string why = zipError(raw);
        za.reset();
        throw UserError("Não foi possível gravar a cópia de segurança " + archive.string() +
                        " (o disco pode estar cheio).\r\n\r\n" + why);
    }
    za.release();
    if (!names.empty()) reportFile(progress, BackupPhase::Writing, names.back(), 100);
    reportTotal(progress, 100);
    out.commit();
}

std::vector<ArchiveEntry> VerifyArchive(const fs::path& archive, const BackupProgress& progress) {
    Zip za = openArchive(archive);
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    std::vector<ArchiveEntry> out;
    std::vector<zip_stat_t> stats;
    std::uint64_t totalBytes = 0, done = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) != 0)
            throw UserError("A cópia de segurança " + archive.string() + " está danificada.\r\n\r\n" +
                            zipError(za.get()));
        stats.push_back(st);
        totalBytes += st.size;
    }
    reportTotal(progress, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const zip_stat_t& st = stats[std::size_t(i)];
        const std::string name = st.name;
        reportFile(progress, BackupPhase::Verifying, name, 0);
        zip_file_t* zf = zip_fopen_index(za.get(), zip_uint64_t(i), 0);
        if (!zf)
            throw UserError("A cópia de segurança " + archive.string() +
                            " está danificada: não é possível ler o ficheiro " + name + ".\r\n\r\n" +
                            zipError(za.get()));
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zf, zip_fclose);
        std::vector<unsigned char> bytes(std::size_t(st.size));
        std::uint64_t got = 0;
        int lastPct = -1;
        while (got < st.size) {
            const zip_uint64_t want = std::min<zip_uint64_t>(st.size - got, 1 << 20);
            const zip_int64_t r = zip_fread(zf, bytes.data() + got, want);
            if (r <= 0) {
                const std::string why = r < 0 ? zip_error_strerror(zip_file_get_error(zf)) : "fim inesperado";
                throw UserError("A cópia de segurança " + archive.string() + " está danificada: o ficheiro " + name +
                                " não pode ser lido sem erros.\r\n\r\n" + why);
            }
            got += std::uint64_t(r);
            const int pct = percentOf(got, st.size) * 8 / 10;
            if (pct != lastPct) {
                lastPct = pct;
                reportFile(progress, BackupPhase::Verifying, name, pct);
                reportTotal(progress, percentOf(done + got, totalBytes));
            }
        }
        // Reading past the end makes libzip compare the CRC of all that was read.
        unsigned char extra;
        if (zip_fread(zf, &extra, 1) != 0)
            throw UserError("A cópia de segurança " + archive.string() + " está danificada: o ficheiro " + name +
                            " não pode ser lido sem erros.\r\n\r\n" + zip_error_strerror(zip_file_get_error(zf)));
        done += got;
        reportFile(progress, BackupPhase::Checking, name, 80);
        if (plainDatabaseName(name)) {
            const std::string why = checkDatabaseBytes(bytes, name);
            if (!why.empty())
                throw UserError("A cópia de segurança " + archive.string() + " está danificada: o ficheiro " + name +
                                " não é uma base de dados íntegra.\r\n\r\n" + why);
        }
        reportFile(progress, BackupPhase::Checking, name, 100);
        out.push_back({name, st.size, st.comp_size});
    }
    reportTotal(progress, 100);
    return out;
}

std::vector<ArchiveSummary> ListBackups(const fs::path& folder) {
    std::vector<ArchiveSummary> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string n = e.path().filename().string();
        if (!e.is_regular_file(ec) || !n.starts_with("ZUREL_") || !n.ends_with(".zip")) continue;
        ArchiveSummary s;
        s.path = e.path();
        s.size = e.file_size(ec);
        struct stat st {};
        if (::stat(e.path().c_str(), &st) == 0) {
            std::tm tm{};
            localtime_r(&st.st_mtime, &tm);
            char buf[32];
            std::strftime(buf, sizeof buf, "%d-%m-%Y %H:%M", &tm);
            s.modified = buf;
        }
        int err = 0;
        if (zip_t* za = zip_open(e.path().c_str(), ZIP_RDONLY, &err)) {
            const zip_int64_t count = zip_get_num_entries(za, 0);
            for (zip_int64_t i = 0; i < count; ++i) {
                zip_stat_t zs;
                if (zip_stat_index(za, zip_uint64_t(i), 0, &zs) == 0)
                    s.entries.push_back({zs.name, zs.size, zs.comp_size});
            }
            zip_discard(za);
        } else {
            s.error = zipOpenError(err);
        }
        out.push_back(std::move(s));
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return out;
}

bool RecoverInterruptedRestore(const fs::path& userData) {
    std::error_code ec;
    if (!fs::is_directory(userData, ec)) return false;
    // What the interrupted extraction was writing goes too: a database half written.
    RemoveOutputLeftovers(userData);
    return !store::FinishInterruptedOperations(userData).empty();
}

bool NoCompanySelected(const store::DataModule& dm) {
    return dm.CurrentCompanyCode.empty() || !dm.companyOpen() ||
           (dm.CurrentCompanyCode == "999" && dm.CurrentCompanyName.empty());
}

BackupOutcome MakeBackup(ProgramIdentity& id, store::DataModule& dm, const BackupRequest& request,
                         const BackupProgress& progress) {
    if (request.scope == BackupScope::CurrentCompany && NoCompanySelected(dm))
        throw UserError("Não está nenhuma firma seleccionada");
    const fs::path userData = id.UserDataPath();
    const std::string code = dm.CurrentCompanyCode;
    BackupOutcome outcome;
    outcome.archive = BackupFolder(id.ProgramFolder, chosenDrive(request)) / BackupArchiveName(request.scope, code);
    CheckOutputDestination(outcome.archive);
    dm.CloseDatabases();
    try {
        RecoverInterruptedRestore(userData);
        const std::vector<std::string> names = BackupFileNames(userData, request.scope, code);
        if (names.empty()) throw UserError("Não há nenhum ficheiro de dados na pasta " + userData.string() + ".");
        std::vector<Handle> held;
        for (const auto& n : names) {
            settleDatabaseFile(userData / n);
            held.push_back(holdStill(userData / n));
        }
        // The new archive is written and read back under a temporary name; the archive of an
        // earlier copy stays in place until the new one is known to be sound.
        const fs::path staged = outcome.archive.string() + ".verificar";
        std::error_code ec;
        fs::remove(staged, ec);
        auto t0 = Clock::now();
        WriteArchive(userData, names, staged, progress);
        outcome.writeSeconds = seconds(t0);
        t0 = Clock::now();
        try {
            try {
                outcome.entries = VerifyArchive(staged, progress);
            } catch (const UserError&) {
                // A database that is damaged in the data folder itself is told as such: the
                // cure is the file maintenance, not another copy.
                for (const auto& n : names)
                    if (const std::string why = checkDatabaseFile(userData / n, n); !why.empty())
                        throw UserError("O ficheiro " + n + " da pasta de dados está danificado.\r\n\r\n" + why +
                                        "\r\n\r\nRepare-o em \"Manutenção de ficheiros\" antes de fazer a cópia.");
                throw;
            }
            if (outcome.entries.size() != names.size())
                throw UserError("A cópia de segurança " + outcome.archive.string() + " não ficou completa.");
            for (std::size_t i = 0; i < names.size(); ++i)
                if (outcome.entries[i].name != names[i] ||
                    outcome.entries[i].size != fs::file_size(userData / names[i], ec))
                    throw UserError("A cópia de segurança " + outcome.archive.string() +
                                    " não corresponde ao ficheiro " + names[i] + ".");
        } catch (...) {
            fs::remove(staged, ec);
            throw;
        }
        outcome.verifySeconds = seconds(t0);
        // A link or a device planted at the archive's name is refused, never replaced.
        CheckOutputDestination(outcome.archive);
        fs::rename(staged, outcome.archive, ec);
        if (ec) {
            fs::remove(staged, ec);
            throw UserError("Não foi possível substituir a cópia de segurança " + outcome.archive.string() +
                            ".\r\n\r\n" + ec.message());
        }
    } catch (const UserError& e) {
        std::string message = std::string(e.what()) + "\r\n\r\nA cópia de segurança não foi feita.";
        reopenAfterFailure(dm, message);
        throw UserError(message);
    }
    dm.ReopenDatabases();
    id.LastBackupDate = Date::today();
    id.DefaultBackupTarget = request.drive ? 2 : 1;
    id.SaveSettings(20);
    if (request.drive) id.settings().writeString(keys::SecBackups, keys::PastaPorDefeito, request.drive->string());
    return outcome;
}

std::vector<std::string> RestoreBackup(ProgramIdentity& id, store::DataModule& dm, const BackupRequest& request,
                                       const BackupProgress& progress) {
    if (request.scope == BackupScope::CurrentCompany && NoCompanySelected(dm))
        throw UserError("Não está nenhuma firma seleccionada");
    const fs::path userData = id.UserDataPath();
    const std::string code = dm.CurrentCompanyCode;
    const fs::path archive =
        BackupFolder(id.ProgramFolder, chosenDrive(request)) / BackupArchiveName(request.scope, code);
    std::error_code ec;
    if (!fs::exists(archive, ec)) throw UserError("O ficheiro " + ToUpperPt(archive.string()) + " não foi encontrado");

    dm.CloseDatabases();
    std::vector<std::string> names;
    // Opened before anything is extracted: the extracted files are the journal's until they
    // are in place, and a crash at any later point is finished at the next start.
    std::optional<store::OperationJournal> journal;
    try {
        RecoverInterruptedRestore(userData);
        journal.emplace(userData, store::FileOperation::Restore);
        names = extractChecked(archive, userData, request.scope, code, progress);
        replaceFiles(*journal, userData, names);
    } catch (const UserError& e) {
        journal.reset();
        std::string message = e.what();
        if (message.find(kUnchanged) == std::string::npos) message += kUnchanged;
        reopenAfterFailure(dm, message);
        throw UserError(message);
    }
    // The restored files must open (and be brought up to date) before the old ones go.
    try {
        dm.ReopenDatabases();
    } catch (const UserError& e) {
        dm.CloseDatabases();
        journal->rollBack();
        journal.reset();
        std::string message =
            "Não foi possível abrir os ficheiros repostos.\r\n\r\n" + std::string(e.what()) + kUnchanged;
        reopenAfterFailure(dm, message);
        throw UserError(message);
    }
    journal->finish();
    id.LastRestoreDate = Date::today();
    id.SaveSettings(20);
    return names;
}

std::optional<std::string> BackupReminder(const Date& lastCopy, int remindDays, const Date& today) {
    if (remindDays <= 0) return std::nullopt;
    const bool never = lastCopy.isNull() || !lastCopy.isValid() || lastCopy <= Date(2000, 1, 1);
    if (!never && today.serial() - lastCopy.serial() < remindDays) return std::nullopt;
    if (never)
        return std::string("Não há registo de nenhuma cópia de segurança dos seus dados.\r\n\r\n"
                           "Faça uma cópia em Utilitários, \"Copias de segurança\".");
    return "A última cópia de segurança dos seus dados foi feita em " + lastCopy.toDisplay() + ", há " +
           std::to_string(today.serial() - lastCopy.serial()) +
           " dias.\r\n\r\nFaça uma cópia em Utilitários, \"Copias de segurança\".";
}

} // namespace tavernix::utilities
