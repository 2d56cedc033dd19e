#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include "base/UserError.h"
#include "store/Database.h"
#include "store/schema/Schema.h"
#include "support/TestSupport.h"

using namespace tavernix;
using namespace tavernix::store;
using namespace tavernix::store::schema;

namespace {

std::vector<std::string> StoredColumns(Database& db, const std::string& table, const std::string& schema = "main") {
    store::engine::Statement q(db.sql(), "SELECT name FROM pragma_table_info(?, ?) ORDER BY cid");
    q.bind(1, table);
    q.bind(2, schema);
    std::vector<std::string> out;
    while (q.executeStep())
        out.push_back(q.getColumn(0).getString());
    return out;
}

void ExpectSameLayout(Database& db, const std::vector<Table>& tables, const std::string& schema = "main") {
    for (const Table& t : tables) {
        std::vector<std::string> expected;
        for (const Column& c : t.columns)
            expected.push_back(c.name);
        EXPECT_EQ(StoredColumns(db, t.name, schema), expected) << t.name;
    }
}

} // namespace

TEST(Schema, CreatesBothDatabasesAndTheMemoryTablesTwiceWithoutHarm) {
    test::TempDir dir;
    Database common(dir.path() / "DbFirmas.abs", Database::Mode::CreateIfMissing);
    Database company(dir.path() / "Firma001.abs", Database::Mode::CreateIfMissing);
    for (int pass = 0; pass < 2; ++pass) {
        CreateCommonSchema(common);
        CreateCompanySchema(company);
        CreateMemoryTables(company);
    }
    ExpectSameLayout(common, CommonTables());
    ExpectSameLayout(company, CompanyTables());
    ExpectSameLayout(company, MemoryTables(), "MEMORY");
    // The memory tables are shared: the common connection sees what the company one made.
    EXPECT_TRUE(common.tableExists("cs99pa", "MEMORY"));
    EXPECT_TRUE(common.tableExists("IRS_2023-V2"));
    EXPECT_FALSE(company.tableExists("firm"));

    WriteControlRow(common, "3.9.61", 20230711);
    WriteControlRow(common, "3.9.61", 20230711);
    store::engine::Statement q(common.sql(), "SELECT COUNT(*), MAX(Build), MAX(Version) FROM CONTROL");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt(), 1);
    EXPECT_EQ(q.getColumn(1).getInt(), 20230711);
    EXPECT_EQ(q.getColumn(2).getString(), "3.9.61");
}

TEST(Schema, StoredDefaultsApplyToNewRows) {
    test::TempDir dir;
    Database common(dir.path() / "DbFirmas.abs", Database::Mode::CreateIfMissing);
    Database company(dir.path() / "Firma001.abs", Database::Mode::CreateIfMissing);
    CreateCommonSchema(common);
    CreateCompanySchema(company);
    common.exec(
        "INSERT INTO abon (CODI, C_GRUP, C_TIPO, DESC, Q_FORM, V_FORM, I_FORM) VALUES (7, 1, 'A', 'X', 1, 1, 1)");
    common.exec("INSERT INTO firm (CODI, NOME) VALUES ('001', 'Firma')");
    common.exec("INSERT INTO prof (CODI) VALUES (1)");
    company.exec("INSERT INTO proc (C_FUNC) VALUES (1)");
    company.exec("INSERT INTO obse (C_FUNC, OBSS) VALUES (1, '123')");

    auto one = [](Database& db, const std::string& sql) {
        store::engine::Statement q(db.sql(), sql);
        EXPECT_TRUE(q.executeStep()) << sql;
        return q.getColumn(0);
    };
    EXPECT_DOUBLE_EQ(one(common, "SELECT perc FROM abon").getDouble(), 100.0);
    EXPECT_EQ(one(common, "SELECT IRS2 + SEGS_P00 + SEGS_P50 FROM abon").getInt(), 0);
    EXPECT_EQ(one(common, "SELECT FirmaAtiva FROM firm").getInt(), 1);
    EXPECT_EQ(one(common, "SELECT NIF_Rep || '/' || NIF_TOC FROM firm").getString(), "000000000/000000000");
    EXPECT_EQ(one(common, "SELECT CodigoQP || '/' || CodigoProf FROM prof").getString(), "000000/0");
    EXPECT_EQ(one(company, "SELECT covid FROM proc").getInt(), 0);
    // A note made of digits stays text.
    EXPECT_EQ(one(company, "SELECT typeof(OBSS) FROM obse").getString(), "text");
}

TEST(Schema, CaseInsensitiveUniqueIndexesRefuseLetterCaseTwins) {
    test::TempDir dir;
    Database common(dir.path() / "DbFirmas.abs", Database::Mode::CreateIfMissing);
    CreateCommonSchema(common);
    common.exec("INSERT INTO Utilizadores (UserName) VALUES ('abc')");
    EXPECT_THROW(common.exec("INSERT INTO Utilizadores (UserName) VALUES ('ABC')"), store::engine::Error);
    common.exec("INSERT INTO firm (CODI) VALUES ('001')");
    EXPECT_THROW(common.exec("INSERT INTO firm (CODI) VALUES ('001')"), store::engine::Error);
    // KEY_2 on DESC orders without case but does not forbid twins.
    common.exec("INSERT INTO abon (CODI, DESC) VALUES (1, 'abc'), (2, 'ABC')");
    EXPECT_THROW(common.exec("INSERT INTO abon (CODI, DESC) VALUES (1, 'outro')"), store::engine::Error);
    // The employee number is unique in the file too, whichever path a row comes by.
    Database company(dir.path() / "Firma001.abs", Database::Mode::CreateIfMissing);
    CreateCompanySchema(company);
    EXPECT_THROW(company.exec("INSERT INTO func (CODI) VALUES (1), (1)"), store::engine::Error);
}

