// Backups of an installation on the server: the same archives as on files, taken from the
// server's data, which restore into either engine.

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include "store/server/Connection.h"
#include "store/server/Migration.h"
#include "support/TestServer.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace tavernix;
using namespace tavernix::store::server;
using tavernix::test::RunCli;
using tavernix::test::TempDir;
using tavernix::test::TestServerDatabase;

namespace {

std::string FirstEmployeeName(const fs::path& companyFile) {
    SQLite::Database db(companyFile.string());
    return db.execAndGet("SELECT NOME FROM func ORDER BY CODI LIMIT 1").getString();
}

void RenameFirstEmployeeOnServer(ServerConnection& conn, const std::string& name) {
    conn.exec("UPDATE firma001.func SET \"NOME\" = '" + name +
              "' WHERE \"CODI\" = (SELECT min(\"CODI\") FROM firma001.func)");
}

} // namespace

TEST(ServerBackup, ArchivesOfAServerInstallationRestoreIntoEitherEngine) {
    TestServerDatabase server;
    if (!server.available()) GTEST_SKIP() << test::kNoTestServer;
    TempDir office, station;
    const std::string home = office.path().string();
    ASSERT_EQ(RunCli({"--home", home, "demo"}).exitCode, 0);
    ASSERT_EQ(RunCli({"--home", home, "server", "migrate", "--to", server.uri()}).exitCode, 0);
    ASSERT_EQ(RunCli({"--home", home, "server", "connect", server.uri()}).exitCode, 0);
    ServerConnection conn(server.target());
    RenameFirstEmployeeOnServer(conn, "Nome Do Servidor");

    const auto copy = RunCli({"--home", home, "backup", "create", "--scope", "global"});
    ASSERT_EQ(copy.exitCode, 0) << copy.err << copy.out;
    const fs::path archive = office.path() / "Backups" / "ZUREL_Completo.zip";
    ASSERT_TRUE(fs::exists(archive));

    // Into an installation on files: the server's rows, not the office's old files.
    ASSERT_EQ(RunCli({"--home", station.path().string(), "init"}).exitCode, 0);
    fs::create_directories(station.path() / "Backups");
    fs::copy_file(archive, station.path() / "Backups" / "ZUREL_Completo.zip");
    const auto onFiles = RunCli({"--home", station.path().string(), "backup", "restore", "--scope", "global", "--yes"});
    ASSERT_EQ(onFiles.exitCode, 0) << onFiles.err << onFiles.out;
    EXPECT_EQ(FirstEmployeeName(station.path() / "UserZurel" / "Firma001.abs"), "Nome Do Servidor");
    EXPECT_NE(FirstEmployeeName(office.path() / "UserZurel" / "Firma001.abs"), "Nome Do Servidor");

    // Into the server again, over a later change: the server holds the archive's rows.
    RenameFirstEmployeeOnServer(conn, "Mudado Depois");
    const auto onServer = RunCli({"--home", home, "backup", "restore", "--scope", "global", "--yes"});
    ASSERT_EQ(onServer.exitCode, 0) << onServer.err << onServer.out;
    EXPECT_EQ(conn.scalar("SELECT \"NOME\" FROM firma001.func ORDER BY \"CODI\" LIMIT 1"), "Nome Do Servidor");
    auto archived = [](std::vector<TableDigest> all) {
        std::erase_if(all, [](const TableDigest& d) { return d.database != "comum" && d.database != "firma001"; });
        return all;
    };
    EXPECT_EQ(archived(DigestServer(conn)), archived(DigestFiles(station.path() / "UserZurel")));
}
