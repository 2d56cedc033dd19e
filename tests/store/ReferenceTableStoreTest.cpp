#include <gtest/gtest.h>

#include "store/Database.h"
#include "store/ReferenceTableStore.h"
#include "support/TestSupport.h"

using namespace tavernix;
using namespace tavernix::store;
using namespace tavernix::test;

namespace {

std::vector<std::int64_t> Codes(const std::vector<Row>& rows) {
    std::vector<std::int64_t> out;
    for (const auto& r : rows)
        out.push_back(r.integer("CODI"));
    return out;
}

StatementRefused::Why WhyRefused(const std::function<void()>& f) {
    try {
        f();
    } catch (const StatementRefused& e) {
        return e.why();
    }
    ADD_FAILURE() << "not refused";
    return StatementRefused::Why::Other;
}

} // namespace

TEST(ReferenceTableStore, RowsComeInTheOrderAskedWithKeywordColumnsQuoted) {
    TempDir dir;
    Database db(dir.path() / "x.abs", Database::Mode::CreateIfMissing);
    db.exec(
        "CREATE TABLE grup (CODI INTEGER PRIMARY KEY, \"DESC\" TEXT, C_TIPO TEXT);"
        "INSERT INTO grup VALUES (1, 'banana', 'D'), (2, 'Abacate', 'A'), (3, 'cereja', 'A'), (10, 'Banana2', 'D');");
    const struct {
        RowOrder order;
        std::vector<std::int64_t> codes;
    } cases[] = {
        {{{"CODI"}}, {1, 2, 3, 10}},
        {{.columns = {"CODI"}, .descending = true, .limit = 2}, {10, 3}},
        {{.columns = {"CODI"}, .limit = 1}, {1}},
        {{{"DESC"}}, {2, 10, 1, 3}},
        {{.columns = {"DESC"}, .ignoreCase = true}, {2, 1, 10, 3}},
        {{{"C_TIPO", "CODI"}}, {2, 3, 1, 10}},
        {{.columns = {"C_TIPO", "CODI"}, .descending = true}, {10, 1, 3, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Codes(RowsWhere(db, "grup", {}, c.order)), c.codes);
    EXPECT_EQ(Codes(RowsWhere(db, "grup", {{"DESC", Value{std::string("cereja")}}})), std::vector<std::int64_t>{3});
    EXPECT_EQ(CountWhere(db, "grup", {{"C_TIPO", Value{std::string("A")}}}), 2);
}

TEST(ReferenceTableStore, RefusalsSayWhetherTheCodeRepeatsOrTheFileIsLocked) {
    TempDir dir;
    Database db(dir.path() / "x.abs", Database::Mode::CreateIfMissing, 50);
    db.exec("CREATE TABLE grup (CODI INTEGER PRIMARY KEY, \"DESC\" TEXT); INSERT INTO grup VALUES (1, 'a');");
    EXPECT_EQ(WhyRefused([&] {
                  InsertFields(db, "grup", Row{{"CODI", IntValue(1)}});
              }),
              StatementRefused::Why::DuplicateKey);
    EXPECT_EQ(WhyRefused([&] { RowsWhere(db, "nada", {}); }), StatementRefused::Why::Other);

    Database other(dir.path() / "x.abs", Database::Mode::OpenExisting, 50);
    other.exec("BEGIN IMMEDIATE");
    EXPECT_EQ(WhyRefused([&] {
                  InsertFields(db, "grup", Row{{"CODI", IntValue(2)}, {"DESC", Value{"b"}}});
              }),
              StatementRefused::Why::Locked);
    other.exec("ROLLBACK");
    InsertFields(db, "grup", Row{{"CODI", IntValue(2)}, {"DESC", Value{"b"}}});
    EXPECT_EQ(RowsWhere(db, "grup", {}).back().text("DESC"), "b");
}

TEST(ReferenceTableStore, AnEmployeeIsDeletedFromEveryTableOrFromNone) {
    TempDir dir;
    Database db(dir.path() / "x.abs", Database::Mode::CreateIfMissing);
    db.exec("CREATE TABLE func (CODI INTEGER); CREATE TABLE auto (C_FUNC INTEGER); CREATE TABLE feri (C_FUNC INTEGER);"
            "CREATE TABLE proc (C_FUNC INTEGER); CREATE TABLE rend (C_FUNC INTEGER);"
            "INSERT INTO func VALUES (1), (2); INSERT INTO auto VALUES (1), (2); INSERT INTO proc VALUES (1);");
    const Row key{{"CODI", IntValue(1)}};
    const Row asRead = RowsWhere(db, "func", {{"CODI", IntValue(1)}}).front();
    // No table of observations: the last delete fails and the earlier ones are undone, the
    // employee's own row included.
    EXPECT_EQ(WhyRefused([&] { DeleteEmployeeEverywhere(db, asRead, key); }), StatementRefused::Why::Other);
    EXPECT_EQ(CountWhere(db, "func", {}), 2);
    EXPECT_EQ(CountWhere(db, "auto", {}), 2);
    EXPECT_EQ(CountWhere(db, "proc", {}), 1);

    db.exec("CREATE TABLE obse (C_FUNC INTEGER)");
    EXPECT_EQ(DeleteEmployeeEverywhere(db, asRead, key).kind, SaveErrorKind::None);
    EXPECT_EQ(Codes(RowsWhere(db, "func", {})), std::vector<std::int64_t>{2});
    EXPECT_EQ(CountWhere(db, "auto", {}), 1);
    EXPECT_EQ(CountWhere(db, "proc", {}), 0);
}
