#include "support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "store/Database.h"

namespace tavernix::test {

TempDir::TempDir() {
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
        auto p = std::filesystem::temp_directory_path() / ("tavernix-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::filesystem::path SharedDataDir() {
    return TAVERNIX_TEST_DATA_DIR;
}
std::filesystem::path FixturesDir() {
    return TAVERNIX_TEST_FIXTURES_DIR;
}

CommandResult RunCli(const std::vector<std::string>& args) {
    TempDir io;
    const auto outFile = io.path() / "out", errFile = io.path() / "err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int n = ::open("/dev/null", O_RDONLY);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::dup2(n, 0);
        std::vector<char*> argv;
        std::string exe = TAVERNIX_CLI_PATH;
        argv.push_back(exe.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    CommandResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadFile(outFile);
    r.err = ReadFile(errFile);
    return r;
}

} // namespace tavernix::test

namespace {

// The server run of the tests: with TAVERNIX_TEST_ENGINE=server every database a test opens
// lives on the private test server (TAVERNIX_TEST_SERVER, or the one CTest's fixture started
// and described in the build folder) instead of in a file, in schemas of its own per test
// folder, so that tests running at once never meet.
std::string testServerConninfo() {
    if (const char* uri = std::getenv("TAVERNIX_TEST_SERVER"); uri && *uri) return uri;
    std::ifstream env(std::string(TAVERNIX_BINARY_DIR) + "/pg-test-server/env");
    std::string line, uri;
    while (std::getline(env, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "TAVERNIX_TEST_SERVER") uri = value;
        if (key == "PGPASSFILE") ::setenv("PGPASSFILE", value.c_str(), 1);
    }
    return uri;
}

[[maybe_unused]] const bool serverRun = [] {
    const char* engine = std::getenv("TAVERNIX_TEST_ENGINE");
    if (!engine || std::string(engine) != "server") return false;
    const std::string info = testServerConninfo();
    if (info.empty()) {
        std::fprintf(stderr, "TAVERNIX_TEST_ENGINE=server without a test server (scripts/pg-test-server.sh)\n");
        std::exit(1);
    }
    tavernix::store::Database::SetServerRoute([info](const std::filesystem::path& file) {
        const std::size_t folder =
            std::hash<std::string>{}(std::filesystem::absolute(file).parent_path().lexically_normal().string());
        return tavernix::store::StandardServerRoute(info, fmt::format("t{:012x}_", folder & 0xffffffffffffULL))(file);
    });
    return true;
}();

} // namespace
