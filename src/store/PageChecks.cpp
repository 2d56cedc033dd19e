#include "store/PageChecks.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <fstream>
#include <mutex>

#include "base/UserError.h"
#include "store/Database.h"
#include "store/FileErrors.h"
#include "store/Maintenance.h"

extern "C" int sqlite3_register_cksumvfs(const char* unused);

namespace tavernix::store {

namespace {
constexpr int kChecksumBytes = kPageCheckBytes;
namespace fs = std::filesystem;

// The checksum layer's own sum over a page less its trailer: two running 32-bit sums of the
// page read as little-endian words, stored little-endian.
void pageSum(const unsigned char* page, int bytes, unsigned char out[8]) {
    std::uint32_t s1 = 0, s2 = 0;
    for (int i = 0; i < bytes; i += 8) {
        std::uint32_t a, b;
        std::memcpy(&a, page + i, 4);
        std::memcpy(&b, page + i + 4, 4);
        if constexpr (std::endian::native == std::endian::big) {
            a = __builtin_bswap32(a);
            b = __builtin_bswap32(b);
        }
        s1 += a + s2;
        s2 += b + s1;
    }
    for (int k = 0; k < 4; ++k) {
        out[k] = static_cast<unsigned char>(s1 >> (8 * k));
        out[4 + k] = static_cast<unsigned char>(s2 >> (8 * k));
    }
}

enum class PageState { Verified, Unsealed, Failed };

PageState pageState(const unsigned char* page, int size) {
    unsigned char sum[8];
    pageSum(page, size - kChecksumBytes, sum);
    const unsigned char* trailer = page + size - kChecksumBytes;
    if (std::memcmp(sum, trailer, kChecksumBytes) == 0) return PageState::Verified;
    static constexpr unsigned char zero[kChecksumBytes] = {};
    return std::memcmp(trailer, zero, kChecksumBytes) == 0 ? PageState::Unsealed : PageState::Failed;
}

bool validPageSize(int p) {
    return p >= 512 && p <= 65536 && (p & (p - 1)) == 0;
}

// The page of the engine's lock bytes is never written in files above 1 GiB.
bool lockBytePage(std::int64_t page, int size) {
    const std::int64_t at = 1073741824;
    return (page - 1) * size <= at && at < page * size;
}

// Whether some page of the file, read at `size`, holds a checksum of its own (a sum of
// zeros is no evidence: any all-zero page has it). `limit` pages at most are looked at.
bool trailersVerify(std::ifstream& in, std::int64_t fileSize, int size, std::int64_t limit) {
    std::vector<unsigned char> page(std::size_t(size), 0);
    static constexpr unsigned char zero[kChecksumBytes] = {};
    const std::int64_t pages = fileSize / size;
    for (std::int64_t n = 1; n <= pages && n <= limit; ++n) {
        in.clear();
        in.seekg((n - 1) * size);
        if (!in.read(reinterpret_cast<char*>(page.data()), size)) return false;
        if (std::memcmp(page.data() + size - kChecksumBytes, zero, kChecksumBytes) == 0) continue;
        if (pageState(page.data(), size) == PageState::Verified) return true;
    }
    return false;
}

} // namespace

void EnablePageChecks() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sqlite3_register_cksumvfs(nullptr) != SQLITE_OK)
            throw UserError("Não foi possível preparar a verificação das páginas das bases de dados.");
    });
}

bool HasPageChecks(sqlite3* h, const char* schema) {
    // -1 asks without changing anything.
    int reserve = -1;
    if (sqlite3_file_control(h, schema, SQLITE_FCNTL_RESERVE_BYTES, &reserve) != SQLITE_OK) return false;
    return reserve == kChecksumBytes;
}

void RequestPageChecks(sqlite3* h, const char* schema) {
    int reserve = kChecksumBytes;
    sqlite3_file_control(h, schema, SQLITE_FCNTL_RESERVE_BYTES, &reserve);
}

bool AddPageChecks(Database& db) {
    sqlite3* h = db.handle();
    if (HasPageChecks(h) || sqlite3_db_readonly(h, "main") == 1) return false;
    return ConvertDatabaseFile(db.file()).has_value();
}

