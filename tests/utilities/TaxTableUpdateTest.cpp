// A year's tables as a signed data update: loaded only when the release key signed them.

#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>
#include <fstream>

#include "base/UserError.h"
#include "store/Database.h"
#include "store/schema/Schema.h"
#include "support/LoopbackServer.h"
#include "support/TestSupport.h"
#include "utilities/TaxTableUpdate.h"

using namespace tavernix;
using tavernix::test::TempDir;

TEST(TaxTableUpdate, OnlyTablesSignedByThePublisherAreLoaded) {
    TempDir dir;
    store::Database common(dir.path() / "DbFirmas.abs", store::Database::Mode::CreateIfMissing);
    store::schema::CreateCommonSchema(common);
    const auto source = std::filesystem::path(TAVERNIX_TEST_FIXTURES_DIR) / "irs" / "irs_2026_acores.csv";
    std::ifstream in(source, std::ios::binary);
    const std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto file = dir.path() / "irs_2027_acores.csv";
    std::ofstream(file, std::ios::binary) << body;
    const test::PublisherKeys publisher, stranger;
    const payroll::TaxTableImport what{payroll::kZoneAzores, Date(2027, 1, 1), "Despacho de 2027"};
    auto count = [&] {
        store::engine::Statement q(common.sql(), "SELECT count(*) FROM IRS_DATADA");
        q.executeStep();
        return q.getColumn(0).getInt();
    };

    struct Case {
        const char* what;
        std::string signature;
    } refused[] = {
        {"signed by another key", stranger.signBase64(body)},
        {"signed over other bytes", publisher.signBase64(body + "\n")},
        {"no signature", ""},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir.path() / "t.sig", std::ios::binary) << c.signature;
        try {
            utilities::ImportSignedTaxTable(common, file, dir.path() / "t.sig", what, publisher.pk);
            ADD_FAILURE() << "loaded";
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find("não confere com a chave do editor"), std::string::npos) << e.what();
        }
        EXPECT_EQ(count(), 0);
    }
    std::ofstream(dir.path() / "t.sig", std::ios::binary) << publisher.signRaw(body);
    const auto r = utilities::ImportSignedTaxTable(common, file, dir.path() / "t.sig", what, publisher.pk);
    EXPECT_EQ(r.period, "Açores, 2027-01-01 em diante");
    EXPECT_EQ(count(), r.rows);
    EXPECT_GT(r.rows, 50);
}
