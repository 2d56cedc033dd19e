#pragma once
// The private PostgreSQL server of the tests (scripts/pg-test-server.sh): found through
// TAVERNIX_TEST_SERVER, or the env file CTest's fixture leaves in the build folder. Each
// TestServerDatabase is a database of its own on it, dropped at the end, so tests running in
// parallel never see each other's schemas.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "store/server/Connection.h"
#include "store/server/Migration.h"

namespace tavernix::store::server {
// "firma001.func: 20 linhas, 1a2b..." in a failed comparison.
inline void PrintTo(const TableDigest& d, std::ostream* os) {
    *os << d.database << "." << d.table << ": " << d.rows << " rows, " << std::hex << d.checksum << std::dec;
}
} // namespace tavernix::store::server

namespace tavernix::test {

// The server's URI, with PGPASSFILE set for this process and the programs it starts; nullopt
// when no test server was started.
inline std::optional<std::string> TestServerUri() {
    if (const char* uri = std::getenv("TAVERNIX_TEST_SERVER"); uri && *uri) return std::string(uri);
    std::ifstream env(std::string(TAVERNIX_BINARY_DIR) + "/pg-test-server/env");
    std::string line, uri;
    while (std::getline(env, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "TAVERNIX_TEST_SERVER") uri = value;
        if (key == "PGPASSFILE") ::setenv("PGPASSFILE", value.c_str(), 1);
    }
    if (uri.empty()) return std::nullopt;
    return uri;
}

class TestServerDatabase {
public:
    // Skips the calling test (GTEST_SKIP in the caller: check available()) without a server.
    TestServerDatabase() {
        const auto uri = TestServerUri();
        if (!uri) return;
        admin_ = store::server::ParseConnection(*uri);
        std::random_device rd;
        name_ = "t" + std::to_string(rd()) + std::to_string(rd() % 1000);
        store::server::ServerConnection conn(admin_);
        conn.exec("CREATE DATABASE " + name_);
        target_ = admin_;
        target_.dbname = name_;
    }
    ~TestServerDatabase() {
        if (name_.empty()) return;
        try {
            store::server::ServerConnection conn(admin_);
            conn.exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        } catch (...) {
        }
    }
    TestServerDatabase(const TestServerDatabase&) = delete;
    TestServerDatabase& operator=(const TestServerDatabase&) = delete;

    bool available() const { return !name_.empty(); }
    const store::server::ConnectionTarget& target() const { return target_; }
    std::string uri() const { return target_.text(); }

private:
    store::server::ConnectionTarget admin_, target_;
    std::string name_;
};

inline constexpr const char* kNoTestServer =
    "no test server: start one with scripts/pg-test-server.sh start DIR and set TAVERNIX_TEST_SERVER "
    "(ctest starts it itself for the server tests)";

} // namespace tavernix::test
