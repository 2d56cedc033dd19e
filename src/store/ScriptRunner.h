#pragma once
// The shared query through which every SQL text of the program runs: the maps and
// declarations (System/SQL/*.SQL), the income-tax tables (System/SQL IRS/*.sql) and the
// schema upgrades. A text holds any number of statements; it runs on dbComum or dbFirma,
// both of which see the in-memory database as MEMORY.
//
// Conventions of the SQL texts (files are UTF-8):
// - Plain SQLite. Memory tables are written with the schema prefix: "DROP TABLE IF EXISTS
//   MEMORY.CS98;", "CREATE TABLE MEMORY.CS98 AS SELECT * FROM abon;". Names holding "-" are
//   quoted: "IRS_2023-V2". Texts are quoted with single quotes.
// - Parameters are named, ":ParP_FUNC_I" style, and bound by name regardless of letter
//   case; parameters a text does not use are ignored, and a parameter the text uses but the
//   caller did not give is an error naming it. Dates are bound as ISO text (yyyy-mm-dd),
//   logical values as 0/1.
// - A failing statement is reported with its number, its line in the text and its own text.
// - The result set returned is that of the last statement that produced columns (a map's
//   final SELECT).

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "store/Row.h"

namespace tavernix::store {

class Database;

using ScriptParams = std::vector<std::pair<std::string, Value>>;

class ScriptRunner {
public:
    explicit ScriptRunner(Database& db) : db_(&db) {}

    void setDatabase(Database& db) { db_ = &db; }
    Database& database() const { return *db_; }
    void clear();
    void addLine(const std::string& line);
    // Reads a UTF-8 text; throws UserError naming the file when it is missing or unreadable.
    void loadFromFile(const std::filesystem::path& file);
    const std::string& text() const { return text_; }
    // The name that error messages give the text (the file name when loaded from a file).
    void setSourceName(std::string name) { source_ = std::move(name); }

    void setParam(const std::string& name, Value value);
    void setParams(const ScriptParams& params);
    void clearParams() { params_.clear(); }

    // All statements in one transaction: a failure leaves the database as it was. Statements
    // of the text that open or end a transaction themselves are then passed over.
    void setAtomic(bool atomic) { atomic_ = atomic; }

    // Runs every statement; throws UserError at the first failure.
    ResultSet execute();

    // One-call forms.
    static ResultSet Run(Database& db, const std::string& sqlText, const ScriptParams& params = {},
                         const std::string& sourceName = {}, bool atomic = false);
    static ResultSet RunFile(Database& db, const std::filesystem::path& file, const ScriptParams& params = {},
                             bool atomic = false);

private:
    Database* db_;
    std::string text_;
    std::string source_;
    ScriptParams params_;
    bool atomic_ = false;
};

// Reads a whole text file; throws UserError naming it when missing or unreadable.
std::string ReadScriptFile(const std::filesystem::path& file);

} // namespace tavernix::store
