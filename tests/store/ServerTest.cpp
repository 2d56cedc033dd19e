// The installation on a PostgreSQL server: the connection the user gives, where the choice
// and the password are kept, and moving the data between the files and the server. The
// suites named Server* need the private test server (ctest starts it; label "server").

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "base/Settings.h"
#include "base/UserError.h"
#include "store/Database.h"
#include "store/PageChecks.h"
#include "store/server/Connection.h"
#include "store/server/Migration.h"
#include "store/server/ServerMaintenance.h"
#include "support/TestServer.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace tavernix;
using namespace tavernix::store::server;
using tavernix::test::ReadFile;
using tavernix::test::RunCli;
using tavernix::test::TempDir;
using tavernix::test::TestServerDatabase;

namespace {

std::string RefusalOf(const std::string& text) {
    try {
        ParseConnection(text);
    } catch (const UserError& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(ConnectionChoice, ParsesServiceNamesAndUris) {
    const ConnectionTarget service = ParseConnection("  escritorio ");
    EXPECT_EQ(service.service, "escritorio");
    EXPECT_EQ(service.conninfo(), "service='escritorio'");
    EXPECT_EQ(service.displayName(), "serviço escritorio");

    const ConnectionTarget uri = ParseConnection("postgresql://ana%20m@10.0.0.5:6543/tavernix?sslmode=verify-full");
    EXPECT_EQ(uri.host, "10.0.0.5");
    EXPECT_EQ(uri.port, "6543");
    EXPECT_EQ(uri.dbname, "tavernix");
    EXPECT_EQ(uri.user, "ana m");
    EXPECT_EQ(uri.sslmode, "verify-full");
    EXPECT_FALSE(uri.password);
    EXPECT_EQ(uri.text(), "postgresql://ana%20m@10.0.0.5:6543/tavernix?sslmode=verify-full");
    EXPECT_EQ(ParseConnection(uri.text()).text(), uri.text());
    EXPECT_EQ(uri.displayName(), "servidor 10.0.0.5");

    // A password in the URI is used once, never kept in the text that is stored or shown.
    const ConnectionTarget withPassword = ParseConnection("postgres://ana:s%3Acr3t@srv/tavernix");
    ASSERT_TRUE(withPassword.password);
    EXPECT_EQ(*withPassword.password, "s:cr3t");
    EXPECT_EQ(withPassword.text(), "postgresql://ana@srv/tavernix");
}

TEST(ConnectionChoice, RefusesBadConnectionsInPortugueseWithoutTheirPassword) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"", "Indique o nome do serviço"},
        {"mysql://ana@srv/db", "não é um nome de serviço"},
        {"servidor do escritório", "não é um nome de serviço"},
        {"postgresql://ana:Segredo99@srv:99999/tavernix", "A porta do servidor \"99999\""},
        {"postgresql://ana:Segredo99@srv:abc/tavernix", "A porta do servidor \"abc\""},
        {"postgresql://ana:Segredo99@srv/tavernix?sslmode=always", "O modo TLS \"always\" não existe"},
        {"postgresql://ana:Segredo99@srv/tavernix?options=-cwork_mem%3D1", "parâmetros que o programa não usa"},
        {"postgresql://ana:Segredo99@srv/tavernix?nosuch=1", "não é válido"},
        {"postgresql://ana:Segredo99@srv", "não indica a base de dados"},
    };
    for (const auto& c : cases) {
        const std::string message = RefusalOf(c.text);
        EXPECT_NE(message.find(c.says), std::string::npos) << c.text << " -> " << message;
        EXPECT_EQ(message.find("Segredo99"), std::string::npos) << message;
    }
}

