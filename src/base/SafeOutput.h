#pragma once
// Every file the program hands to the user or keeps for itself (statutory files, exports,
// payslip PDFs, the settings file, a compacted database) is written the same way: into a
// new temporary file beside the destination, created exclusively and readable by the owner
// only, then renamed over the destination. The temporary name is never followed if someone
// planted a link there, and the destination may only be a regular file (or nothing): a
// link or a device node is refused, so a chosen name can never redirect personal data or
// replace something that is not a document.

#include <filesystem>
#include <string>
#include <string_view>

namespace tavernix {

// The suffix every temporary output file ends with; what StartupCleanup removes.
inline constexpr std::string_view kOutputTempSuffix = ".tavernix-tmp";

class SafeOutputFile {
public:
    // Throws UserError when the destination is not acceptable or the temporary file cannot
    // be created.
    explicit SafeOutputFile(std::filesystem::path destination);
    ~SafeOutputFile(); // removes the temporary file unless committed
    SafeOutputFile(const SafeOutputFile&) = delete;
    SafeOutputFile& operator=(const SafeOutputFile&) = delete;

    // Where a library that insists on writing by name (the spreadsheet writer) may write;
    // the file exists already, empty and owned by us.
    const std::filesystem::path& tempPath() const { return temp_; }
    int fd() const { return fd_; }
    void write(std::string_view bytes);
    // Flushes to disk and renames over the destination. Throws UserError on failure (the
    // destination is then left as it was).
    void commit();

private:
    std::filesystem::path destination_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool committed_ = false;
};

// The whole file in one call.
void WriteFileSafely(const std::filesystem::path& destination, std::string_view bytes);

// A copy of `from`, written the same way: a database made from a template is as private as
// one the program wrote itself, whatever the template's own permissions are.
void CopyFileSafely(const std::filesystem::path& from, const std::filesystem::path& destination);

// Throws UserError when the destination exists and is not a regular file (a link, a
// device, a folder).
void CheckOutputDestination(const std::filesystem::path& destination);

// Removes what an interrupted write left in a folder: temporary output files and the ".tmp"
// copy of the settings file. (The copies a file operation makes of a database belong to its
// journal: store/MaintenanceJournal.h.) Returns how many were removed.
int RemoveOutputLeftovers(const std::filesystem::path& folder);

} // namespace tavernix
