// Run by hand: kill -9 during runs, and commands on damaged company files. Prints the
// trials and the failures of each kind.
//
//   stress_files TAVERNIX_CLI kill [trials]     a run killed at a random moment: are the
//                                               lines and the company's date and meal days
//                                               stored together or not at all?
//   stress_files TAVERNIX_CLI damage [trials]   a company file damaged at random: does any
//                                               command give a wrong answer with exit 0, and
//                                               does a repair ever lose rows and say nothing?
//   stress_files TAVERNIX_CLI convert [trials]  a company file of an earlier build (no page
//                                               checksums) killed while its first opening adds
//                                               them: is it still whole, with the same rows?

#include <SQLiteCpp/Database.h>

#include "CliProcess.h"
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string cli;
std::mt19937_64 rng{20261217};

struct Result {
    int code = -1;
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    return tavernix::bench::Slurp(p);
}

pid_t spawn(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
    return tavernix::bench::SpawnCli(cli, args, out, err);
}

Result run(const std::vector<std::string>& args, const fs::path& scratch) {
    const pid_t pid = spawn(args, scratch / "out", scratch / "err");
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), slurp(scratch / "out"),
            slurp(scratch / "err")};
}

void copyHome(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

int killTrials(const fs::path& base, const fs::path& scratch, int trials) {
    int disagree = 0, stored = 0, none = 0;
    std::uniform_int_distribution<int> delay(0, 400);
    for (int t = 0; t < trials; ++t) {
        const fs::path home = scratch / "home";
        copyHome(base, home);
        const pid_t pid = spawn({"--home", home.string(), "process", "normal", "--company", "001", "--date",
                                 "31-12-2026", "--meal-days", "19"},
                                scratch / "out", scratch / "err");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        SQLite::Database company((home / "UserZurel" / "Firma001.abs").string(), SQLite::OPEN_READWRITE);
        // Opening for writing replays a hot journal, as the program does at its next start.
        company.exec("ATTACH DATABASE '" + (home / "UserZurel" / "DbFirmas.abs").string() + "' AS comum");
        company.exec("BEGIN IMMEDIATE; COMMIT;");
        const int employees =
            company.execAndGet("SELECT count(DISTINCT C_FUNC) FROM proc WHERE DATA = '2026-12-31'").getInt();
        const int active = company.execAndGet("SELECT count(*) FROM func WHERE upper(ACTIVO) = 'S'").getInt();
        const std::string date = company.execAndGet("SELECT DAT_PROC FROM comum.firm WHERE CODI = '001'").getString();
        const double meal = company.execAndGet("SELECT DIA_ALIM FROM comum.firm WHERE CODI = '001'").getDouble();
        const bool all = employees == active && date == "2026-12-31" && meal == 19;
        const bool nothing = employees == 0 && date != "2026-12-31" && meal != 19;
        if (all)
            ++stored;
        else if (nothing)
            ++none;
        else
            ++disagree;
    }
    std::printf(
        "kill -9 during a run: %d trials, %d stored whole, %d not stored, %d with lines and company date disagreeing\n",
        trials, stored, none, disagree);
    return disagree;
}

void damage(const fs::path& file) {
    std::string bytes = slurp(file);
    std::uniform_int_distribution<int> kind(0, 4);
    const std::size_t pages = std::max<std::size_t>(1, bytes.size() / 4096);
    std::uniform_int_distribution<std::size_t> page(0, pages - 1), at(0, bytes.size() - 1);
    switch (kind(rng)) {
    case 0: // one page of noise
    {
        const std::size_t p = page(rng) * 4096;
        for (std::size_t i = p; i < std::min(bytes.size(), p + 4096); ++i)
            bytes[i] = char(rng());
        break;
    }
    case 1: // one page zeroed
    {
        const std::size_t p = page(rng) * 4096;
        for (std::size_t i = p; i < std::min(bytes.size(), p + 4096); ++i)
            bytes[i] = 0;
        break;
    }
    case 2: // cut short
        bytes.resize(at(rng));
        break;
    case 3: // a few bytes flipped
        for (int i = 0; i < 8; ++i)
            bytes[at(rng)] ^= char(1 << (rng() % 8));
        break;
    default: // emptied
        bytes.clear();
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

int damageTrials(const fs::path& base, const fs::path& scratch, int trials) {
    const std::vector<std::vector<std::string>> reads = {
        {"runs", "list", "--company", "001"},
        {"employee", "list", "--company", "001"},
        {"lines", "--company", "001", "--employee", "1", "--date", "30-11-2026"},
    };
    std::vector<std::string> good;
    for (const auto& r : reads) {
        std::vector<std::string> a{"--home", base.string()};
        a.insert(a.end(), r.begin(), r.end());
        good.push_back(run(a, scratch).out);
    }
    int wrong = 0, refused = 0, right = 0, silentRepairs = 0, repairsTold = 0, repairsRefused = 0, unexpected = 0;
    for (int t = 0; t < trials; ++t) {
        const fs::path home = scratch / "home";
        copyHome(base, home);
        damage(home / "UserZurel" / "Firma001.abs");
        for (std::size_t i = 0; i < reads.size(); ++i) {
            std::vector<std::string> a{"--home", home.string()};
            a.insert(a.end(), reads[i].begin(), reads[i].end());
            const Result r = run(a, scratch);
            if (r.code == 0 && r.out != good[i])
                ++wrong;
            else if (r.code == 0)
                ++right;
            else
                ++refused;
            if (r.code != 0 && r.err.find("Erro inesperado") != std::string::npos) ++unexpected;
        }
        if ((t + 1) % 50 == 0)
            std::fprintf(stderr, "%d trials: %d wrong answers with exit 0, %d silent repairs\n", t + 1, wrong,
                         silentRepairs);
        const Result repair = run({"--home", home.string(), "maintenance", "repair", "--company", "001"}, scratch);
        if (repair.code == 0) {
            // Success must mean that every run line is still there, or that the user was told.
            std::vector<std::string> a{"--home", home.string(), "runs", "list", "--company", "001"};
            const Result after = run(a, scratch);
            if (after.out != good[0] && repair.out.find("danificado") == std::string::npos)
                ++silentRepairs;
            else if (repair.out.find("danificado") != std::string::npos)
                ++repairsTold;
        } else {
            ++repairsRefused;
        }
    }
    std::printf("damaged company files: %d trials; read commands: %d right, %d refused, %d wrong answers with exit 0 "
                "(%d refusals said \"Erro inesperado\")\n",
                trials, right, refused, wrong, unexpected);
    std::printf(
        "repair: %d refused or told a loss (exit 1), %d told a lossless repair, %d silent repairs that lost data\n",
        repairsRefused, repairsTold, silentRepairs);
    return wrong + silentRepairs;
}

// The company file as an earlier build left it: the same tables and rows, no bytes reserved
// for page checksums.
void withoutChecksums(const fs::path& file) {
    const fs::path plain = file.string() + ".plain";
    fs::remove(plain);
    {
        SQLite::Database out(plain.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        out.exec("ATTACH DATABASE '" + file.string() + "' AS src");
        std::vector<std::string> tables, ddl;
        SQLite::Statement q(out, "SELECT type, name, sql FROM src.sqlite_master WHERE sql IS NOT NULL AND name NOT "
                                 "LIKE 'sqlite_%' ORDER BY type = 'index'");
        while (q.executeStep()) {
            ddl.push_back(q.getColumn(2).getString());
            if (q.getColumn(0).getString() == "table") tables.push_back(q.getColumn(1).getString());
        }
        out.exec("BEGIN");
        for (const auto& d : ddl)
            out.exec(d);
        for (const auto& t : tables)
            out.exec("INSERT INTO main.\"" + t + "\" SELECT * FROM src.\"" + t + "\"");
        out.exec("COMMIT");
        out.exec("DETACH DATABASE src");
    }
    fs::rename(plain, file);
}

int convertTrials(const fs::path& base, const fs::path& scratch, int trials) {
    const fs::path plainBase = scratch / "plain-base";
    copyHome(base, plainBase);
    withoutChecksums(plainBase / "UserZurel" / "Firma001.abs");
    const std::vector<std::vector<std::string>> reads = {
        {"runs", "list", "--company", "001"},
        {"employee", "list", "--company", "001"},
        {"lines", "--company", "001", "--employee", "1", "--date", "30-11-2026"},
    };
    std::vector<std::string> good;
    for (const auto& r : reads) {
        std::vector<std::string> a{"--home", base.string()};
        a.insert(a.end(), r.begin(), r.end());
        good.push_back(run(a, scratch).out);
    }
    std::uniform_int_distribution<int> delay(0, 250);
    int whole = 0, lost = 0;
    for (int t = 0; t < trials; ++t) {
        const fs::path home = scratch / "home";
        copyHome(plainBase, home);
        const pid_t pid =
            spawn({"--home", home.string(), "runs", "list", "--company", "001"}, scratch / "out", scratch / "err");
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng) * 1000 + int(rng() % 1000)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        bool same = true;
        for (std::size_t i = 0; i < reads.size(); ++i) {
            std::vector<std::string> a{"--home", home.string()};
            a.insert(a.end(), reads[i].begin(), reads[i].end());
            const Result r = run(a, scratch);
            same = same && r.code == 0 && r.out == good[i];
        }
        same ? ++whole : ++lost;
    }
    std::printf("kill -9 while page checksums are added: %d trials, %d whole with every row, %d damaged or changed\n",
                trials, whole, lost);
    return lost;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "stress_files TAVERNIX_CLI kill|damage|convert [trials]\n");
        return 2;
    }
    cli = fs::absolute(argv[1]).string();
    const std::string mode = argv[2];
    const int trials = argc > 3 ? std::atoi(argv[3]) : (mode == "damage" ? 1000 : 300);
    const fs::path scratch = fs::temp_directory_path() / ("tavernix-stress-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const fs::path base = scratch / "base";
    const Result demo = run({"--home", base.string(), "demo"}, scratch);
    if (demo.code != 0) {
        std::fprintf(stderr, "demo failed: %s\n", demo.err.c_str());
        return 2;
    }
    const int failures = mode == "kill"      ? killTrials(base, scratch, trials)
                         : mode == "convert" ? convertTrials(base, scratch, trials)
                                             : damageTrials(base, scratch, trials);
    fs::remove_all(scratch);
    return failures == 0 ? 0 : 1;
}
