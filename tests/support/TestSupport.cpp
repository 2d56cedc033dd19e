#include "support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "store/Database.h"
#include "support/TestServer.h"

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

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines)
        text += l + "\n";
    return text;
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

CliProcess::CliProcess(const std::vector<std::string>& args) {
    const auto outFile = io_.path() / "out", errFile = io_.path() / "err";
    pid_ = ::fork();
    if (pid_ == 0) {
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
}

CliProcess::~CliProcess() {
    if (!waited_) wait();
}

bool CliProcess::running() const {
    if (waited_) return false;
    siginfo_t info{};
    // WNOWAIT leaves the ended child to wait(), which collects its status.
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

CommandResult CliProcess::wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    CommandResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadFile(io_.path() / "out");
    r.err = ReadFile(io_.path() / "err");
    return r;
}

bool CliProcess::asleep() const {
    if (!running()) return false;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
    std::error_code ec;
    bool told = false;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        // The number of the system call the thread is blocked in, first on the line, or
        // "running" while it is on a processor.
        std::ifstream in(task.path() / "syscall");
        std::string first;
        if (!(in >> first)) continue;
        told = true;
        if (first == std::to_string(SYS_clock_nanosleep) || first == std::to_string(SYS_nanosleep)) return true;
    }
    if (!told && running()) throw std::runtime_error("the system does not tell what " + tasks.string() + " waits for");
    return false;
}

CommandResult RunCli(const std::vector<std::string>& args) {
    return CliProcess(args).wait();
}

} // namespace tavernix::test

namespace {

// The server run of the tests: with TAVERNIX_TEST_ENGINE=server every database a test opens
// lives on the private test server (TAVERNIX_TEST_SERVER, or the one CTest's fixture started
// and described in the build folder) instead of in a file, in schemas of its own per test
// folder, so that tests running at once never meet.
std::string testServerConninfo() {
    return tavernix::test::TestServerUri().value_or(std::string());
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
