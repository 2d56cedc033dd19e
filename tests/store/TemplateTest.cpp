/*
 * Checks the template databases built into TAVERNIX_BINARY_DIR/System/Data against the schema
 * dictionary, the seed users, the published income-tax table in a shared CSV, the group and item
 * rules the calculation relies on, and the rows a new employee points to. Every test works on a
 * TemplateCopy in a temporary folder, reading one-value queries through its one() helper;
 * ExpectDictionaryLayout compares stored columns with the dictionary's Table list. The last tests
 * run the source IRS scripts through ScriptRunner twice and rebuild the templates from a copied
 * System tree with MakeTemplateDatabases, so a seed row that breaks the dictionary must throw
 * UserError and leave the earlier output byte for byte as it was.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <SQLiteCpp/Statement.h>
#include <sodium.h>

#include "base/UserError.h"
#include "store/Database.h"
#include "store/ScriptRunner.h"
#include "store/schema/Schema.h"
#include "store/schema/Templates.h"
#include "support/TestSupport.h"

using namespace tavernix;
using namespace tavernix::store;
using namespace tavernix::store::schema;
namespace fs = std::filesystem;

namespace {

fs::path TemplateDir() {
    return fs::path(TAVERNIX_BINARY_DIR) / "System" / "Data";
}
fs::path SourceSystemDir() {
    return TAVERNIX_SOURCE_SYSTEM_DIR;
}

// Works on a copy: the build tree's templates are never written by a test.
struct TemplateCopy {
    test::TempDir dir;
    std::unique_ptr<Database> db;
    // The file is copied before it is opened, so a test may write the copy freely.
    explicit TemplateCopy(const std::string& name) {
        fs::copy_file(TemplateDir() / name, dir.path() / name);
        db = std::make_unique<Database>(dir.path() / name);
    }
    // Steps once and throws if the query yields no row; the statement is kept in statements so the
    // returned column still reads from a live statement after this call.
    store::engine::Column one(const std::string& sql) {
        auto q = std::make_unique<store::engine::Statement>(db->sql(), sql);
        if (!q->executeStep()) throw std::runtime_error("no row: " + sql);
        statements.push_back(std::move(q));
        return statements.back()->getColumn(0);
    }
    // Grows by one per one() call and is released with the copy.
    std::vector<std::unique_ptr<store::engine::Statement>> statements;
};

// Builds "name type" strings such as "CODI INTEGER" in cid order on both sides, so a missing,
// extra, renamed, retyped or reordered column fails; a missing table gives an empty stored list,
// reported with the table name.
void ExpectDictionaryLayout(Database& db, const std::vector<Table>& tables) {
    for (const Table& t : tables) {
        store::engine::Statement q(db.sql(), "SELECT name, type FROM pragma_table_info(?) ORDER BY cid");
        q.bind(1, t.name);
        std::vector<std::string> stored, expected;
        while (q.executeStep())
            stored.push_back(q.getColumn(0).getString() + " " + q.getColumn(1).getString());
        for (const Column& c : t.columns)
            expected.push_back(c.name + " " + SqlType(c));
        EXPECT_EQ(stored, expected) << t.name;
    }
}

// Splits each line on every comma with no quote handling; the header line and blank lines are
// skipped, and because getline stops at the last comma, a trailing empty cell is not kept.
std::vector<std::vector<std::string>> ReadCsv(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> cells;
        std::stringstream s(line);
        std::string cell;
        while (std::getline(s, cell, ','))
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

} // namespace

// The common template is checked against CommonTables, both company templates against
// CompanyTables.
TEST(Template, AllThreeCarryTheDictionaryLayoutAndTheirControlRow) {
    for (const char* name : {"Std_DbFirmas.abs", "Std_Firma999.abs", "Std_Firma000.abs"}) {
        SCOPED_TRACE(name);
        TemplateCopy t(name);
        ExpectDictionaryLayout(*t.db, std::string(name) == "Std_DbFirmas.abs" ? CommonTables() : CompanyTables());
        EXPECT_EQ(t.one("SELECT COUNT(*) FROM CONTROL").getInt(), 1);
        EXPECT_EQ(t.one("SELECT Build FROM CONTROL").getInt(), schema::kTemplateBuild);
        EXPECT_EQ(t.one("SELECT Version FROM CONTROL").getString(), schema::kTemplateVersion);
    }
    // A leftover .tmp file would show the template build stopped before its final step.
    EXPECT_FALSE(fs::exists(TemplateDir() / "Std_DbFirmas.abs.tmp"));
}

// Each seen entry has the form "NAME supervisor|normal [protegido]"; ORDER BY UserName puts NORMAL
// before SUPERVISOR, matching the expected list.
TEST(Template, SeedUsersAreProtectedWithAnEmptyKeyStoredOnlyAsAHash) {
    ASSERT_GE(sodium_init(), 0);
    TemplateCopy t("Std_DbFirmas.abs");
    store::engine::Statement q(t.db->sql(),
                               "SELECT UserName, UserPass, IsSupervisor, Lock FROM Utilizadores ORDER BY UserName");
    std::vector<std::string> seen;
    while (q.executeStep()) {
        const std::string name = q.getColumn(0).getString();
        const std::string hash = q.getColumn(1).getString();
        seen.push_back(name + (q.getColumn(2).getInt() ? " supervisor" : " normal") +
                       (q.getColumn(3).getInt() ? " protegido" : ""));
        // rfind with position 0 only matches at the start, so this checks the stored text begins
        // with the argon2id prefix.
        EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << name;
        EXPECT_EQ(crypto_pwhash_str_verify(hash.c_str(), "", 0), 0) << name;
        // The length 10 is the byte count of "SUPERVISOR"; the user's own name must not open the
        // account.
        EXPECT_NE(crypto_pwhash_str_verify(hash.c_str(), "SUPERVISOR", 10), 0) << name;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"NORMAL normal protegido", "SUPERVISOR supervisor protegido"}));
}

TEST(Template, MainlandIncomeTaxTableMatchesTheOfficialDataCellForCell) {
    TemplateCopy t("Std_DbFirmas.abs");
    const auto csv = ReadCsv(test::SharedDataDir() / "irs" / "irs_2023_v2_continente.csv");
    // Both counts are checked so a short CSV cannot pass as a short table.
    ASSERT_EQ(csv.size(), 113u);
    EXPECT_EQ(t.one("SELECT COUNT(*) FROM \"IRS_2023-V2\"").getInt(), 113);

    store::engine::Statement q(t.db->sql(), "SELECT CODI, ATE, Taxa_marginal, Abate_valor, Abate_fator1, Abate_fator2, "
                                            "Abate_dependentes FROM \"IRS_2023-V2\" ORDER BY CODI, ATE");
    std::size_t row = 0;
    // The row bound stops CSV indexing if the table has more rows than the file.
    while (q.executeStep() && row < csv.size()) {
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(q.getColumn(c).getDouble(), std::stod(csv[row][c])) << "row " << row + 2 << " column " << c;
        ++row;
    }
    // Equality here shows the table did not run out before the CSV.
    EXPECT_EQ(row, csv.size());

    // A few cells read in the published tables.
    EXPECT_DOUBLE_EQ(t.one("SELECT Abate_fator2 FROM \"IRS_2023-V2\" WHERE CODI = 1 AND ATE = 886.57").getDouble(),
                     1093.31);
    EXPECT_DOUBLE_EQ(
        t.one("SELECT Taxa_marginal FROM \"IRS_2023-V2\" WHERE CODI = 10 AND ATE = 999999999.99").getDouble(), 47.17);
    EXPECT_DOUBLE_EQ(t.one("SELECT Abate_dependentes FROM \"IRS_2023-V2\" WHERE CODI = 2 AND ATE = 886.57").getDouble(),
                     34.29);
    // The Azores rows are not available: the table exists, empty, rather than invented.
    EXPECT_EQ(t.one("SELECT COUNT(*) FROM \"IRS_A_2023-V2\"").getInt(), 0);
}

TEST(Template, IncomeTaxScriptsRunAgainThroughTheScriptRunner) {
    // The upgrade runs these scripts on databases made before the 2023 tables existed, and
    // a user may load them again: neither may duplicate or lose rows.
    test::TempDir dir;
    Database db(dir.path() / "DbFirmas.abs", Database::Mode::CreateIfMissing);
    // The second pass over both scripts must leave the same content as the first, so running them
    // again cannot duplicate or drop rows.
    for (int pass = 0; pass < 2; ++pass)
        for (const char* name : {"IRS_2023-V2.sql", "IRS_ACORES_2023-V2.sql"})
            ScriptRunner::RunFile(db, SourceSystemDir() / "SQL IRS" / name, {}, true);
    ExpectDictionaryLayout(db, {*FindTable("IRS_2023-V2"), *FindTable("IRS_A_2023-V2")});
    store::engine::Statement q(db.sql(), "SELECT COUNT(*) FROM \"IRS_2023-V2\"");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt(), 113);
    // A second row with the same CODI and ATE as an existing one must be refused by the table the
    // scripts create.
    EXPECT_THROW(db.exec("INSERT INTO \"IRS_2023-V2\" (CODI, ATE) VALUES (1, 762.00)"), store::engine::Error);
}

TEST(Template, ItemsAndGroupsFollowTheCalculationRules) {
    TemplateCopy t("Std_DbFirmas.abs");
    // Groups with a fixed role in the calculation.
    for (int code : {1, 2, 4, 5, 10, 20, 21, 30, 31, 32, 33, 34, 35, 40, 41})
        EXPECT_EQ(t.one("SELECT COUNT(*) FROM grup WHERE CODI = " + std::to_string(code)).getInt(), 1) << code;
    EXPECT_EQ(t.one("SELECT DESC FROM grup WHERE CODI = 35").getString(), "Sobretaxa");
    EXPECT_EQ(t.one("SELECT DESC FROM grup WHERE CODI = 31").getString(), "I.R.S.");

    // Type follows the group for groups and items alike; every item's group exists; code 99
    // is the computed lines' and no item may take it.
    const std::string typeOfGroup =
        "CASE WHEN C_GRUP BETWEEN 20 AND 29 THEN 'B' WHEN C_GRUP BETWEEN 30 AND 39 THEN 'C' "
        "WHEN C_GRUP BETWEEN 40 AND 49 THEN 'D' ELSE 'A' END";
    EXPECT_EQ(t.one("SELECT COUNT(*) FROM abon WHERE C_TIPO <> " + typeOfGroup).getInt(), 0);
    // grup has no C_GRUP column, so CODI is renamed to it and the same CASE applies to groups.
    EXPECT_EQ(
        t.one("SELECT COUNT(*) FROM (SELECT CODI AS C_GRUP, C_TIPO FROM grup) WHERE C_TIPO <> " + typeOfGroup).getInt(),
        0);
    EXPECT_EQ(t.one("SELECT COUNT(*) FROM abon WHERE C_GRUP NOT IN (SELECT CODI FROM grup)").getInt(), 0);
    EXPECT_EQ(t.one("SELECT COUNT(*) FROM abon WHERE CODI = 99").getInt(), 0);

    // The items a Portuguese employer needs on day one, with their legal exemptions.
    struct Item {
        // Field order matches the SELECT in item, so the columns fill group through nature by
        // position.
        int group, qRule, vRule, iRule, segs, irs, nature;
    };
    // Reads the first abon row matching where; the vector comparisons below report every field of
    // a mismatch at once.
    auto item = [&](const std::string& where) {
        store::engine::Statement q(t.db->sql(),
                                   "SELECT C_GRUP, Q_FORM, V_FORM, I_FORM, SEGS, IRS, C_NATU FROM abon WHERE " + where);
        EXPECT_TRUE(q.executeStep()) << where;
        return Item{q.getColumn(0).getInt(), q.getColumn(1).getInt(), q.getColumn(2).getInt(), q.getColumn(3).getInt(),
                    q.getColumn(4).getInt(), q.getColumn(5).getInt(), q.getColumn(6).getInt()};
    };
    const Item salary = item("CODI = 1");
    EXPECT_EQ((std::vector<int>{salary.group, salary.qRule, salary.vRule, salary.segs, salary.irs, salary.nature}),
              (std::vector<int>{1, 3, 2, 1, 1, 1}));
    // The new-employee dialog adds items 1 and 3 by code: 3 must be the meal allowance paid
    // in money per meal day at the employee's daily value.
    const Item meal = item("CODI = 3");
    EXPECT_EQ((std::vector<int>{meal.group, meal.qRule, meal.vRule, meal.iRule, meal.nature}),
              (std::vector<int>{2, 4, 3, 2, 14}));
    EXPECT_EQ(item("C_GRUP = 2 AND I_FORM = 5").nature, 14); // in card, 9,60 €
    EXPECT_EQ(item("C_GRUP = 4").nature, 5);                 // holiday subsidy
    EXPECT_EQ(item("C_GRUP = 5").nature, 4);                 // Christmas subsidy
    EXPECT_EQ(item("V_FORM = 5").nature, 10);                // seniority increments
    EXPECT_EQ(item("C_NATU = 15").group, 10);                // overtime: withheld apart
    EXPECT_EQ(item("C_NATU = 7 AND I_FORM = 4").vRule, 1);   // travel allowances, 50,20 €
    EXPECT_EQ(item("C_NATU = 16").vRule, 4);                 // night work by the hour
    EXPECT_EQ(item("CODI = 32 AND DESC = 'Falta (dias vencimento)'").group, 20);
    // The group 21 item must use the same I_FORM rule as the group 2 item with I_FORM 2.
    EXPECT_EQ(item("C_GRUP = 21").iRule, item("C_GRUP = 2 AND I_FORM = 2").iRule);
}

TEST(Template, CompanyTemplatesHoldTheRowsANewEmployeePointsTo) {
    for (const char* name : {"Std_Firma999.abs", "Std_Firma000.abs"}) {
        SCOPED_TRACE(name);
        TemplateCopy t(name);
        // A new employee gets code 1 in these tables and payment method 2.
        for (const char* table : {"regi", "crss", "esta", "cust", "cont", "segu", "cate"})
            EXPECT_EQ(t.one(std::string("SELECT COUNT(*) FROM ") + table + " WHERE CODI = 1").getInt(), 1) << table;
        // Payment methods 1 and 2 must both exist and both be locked.
        EXPECT_EQ(t.one("SELECT group_concat(CODI || ':' || LOCK, ' ') FROM paga WHERE CODI IN (1, 2)").getString(),
                  "1:1 2:1");
        // FUNC and EMPR are joined as text, so the stored values must read exactly 11.0 and 23.75.
        EXPECT_EQ(t.one("SELECT FUNC || '/' || EMPR FROM regi WHERE CODI = 1").getString(), "11.0/23.75");
        EXPECT_EQ(t.one("SELECT LOCK FROM segu WHERE CODI = 1").getInt(), 1);
        EXPECT_EQ(t.one("SELECT NOME FROM esta WHERE CODI = 1").getString(), "Sede");
        EXPECT_EQ(t.one("SELECT COUNT(*) FROM func").getInt(), 0);
        EXPECT_EQ(t.one("SELECT COUNT(*) FROM proc").getInt(), 0);
    }
    TemplateCopy common("Std_DbFirmas.abs");
    // The common rows a new employee points to: union, agreement, situation, profession, qualification.
    EXPECT_EQ(common.one("SELECT LOCK FROM sind WHERE CODI = 1").getInt(), 1);
    for (const char* table : {"irt", "situ", "prof", "habi"})
        EXPECT_EQ(common.one(std::string("SELECT COUNT(*) FROM ") + table + " WHERE CODI = 1").getInt(), 1) << table;
}

// The templates are built once to record good output; the appended situ code 100 is outside 1..99,
// so the second build must throw and leave both the recorded bytes and no .tmp file behind.
TEST(Template, AFaultySeedIsRefusedAndLeavesTheExistingTemplatesAlone) {
    // A copy of the System sources with one seed row breaking a rule of the dictionary.
    test::TempDir dir;
    const fs::path source = dir.path() / "System", out = dir.path() / "Data";
    fs::create_directories(source);
    fs::copy(SourceSystemDir() / "Data", source / "Data", fs::copy_options::recursive);
    fs::copy(SourceSystemDir() / "SQL IRS", source / "SQL IRS", fs::copy_options::recursive);
    MakeTemplateDatabases(source, out);
    const std::string before = test::ReadFile(out / "Std_DbFirmas.abs");

    std::string seed = test::ReadFile(source / "Data" / "seed_comum.sql");
    seed += "\nINSERT INTO situ (CODI, DESC) VALUES (100, 'Reformado');\n";
    test::WriteFile(source / "Data" / "seed_comum.sql", seed);
    try {
        MakeTemplateDatabases(source, out);
        // Only reached if MakeTemplateDatabases returns without throwing.
        FAIL() << "a code outside 1..99 reached the template";
    } catch (const UserError& e) {
        EXPECT_STREQ(e.what(), "Std_DbFirmas.abs, tabela situ: O valor do campo \"Código\" tem de estar entre 1 e 99.");
    }
    EXPECT_EQ(test::ReadFile(out / "Std_DbFirmas.abs"), before);
    EXPECT_FALSE(fs::exists(out / "Std_DbFirmas.abs.tmp"));
}
