#pragma once
// Shared test helpers: a throw-away program folder, running tavernix-cli, reading files.

#include <filesystem>
#include <string>
#include <vector>

namespace tavernix::test {

// A fresh empty folder under the system temporary folder, removed at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    operator const std::filesystem::path&() const { return path_; }

private:
    std::filesystem::path path_;
};

struct CommandResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs tavernix-cli with the arguments (no shell involved) and captures its output.
CommandResult RunCli(const std::vector<std::string>& args);

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

// tests/fixtures/official (copies of the official data) and tests/fixtures.
std::filesystem::path SharedDataDir();
std::filesystem::path FixturesDir();

} // namespace tavernix::test
