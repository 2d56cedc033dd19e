// An export cut off by a kill leaves its temporary file in the user's folder; the next start
// finds that folder in the list and removes it, and only it.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "base/SafeOutput.h"
#include "support/TestSupport.h"

using namespace tavernix;
using tavernix::test::TempDir;
using tavernix::test::WriteFile;
namespace fs = std::filesystem;

TEST(OutputLeftovers, AKilledExportIsRemovedAtTheNextStart) {
    TempDir dir;
    const fs::path list = dir.path() / "Saidas.pendentes";
    const fs::path documents = dir.path() / "Documentos";
    fs::create_directories(documents);
    WriteFile(documents / "recibos.pdf", "the user's own file");

    // A program that dies half-way through an export.
    const pid_t pid = ::fork();
    if (pid == 0) {
        NoteOutputFoldersIn(list);
        auto* out = new SafeOutputFile(documents / "DMR.txt");
        out->write("half of a declaration");
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    int leftovers = 0;
    for (const auto& e : fs::directory_iterator(documents))
        leftovers += e.path().filename().string().ends_with(kOutputTempSuffix);
    ASSERT_EQ(leftovers, 1);

    EXPECT_EQ(RemoveListedOutputLeftovers(list), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(documents), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists(documents / "recibos.pdf"));
    EXPECT_FALSE(fs::exists(list));
    EXPECT_EQ(RemoveListedOutputLeftovers(list), 0);
}
