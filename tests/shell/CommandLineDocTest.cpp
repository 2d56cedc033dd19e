// docs/ARCHITECTURE.md lists every command of tavernix-cli with the line its --help shows:
// the list is walked from the program itself, so a command added, renamed or described
// anew without the document fails here.

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <sstream>

#include "support/DocTable.h"
#include "support/Golden.h"
#include "support/TestSupport.h"

using namespace tavernix::test;

namespace {

// The subcommands --help lists: "  name   description" under "Subcommands:".
std::map<std::string, std::string> Subcommands(const std::string& help) {
    std::map<std::string, std::string> out;
    std::istringstream in(help);
    bool listing = false;
    std::string pending; // a name too long for its column has its description on the next line
    for (std::string line; std::getline(in, line);) {
        if (line == "Subcommands:" || line == "SUBCOMMANDS:") {
            listing = true;
            continue;
        }
        if (!listing) continue;
        if (line.empty() || line[0] != ' ') break;
        std::istringstream words(line);
        std::string first;
        words >> first;
        std::string rest;
        std::getline(words, rest);
        rest.erase(0, rest.find_first_not_of(' '));
        if (!pending.empty()) {
            out[pending] = line.substr(line.find_first_not_of(' '));
            pending.clear();
        } else if (rest.empty()) {
            pending = first;
        } else {
            out[first] = rest;
        }
    }
    return out;
}

// Every command and subcommand of the program, "process normal" -> its description. The
// commands of one level are asked at once: each start of the program costs a few tenths of
// a second.
std::map<std::string, std::string> CommandsOfTheProgram(const TempDir& home) {
    std::map<std::string, std::string> all;
    std::vector<std::string> level = {""};
    while (!level.empty()) {
        std::vector<std::future<CommandResult>> helps;
        for (const std::string& command : level) {
            std::vector<std::string> args = {"--home", home.path().string()};
            std::istringstream words(command);
            for (std::string w; words >> w;)
                args.push_back(w);
            args.push_back("--help");
            helps.push_back(std::async(std::launch::async, [args] { return RunCli(args); }));
        }
        std::vector<std::string> next;
        for (std::size_t i = 0; i < level.size(); ++i) {
            const CommandResult r = helps[i].get();
            EXPECT_EQ(r.exitCode, 0) << level[i] << ": " << r.err;
            for (const auto& [name, description] : Subcommands(r.out)) {
                const std::string full = level[i].empty() ? name : level[i] + " " + name;
                all[full] = description;
                next.push_back(full);
            }
        }
        level = std::move(next);
    }
    return all;
}

std::string Listed(const std::map<std::string, std::string>& commands) {
    std::string text;
    for (const auto& [name, description] : commands)
        text += "| `" + name + "` | " + description + " |\n";
    return text;
}

} // namespace

TEST(ArchitectureDoc, ListsEveryCommandOfTheCommandLineAsItsHelpDescribesIt) {
    TempDir home;
    const auto program = CommandsOfTheProgram(home);
    ASSERT_GT(program.size(), 30u) << "the walk through --help found too few commands";
    ASSERT_TRUE(program.count("process normal")) << Listed(program);

    std::map<std::string, std::string> doc;
    for (const auto& row : DocTable(DocFile("ARCHITECTURE.md"), "## Command line")) {
        ASSERT_EQ(row.size(), 2u) << "a row of two cells: the command and its description";
        EXPECT_TRUE(doc.emplace(Unquoted(row[0]), row[1]).second) << "listed twice: " << row[0];
    }
    const std::string want = Listed(program), got = Listed(doc);
    EXPECT_TRUE(got == want) << "docs/ARCHITECTURE.md, \"## Command line\", against the program (- program, + doc):\n"
                             << LineDiff(want, got);
}
