// The one judgement of a backup archive. Verify and restore both run it, so what verify
// passes a restore takes, and what a restore would refuse verify tells in the same words.
//
// Nothing of an archive is trusted before it is checked: names are judged first, then what
// each entry declares (its size against the limits and the free disk, its compression
// ratio), then its bytes as they come out, in chunks, counted against what it declared, its
// first bytes against a database's header and its CRC at the end; only then is the
// extracted file opened, from the disk, through the page checksums.

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/Helpers.h"
#include "base/SafeOutput.h"
#include "base/UserError.h"
#include "store/FileChecks.h"
#include "utilities/ArchiveParts.h"

namespace tavernix::utilities {

namespace fs = std::filesystem;

namespace archive {

// Returns an empty string when there is no archive handle to ask.
std::string ZipError(zip_t* za) {
    return za ? zip_strerror(za) : std::string();
}

// Turns zip_open's numeric error code into libzip's message through a temporary error object,
// which is finished before returning.
std::string ZipOpenError(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

Zip OpenArchive(const fs::path& archive) {
    int err = 0;
    // ZIP_CHECKCONS asks libzip to check the archive's consistency when opening it, so a damaged
    // directory fails here rather than midway through extraction.
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        throw UserError("O ficheiro " + archive.string() +
                        " não é uma cópia de segurança válida ou está danificado.\r\n\r\n" + ZipOpenError(err));
    return Zip(za);
}

// Returns 100 for a total of zero and never more than 100. For example, 3 of 8 bytes gives 37.
int PercentOf(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return 100;
    return int(std::min<std::uint64_t>(100, done * 100 / total));
}

void ReportTotal(const BackupProgress& p, int pct) {
    if (p.total) p.total(pct);
}

void ReportFile(const BackupProgress& p, BackupPhase phase, const std::string& name, int pct) {
    if (p.file) p.file(phase, name, pct);
}

std::string CheckDatabaseFile(const fs::path& file, const std::string& name) {
    // The name is compared in upper case, so any casing of the common file selects the "firm"
    // check.
    const bool common = ToUpperPt(name) == "DBFIRMAS.ABS";
    return store::CheckDatabaseFileAlone(file, common ? "firm" : "func");
}

} // namespace archive

namespace {

using namespace archive;

constexpr const char* kExtractSuffix = ".repor"; // a database a restore has extracted and checked
// 256 << 10 is 262144 bytes per read.
constexpr std::size_t kChunk = std::size_t(256) << 10;
// The header fields read below lie within the first 100 bytes.
constexpr std::size_t kHeaderBytes = 100;

struct Entry {
    zip_uint64_t index = 0;
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
};

// Below 10 MB the size is shown in KB, above that in MB, both rounded up. For example, 1500 bytes
// gives "2 KB", and 15000000 bytes gives (15000000 + 1048575) >> 20 = "15 MB".
std::string megabytes(std::uint64_t bytes) {
    if (bytes < (std::uint64_t(10) << 20)) return std::to_string((bytes + 1023) >> 10) + " KB";
    return std::to_string((bytes + (std::uint64_t(1) << 20) - 1) >> 20) + " MB";
}

// Used for what an entry's name or declared size rules out. damaged below is used for what its
// bytes turn out to be.
[[noreturn]] void refuseEntry(const fs::path& archive, const std::string& name, const std::string& why) {
    throw UserError("A cópia de segurança " + archive.string() + " contém o ficheiro \"" + name +
                    "\", que não pode ser reposto: " + why + ".");
}

[[noreturn]] void damaged(const fs::path& archive, const std::string& name, const std::string& why) {
    throw UserError("A cópia de segurança " + archive.string() + " está danificada: o ficheiro " + name + " " + why);
}

// CurrentCompany accepts only that company's file and CommonFiles only the common file; Global
// adds nothing to the checks before it. The names are compared case-sensitively.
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

std::string nameError(zip_t* za, zip_uint64_t index, const zip_stat_t& st, const ArchiveCheckRequest& r) {
    const std::string name = st.name;
    // Any separator, including a drive colon, is refused, so an entry can only land directly in
    // the work folder.
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos) return "tem um caminho de pasta";
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(za, index, 0, &opsys, &attributes);
    // For archives made on Unix, the high 16 bits hold the file mode. A type of 0 (no mode
    // recorded) passes, as does any archive from another system.
    const unsigned type = (attributes >> 16) & S_IFMT;
    if (opsys == ZIP_OPSYS_UNIX && type != 0 && type != S_IFREG) return "não é um ficheiro simples (ligação ou pasta)";
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return "está cifrado";
    if (!BackupDatabaseName(name)) return "não é um ficheiro de dados do programa";
    return scopeEntryError(r.scope, r.companyCode, name);
}

std::string sizeError(const zip_stat_t& st, const ArchiveLimits& limits) {
    if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE) || !(st.valid & ZIP_STAT_COMP_METHOD))
        return "não declara o seu tamanho";
    // A copy stores or deflates; other methods may expand without bound.
    if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)
        return "usa um método de compressão que as cópias não usam";
    // The declared size is checked before the ratio, so an oversized entry is reported by its
    // size.
    if (st.size > limits.maxEntryBytes)
        return "declara " + megabytes(st.size) + ", mais do que os " + megabytes(limits.maxEntryBytes) +
               " que uma base de dados pode ter";
    // The ratio is checked only above ratioFromBytes. A compressed size of 0 with anything larger
    // uncompressed is refused outright. For example, 100 MB from 1 MB is a ratio of 100, which is
    // refused whenever maxRatio is below 100.
    if (st.size > limits.ratioFromBytes &&
        (st.comp_size == 0 || double(st.size) / double(st.comp_size) > double(limits.maxRatio)))
        return "comprime-se mais de " + std::to_string(limits.maxRatio) +
               " vezes, o que nenhuma base de dados faz (pode ser uma \"bomba\" de compressão)";
    return {};
}

