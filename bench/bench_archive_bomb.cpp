// A zip bomb against the judgement of backup archives: a generated archive whose one entry
// inflates to `gib` GiB of zeros, judged as verify and restore judge it, in a child process
// whose peak memory (resident set) is measured, with what it left on the disk.
//
// Three bombs: an honest one (its header declares the whole size), one whose inflated bytes
// start as a database header, and one that declares 8 KiB and holds the whole size.
//
//   bench_archive_bomb [gib]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/UserError.h"
#include "utilities/Backups.h"

namespace fs = std::filesystem;
using namespace tavernix;

namespace {

struct Zeros {
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    bool header = false;
    std::uint32_t pages = 0; // what the header says
};

// Streams `size` bytes of zeros (the first page a database header when asked) into libzip
// without ever holding them.
zip_int64_t zeros(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* z = static_cast<Zeros*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        z->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t n = std::min<zip_uint64_t>(len, z->size - z->offset);
        std::memset(data, 0, n);
        if (z->header && z->offset == 0 && n >= 100) {
            auto* b = static_cast<unsigned char*>(data);
            std::memcpy(b, "SQLite format 3", 16);
            b[16] = 0x10; // 4096-byte pages
            for (int i = 0; i < 4; ++i)
                b[28 + i] = std::uint8_t(z->pages >> (24 - 8 * i));
        }
        z->offset += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = z->size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

bool makeBomb(const fs::path& file, std::uint64_t size, bool header, std::uint32_t pages) {
    static Zeros z;
    z = {size, 0, header, pages};
    int err = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return false;
    zip_source_t* src = zip_source_function(za, zeros, &z);
    const zip_int64_t idx = zip_file_add(za, "Firma001.abs", src, 0);
    zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 9);
    return zip_close(za) == 0;
}

// Rewrites the uncompressed size the one entry declares, in both of its headers.
void declareSize(const fs::path& file, std::uint32_t size) {
    FILE* f = std::fopen(file.c_str(), "r+b");
    std::string bytes;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    for (const auto& [sig, at] : {std::pair<std::string, std::size_t>{"PK\x03\x04", 22}, {"PK\x01\x02", 24}}) {
        const std::size_t pos = bytes.find(sig);
        std::fseek(f, long(pos + at), SEEK_SET);
        const unsigned char le[4] = {std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(size >> 16),
                                     std::uint8_t(size >> 24)};
        std::fwrite(le, 1, 4, f);
    }
    std::fclose(f);
}

std::uint64_t folderBytes(const fs::path& folder) {
    std::uint64_t total = 0;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file(ec)) total += e.file_size(ec);
    return total;
}

// The judgement in a child of its own, so its peak resident set is its own.
void judge(const char* what, const fs::path& archive, const fs::path& work, utilities::ArchiveUse use) {
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::string outcome = "aceite";
        try {
            utilities::CheckArchive({archive, work, utilities::BackupScope::Global, "", use, {}});
        } catch (const UserError& e) {
            outcome = e.what();
            for (auto& c : outcome)
                if (c == '\r' || c == '\n') c = ' ';
        }
        std::printf("    %s\n", outcome.c_str());
        std::fflush(stdout);
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    std::printf("  %-34s peak RSS %6.1f MB, left in the data folder %llu bytes\n", what,
                double(usage.ru_maxrss) / 1024.0, static_cast<unsigned long long>(folderBytes(work)));
}

} // namespace

int main(int argc, char** argv) {
    const double gib = argc > 1 ? std::atof(argv[1]) : 2.0;
    const std::uint64_t size = std::uint64_t(gib * double(std::uint64_t(1) << 30)) / 4096 * 4096;
    const fs::path dir = fs::temp_directory_path() / ("tavernix-bench-bomb-" + std::to_string(::getpid()));
    const fs::path work = dir / "UserZurel";
    fs::create_directories(work);
    const fs::path archive = dir / "ZUREL_Completo.zip";
    std::printf("bomb of %.2f GiB of zeros in one entry\n", double(size) / double(std::uint64_t(1) << 30));
    struct Bomb {
        const char* what;
        bool header;
        bool lie;
    };
    for (const Bomb& b : {Bomb{"honest size", false, false}, Bomb{"database header, honest size", true, false},
                          Bomb{"database header, declares 8 KiB", true, true}}) {
        if (!makeBomb(archive, size, b.header, b.lie ? 2 : std::uint32_t(size / 4096))) {
            std::fprintf(stderr, "could not write the bomb\n");
            return 1;
        }
        if (b.lie) declareSize(archive, 8192);
        std::printf("%s: archive %.1f KB (ratio %.0f:1)\n", b.what, double(fs::file_size(archive)) / 1024.0,
                    double(size) / double(fs::file_size(archive)));
        judge("verify", archive, work, utilities::ArchiveUse::Verify);
        judge("restore", archive, work, utilities::ArchiveUse::Restore);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
