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

// tavernix-cli started and left running, for a test that acts while the command works.
class CliProcess {
public:
    explicit CliProcess(const std::vector<std::string>& args);
    ~CliProcess(); // waits for the command, so no test leaves one behind
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;
    int pid() const { return pid_; }
    bool running() const;
    // Waits for the command to end; once only.
    CommandResult wait();
    // Whether one of its threads is asleep in the kernel's timed sleep: the engine's wait for
    // a lock another connection holds (no other wait of the program sleeps). False once the
    // command ended; throws when the system does not tell.
    bool asleep() const;

private:
    TempDir io_;
    int pid_ = -1;
    bool waited_ = false;
};

std::string ReadFile(const std::filesystem::path& file);
// The lines, each ended by a line break: a list of problems or records shown whole on failure.
std::string Joined(const std::vector<std::string>& lines);
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

// tests/fixtures/official (copies of the official data) and tests/fixtures.
std::filesystem::path SharedDataDir();
std::filesystem::path FixturesDir();

} // namespace tavernix::test