std::uint32_t bigEndian32(const unsigned char* b) {
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

// The first bytes must be a database's header whose pages fill the size declared.
std::string headerError(const unsigned char* b, std::size_t n, std::uint64_t declared) {
    // The 16 bytes include the terminating NUL of the SQLite magic string.
    if (n < kHeaderBytes || std::memcmp(b, "SQLite format 3", 16) != 0) return "não começa como uma base de dados";
    // The page size is a big-endian 16-bit value at offset 16. The value 1 stands for 65536, and a
    // valid size is a power of two of at least 512.
    std::uint32_t pageSize = (std::uint32_t(b[16]) << 8) | b[17];
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return "tem um tamanho de página inválido";
    // For example, with 4096-byte pages a declared 40960 bytes is 10 pages, and 40000 is refused.
    if (declared % pageSize != 0) return "não tem um número inteiro de páginas";
    // The page count is the engine's own only when written by the same change as the header.
    const std::uint32_t pages = bigEndian32(b + 28);
    // The page count at offset 28 is trusted only when the change counter at 24 equals the value
    // at 92. A header claiming fewer pages than declared is accepted.
    if (bigEndian32(b + 24) == bigEndian32(b + 92) && std::uint64_t(pages) * pageSize > declared)
        return "tem menos páginas do que as que o seu cabeçalho indica";
    return {};
}

// Reads up to `want` bytes; fewer only at the end of the entry, where libzip has compared
// the CRC of all that came out.
std::size_t readUpTo(zip_file_t* zf, unsigned char* into, std::size_t want, const fs::path& archive,
                     const std::string& name) {
    std::size_t got = 0;
    while (got < want) {
        // zip_fread may return fewer bytes than asked, so the loop keeps reading until the buffer
        // is full, the entry ends (0), or libzip reports an error.
        const zip_int64_t r = zip_fread(zf, into + got, want - got);
        if (r < 0)
            damaged(archive, name,
                    "não pode ser lido sem erros.\r\n\r\n" + std::string(zip_error_strerror(zip_file_get_error(zf))));
        if (r == 0) break;
        got += std::size_t(r);
    }
    return got;
}

// The names and what each entry declares, judged before a byte is extracted.
std::vector<Entry> judgeDeclared(zip_t* za, const ArchiveCheckRequest& r) {
    const zip_int64_t n = zip_get_num_entries(za, 0);
    // A negative count, libzip's error result, is refused here too.
    if (n <= 0) throw UserError("A cópia de segurança " + r.archive.string() + " não contém nenhum ficheiro.");
    // The entry count is checked before any entry is examined, so a huge directory is refused
    // without walking it.
    if (std::uint64_t(n) > r.limits.maxEntries)
        throw UserError("A cópia de segurança " + r.archive.string() + " contém " + std::to_string(n) +
                        " ficheiros, mais do que uma cópia de dados pode ter.");
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            throw UserError("A cópia de segurança " + r.archive.string() + " está danificada.\r\n\r\n" + ZipError(za));
        const std::string name = st.name;
        // The name is judged first, so every later message quotes a name already known to be one
        // of the program's files.
        if (std::string why = nameError(za, zip_uint64_t(i), st, r); !why.empty()) refuseEntry(r.archive, name, why);
        // Names are compared in upper case, so two entries that would be the same file on a
        // case-insensitive disk are refused.
        for (const auto& e : entries)
            if (ToUpperPt(e.name) == ToUpperPt(name))
                throw UserError("A cópia de segurança " + r.archive.string() + " contém o ficheiro \"" + name +
                                "\" duas vezes.");
        if (std::string why = sizeError(st, r.limits); !why.empty()) refuseEntry(r.archive, name, why);
        entries.push_back({zip_uint64_t(i), name, st.size, st.comp_size});
        total += st.size;
        // The running total is checked after each entry, so the archive is refused at the first
        // entry that passes the limit.
        if (total > r.limits.maxTotalBytes)
            throw UserError("A cópia de segurança " + r.archive.string() + " declara mais de " +
                            megabytes(r.limits.maxTotalBytes) + " de dados, mais do que uma cópia pode ter.");
    }
    return entries;
}

