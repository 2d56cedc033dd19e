// Moving an office's installation to a PostgreSQL server: the time `server migrate` takes for
// an installation of about 100 MB (target: 60 s), against the time to read every table of the
// same files once (the floor of any copy) in the same run, and the export back to files.
//
// One company of `employees` employees gets eleven monthly runs (2026) through bench's
// MakeInstallation; its file is then copied to further companies until the data reaches the
// size asked for.
//
//   bench_server_migration [megabytes] [employees]
//
// The server: TAVERNIX_TEST_SERVER (and PGPASSFILE), or a private one started with
// scripts/pg-test-server.sh for the run.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "BenchCompany.h"
#include "store/server/Connection.h"
#include "store/server/Migration.h"

namespace fs = std::filesystem;
using namespace tavernix;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

double Mb(std::uintmax_t bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

std::uintmax_t FolderBytes(const fs::path& folder) {
    std::uintmax_t total = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".abs") total += e.file_size();
    return total;
}

// The server of the run: the one given, or a private one in `scratch`.
std::string ServerUri(const fs::path& scratch, bool& started) {
    if (const char* uri = std::getenv("TAVERNIX_TEST_SERVER"); uri && *uri) return uri;
    const fs::path script = fs::path(TAVERNIX_SOURCE_SYSTEM_DIR) / ".." / ".." / "scripts" / "pg-test-server.sh";
    const std::string command = "\"" + script.string() + "\" start \"" + scratch.string() + "\" >/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    started = true;
    std::ifstream env(scratch / "env");
    std::string line, uri;
    while (std::getline(env, line)) {
        if (line.rfind("TAVERNIX_TEST_SERVER=", 0) == 0) uri = line.substr(21);
        if (line.rfind("PGPASSFILE=", 0) == 0) ::setenv("PGPASSFILE", line.substr(11).c_str(), 1);
    }
    return uri;
}

} // namespace

int main(int argc, char** argv) {
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 100;
    // Ten: the generator gives its eleventh employee a fixed IRS rate the run refuses above
    // the lowest salaries.
    const int employees = argc > 2 ? std::atoi(argv[2]) : 10;
    const fs::path home = fs::temp_directory_path() / ("tavernix-bench-migration-" + std::to_string(::getpid()));
    const fs::path pgFolder = home.string() + "-pg";
    fs::create_directories(home);
    bool started = false;
    const std::string uri = ServerUri(pgFolder, started);
    if (uri.empty()) {
        std::fprintf(stderr, "no server: set TAVERNIX_TEST_SERVER or install postgresql (scripts/setup.sh)\n");
        return 77;
    }
    const fs::path data = home / "UserZurel";
    auto t0 = Clock::now();
    // January to November of 2026: the tables the build ships cover them all.
    bench::MakeInstallation(home, {1, employees, 11, Date(2026, 11, 30), true});
    const std::uintmax_t one = fs::file_size(data / "Firma001.abs");
    int companies = 1;
    {
        store::Database common(data / "DbFirmas.abs");
        while (FolderBytes(data) < std::uintmax_t(megabytes) << 20) {
            ++companies;
            const std::string code = fmt::format("{:03}", companies);
            fs::copy_file(data / "Firma001.abs", data / ("Firma" + code + ".abs"));
            bench::AddCompanyRow(common, code, "Empresa " + code);
        }
    }
    std::printf("installation         : %d companies of %d employees, 11 monthly runs, %.1f MB (one company "
                "%.1f MB), made in %.1f s\n",
                companies, employees, Mb(FolderBytes(data)), Mb(one), Seconds(t0));

    // The floor: every row of every table read once, as the migration reads them.
    t0 = Clock::now();
    const auto digests = store::server::DigestFiles(data);
    const double read = Seconds(t0);

    store::server::ConnectionTarget target = store::server::ParseConnection(uri);
    {
        store::server::ServerConnection admin(target);
        admin.exec("DROP DATABASE IF EXISTS bench_migration WITH (FORCE)");
        admin.exec("CREATE DATABASE bench_migration");
    }
    target.dbname = "bench_migration";
    t0 = Clock::now();
    const auto summary = store::server::MigrateToServer(data, target);
    const double migrate = Seconds(t0);
    t0 = Clock::now();
    store::server::ExportFromServer(target, home / "exported");
    const double exported = Seconds(t0);
    const bool same = store::server::DigestFiles(home / "exported") == digests;

    std::printf("rows                 : %lld in %zu tables\n", static_cast<long long>(summary.rows),
                summary.tables.size());
    std::printf("read every table     : %.2f s\n", read);
    std::printf("migrate (checked)    : %.2f s (target <= 60 s), %.1f x the read\n", migrate, migrate / read);
    std::printf("export back to files : %.2f s, %.1f x the read; same tables as the files: %s\n", exported,
                exported / read, same ? "yes" : "NO");
    {
        store::server::ConnectionTarget admin = store::server::ParseConnection(uri);
        store::server::ServerConnection conn(admin);
        conn.exec("DROP DATABASE IF EXISTS bench_migration WITH (FORCE)");
    }
    fs::remove_all(home);
    if (started) {
        const fs::path script = fs::path(TAVERNIX_SOURCE_SYSTEM_DIR) / ".." / ".." / "scripts" / "pg-test-server.sh";
        const std::string command = "\"" + script.string() + "\" stop \"" + pgFolder.string() + "\"";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "the private server was not stopped\n");
    }
    return same ? 0 : 1;
}
