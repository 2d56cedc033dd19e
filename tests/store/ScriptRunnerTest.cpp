#include <gtest/gtest.h>

#include "base/UserError.h"
#include "store/Database.h"
#include "store/ScriptRunner.h"
#include "support/TestSupport.h"

using namespace tavernix;
using namespace tavernix::store;
using namespace tavernix::test;

namespace {

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const UserError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(ScriptRunner, RunsManyStatementsWithNamedParametersThroughMemory) {
    TempDir dir;
    Database comum(dir.path() / "DbFirmas.abs", Database::Mode::CreateIfMissing);
    Database firma(dir.path() / "Firma001.abs", Database::Mode::CreateIfMissing);
    firma.exec("CREATE TABLE proc (C_FUNC INTEGER, DATA TEXT, MTOTA REAL);"
               "INSERT INTO proc VALUES (1, '2024-01-31', 900.5), (2, '2024-01-31', 800), (7, '2024-01-31', 1), (1, "
               "'2024-02-29', 5);");

    ScriptRunner sql(firma);
    sql.addLine("DROP TABLE IF EXISTS MEMORY.CS98;");
    sql.addLine("CREATE TABLE MEMORY.CS98 AS");
    sql.addLine("  SELECT C_FUNC, sum(MTOTA) AS TOTAL FROM proc");
    sql.addLine(
        "   WHERE DATA = :ParDATA AND C_FUNC BETWEEN :ParP_FUNC_I AND :ParP_FUNC_F -- 'texto; com ponto e vírgula'");
    sql.addLine("   GROUP BY C_FUNC;");
    sql.setParam(":ParDATA", Value{std::string("2024-01-31")});
    sql.setParam("parp_func_i", IntValue(1)); // names match regardless of case
    sql.setParam("ParP_FUNC_F", IntValue(2));
    sql.setParam("ParNaoUsado", Value{std::string("ignorado")});
    EXPECT_TRUE(sql.execute().columns.empty());

    // The memory table is visible from the other database; the last SELECT is the result.
    const ResultSet r = ScriptRunner::Run(comum, "SELECT count(*) AS N FROM MEMORY.CS98;\n"
                                                 "SELECT C_FUNC, TOTAL FROM MEMORY.CS98 ORDER BY C_FUNC;\n"
                                                 "-- comentário final\n");
    ASSERT_EQ(r.columns, (std::vector<std::string>{"C_FUNC", "TOTAL"}));
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.row(0).integer("C_FUNC"), 1);
    EXPECT_DOUBLE_EQ(r.row(0).real("total"), 900.5);
    EXPECT_DOUBLE_EQ(r.row(1).real("TOTAL"), 800.0);
    ScriptRunner::Run(comum, "DROP TABLE MEMORY.CS98;");
}

TEST(ScriptRunner, MissingParameterAndFailingStatementAreNamed) {
    TempDir dir;
    Database db(dir.path() / "x.abs", Database::Mode::CreateIfMissing);
    db.exec("CREATE TABLE t (a INTEGER)");

    EXPECT_NE(errorOf([&] {
                  ScriptRunner::Run(db, "SELECT * FROM t WHERE a = :ParP_FUNC_I;", {}, "MapaTeste.SQL");
              }).find("Falta o valor do parâmetro :ParP_FUNC_I"),
              std::string::npos);

    const std::string e = errorOf([&] {
        ScriptRunner::Run(
            db,
            "INSERT INTO t VALUES (1);\n\nINSERT INTO t VALUES (2);\nINSERT INTO tabela_inexistente\n  VALUES (3);\n",
            {}, "MapaTeste.SQL");
    });
    EXPECT_NE(e.find("MapaTeste.SQL"), std::string::npos) << e;
    EXPECT_NE(e.find("instrução n.º 3, linha 4"), std::string::npos) << e;
    EXPECT_NE(e.find("INSERT INTO tabela_inexistente\n  VALUES (3);"), std::string::npos) << e;
    EXPECT_NE(e.find("no such table: tabela_inexistente"), std::string::npos) << e;
    // Not atomic: the statements before the failing one stay.
    EXPECT_EQ(ScriptRunner::Run(db, "SELECT count(*) FROM t").rows[0][0], IntValue(2));
}

TEST(ScriptRunner, AtomicTextLeavesNothingBehindOnFailure) {
    TempDir dir;
    Database db(dir.path() / "x.abs", Database::Mode::CreateIfMissing);
    db.exec("CREATE TABLE t (a INTEGER)");
    // A text with its own transaction statements runs inside ours.
    const std::string text = "BEGIN TRANSACTION;\nINSERT INTO t VALUES (1);\nCOMMIT;\nINSERT INTO t VALUES (:v);\n";
    EXPECT_THROW(ScriptRunner::Run(db, text + "INSERT INTO nada VALUES (1);", {{"v", IntValue(2)}}, "x", true),
                 UserError);
    EXPECT_EQ(ScriptRunner::Run(db, "SELECT count(*) FROM t").rows[0][0], IntValue(0));
    ScriptRunner::Run(db, text, {{"v", IntValue(2)}}, "x", true);
    EXPECT_EQ(ScriptRunner::Run(db, "SELECT count(*) FROM t").rows[0][0], IntValue(2));
    // A non-atomic text that fails inside its own transaction does not leave it open.
    EXPECT_THROW(ScriptRunner::Run(db, "BEGIN;\nINSERT INTO t VALUES (3);\nINSERT INTO nada VALUES (1);\nCOMMIT;"),
                 UserError);
    EXPECT_NO_THROW(db.exec("BEGIN; COMMIT;"));
    EXPECT_EQ(ScriptRunner::Run(db, "SELECT count(*) FROM t").rows[0][0], IntValue(2));
}

TEST(ScriptRunner, FilesAreReadAsUtf8AndAMissingFileIsNamed) {
    TempDir dir;
    Database db(dir.path() / "x.abs", Database::Mode::CreateIfMissing);
    WriteFile(dir.path() / "Texto.SQL",
              "\xEF\xBB\xBF"
              "CREATE TABLE g (d TEXT);\nINSERT INTO g VALUES ('Subsídio de Férias');\nSELECT d FROM g;\n");
    const ResultSet r = ScriptRunner::RunFile(db, dir.path() / "Texto.SQL");
    EXPECT_EQ(r.row(0).text("d"), "Subsídio de Férias");
    const std::string e = errorOf([&] { ScriptRunner::RunFile(db, dir.path() / "Falta.SQL"); });
    EXPECT_NE(e.find("Ficheiro não encontrado"), std::string::npos);
    EXPECT_NE(e.find("Falta.SQL"), std::string::npos);
}