// Everything a restore extracts is on the disk at once, beside the files it replaces; a
// fresh copy's check holds one database at a time.
void checkFreeDisk(const std::vector<Entry>& entries, const ArchiveCheckRequest& r) {
    std::uint64_t need = 0;
    for (const auto& e : entries)
        need = r.use == ArchiveUse::NewCopy ? std::max(need, e.size) : need + e.size;
    need += r.limits.spareDiskBytes;
    std::error_code ec;
    const fs::space_info space = fs::space(r.workFolder, ec);
    if (ec) return; // a folder that cannot tell is judged by the writes themselves
    if (space.available < need)
        throw UserError("Não há espaço livre suficiente em " + r.workFolder.string() +
                        " para extrair a cópia de segurança " + r.archive.string() + ": são precisos " +
                        megabytes(need) + " e há " + megabytes(space.available) + " livres.");
}

// all is the sum of the declared sizes. done is the bytes of the entries already finished, and the
// current entry's bytes are added only when progress is reported.
struct Totals {
    std::uint64_t all = 0;
    std::uint64_t done = 0;
};

// Streams one entry into `out`, never past what it declared; the header is judged before
// the first byte is written.
void extractEntry(zip_t* za, const Entry& e, SafeOutputFile& out, const ArchiveCheckRequest& r,
                  const BackupProgress& progress, Totals& totals) {
    const BackupPhase phase = r.use == ArchiveUse::Restore ? BackupPhase::Extracting : BackupPhase::Verifying;
    zip_file_t* zf = zip_fopen_index(za, e.index, 0);
    if (!zf) damaged(r.archive, e.name, "não pode ser lido.\r\n\r\n" + ZipError(za));
    // The entry is closed on every exit, including the throws from damaged.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zf, zip_fclose);
    std::vector<unsigned char> buffer(kChunk);
    std::uint64_t written = 0;
    int lastPct = -1;
    for (;;) {
        const std::size_t got = readUpTo(zf, buffer.data(), buffer.size(), r.archive, e.name);
        // The header is judged on the first chunk alone. An entry shorter than 100 bytes, an empty
        // one included, fails there.
        if (written == 0) {
            if (std::string why = headerError(buffer.data(), got, e.size); !why.empty())
                damaged(r.archive, e.name, "não é uma base de dados íntegra.\r\n\r\n" + why);
        }
        // Every earlier chunk passed this test, so written never exceeds e.size and the
        // subtraction cannot wrap. Extra bytes are refused before they are written.
        if (got > e.size - written) damaged(r.archive, e.name, "tem mais dados do que o tamanho que declara.");
        try {
            out.write(std::string_view(reinterpret_cast<const char*>(buffer.data()), got));
        } catch (const UserError& failure) {
            throw UserError("Não foi possível extrair o ficheiro " + e.name + " para a pasta " + r.workFolder.string() +
                            " (o disco pode estar cheio).\r\n\r\n" + failure.what());
        }
        written += got;
        const int pct = PercentOf(written, e.size);
        // Reports go out only when the percent changes, so each entry sends at most about 101 of
        // them.
        if (pct != lastPct) {
            lastPct = pct;
            ReportFile(progress, phase, e.name, pct);
            ReportTotal(progress, PercentOf(totals.done + written, totals.all));
        }
        // readUpTo returns a short chunk only at the end of the entry. An entry that is an exact
        // multiple of the chunk size ends on an extra read that returns 0.
        if (got < buffer.size()) break;
    }
    // A stream that ends before its declared size is refused even though libzip's CRC check
    // passed.
    if (written != e.size) damaged(r.archive, e.name, "está incompleto.");
    // Only a complete entry is added to done, which keeps the overall percent tied to finished
    // files.
    totals.done += written;
}

} // namespace

