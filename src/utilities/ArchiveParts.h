#pragma once
// What the copy, the restore and the check of an archive share inside the utilities: the
// archive handle, libzip's messages, progress reporting and the check of one database file.

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "utilities/Backups.h"

namespace tavernix::utilities::archive {

struct ZipCloser {
    void operator()(zip_t* za) const {
        if (za) zip_discard(za);
    }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

std::string ZipError(zip_t* za);
std::string ZipOpenError(int code);
// Opened for reading with its central directory checked; UserError when it is no archive.
Zip OpenArchive(const std::filesystem::path& archive);

int PercentOf(std::uint64_t done, std::uint64_t total);
void ReportTotal(const BackupProgress& p, int percent);
void ReportFile(const BackupProgress& p, BackupPhase phase, const std::string& name, int percent);

// A database file checked through the page checksums: every page read (a page whose
// checksum fails is named), the engine's integrity check, and the table that makes it the
// common database or a company's. Empty when sound, else why not.
std::string CheckDatabaseFile(const std::filesystem::path& file, const std::string& name);

} // namespace tavernix::utilities::archive
