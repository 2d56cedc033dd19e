#pragma once
// The schema dictionary: every table, column and index of the common database
// (DbFirmas.abs), of a company database (FirmaNNN.abs) and of the in-memory working tables.
// It is the one source for the CREATE statements, for the checks made before a row is
// saved (required, size, range, with messages that name the field as the user knows it)
// and for the labels and value lists the windows show.
//
// Stored forms: dates as ISO text "YYYY-MM-DD", logical values as integers 0/1, money as
// REAL, text as UTF-8 whose size counts characters.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/MoneyText.h"
#include "store/engine/Engine.h"

namespace tavernix::store {
class Database;
}

namespace tavernix::store::schema {

enum class ColumnType {
    Text,     // text(n): at most n characters
    SmallInt, // 16-bit signed
    Integer,  // 32-bit signed
    Float,    // double; money in euros unless told otherwise
    Date,     // ISO text YYYY-MM-DD
    Logical,  // 0 or 1
    Memo,     // text of any length
    Currency, // money of the working tables (REAL)
};

// One entry of the value list a column offers (a combo box, a radio group, a pick list).
struct Choice {
    std::string value; // as stored: "1", "S", ...
    std::string text;  // as shown
};

struct Column {
    std::string name;
    ColumnType type = ColumnType::Text;
    int size = 0;      // characters, for Text; 0 = no limit
    std::string label; // caption shown for the column; empty when the program shows none
    bool required = false;
    std::optional<double> min, max;
    // Stored default in its stored form, unquoted ("100", "000000000", "1" for true).
    std::optional<std::string> defaultValue;
    // Header band above the label in grids, levels separated by '|' ("Parcela a abater|Formula").
    std::string band;
    // Characters shown and edited when fewer than the column holds (taxpayer numbers: 9 of 15).
    int editWidth = 0;
    // Display: an amount in euros; decimals shown (-1 = as stored); text after the number.
    bool money = false;
    int decimals = -1;
    std::string suffix;
    bool blankZero = false; // zero shown as an empty cell
    // Values offered for the column, in the order the pick list shows them.
    std::vector<Choice> choices;
    // SQL run once, right after an upgrade adds the column to a table that already has rows:
    // gives the rows a new installation ships the value its template gives them, where the
    // stored default alone would be wrong for them. Never run again, so a choice the user
    // makes later stays.
    std::string whenAdded;

    // Text shown for a stored value through `choices`; empty when the value has none.
    std::string choiceText(std::string_view value) const;
};

struct Index {
    std::string name; // as the program names it: "KEY_1", "KEY_2", "KEY_UName"
    std::vector<std::string> columns;
    bool unique = false;
    bool caseInsensitive = false; // COLLATE NOCASE on its text columns
};

struct Table {
    std::string name; // as stored, case kept ("IRS_2023-V2", "Utilizadores", "firm")
    std::vector<Column> columns;
    std::vector<Index> indexes;

    // Case-insensitive lookups; nullptr when missing.
    const Column* column(std::string_view columnName) const;
    const Index* index(std::string_view indexName) const;
    // The column's label, or its name when it has none (what messages and grids show).
    std::string caption(std::string_view columnName) const;
};

// Tables of DbFirmas.abs, of FirmaNNN.abs, and of the memory database ("cs99pa", "cs98p").
const std::vector<Table>& CommonTables();
const std::vector<Table>& CompanyTables();
const std::vector<Table>& MemoryTables();
// Looks a table up by name in all three lists (case-insensitive); nullptr when unknown.
// "proc" and "Proc", "auto" and "Auto" are the same table.
const Table* FindTable(std::string_view tableName);

// Build and version written into the CONTROL rows of the template databases.
inline constexpr int kTemplateBuild = 20261221;
inline constexpr const char* kTemplateVersion = "3.10.0";

// "name" with embedded quotes doubled: table and column names may hold '-' ("IRS_2023-V2").
using engine::QuoteIdentifier;
// SQL type declared for a column: VARCHAR(n), SMALLINT, INTEGER, FLOAT, DATE, BOOLEAN, TEXT, REAL.
std::string SqlType(const Column& column);
// Index names are per table in the program but per database in SQLite: "firm_KEY_1".
std::string SqlIndexName(const Table& table, const Index& index);

// CREATE TABLE IF NOT EXISTS "schema"."name" (...). schema is "main" or "MEMORY".
std::string CreateTableSql(const Table& table, const std::string& schema = "main");
// CREATE [UNIQUE] INDEX IF NOT EXISTS statements of the table, one per index.
std::vector<std::string> CreateIndexSql(const Table& table, const std::string& schema = "main");

// Create every missing table and index of the database (existing tables are left as they
// are; the CONTROL row is not written). All in one transaction.
void CreateCommonSchema(Database& db);
void CreateCompanySchema(Database& db);
// "cs99pa" and "cs98p" in the attached MEMORY database, when missing.
void CreateMemoryTables(Database& db);
// The single CONTROL row: replaced by (version, build).
void WriteControlRow(Database& db, const std::string& version, int build);

// A value about to be saved: null, integer, real or text.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;
struct NoCaseLess {
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
};
using RowValues = std::map<std::string, Value, NoCaseLess>;

// Bounds of every non-integer column, whatever its own range: money (pay below ten million
// euros) and any other amount or quantity (the open top of the tax tables' brackets).
inline constexpr double kMoneyLimit = tavernix::kMoneyLimit;
inline constexpr double kAmountLimit = 999999999.99;
// True when the text holds a control character (C0, DEL or C1); line breaks and tabs are
// allowed when multiline.
bool HasControlCharacter(std::string_view text, bool multiline);

// Checks a row against the table's rules and returns the messages for the user, one per
// fault, in column order (empty when the row may be saved). A column absent from `row`
// counts as its stored default, or as empty when it has none. Unknown columns are refused.
std::vector<std::string> ValidateRow(const Table& table, const RowValues& row);
// Same checks; throws UserError with the messages, one per line, when any fails.
void CheckRow(const Table& table, const RowValues& row);

// The same checks for the given columns alone: the one check of a value typed or read at
// any entry point (a command-line option, a window's field, a file's column) before it is
// used or stored. Throws UserError with a message per faulty field, each naming it by its
// caption, or by the caption given for it in `captions` (a text value per column).
void CheckValues(std::string_view table, const RowValues& values, const RowValues& captions = {});

} // namespace tavernix::store::schema
