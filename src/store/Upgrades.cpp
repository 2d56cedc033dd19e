#include "store/Upgrades.h"

#include <functional>
#include <sqlite3.h>

#include "base/UserError.h"
#include "store/Database.h"
#include "store/ScriptRunner.h"
#include "store/TableCursor.h"
#include "store/schema/Schema.h"

namespace tavernix::store {
namespace {

namespace fs = std::filesystem;

// Column additions in the add-if-missing form, declared as the schema dictionary declares
// them (type and stored default). Sizes of text columns are not the engine's business:
// the dictionary checks them when rows are saved, so widening a text column (the old
// "MODIFY ... VARCHAR(n)" steps) needs no change to the file.
struct NewColumn {
    const char* table;
    const char* column;
};

// The column's name as the dictionary spells it, its type and its default.
std::string declarationOf(const std::string& table, const std::string& column) {
    const schema::Table* t = schema::FindTable(table);
    const schema::Column* c = t ? t->column(column) : nullptr;
    if (!c) throw UserError("A coluna " + column + " da tabela " + table + " não consta do dicionário de dados.");
    std::string decl = QuoteIdentifier(c->name) + " " + schema::SqlType(*c);
    if (c->defaultValue) {
        const bool textual = c->type == schema::ColumnType::Text || c->type == schema::ColumnType::Memo ||
                             c->type == schema::ColumnType::Date;
        std::string v = *c->defaultValue;
        if (textual) {
            std::string q = "'";
            for (char ch : v)
                q += ch == '\'' ? std::string("''") : std::string(1, ch);
            v = q + "'";
        }
        decl += " DEFAULT " + v;
    }
    return decl;
}

void addColumns(Database& db, std::initializer_list<NewColumn> columns) {
    for (const auto& c : columns) {
        if (!db.tableExists(c.table)) throw UserError(std::string("Falta a tabela ") + c.table + ".");
        if (db.columnExists(c.table, c.column)) continue;
        ScriptRunner::Run(
            db, "ALTER TABLE " + QuoteIdentifier(c.table) + " ADD COLUMN " + declarationOf(c.table, c.column) + ";", {},
            "atualização");
    }
}

// Adds an index on one column unless some index of the table already starts with it.
void addIndex(Database& db, const std::string& table, const std::string& column, const std::string& name) {
    ScriptRunner::Run(db,
                      "CREATE INDEX IF NOT EXISTS " + QuoteIdentifier(name) + " ON " + QuoteIdentifier(table) + " (" +
                          QuoteIdentifier(column) + ");",
                      {}, "atualização");
}

std::string indexName(const std::string& table, const std::string& index) {
    const schema::Table* t = schema::FindTable(table);
    const schema::Index* i = t ? t->index(index) : nullptr;
    return i ? schema::SqlIndexName(*t, *i) : table + "_" + index;
}

bool hasIndexOn(Database& db, const std::string& table, const std::string& column) {
    const ResultSet r = ScriptRunner::Run(db,
                                          "SELECT 1 FROM pragma_index_list(:t) l JOIN pragma_index_info(l.name) i "
                                          "WHERE i.seqno = 0 AND i.name = :c COLLATE NOCASE;",
                                          {{"t", Value{table}}, {"c", Value{column}}});
    return !r.rows.empty();
}

std::string unquoted(std::string s) {
    if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return s;
}

// Changes the stored default of a column. SQLite cannot alter a column in place, so the
// table is rebuilt with the same columns, types, collations and indexes.
void setColumnDefault(Database& db, const std::string& table, const std::string& column,
                      const std::string& defaultSql) {
    sqlite3* h = db.handle();
    const ResultSet info = ScriptRunner::Run(
        db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(:t);", {{"t", Value{table}}});
    if (info.rows.empty()) throw UserError("Falta a tabela " + table + ".");
    bool found = false, changed = false;
    std::string defs, names, pk;
    for (const auto& r : info.rows) {
        const std::string name = ValueText(r[0]);
        const std::string type = ValueText(r[1]);
        std::string dflt = ValueText(r[3]);
        if (sqlite3_stricmp(name.c_str(), column.c_str()) == 0) {
            found = true;
            if (unquoted(dflt) != unquoted(defaultSql)) changed = true;
            dflt = defaultSql;
        }
        const char* coll = nullptr;
        sqlite3_table_column_metadata(h, "main", table.c_str(), name.c_str(), nullptr, &coll, nullptr, nullptr,
                                      nullptr);
        defs += (defs.empty() ? "" : ", ") + QuoteIdentifier(name) + (type.empty() ? "" : " " + type);
        if (coll && sqlite3_stricmp(coll, "BINARY") != 0) defs += std::string(" COLLATE ") + coll;
        if (ValueInt(r[2])) defs += " NOT NULL";
        if (!dflt.empty()) defs += " DEFAULT " + dflt;
        names += (names.empty() ? "" : ", ") + QuoteIdentifier(name);
        if (ValueInt(r[4])) pk += (pk.empty() ? "" : ", ") + QuoteIdentifier(name);
    }
    if (!found) throw UserError("Falta a coluna " + column + " na tabela " + table + ".");
    if (!changed) return;
    if (!pk.empty()) defs += ", PRIMARY KEY (" + pk + ")";

    const ResultSet indexes = ScriptRunner::Run(
        db, "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = :t AND sql IS NOT NULL;",
        {{"t", Value{table}}});
    const std::string tmp = table + "__novo";
    std::string script = "CREATE TABLE " + QuoteIdentifier(tmp) + " (" + defs + ");\n" + "INSERT INTO " +
                         QuoteIdentifier(tmp) + " (" + names + ") SELECT " + names + " FROM " + QuoteIdentifier(table) +
                         ";\n" + "DROP TABLE " + QuoteIdentifier(table) + ";\n" + "ALTER TABLE " +
                         QuoteIdentifier(tmp) + " RENAME TO " + QuoteIdentifier(table) + ";\n";
    for (const auto& r : indexes.rows)
        script += ValueText(r[0]) + ";\n";
    ScriptRunner::Run(db, script, {}, "atualização");
}

// The last step of every upgrade: whatever the schema dictionary declares and the file lacks
// (a table, a column, an index) is added, so a new column needs only its declaration in the
// dictionary and no numbered step of its own.
// An index the dictionary now declares unique replaces the plain one of an older file. Rows
// that already share a key cannot be guessed apart: the step stops with a message that
// names them, and the file stays as it was.
void makeKeysUnique(Database& db, const schema::Table& t) {
    for (const schema::Index& index : t.indexes) {
        if (!index.unique) continue;
        const std::string name = schema::SqlIndexName(t, index);
        const ResultSet found = ScriptRunner::Run(db, "SELECT \"unique\" FROM pragma_index_list(:t) WHERE name = :n;",
                                                  {{"t", Value{t.name}}, {"n", Value{name}}});
        if (found.rows.empty() || ValueInt(found.rows[0][0]) != 0) continue;
        std::string cols;
        for (const auto& c : index.columns)
            cols += (cols.empty() ? "" : ", ") + QuoteIdentifier(c);
        const ResultSet dups = ScriptRunner::Run(db, "SELECT " + cols + " FROM " + QuoteIdentifier(t.name) +
                                                         " GROUP BY " + cols + " HAVING count(*) > 1 LIMIT 10;");
        if (!dups.rows.empty()) {
            std::string keys;
            for (const auto& r : dups.rows) {
                std::string k;
                for (const auto& v : r)
                    k += (k.empty() ? "" : "/") + ValueText(v);
                keys += (keys.empty() ? "" : ", ") + k;
            }
            throw UserError("O ficheiro " + db.file().filename().string() + " tem registos repetidos na tabela " +
                            t.name + " (" + cols + ": " + keys +
                            ").\r\nCorrija ou apague os registos repetidos (ou reponha uma cópia de segurança) "
                            "antes de continuar; nada foi alterado.");
        }
        ScriptRunner::Run(db, "DROP INDEX " + QuoteIdentifier(name) + ";", {}, "atualização");
    }
}

void bringToDictionary(Database& db, const std::vector<schema::Table>& tables) {
    for (const schema::Table& t : tables) {
        if (!db.tableExists(t.name)) {
            ScriptRunner::Run(db, schema::CreateTableSql(t) + ";", {}, "atualização");
        } else {
            for (const schema::Column& c : t.columns) {
                if (db.columnExists(t.name, c.name)) continue;
                ScriptRunner::Run(
                    db, "ALTER TABLE " + QuoteIdentifier(t.name) + " ADD COLUMN " + declarationOf(t.name, c.name) + ";",
                    {}, "atualização");
                if (!c.whenAdded.empty()) ScriptRunner::Run(db, c.whenAdded + ";", {}, "atualização");
            }
        }
        makeKeysUnique(db, t);
        for (const std::string& sql : schema::CreateIndexSql(t))
            ScriptRunner::Run(db, sql + ";", {}, "atualização");
    }
}

void runScript(Database& db, const std::string& text) {
    ScriptRunner::Run(db, text, {}, "atualização");
}

struct Step {
    int number;
    std::function<bool(int build)> when;
    std::function<void(Database&)> action;
};

bool below(int build, int threshold) {
    return build < threshold;
}
bool damaged(int build) {
    return build > kDamagedBuild;
}

UpgradeReport runSteps(Database& db, const std::vector<Step>& steps, int targetBuild, const char* targetVersion) {
    UpgradeReport report;
    const int build = ReadControl(db).build;
    engine::Connection& c = db.sql();
    // Nobody else may write while the schema changes; on a file the lock goes with the
    // connection, which the caller closes and opens again afterwards.
    if (c.kind() == engine::EngineKind::Files) {
        try {
            c.exec("PRAGMA locking_mode=EXCLUSIVE");
        } catch (const engine::Error&) {
        }
    }
    for (const auto& step : steps) {
        if (!step.when(build)) continue;
        try {
            // Each step is all or nothing, so a failure never leaves half a step behind.
            c.beginWrite();
            step.action(db);
            c.exec("COMMIT");
            report.stepsRun.push_back(step.number);
        } catch (const std::exception& e) {
            try {
                if (c.inTransaction()) c.exec("ROLLBACK");
            } catch (const engine::Error&) {
            }
            report.ok = false;
            report.error = "passo " + std::to_string(step.number) + ": " + e.what();
            return report;
        }
    }
    try {
        // The CONTROL row goes last: it is what tells the next opening that all steps ran.
        ScriptRunner::Run(
            db,
            "DELETE FROM CONTROL WHERE rowid NOT IN (SELECT min(rowid) FROM CONTROL);\n"
            "UPDATE CONTROL SET Build = :b, Version = :v;\n"
            "INSERT INTO CONTROL (Version, Build) SELECT :v, :b WHERE NOT EXISTS (SELECT 1 FROM CONTROL);",
            {{"b", Value{std::int64_t(targetBuild)}}, {"v", Value{std::string(targetVersion)}}}, "CONTROL", true);
    } catch (const std::exception& e) {
        report.ok = false;
        report.error = std::string("CONTROL: ") + e.what();
    }
    return report;
}

} // namespace

ControlRow ReadControl(Database& db) {
    ControlRow c;
    if (!db.tableExists("CONTROL")) return c;
    const ResultSet r =
        ScriptRunner::Run(db, "SELECT Version, Build FROM CONTROL ORDER BY rowid LIMIT 1;", {}, "CONTROL");
    if (r.rows.empty()) return c;
    c.version = ValueText(r.rows[0][0]);
    c.build = int(ValueInt(r.rows[0][1]));
    return c;
}

bool UpgradeNeeded(int build, int targetBuild) {
    return build < targetBuild || build > kDamagedBuild;
}

UpgradeReport UpgradeCommonDatabase(Database& db, const fs::path& systemFolder) {
    const std::vector<Step> steps = {
        {1, [](int b) { return below(b, 20080224); },
         [](Database& d) {
             addColumns(d, {{"firm", "CodDisConFre"},
                            {"firm", "EMail"},
                            {"habi", "CodigoQP"},
                            {"irt", "CodIRCT"},
                            {"prof", "CodigoQP"}});
         }},
        {2, [](int b) { return below(b, 20111005); },
         [](Database& d) {
             addColumns(d, {{"abon", "IRS2"}});
             // Only when missing: a plain insert would fail on every retry once it had run.
             runScript(
                 d, "INSERT INTO grup (CODI, C_TIPO, \"DESC\", DPOC, CPOC) SELECT 35, 'C', 'Taxa Especial', NULL, NULL "
                    "WHERE NOT EXISTS (SELECT 1 FROM grup WHERE CODI = 35);");
         }},
        {3, [](int b) { return below(b, 20120101); },
         [](Database& d) {
             addColumns(d, {{"firm", "FirmaAtiva"}});
         }},
        {4, [](int b) { return below(b, 20120220); },
         [](Database& d) {
             addColumns(d, {{"firm", "NIF_Rep"}, {"firm", "NIF_TOC"}});
         }},
        {5, [](int b) { return below(b, 20141209); },
         [](Database& d) {
             // NFiscal, NIF_Rep and NIF_TOC widen to 15 characters: a dictionary size, no file change.
             addColumns(d, {{"firm", "NFISCAL"}});
         }},
        {6, [](int b) { return below(b, 20130910) || damaged(b); },
         [](Database& d) { setColumnDefault(d, "abon", "PERC", "100"); }},
        {7, [](int b) { return below(b, 20150120) || damaged(b); },
         [](Database& d) {
             addColumns(d, {{"prof", "CodigoProf"}});
             if (!hasIndexOn(d, "prof", "CodigoProf")) addIndex(d, "prof", "CodigoProf", indexName("prof", "KEY_3"));
         }},
        {8, [](int b) { return below(b, 20200410); },
         [](Database& d) {
             addColumns(d, {{"abon", "SEGS_P00"}, {"abon", "SEGS_P50"}});
         }},
        {9, [](int b) { return below(b, 20080224); },
         [](Database& d) {
             runScript(d, "UPDATE abon SET C_TIPO = 'B', SELO = 0, SIND = 0, SEGU = 0, ISEN = 0, C_COMP = 0 "
                          "WHERE rowid = (SELECT rowid FROM abon WHERE CODI = 32 ORDER BY CODI LIMIT 1) "
                          "AND \"DESC\" = 'Falta (dias vencimento)' AND C_GRUP = 20;");
         }},
        {10, [](int b) { return below(b, 20120812); },
         [](Database& d) {
             runScript(d, "UPDATE grup SET \"DESC\" = 'Seg. Social (Funcionário)' WHERE CODI = 30 AND \"DESC\" = 'INSS "
                          "(Funcionário)';\n"
                          "UPDATE grup SET \"DESC\" = 'I.R.S.' WHERE CODI = 31 AND \"DESC\" = 'IRT';\n"
                          "UPDATE grup SET \"DESC\" = 'Seg. Social (Patronato)' WHERE CODI = 40 AND \"DESC\" = 'INSS "
                          "(Patronato)';");
         }},
        {11, [](int b) { return below(b, 20130123) || damaged(b); },
         [](Database& d) {
             runScript(d, "UPDATE grup SET \"DESC\" = 'Sobretaxa' WHERE CODI = 35 AND \"DESC\" = 'Taxa Especial';");
         }},
        {12, [](int) { return true; },
         [systemFolder](Database& d) {
             const fs::path dir = systemFolder / "SQL IRS";
             if (!d.tableExists("IRS_2023-V2")) ScriptRunner::RunFile(d, dir / "IRS_2023-V2.sql", {}, true);
             if (!d.tableExists("IRS_A_2023-V2")) ScriptRunner::RunFile(d, dir / "IRS_ACORES_2023-V2.sql", {}, true);
         }},
        {13, [](int b) { return below(b, kCommonTargetBuild) || damaged(b); },
         [](Database& d) { bringToDictionary(d, schema::CommonTables()); }},
    };
    return runSteps(db, steps, kCommonTargetBuild, kCommonTargetVersion);
}

UpgradeReport UpgradeCompanyDatabase(Database& db) {
    const std::vector<Step> steps = {
        {1, [](int b) { return below(b, 20080215); },
         [](Database& d) {
             addColumns(d,
                        {{"cate", "CodigoQP"}, {"esta", "CodDisConFre"}, {"rend", "Descontos"}, {"rend", "Sindicato"}});
         }},
        // paga.cont widens to 25 characters: a dictionary size, no file change.
        {2, [](int b) { return below(b, 20110405); },
         [](Database& d) {
             addColumns(d, {{"paga", "cont"}});
         }},
        {3, [](int b) { return below(b, 20120101); },
         [](Database& d) {
             addColumns(
                 d,
                 {{"rend", "TaxaRet2011"}, {"rend", "TaxaSuj2011"}, {"rend", "TaxasLiber"}, {"rend", "CompensaIRS"}});
         }},
        {4, [](int b) { return below(b, 20120220); },
         [](Database& d) {
             addColumns(d, {{"segu", "Apol"}});
         }},
        {5, [](int b) { return below(b, 20141209); },
         [](Database& d) {
             addColumns(d, {{"func", "NFiscal"}, {"func", "Bi"}, {"esta", "NCONTRIB"}});
         }},
        {6, [](int b) { return below(b, 20150120); },
         [](Database& d) {
             addColumns(d, {{"segu", "CodSeg"}});
             if (!hasIndexOn(d, "segu", "CodSeg")) addIndex(d, "segu", "CodSeg", indexName("segu", "KEY_3"));
         }},
        {7, [](int b) { return below(b, 20200410); },
         [](Database& d) {
             addColumns(d, {{"proc", "Covid"}});
         }},
        {8, [](int b) { return below(b, kCompanyTargetBuild) || damaged(b); },
         [](Database& d) { bringToDictionary(d, schema::CompanyTables()); }},
    };
    return runSteps(db, steps, kCompanyTargetBuild, kCompanyTargetVersion);
}

} // namespace tavernix::store
