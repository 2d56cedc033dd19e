// Two stations working on one company at once: every pair of operations ends as if one ran
// after the other, or one is refused with a message that says the file is in use; a lock
// held elsewhere is never called damage.

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "support/TestSupport.h"

using namespace tavernix;
using tavernix::test::CliProcess;
using tavernix::test::CommandResult;
using tavernix::test::RunCli;
using tavernix::test::TempDir;
using tavernix::test::WriteFile;
namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

// Everything a run or an import changes: every line, every employee and the company's date.
std::string State(const fs::path& home) {
    std::string out;
    SQLite::Database company((home / "UserZurel" / "Firma001.abs").string(), SQLite::OPEN_READONLY);
    SQLite::Statement lines(company, "SELECT C_FUNC, DATA, C_ABON, C_TIPO, printf('%.4f', TOTA) FROM proc "
                                     "ORDER BY C_FUNC, DATA, C_TIPO, C_ABON, TOTA");
    while (lines.executeStep())
        for (int i = 0; i < 5; ++i)
            out += lines.getColumn(i).getString() + (i == 4 ? "\n" : ";");
    SQLite::Statement people(company, "SELECT CODI, NOME FROM func ORDER BY CODI, NOME");
    while (people.executeStep())
        out += people.getColumn(0).getString() + "=" + people.getColumn(1).getString() + "\n";
    SQLite::Database common((home / "UserZurel" / "DbFirmas.abs").string(), SQLite::OPEN_READONLY);
    out += common.execAndGet("SELECT DAT_PROC || ' ' || DIA_VENC || ' ' || DIA_ALIM FROM firm WHERE CODI = '001'")
               .getString();
    return out;
}

Args With(const fs::path& home, Args args) {
    args.insert(args.begin(), {"--home", home.string()});
    return args;
}

struct Demo {
    TempDir home;
    Demo() {
        auto r = RunCli({"--home", home.path().string(), "demo"});
        EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    }
    // A copy of the installation, as a second set of files to run the serial orders on.
    void copyTo(const fs::path& to) const {
        fs::copy(home.path(), to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
};

bool RefusedAsInUse(const CommandResult& r) {
    return r.exitCode != 0 && r.err.find("em uso por outro posto") != std::string::npos &&
           r.err.find("danificado") == std::string::npos;
}

// The states the pair may end in: a then b, b then a, or only one of them (the other refused).
std::set<std::string> SerialOutcomes(const Demo& demo, const Args& a, const Args& b) {
    std::set<std::string> states;
    const std::vector<std::vector<const Args*>> orders = {{&a, &b}, {&b, &a}, {&a}, {&b}};
    for (const auto& order : orders) {
        TempDir copy;
        demo.copyTo(copy.path());
        for (const Args* args : order)
            RunCli(With(copy.path(), *args));
        states.insert(State(copy.path()));
    }
    return states;
}

// The first line where the state parts from each serial outcome, to show what went wrong.
std::string FirstDifference(const std::set<std::string>& serial, const std::string& state) {
    std::string out;
    for (const auto& s : serial) {
        std::size_t i = 0;
        while (i < s.size() && i < state.size() && s[i] == state[i])
            ++i;
        const std::size_t from = s.rfind('\n', i) == std::string::npos ? 0 : s.rfind('\n', i) + 1;
        out += "expected: " + s.substr(from, s.find('\n', from) - from) +
               "  got: " + state.substr(from, state.find('\n', from) - from) + "\n";
    }
    return out;
}

void Race(const Args& a, const Args& b, const std::function<void(const fs::path&)>& prepare = {}) {
    Demo demo;
    if (prepare) prepare(demo.home.path());
    const std::set<std::string> serial = SerialOutcomes(demo, a, b);
    for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        TempDir station;
        demo.copyTo(station.path());
        auto first = std::async(std::launch::async, [&] { return RunCli(With(station.path(), a)); });
        auto second = std::async(std::launch::async, [&] { return RunCli(With(station.path(), b)); });
        for (const CommandResult& r : {first.get(), second.get()})
            EXPECT_TRUE(r.exitCode == 0 || RefusedAsInUse(r) || r.err.find("já existe") != std::string::npos)
                << r.err << r.out;
        const std::string state = State(station.path());
        EXPECT_TRUE(serial.count(state)) << FirstDifference(serial, state);
    }
}

} // namespace

TEST(TwoStations, TwoRunsOfOneMonthEndAsOneAfterTheOther) {
    // Both give their day counts: a count left to the company's is still read before the lock.
    Race({"process", "normal", "--company", "001", "--date", "15-12-2026", "--meal-days", "22"},
         {"process", "normal", "--company", "001", "--date", "31-12-2026", "--meal-days", "19"});
}