TEST(ConnectionChoice, KeptInTheDataFolderWithoutPassword) {
    TempDir data;
    EXPECT_EQ(LoadChoice(data).kind, StoreKind::Files);
    EXPECT_EQ(DescribeChoice(LoadChoice(data)), "ficheiros");

    SaveChoice(data, {StoreKind::Server, ParseConnection("postgresql://ana:Segredo99@srv:5433/tavernix")});
    const std::string stored = ReadFile(ChoiceFile(data));
    EXPECT_EQ(stored.find("Segredo99"), std::string::npos) << stored;
    const StoreChoice back = LoadChoice(data);
    ASSERT_EQ(back.kind, StoreKind::Server);
    EXPECT_EQ(back.server->text(), "postgresql://ana@srv:5433/tavernix");
    EXPECT_FALSE(back.server->password);
    EXPECT_EQ(DescribeChoice(back), "servidor srv");

    SaveChoice(data, {});
    EXPECT_EQ(LoadChoice(data).kind, StoreKind::Files);

    // A damaged choice is told, never read as "files" while the other stations use the server.
    {
        Settings ini(ChoiceFile(data));
        ini.writeString("Servidor", "Motor", "servidor");
        ini.writeString("Servidor", "Ligação", "mysql://x");
    }
    EXPECT_THROW(LoadChoice(data), UserError);
}

