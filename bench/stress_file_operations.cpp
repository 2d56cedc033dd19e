// Run by hand: conversion, compaction, repair and restore of company files of real size,
// with kill -9 at random moments and damaged files. Prints, for each size, the time of each
// operation against a plain copy of the same file, and the failures of each kind.
//
//   stress_file_operations TAVERNIX_CLI [sizes in MB, e.g. 1,3,20,100] [kills per op] [damaged files]
//
// A failure is: a command that cannot open the company after a kill and the next start; rows
// that differ from the ones before; a page without a valid checksum after an operation; a
// temporary file left behind; a restore seen half done (the two files from different states);
// a repair that copies a row that differs from the original or says "sem perda de registos"
// while rows are missing.

#include <SQLiteCpp/Database.h>

#include "CliProcess.h"
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store/PageChecks.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string cli;
std::mt19937_64 rng{20261217};

struct Result {
    int code = -1;
    std::string out, err;
    double seconds = 0;
};

std::string slurp(const fs::path& p) {
    return tavernix::bench::Slurp(p);
}

void spit(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

pid_t spawn(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
    return tavernix::bench::SpawnCli(cli, args, out, err);
}

Result run(const std::vector<std::string>& args, const fs::path& scratch) {
    const auto t0 = Clock::now();
    const pid_t pid = spawn(args, scratch / "out", scratch / "err");
    int status = 0;
    ::waitpid(pid, &status, 0);
    Result r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), slurp(scratch / "out"),
             slurp(scratch / "err")};
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return r;
}

void copyHome(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

// Every row of the tables that carry a company's pay, as text, one string per row.
std::multiset<std::string> rowsOf(const fs::path& file, const char* table) {
    std::multiset<std::string> rows;
    SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, std::string("SELECT * FROM ") + table);
    while (q.executeStep()) {
        std::string row;
        for (int i = 0; i < q.getColumnCount(); ++i)
            row += q.getColumn(i).getString() + "\x1f";
        rows.insert(row);
    }
    return rows;
}

struct Content {
    std::multiset<std::string> func, proc;
    bool operator==(const Content&) const = default;
};

Content contentOf(const fs::path& file) {
    return {rowsOf(file, "func"), rowsOf(file, "proc")};
}

// What an operation may leave: nothing but the data files (and a kept damaged original).
bool clean(const fs::path& userData) {
    for (const auto& e : fs::directory_iterator(userData)) {
        const std::string n = e.path().filename().string();
        if (n.find(".tmp") != std::string::npos || n.ends_with(".repor") || n.ends_with(".anterior") ||
            n.rfind("Operacao.pendente", 0) == 0 || n == "Reposicao.pendente")
            return false;
    }
    return true;
}

bool sealed(const fs::path& file) {
    return tavernix::store::ScanPages(file).allVerified();
}

