#pragma once
// What the engine says about a database file, told to the clerk: which file, what happened
// and what to do. A lock held by another station, a file that may only be read, a full
// disk and a damaged file each have their own message; "damaged" is said only when the
// engine found damage or an integrity check failed, never for a lock.

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace SQLite {
class Exception;
}

namespace tavernix::store {

class Database;

enum class FileProblem { None, InUse, ReadOnly, DiskFull, Damaged, Empty, NotCompanyFile, Other };

// Kind of an SQLite extended result code.
FileProblem ClassifyFileError(int extendedCode);

// The message for a problem with `file`; `detail` is the engine's text, kept at the end for
// support when the kind is Other.
std::string FileProblemMessage(FileProblem kind, const std::filesystem::path& file, const std::string& detail = {});

// UserError with the message of an engine error met while using `file`. A plain
// "SQL error" (a missing table, a missing column) is checked against the file's integrity
// first: damaged when the check fails, not a company file when the check passes.
[[noreturn]] void ThrowFileError(const std::filesystem::path& file, int extendedCode, const std::string& detail);
[[noreturn]] void ThrowFileError(Database& db, const SQLite::Exception& e);

// Runs `work`, turning any engine error into the file's message (UserError passes as is).
void GuardFile(Database& db, const std::function<void()>& work);

// What an engine error that reached a command tells: the message naming the file opened
// last, and whether it is a condition of the file (in use, read-only, full disk, damaged...)
// rather than a fault of the program. Nothing when `e` is not an engine error.
struct EngineErrorReport {
    std::string message;
    bool fileCondition = false;
};
std::optional<EngineErrorReport> DescribeEngineError(const std::exception& e);

// "ok" when the file is sound; otherwise the first lines of the check. quick is the
// cheaper check made when a file is opened; the full one runs before a run is written.
std::string IntegrityReport(Database& db, bool quick);
// Throws the damaged-file message when the check fails.
void RequireSound(Database& db, bool quick);

} // namespace tavernix::store