TEST(TwoStations, DayCountsLeftToTheCompanyAreTheOnesStoredWhenTheRunGetsTheLock) {
    Demo demo;
    const fs::path home = demo.home.path();
    const fs::path companyFile = home / "UserZurel" / "Firma001.abs";
    const fs::path commonFile = home / "UserZurel" / "DbFirmas.abs";
    CommandResult r;
    {
        // Another station in the middle of its run holds the company file; it stores new day
        // counts with its lines while this run waits for the lock. Like the program's own
        // connections, it waits for a reader of the common file (this run opening it) to finish
        // before its commit, rather than failing on a slow machine.
        SQLite::Database other(companyFile.string(), SQLite::OPEN_READWRITE, 10000);
        other.exec("ATTACH DATABASE '" + commonFile.string() + "' AS comum");
        other.exec("BEGIN IMMEDIATE");
        CliProcess run(With(home, {"process", "normal", "--company", "001", "--date", "31-12-2026"}));
        // The change goes in only once the run sleeps in the engine's wait for this lock, so
        // whatever the run read before asking for it is older than the change.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool waiting = false;
        while (!(waiting = run.asleep()) && run.running() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        ASSERT_TRUE(waiting) << "the run never waited for the lock: " << (run.running() ? "" : run.wait().err);
        other.exec("UPDATE comum.firm SET DIA_VENC = 29, DIA_ALIM = 17 WHERE CODI = '001'");
        other.exec("COMMIT");
        r = run.wait();
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    SQLite::Database common(commonFile.string(), SQLite::OPEN_READONLY);
    EXPECT_EQ(common.execAndGet("SELECT printf('%g %g', DIA_VENC, DIA_ALIM) FROM firm WHERE CODI = '001'").getString(),
              "29 17")
        << "the counts read before the lock were written back over the other station's";
}

TEST(TwoStations, ARunAndADeletionEndAsOneAfterTheOther) {
    Race({"process", "normal", "--company", "001", "--date", "31-12-2026"},
         {"runs", "delete", "--company", "001", "--from", "01-01-2000", "--to", "31-12-2030"});
}

TEST(TwoStations, TwoImportsNeverStoreOneNumberTwice) {
    Demo demo;
    const fs::path a = demo.home.path() / "a.csv", b = demo.home.path() / "b.csv";
    WriteFile(a, "CODI;NOME;VENC\n500;Rita Alves;1000\n501;Rui Alves;1000\n");
    WriteFile(b, "CODI;NOME;VENC\n500;Sara Nunes;1100\n");
    for (int trial = 0; trial < 3; ++trial) {
        TempDir station;
        demo.copyTo(station.path());
        const std::string h = station.path().string();
        auto first = std::async(std::launch::async, [&] {
            return RunCli({"--home", h, "employee", "import", "--company", "001", (station.path() / "a.csv").string()});
        });
        auto second = std::async(std::launch::async, [&] {
            return RunCli({"--home", h, "employee", "import", "--company", "001", (station.path() / "b.csv").string()});
        });
        const CommandResult r1 = first.get(), r2 = second.get();
        EXPECT_EQ((r1.exitCode == 0) + (r2.exitCode == 0), 1) << r1.err << r2.err;
        SQLite::Database company((station.path() / "UserZurel" / "Firma001.abs").string(), SQLite::OPEN_READONLY);
        EXPECT_EQ(company.execAndGet("SELECT count(*) FROM func WHERE CODI = 500").getInt(), 1);
        // The index refuses a second one whatever path the row comes by.
        SQLite::Database writer((station.path() / "UserZurel" / "Firma001.abs").string(), SQLite::OPEN_READWRITE);
        EXPECT_THROW(writer.exec("INSERT INTO func (CODI, NOME) VALUES (500, 'Outra')"), SQLite::Exception);
    }
}

TEST(TwoStations, ALockHeldElsewhereIsToldAsSuchAndNothingIsWritten) {
    Demo demo;
    const fs::path home = demo.home.path();
    const std::string before = State(home);
    const std::vector<Args> commands = {
        {"process", "normal", "--company", "001", "--date", "31-12-2026"},
        {"runs", "delete", "--company", "001", "--from", "01-01-2000", "--to", "31-12-2030"},
        {"employee", "add", "--company", "001", "--number", "600", "--name", "Tiago Lopes", "--salary", "900"},
    };
    {
        SQLite::Database other((home / "UserZurel" / "Firma001.abs").string(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN IMMEDIATE");
        for (const Args& args : commands) {
            const CommandResult r = RunCli(With(home, args));
            SCOPED_TRACE(args[0] + " " + args[1]);
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_NE(r.err.find("O ficheiro Firma001.abs está em uso por outro posto"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("danificado"), std::string::npos) << r.err;
        }
        other.exec("ROLLBACK");
    }
    EXPECT_EQ(State(home), before);
    for (const Args& args : commands) {
        const CommandResult r = RunCli(With(home, args));
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}