TEST(ConnectionChoice, PasswordFileIsPrivateAndKeepsOneLinePerTarget) {
    TempDir home;
    const fs::path file = home.path() / "pgpass";
    test::WriteFile(file, "outro:5432:*:rui:antiga\n");
    const ConnectionTarget t = ParseConnection("postgresql://ana@srv:5433/tavernix");
    StorePassword(t, "a:b\\c", file);
    StorePassword(t, "nova", file);
    EXPECT_EQ(ReadFile(file), "outro:5432:*:rui:antiga\nsrv:5433:tavernix:ana:nova\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    StorePassword(ParseConnection("escritorio"), "x:y", file);
    EXPECT_NE(ReadFile(file).find("*:*:*:*:x\\:y\n"), std::string::npos);
    EXPECT_THROW(StorePassword(t, "duas\nlinhas", file), UserError);
}

TEST(ConnectionChoice, CommandsRefuseABadUriWithoutEchoingItsPassword) {
    TempDir home;
    const auto r = RunCli({"--home", home.path().string(), "server", "connect", "postgresql://ana:Segredo99@srv:0/x"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("A porta do servidor"), std::string::npos) << r.err;
    EXPECT_EQ((r.out + r.err).find("Segredo99"), std::string::npos);
    EXPECT_FALSE(fs::exists(ChoiceFile(home.path() / "UserZurel")));

    const auto status = RunCli({"--home", home.path().string(), "server", "status"});
    EXPECT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.out.find("Dados: ficheiros"), std::string::npos) << status.out;
}

// ----------------------------------------------------------------------------- on a server

namespace {

struct DemoInstallation {
    TempDir home;
    fs::path data;
    DemoInstallation() : data(home.path() / "UserZurel") {
        const auto demo = RunCli({"--home", home.path().string(), "demo"});
        if (demo.exitCode != 0) throw std::runtime_error(demo.err + demo.out);
    }
};

std::string FileBytes(const fs::path& data) {
    std::string all;
    for (const auto& e : fs::directory_iterator(data))
        if (e.path().extension() == ".abs") all += e.path().filename().string() + ReadFile(e.path());
    return all;
}

} // namespace

TEST(ServerRoundTrip, DemoInstallationFilesToServerToFilesIsTheSameTableByTable) {
    TestServerDatabase server;
    if (!server.available()) GTEST_SKIP() << test::kNoTestServer;
    DemoInstallation demo;
    const std::string before = FileBytes(demo.data);
    const std::vector<TableDigest> original = DigestFiles(demo.data);
    ASSERT_GT(original.size(), 20u);

    const auto migrate = RunCli({"--home", demo.home.path().string(), "server", "migrate", "--to", server.uri()});
    ASSERT_EQ(migrate.exitCode, 0) << migrate.err << migrate.out;
    EXPECT_NE(migrate.out.find("Migração concluída"), std::string::npos) << migrate.out;
    EXPECT_EQ(FileBytes(demo.data), before) << "the files must be left untouched";

    ServerConnection conn(server.target());
    EXPECT_EQ(DigestServer(conn), original);

    TempDir out;
    const auto exported = RunCli(
        {"--home", demo.home.path().string(), "server", "export", "--to", out.path().string(), "--from", server.uri()});
    ASSERT_EQ(exported.exitCode, 0) << exported.err << exported.out;
    EXPECT_EQ(DigestFiles(out), original);
    // The exported files are the program's own: every page under its checksum.
    for (const char* name : {"DbFirmas.abs", "Firma001.abs"}) {
        store::Database db(out.path() / name);
        EXPECT_TRUE(store::HasPageChecks(db.handle())) << name;
    }
    // A second export into a folder that has data files is refused, the files kept.
    const auto again = RunCli(
        {"--home", demo.home.path().string(), "server", "export", "--to", out.path().string(), "--from", server.uri()});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_NE(again.err.find("indique uma pasta vazia"), std::string::npos) << again.err;
    EXPECT_EQ(DigestFiles(out), original);
}

TEST(ServerMigration, RefusedWholeOnAnyRefusedOrChangedValue) {
    TestServerDatabase server;
    if (!server.available()) GTEST_SKIP() << test::kNoTestServer;
    DemoInstallation demo;
    {
        // A date the server stores in its own form ("2023-1-5" becomes "2023-01-05"): the
        // checksums differ, and the whole copy is undone.
        SQLite::Database company((demo.data / "Firma001.abs").string(), SQLite::OPEN_READWRITE);
        ASSERT_GT(company.exec("UPDATE func SET NASC = '1980-1-5' WHERE rowid = (SELECT min(rowid) FROM func)"), 0);
    }
    MigrateOptions options;
    try {
        MigrateToServer(demo.data, server.target(), options);
        FAIL() << "a changed value must refuse the migration";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("firma001.func: os valores diferem"), std::string::npos) << e.what();
    }
    ServerConnection conn(server.target());
    EXPECT_TRUE(InstallationSchemas(conn).empty());

    {
        // A value the server refuses outright: the same, with the server's reason.
        SQLite::Database company((demo.data / "Firma001.abs").string(), SQLite::OPEN_READWRITE);
        company.exec("UPDATE func SET NASC = '1980-13-45' WHERE rowid = (SELECT min(rowid) FROM func)");
    }
    try {
        MigrateToServer(demo.data, server.target(), options);
        FAIL() << "a refused value must refuse the migration";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("func de Firma001.abs"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(InstallationSchemas(conn).empty());
    EXPECT_EQ(conn.scalar("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'tavernix%'"), "0")
        << "nothing of the refused copy is left";
}

TEST(ServerMigration, AServerWithAnInstallationIsReplacedOnlyWhenAsked) {
    TestServerDatabase server;
    if (!server.available()) GTEST_SKIP() << test::kNoTestServer;
    DemoInstallation demo;
    MigrateToServer(demo.data, server.target());
    ServerConnection conn(server.target());
    const std::vector<TableDigest> first = DigestServer(conn);
    {
        SQLite::Database company((demo.data / "Firma001.abs").string(), SQLite::OPEN_READWRITE);
        company.exec("DELETE FROM func WHERE rowid = (SELECT min(rowid) FROM func)");
    }
    EXPECT_THROW(MigrateToServer(demo.data, server.target()), UserError);
    EXPECT_EQ(DigestServer(conn), first);
    MigrateOptions replace;
    replace.replaceExisting = true;
    MigrateToServer(demo.data, server.target(), replace);
    EXPECT_EQ(DigestServer(conn), DigestFiles(demo.data));
}

TEST(ServerConnection, AsksForThePasswordUntilThePasswordFileHasIt) {
    TestServerDatabase server;
    if (!server.available()) GTEST_SKIP() << test::kNoTestServer;
    const std::string password = [] {
        const std::string line = ReadFile(std::getenv("PGPASSFILE"));
        return line.substr(line.rfind(':') + 1, line.find('\n') - line.rfind(':') - 1);
    }();
    TempDir home;
    const std::string previous = std::getenv("PGPASSFILE");
    const fs::path file = home.path() / "pgpass";
    ::setenv("PGPASSFILE", file.c_str(), 1);
    try {
        ServerConnection refused(server.target());
        ADD_FAILURE() << "connected without a password";
    } catch (const UserError& e) {
        EXPECT_NE(std::string(e.what()).find("pede uma palavra-passe"), std::string::npos) << e.what();
    }
    StorePassword(server.target(), password, file);
    EXPECT_NO_THROW(ServerConnection(server.target()).serverVersion());
    ::setenv("PGPASSFILE", previous.c_str(), 1);
}

TEST(ServerConnection, ConnectKeepsTheChoiceForEveryStationAndStatusTellsIt) {
    TestServerDatabase server;
    if (!server.available()) GTEST_SKIP() << test::kNoTestServer;
    DemoInstallation demo;
    const std::string home = demo.home.path().string();
    const auto connect = RunCli({"--home", home, "server", "connect", server.uri()});
    ASSERT_EQ(connect.exitCode, 0) << connect.err;
    EXPECT_EQ(LoadChoice(demo.data).kind, StoreKind::Server);
    EXPECT_EQ(ReadFile(demo.home.path() / "Tavernix.ini").find(server.target().dbname), std::string::npos);

    auto status = RunCli({"--home", home, "server", "status"});
    ASSERT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.out.find("Dados: servidor 127.0.0.1"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("ainda não tem os dados"), std::string::npos) << status.out;

    ASSERT_EQ(RunCli({"--home", home, "server", "migrate", "--to", server.uri()}).exitCode, 0);
    status = RunCli({"--home", home, "server", "status"});
    // The demonstration's company and the empty company 999.
    EXPECT_NE(status.out.find("base de dados comum e 2 firma(s)"), std::string::npos) << status.out;
}

TEST(ServerMaintenanceCheck, CountsEveryTableAndFindsARepeatedUniqueKey) {
    TestServerDatabase server;
    if (!server.available()) GTEST_SKIP() << test::kNoTestServer;
    DemoInstallation demo;
    const TransferSummary copied = MigrateToServer(demo.data, server.target());
    ServerConnection conn(server.target());
    const std::vector<std::string> schemas = {"comum", "firma001"};
    ServerCheck check = CheckServerSchemas(conn, schemas);
    EXPECT_TRUE(check.problems.empty()) << check.problems.front();
    std::int64_t rows = 0;
    int tables = 0;
    for (const TableDigest& t : copied.tables)
        if (t.database != "firma999") {
            rows += t.rows;
            ++tables;
        }
    EXPECT_EQ(check.rows, rows);
    EXPECT_EQ(check.tables, tables);

    // An index the server left unfinished (a build that failed half-way) keeps no key: the
    // check says so, and finds the repeated key by reading the rows, not through the index.
    const auto index = conn.query("SELECT ci.relname::text, c.relname::text FROM pg_index i JOIN pg_class ci ON "
                                  "ci.oid = i.indexrelid JOIN pg_class c ON c.oid = i.indrelid JOIN pg_namespace n ON "
                                  "n.oid = c.relnamespace WHERE n.nspname = 'comum' AND i.indisunique ORDER BY 1 "
                                  "LIMIT 1");
    ASSERT_FALSE(index.empty()) << "the common database has unique keys";
    const std::string table = "comum.\"" + index[0][1] + "\"";
    conn.exec("UPDATE pg_index SET indisvalid = false, indisready = false WHERE indexrelid = 'comum.\"" + index[0][0] +
              "\"'::regclass");
    conn.exec("INSERT INTO " + table + " SELECT * FROM " + table + " LIMIT 1");
    check = CheckServerSchemas(conn, schemas);
    ASSERT_EQ(check.problems.size(), 2u);
    EXPECT_NE(check.problems[0].find("o índice " + index[0][0] + " não é válido"), std::string::npos)
        << check.problems[0];
    EXPECT_NE(check.problems[1].find("1 chave(s) repetida(s) na chave única " + index[0][0]), std::string::npos)
        << check.problems[1];

    EXPECT_NO_THROW(VacuumServerSchemas(conn, schemas));
}