// The demonstration company grown to `mb` megabytes with runs of other months, then written
// again as an earlier build wrote it (the engine's own tool, no checksums), as an office's file
// is before its first opening by this build.
void makeBase(const fs::path& home, int mb, const fs::path& scratch) {
    fs::remove_all(home);
    if (run({"--home", home.string(), "demo"}, scratch).code != 0) {
        std::fprintf(stderr, "demo failed: %s\n", slurp(scratch / "err").c_str());
        std::exit(2);
    }
    const fs::path file = home / "UserZurel" / "Firma001.abs";
    {
        SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
        int month = 0;
        while (fs::file_size(file) < std::uintmax_t(mb) << 20) {
            const int year = 2000 + month / 12, m = month % 12 + 1;
            char date[16];
            std::snprintf(date, sizeof date, "%04d-%02d-28", year, m);
            db.exec("BEGIN");
            db.exec(
                std::string("INSERT INTO proc (C_FUNC, DATA, C_REND, C_GRUP, C_TIPO, C_ABON, QUAN, VALO, TOTA, VSUJ, "
                            "MREF, TabIRS) SELECT C_FUNC, '") +
                date + "', C_REND, C_GRUP, C_TIPO, C_ABON, QUAN, VALO, TOTA + " + std::to_string(month) + ", VSUJ, '" +
                date + "', TabIRS FROM proc WHERE DATA = (SELECT max(DATA) FROM proc WHERE DATA > '2020')");
            // Many employees over the years: a run of each with several lines.
            db.exec(std::string("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                                "INSERT INTO proc (C_FUNC, DATA, C_REND, C_GRUP, C_TIPO, C_ABON, QUAN, VALO, TOTA, "
                                "VSUJ, MREF, TabIRS) SELECT 100 + i % 250, '") +
                    date + "', 1, i % 7, 'A', i % 7 + 1, 1, 800 + i % 300, 800 + i % 300 + 0.5, 800, '" + date +
                    "', 'Tabela I' FROM n");
            db.exec("COMMIT");
            ++month;
        }
    }
    const std::string dump = (scratch / "d.sql").string();
    const std::string earlier = (scratch / "earlier.abs").string();
    fs::remove(earlier);
    std::system(("sqlite3 '" + file.string() + "' .dump > '" + dump + "' && sqlite3 '" + earlier + "' < '" + dump + "'")
                    .c_str());
    fs::rename(earlier, file);
}

struct Figures {
    int trials = 0, failures = 0;
};

void report(const char* what, const Figures& f) {
    std::printf("    %-44s %4d trials, %d failures\n", what, f.trials, f.failures);
}

// One operation killed at a random moment of its usual length, then the next command.
Figures killTrials(const fs::path& base, const fs::path& scratch, const std::vector<std::string>& op, double usual,
                   int trials, const Content& expected, const std::function<void(const fs::path&)>& prepare = {}) {
    Figures f;
    std::uniform_real_distribution<double> when(0, usual * 1.2);
    for (int t = 0; t < trials; ++t) {
        const fs::path home = scratch / "kill";
        copyHome(base, home);
        if (prepare) prepare(home);
        std::vector<std::string> args = {"--home", home.string()};
        args.insert(args.end(), op.begin(), op.end());
        const pid_t pid = spawn(args, scratch / "out", scratch / "err");
        std::this_thread::sleep_for(std::chrono::duration<double>(when(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ++f.trials;
        const Result next = run({"--home", home.string(), "runs", "list", "--company", "001"}, scratch);
        const fs::path file = home / "UserZurel" / "Firma001.abs";
        bool ok = next.code == 0 && clean(home / "UserZurel");
        ok = ok && contentOf(file) == expected;
        if (!ok) {
            ++f.failures;
            std::fprintf(stderr, "      kill failure (exit %d): %s\n", next.code, next.err.c_str());
        }
    }
    return f;
}

// Random damage of a sealed file, then a repair: a row the repair keeps must be a row the file
// held, and "sem perda de registos" is said only when no row is missing.
Figures damageTrials(const fs::path& base, const fs::path& scratch, int trials, const Content& expected) {
    Figures f;
    for (int t = 0; t < trials; ++t) {
        const fs::path home = scratch / "damage";
        copyHome(base, home);
        const fs::path file = home / "UserZurel" / "Firma001.abs";
        std::string bytes = slurp(file);
        const std::size_t pages = bytes.size() / 4096;
        std::uniform_int_distribution<std::size_t> page(2, pages - 1), within(0, 4096 - 9);
        const int kind = int(rng() % 4);
        if (kind == 0 || kind == 1) bytes[20] = 0; // the reserved bytes switched off
        if (kind == 3) bytes[16] = 0x08;           // another page size
        if (kind != 3)
            for (int i = 0; i < 1 + int(rng() % 3); ++i) {
                const std::size_t at = page(rng) * 4096 + within(rng);
                bytes[at] = char(bytes[at] ^ (1 << (rng() % 8)));
            }
        spit(file, bytes);
        ++f.trials;
        const Result r = run({"--home", home.string(), "maintenance", "repair", "--company", "001"}, scratch);
        Content after;
        try {
            after = contentOf(file);
        } catch (const std::exception& e) {
            ++f.failures;
            std::fprintf(stderr, "      repaired file unreadable: %s\n", e.what());
            continue;
        }
        bool ok = sealed(file);
        for (auto table : {&Content::func, &Content::proc}) {
            const auto& have = after.*table;
            const auto& had = expected.*table;
            for (const auto& row : have)
                if (have.count(row) > had.count(row)) ok = false; // a changed row copied
        }
        const bool missing = after.func.size() < expected.func.size() || after.proc.size() < expected.proc.size();
        if (missing && (r.out + r.err).find("sem perda de registos") != std::string::npos) ok = false;
        if (!ok) {
            ++f.failures;
            std::fprintf(stderr, "      damage kind %d: %s%s\n", kind, r.out.c_str(), r.err.c_str());
        }
    }
    return f;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: %s TAVERNIX_CLI [MB,...] [kills] [danificados]\n", argv[0]);
        return 2;
    }
    cli = fs::absolute(argv[1]).string();
    std::vector<int> sizes = {1, 3, 20, 100};
    if (argc > 2) {
        sizes.clear();
        std::stringstream list(argv[2]);
        std::string item;
        while (std::getline(list, item, ','))
            sizes.push_back(std::stoi(item));
    }
    const int kills = argc > 3 ? std::stoi(argv[3]) : 20;
    const int damaged = argc > 4 ? std::stoi(argv[4]) : 20;
    const fs::path scratch = fs::temp_directory_path() / ("stress-fileops-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    int failures = 0;
    for (const int mb : sizes) {
        const fs::path earlierHome = scratch / "earlier", sealedHome = scratch / "sealed", home = scratch / "home";
        makeBase(earlierHome, mb, scratch);
        const fs::path earlierFile = earlierHome / "UserZurel" / "Firma001.abs";
        const Content expected = contentOf(earlierFile);
        const auto size = fs::file_size(earlierFile);
        std::printf("%d MB (%.1f MB, %zu lines)\n", mb, double(size) / (1 << 20), expected.proc.size());

        // The plain copy every figure is measured against.
        std::vector<double> copies;
        for (int i = 0; i < 3; ++i) {
            const auto t0 = Clock::now();
            fs::copy_file(earlierFile, scratch / "copy.abs", fs::copy_options::overwrite_existing);
            const int fd = ::open((scratch / "copy.abs").c_str(), O_RDONLY);
            ::fsync(fd);
            ::close(fd);
            copies.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        }
        std::sort(copies.begin(), copies.end());
        const double copySeconds = copies[1];
        double openSeconds = 0; // known after the conversion
        std::printf("    %-44s %6.2f s\n", "plain copy of the file (synced)", copySeconds);
        // The engine's own rewrite of the file, in this process: the floor of any compaction.
        double vacuumSeconds = 0;
        {
            fs::remove(scratch / "vacuum.abs");
            const auto t0 = Clock::now();
            SQLite::Database db(earlierFile.string(), SQLite::OPEN_READONLY);
            db.exec("VACUUM INTO '" + (scratch / "vacuum.abs").string() + "'");
            vacuumSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
            fs::remove(scratch / "vacuum.abs");
        }
        std::printf("    %-44s %6.2f s\n", "the engine's VACUUM INTO (no checks)", vacuumSeconds);

        auto timed = [&](const char* what, const fs::path& from, const std::vector<std::string>& op,
                         const std::function<void(const fs::path&)>& prepare = {}) {
            copyHome(from, home);
            if (prepare) prepare(home);
            std::vector<std::string> args = {"--home", home.string()};
            args.insert(args.end(), op.begin(), op.end());
            const Result r = run(args, scratch);
            const fs::path file = home / "UserZurel" / "Firma001.abs";
            const bool ok = r.code == 0 && sealed(file) && contentOf(file) == expected && clean(home / "UserZurel");
            if (!ok) {
                ++failures;
                std::fprintf(stderr, "    %s failed (exit %d): %s\n", what, r.code, r.err.c_str());
            }
            std::printf("    %-44s %6.2f s  (%5.1f x VACUUM INTO, %4.1f x opening)  %s\n", what, r.seconds,
                        r.seconds / std::max(vacuumSeconds, 1e-3), r.seconds / std::max(openSeconds, 1e-3),
                        ok ? "0 damaged, every row" : "FAILED");
            return r.seconds;
        };
        const std::vector<std::string> open = {"runs", "list", "--company", "001"};
        // The same command on a converted file: what an opening costs without the conversion.
        copyHome(earlierHome, sealedHome);
        run({"--home", sealedHome.string(), "runs", "list", "--company", "001"}, scratch);
        openSeconds = run({"--home", sealedHome.string(), "runs", "list", "--company", "001"}, scratch).seconds;
        std::printf("    %-44s %6.2f s\n", "the same command on the converted file", openSeconds);
        const double conversion = timed("conversion at the first opening", earlierHome, open);
        const auto landed = [](const fs::path& h) {
            SQLite::Database db((h / "UserZurel" / "Firma001.abs").string(), SQLite::OPEN_READWRITE);
            tavernix::store::RequestPageChecks(db.getHandle());
            db.exec("VACUUM");
        };
        timed("recovery of a file the landed build spoiled", earlierHome, open, landed);
        const double compaction = timed("compaction", sealedHome, {"maintenance", "compact", "--company", "001"});
        const double repair = timed("repair", sealedHome, {"maintenance", "repair", "--company", "001"});

        Figures f = killTrials(earlierHome, scratch, open, conversion, kills, expected);
        report("kill -9 during conversion", f);
        failures += f.failures;
        f = killTrials(sealedHome, scratch, {"maintenance", "compact", "--company", "001"}, compaction, kills,
                       expected);
        report("kill -9 during compaction", f);
        failures += f.failures;
        f = killTrials(sealedHome, scratch, {"maintenance", "repair", "--company", "001"}, repair, kills, expected);
        report("kill -9 during repair", f);
        failures += f.failures;

        // A restore of a copy made before a run, killed: the company and the common file must
        // come from the same side, and the next command must never see them mixed.
        copyHome(sealedHome, home);
        run({"--home", home.string(), "backup", "create", "--scope", "global"}, scratch);
        {
            SQLite::Database db((home / "UserZurel" / "Firma001.abs").string(), SQLite::OPEN_READWRITE);
            db.exec("INSERT INTO proc (C_FUNC, DATA, TOTA) VALUES (1, '2030-01-31', 1)");
            SQLite::Database common((home / "UserZurel" / "DbFirmas.abs").string(), SQLite::OPEN_READWRITE);
            common.exec("UPDATE firm SET NOME = NOME || ' (depois)' WHERE CODI = '001'");
        }
        const fs::path restoreBase = scratch / "restore";
        copyHome(home, restoreBase);
        const double restore =
            timed("restore (global)", restoreBase, {"backup", "restore", "--scope", "global", "--yes"});
        Figures r;
        std::uniform_real_distribution<double> when(0, restore * 1.2);
        for (int t = 0; t < kills; ++t) {
            copyHome(restoreBase, home);
            const pid_t pid = spawn({"--home", home.string(), "backup", "restore", "--scope", "global", "--yes"},
                                    scratch / "out", scratch / "err");
            std::this_thread::sleep_for(std::chrono::duration<double>(when(rng)));
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            ++r.trials;
            const Result next = run({"--home", home.string(), "runs", "list", "--company", "001"}, scratch);
            bool ok = next.code == 0 && clean(home / "UserZurel");
            if (ok) {
                SQLite::Database db((home / "UserZurel" / "Firma001.abs").string(), SQLite::OPEN_READONLY);
                SQLite::Database common((home / "UserZurel" / "DbFirmas.abs").string(), SQLite::OPEN_READONLY);
                const bool runAfter = db.execAndGet("SELECT count(*) FROM proc WHERE DATA = '2030-01-31'").getInt() > 0;
                const bool nameAfter =
                    common.execAndGet("SELECT count(*) FROM firm WHERE NOME LIKE '%(depois)'").getInt() > 0;
                ok = runAfter == nameAfter;
            }
            if (!ok) {
                ++r.failures;
                std::fprintf(stderr, "      restore kill failure (exit %d): %s\n", next.code, next.err.c_str());
            }
        }
        report("kill -9 during restore (never half restored)", r);
        failures += r.failures;

        f = damageTrials(sealedHome, scratch, damaged, expected);
        report("damaged files repaired (no changed row kept)", f);
        failures += f.failures;
        std::fflush(stdout);
    }
    fs::remove_all(scratch);
    std::printf("failures: %d\n", failures);
    return failures == 0 ? 0 : 1;
}
