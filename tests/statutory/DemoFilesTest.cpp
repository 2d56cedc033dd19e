// The fixed-width files of the demonstration company's processed month must pass the layout
// checks: record lengths, record order, counters and totals against their detail records.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "FileChecker.h"
#include "store/Database.h"
#include "support/TestSupport.h"

using namespace tavernix;
using tavernix::test::ReadFile;
using tavernix::test::RunCli;
using tavernix::test::TempDir;
namespace fs = std::filesystem;

namespace {

std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v)
        s += x + "\n";
    return s;
}

// The only file written into a fresh folder.
std::string OnlyFile(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        files.push_back(e.path());
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::string() : ReadFile(files.front());
}

} // namespace

TEST(DemoFiles, EveryFixedWidthFileOfTheProcessedMonthPassesTheLayoutChecks) {
    TempDir home;
    const std::string h = home.path().string();
    auto demo = RunCli({"--home", h, "demo"});
    ASSERT_EQ(demo.exitCode, 0) << demo.err << demo.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(demo.out, m, std::regex("processamento de (\\d\\d)-(\\d\\d)-(\\d{4})"))) << demo.out;
    const std::string day = m[1], month = m[2], year = m[3];
    const std::string from = year + "-" + month + "-01", to = year + "-" + month + "-" + day;

    TempDir ss, dmr, ins, annual;
    // Without the employer's Social Security number the declaration is refused with a message
    // until it is filled in again.
    store::Database company(home.path() / "UserZurel" / "Firma001.abs");
    std::string employerNiss;
    {
        SQLite::Statement q(company.sql(), "SELECT NCONTRIB FROM esta ORDER BY CODI LIMIT 1");
        ASSERT_TRUE(q.executeStep());
        employerNiss = q.getColumn(0).getString();
    }
    ASSERT_FALSE(employerNiss.empty());
    company.exec("UPDATE esta SET NCONTRIB = ''");
    auto r = RunCli(
        {"--home", h, "declare", "ss", "--company", "001", "--from", from, "--to", to, "--out", ss.path().string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("Segurança Social da entidade empregadora"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(ss.path()));
    SQLite::Statement restore(company.sql(), "UPDATE esta SET NCONTRIB = ?");
    restore.bind(1, employerNiss);
    restore.exec();

    r = RunCli({"--home", h, "declare", "ss", "--company", "001", "--from", from, "--to", to, "--out",
                ss.path().string(), "--classes", "1,2,3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Joined(tavernix::test::CheckDriFile(OnlyFile(ss.path()), true)), "");

    r = RunCli({"--home", h, "declare", "dmr", "--company", "001", "--year", year, "--month", month, "--out",
                dmr.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string dmrBytes = OnlyFile(dmr.path());
    EXPECT_EQ(Joined(tavernix::test::CheckDmrFile(dmrBytes)), "");
    EXPECT_GT(tavernix::test::SplitRecords(dmrBytes, nullptr).size(), 8u);

    r = RunCli({"--home", h, "declare", "insurance", "--company", "001", "--insurer", "2", "--from", from, "--to", to,
                "--out", ins.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string insBytes = OnlyFile(ins.path());
    EXPECT_EQ(Joined(tavernix::test::CheckInsuranceFile(insBytes, true)), "");
    EXPECT_EQ(insBytes.find("00000 \r\n"), std::string::npos); // every line with its profession code

    // The demonstration company files the monthly declaration and pays only dependent work:
    // it has nothing for the annual declaration, and is told so: an answer, not a failure.
    ASSERT_EQ(RunCli({"--home", h, "accum", "recalc", "--company", "001", "--year", year}).exitCode, 0);
    r = RunCli({"--home", h, "declare", "annual", "--company", "001", "--year", year, "--out", annual.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Não há rendimentos a declarar na Modelo 10"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("nenhum ficheiro foi criado"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(annual.path()));

    // The staff tables of its October validate against the published schema.
    TempDir qp;
    r = RunCli({"--home", h, "declare", "qp", "--company", "001", "--year", year, "--out", qp.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const fs::path schema = fs::path(TAVERNIX_SOURCE_SYSTEM_DIR) / "Schemas" / "RU-3.2.13" / "relatorio-qp-3.2.13.xsd";
    const fs::path xml = qp.path() / ("QP_001_" + std::string() + "509123457_" + year + ".xml");
    EXPECT_EQ(
        std::system(("xmllint --noout --schema '" + schema.string() + "' '" + xml.string() + "' 2>/dev/null").c_str()),
        0);

    // A year whose October was never processed has nobody to declare: told so, no file.
    TempDir none;
    const std::string unprocessed = std::to_string(std::stoi(year) - 5);
    r = RunCli(
        {"--home", h, "declare", "qp", "--company", "001", "--year", unprocessed, "--out", none.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Não há funcionários nos processamentos de Outubro de " + unprocessed), std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::is_empty(none.path()));
}
