#pragma once
// The checks a backup and a restore make of a database file by its path, without opening
// it as the program's data: that no other station writes it, that it is whole, and holding
// it still while its bytes are copied.

#include <filesystem>
#include <memory>
#include <string>

namespace tavernix::store {

// Makes sure no other copy of the program has the file open for writing, and lets the engine
// finish (roll back) a transaction an earlier crash left in its journal, so that the bytes
// copied are a consistent database. Throws UserError when the file is in use elsewhere, and,
// when `mustBeSound`, when it is not a database or is damaged (a file about to be replaced
// by a restore may well be damaged: that is why it is restored).
void SettleDatabaseFile(const std::filesystem::path& file, bool mustBeSound = true);

// A file held still: while it lives, a read transaction keeps every other station from
// committing into the middle of a copy (they wait, or are told the file is in use).
class HeldFile {
public:
    // Throws UserError when the file is in use elsewhere or damaged.
    explicit HeldFile(const std::filesystem::path& file);
    ~HeldFile();
    HeldFile(HeldFile&&) noexcept;
    HeldFile& operator=(HeldFile&&) noexcept;

    struct Connection;

private:
    std::unique_ptr<Connection> connection_;
};

// What is wrong with a database file read on its own, page by page (against each page's
// checksum when the file has them) and by the integrity check, and whether it has the table
// that makes it the kind of file named; empty when it is sound.
std::string CheckDatabaseFileAlone(const std::filesystem::path& file, const std::string& requiredTable);

} // namespace tavernix::store