TEST(Schema, ValidationNamesTheFieldLabel) {
    const Table& abon = *FindTable("abon");
    RowValues good = {{"CODI", std::int64_t{5}},    {"C_GRUP", std::int64_t{1}},
                      {"C_TIPO", std::string("A")}, {"DESC", std::string("Subsídio de refeição")},
                      {"Q_FORM", std::int64_t{1}},  {"V_FORM", std::int64_t{1}},
                      {"I_FORM", std::int64_t{1}}};
    EXPECT_TRUE(ValidateRow(abon, good).empty());

    struct Case {
        const char* column;
        Value value;
        const char* message;
    };
    const Case cases[] = {
        {"DESC", std::monostate{}, "O campo \"Descrição\" é de preenchimento obrigatório."},
        {"DESC", std::string("   "), "O campo \"Descrição\" é de preenchimento obrigatório."},
        // 26 characters, two of them accented: sizes count characters, not bytes.
        {"DESC", std::string("Subsídio de alimentação 12"), "O campo \"Descrição\" admite no máximo 25 caracteres."},
        {"CODI", std::int64_t{100}, "O valor do campo \"Código\" tem de estar entre 1 e 99."},
        {"CODI", std::int64_t{0}, "O valor do campo \"Código\" tem de estar entre 1 e 99."},
        {"CODI", std::string("x"), "O valor do campo \"Código\" não é um número válido."},
        {"CODI", 2.5, "O valor do campo \"Código\" tem de ser um número inteiro."},
        {"perc", 999.5, "O valor do campo \"Percentagem\" não pode ser superior a 999."},
        {"COLU", std::int64_t{40000}, "O valor do campo \"Coluna\" não pode ser superior a 32767."},
        {"IRS", std::int64_t{2}, "O campo \"I.R.S.\" só admite Sim ou Não."},
        {"Bogus", std::int64_t{1}, "O campo \"Bogus\" não existe na tabela \"abon\"."},
    };
    for (const Case& c : cases) {
        RowValues row = good;
        row[c.column] = c.value;
        EXPECT_EQ(ValidateRow(abon, row), std::vector<std::string>{c.message}) << c.column;
    }

    // Exactly 25 characters with accents fits; a missing percentage takes its default.
    RowValues edge = good;
    edge["DESC"] = std::string("Subsídio de alimentação 1");
    EXPECT_TRUE(ValidateRow(abon, edge).empty());

    RowValues noDate = {{"C_FUNC", std::int64_t{1}}, {"DATI", std::string("31-12-2023")}};
    EXPECT_EQ(ValidateRow(*FindTable("feri"), noDate),
              std::vector<std::string>{"O campo \"Data Inicio\" não contém uma data válida."});

    RowValues user;
    try {
        CheckRow(*FindTable("utilizadores"), user);
        FAIL() << "an empty user was accepted";
    } catch (const UserError& e) {
        EXPECT_STREQ(e.what(), "O campo \"Utilizador\" é de preenchimento obrigatório.");
    }
}

TEST(Schema, LabelsAndValueListsForTheWindows) {
    const Table* firm = FindTable("FIRM");
    ASSERT_NE(firm, nullptr);
    EXPECT_EQ(firm->column("nfiscal")->editWidth, 9);
    EXPECT_EQ(firm->column("NFISCAL")->size, 15);
    EXPECT_EQ(FindTable("abon")->column("C_NATU")->choiceText("14"), "R - Subsídio de refeição");
    EXPECT_EQ(FindTable("abon")->column("C_NATU")->choices.front().text, "A - Ajudas de custo e transportes");
    EXPECT_EQ(FindTable("IRS_A_2023-V2")->column("CODI")->choiceText("8"),
              "Casado 2 titulares, com dependentes - Deficiente");
    EXPECT_EQ(FindTable("Proc"), FindTable("proc"));
    EXPECT_EQ(FindTable("nope"), nullptr);
}

TEST(Schema, DisplayHintsForMoneyRatesAndQuantities) {
    const Table& irs = *FindTable("IRS_2023-V2");
    EXPECT_TRUE(irs.column("Abate_valor")->money);
    EXPECT_EQ(irs.column("Taxa_marginal")->suffix, " %");
    EXPECT_EQ(irs.column("Taxa_marginal")->decimals, 2);
    EXPECT_EQ(irs.column("Abate_fator1")->suffix, " x");
    EXPECT_EQ(irs.column("Abate_fator2")->band, "Parcela a abater|Formula");
    EXPECT_EQ(FindTable("func")->column("HORS")->decimals, 1);
    EXPECT_FALSE(FindTable("cs99pa")->column("MQUAN")->money);
    EXPECT_TRUE(FindTable("cs99pa")->column("MTOTA")->money);
    // Working lines blank a zero amount but always show the subject value.
    EXPECT_TRUE(FindTable("cs98p")->column("MTOTA")->blankZero);
    EXPECT_FALSE(FindTable("cs98p")->column("MVSUJ")->blankZero);
}