PageScan ScanPages(const fs::path& file) {
    PageScan scan;
    std::error_code ec;
    const auto fileSize = std::int64_t(fs::file_size(file, ec));
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) throw UserError("Não foi possível ler o ficheiro " + file.string() + ".");
    std::array<unsigned char, 100> header{};
    if (fileSize < 100 || !in.read(reinterpret_cast<char*>(header.data()), 100) ||
        std::memcmp(header.data(), "SQLite format 3", 16) != 0)
        return scan;
    scan.isDatabase = true;
    scan.headerPageSize = header[16] * 256 + header[17];
    if (scan.headerPageSize == 1) scan.headerPageSize = 65536;
    scan.headerReserve = header[20];
    const int stated = validPageSize(scan.headerPageSize) ? scan.headerPageSize : 4096;
    // The size the trailers verify at tells whether the pages carry checksums, whatever the
    // header's fields say: a file whose header lost its reserved bytes or its page size still
    // has them. The stated size is looked at in full, the others on their first pages.
    scan.pageSize = stated;
    if (trailersVerify(in, fileSize, stated, INT64_MAX)) {
        scan.checksums = true;
    } else {
        for (int size = 512; size <= 65536 && !scan.checksums; size *= 2)
            if (size != stated && trailersVerify(in, fileSize, size, 256)) {
                scan.pageSize = size;
                scan.checksums = true;
            }
        // Nothing verifies, yet the header says checksums: every page failed or was unsealed.
        if (!scan.checksums && scan.headerReserve == kChecksumBytes) scan.checksums = true;
    }
    scan.pages = fileSize / scan.pageSize;
    if (!scan.checksums) return scan;
    std::vector<unsigned char> page(std::size_t(scan.pageSize), 0);
    in.clear();
    in.seekg(0);
    for (std::int64_t n = 1; n <= scan.pages; ++n) {
        if (!in.read(reinterpret_cast<char*>(page.data()), scan.pageSize)) {
            scan.failed.push_back(n);
            break;
        }
        if (lockBytePage(n, scan.pageSize)) continue;
        switch (pageState(page.data(), scan.pageSize)) {
        case PageState::Verified:
            break;
        case PageState::Unsealed:
            scan.unsealed.push_back(n);
            break;
        case PageState::Failed:
            scan.failed.push_back(n);
            break;
        }
    }
    // A torn last page is a page that fails.
    if (fileSize % scan.pageSize != 0) scan.failed.push_back(scan.pages + 1);
    return scan;
}

void SealPages(const fs::path& copy, const PageScan& scan) {
    if (!scan.checksums) return;
    const int fd = ::open(copy.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) throw UserError("Não foi possível preparar a cópia de trabalho " + copy.string() + ".");
    bool ok = true;
    if (scan.headerAltered()) {
        const unsigned char size[2] = {static_cast<unsigned char>(scan.pageSize == 65536 ? 0 : scan.pageSize >> 8),
                                       static_cast<unsigned char>(scan.pageSize == 65536 ? 1 : scan.pageSize & 0xff)};
        const unsigned char reserve = kChecksumBytes;
        ok = ::pwrite(fd, size, 2, 16) == 2 && ::pwrite(fd, &reserve, 1, 20) == 1;
    }
    std::vector<unsigned char> page(std::size_t(scan.pageSize), 0);
    for (const std::int64_t n : scan.unsealed) {
        const off_t at = off_t((n - 1) * scan.pageSize);
        ok = ok && ::pread(fd, page.data(), page.size(), at) == ssize_t(page.size());
        if (!ok) break;
        pageSum(page.data(), scan.pageSize - kChecksumBytes, page.data() + scan.pageSize - kChecksumBytes);
        ok = ::pwrite(fd, page.data() + scan.pageSize - kChecksumBytes, kChecksumBytes,
                      at + scan.pageSize - kChecksumBytes) == kChecksumBytes;
    }
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) throw UserError("Não foi possível preparar a cópia de trabalho " + copy.string() + ".");
}

} // namespace tavernix::store