// Accepts "DbFirmas.abs" exactly, or 12 characters of the form "Firma", three digits and ".abs".
// "Firma001.abs" passes; "Firma01a.abs" and "firma001.abs" do not.
bool BackupDatabaseName(const std::string& name) {
    if (name == "DbFirmas.abs") return true;
    return name.size() == 12 && name.starts_with("Firma") && name.ends_with(".abs") &&
           std::all_of(name.begin() + 5, name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; });
}

// When neither pattern matches, the request keeps its default scope and company code.
ArchiveCheckRequest CheckRequestForArchiveName(const fs::path& archive) {
    ArchiveCheckRequest r;
    r.archive = archive;
    const std::string name = archive.filename().string();
    if (name == BackupArchiveName(BackupScope::CommonFiles, {})) {
        r.scope = BackupScope::CommonFiles;
    } else if (name.starts_with("ZUREL_") && name.ends_with(".zip") &&
               BackupDatabaseName(name.substr(6, name.size() - 10) + ".abs")) {
        r.scope = BackupScope::CurrentCompany;
        r.companyCode = name.substr(11, 3);
    }
    return r;
}

std::vector<ArchiveEntry> CheckArchive(const ArchiveCheckRequest& r, const BackupProgress& progress) {
    Zip za = OpenArchive(r.archive);
    // Everything an entry declares is judged, and the free disk checked, before the first byte is
    // extracted.
    const std::vector<Entry> entries = judgeDeclared(za.get(), r);
    checkFreeDisk(entries, r);
    Totals totals;
    for (const auto& e : entries)
        totals.all += e.size;
    ReportTotal(progress, 0);
    std::vector<fs::path> extracted;
    std::vector<ArchiveEntry> out;
    try {
        for (const auto& e : entries) {
            const bool keep = r.use == ArchiveUse::Restore;
            // A restore writes, for example, "Firma001.abs.repor", and a verify writes
            // "Firma001.abs.verificar".
            const fs::path target = r.workFolder / (e.name + (keep ? kExtractSuffix : ".verificar"));
            // A leftover at the name (a link is removed, not followed) makes way.
            std::error_code gone;
            // Only a restore clears the name first, because only a restore commits a file under
            // it.
            if (keep) fs::remove(target, gone);
            std::unique_ptr<SafeOutputFile> file;
            try {
                file = std::make_unique<SafeOutputFile>(target);
            } catch (const UserError& failure) {
                throw UserError("Não foi possível extrair o ficheiro " + e.name + " para a pasta " +
                                r.workFolder.string() + ".\r\n\r\n" + failure.what());
            }
            extractEntry(za.get(), e, *file, r, progress, totals);
            ReportFile(progress, BackupPhase::Checking, e.name, 0);
            // Checked where it lies, before it takes any name of its own.
            if (std::string why = CheckDatabaseFile(file->tempPath(), e.name); !why.empty())
                damaged(r.archive, e.name, "não é uma base de dados íntegra.\r\n\r\n" + why);
            // Only a restore commits. Each committed path is recorded so that a failure in a later
            // entry removes it.
            if (keep) {
                try {
                    file->commit();
                } catch (const UserError& failure) {
                    throw UserError("Não foi possível extrair o ficheiro " + e.name + " para a pasta " +
                                    r.workFolder.string() + " (o disco pode estar cheio).\r\n\r\n" + failure.what());
                }
                extracted.push_back(target);
            }
            ReportFile(progress, BackupPhase::Checking, e.name, 100);
            out.push_back({e.name, e.size, e.compressedSize});
        }
    } catch (...) {
        std::error_code ec;
        for (const auto& f : extracted)
            fs::remove(f, ec);
        throw;
    }
    ReportTotal(progress, 100);
    return out;
}

// Besides what RemoveOutputLeftovers clears, removes regular files named ZUREL_*.zip.verificar and
// returns the total count. Links and folders are skipped, and an error while listing ends the scan
// quietly.
int RemoveBackupLeftovers(const fs::path& folder) {
    int removed = RemoveOutputLeftovers(folder);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with("ZUREL_") || !name.ends_with(".zip.verificar")) continue;
        if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
        std::error_code rm;
        if (fs::remove(it->path(), rm)) ++removed;
    }
    return removed;
}

} // namespace tavernix::utilities
