/*
 * Turns the table dictionary into SQL and checks values against it before they are saved.
 * CreateTableSql and CreateIndexSql build the DDL from each column's type and default and from
 * each index, and CreateTables runs them for a whole list in one transaction. ValidateRow,
 * CheckRow and CheckValues all rely on ColumnProblem, which applies the emptiness, size,
 * control-character, date, number and range rules to one column and words the fault in Portuguese.
 * CheckRow and CheckValues join the messages with CRLF into a single UserError. Table, column and
 * index lookups ignore letter case byte by byte.
 */
#include "store/schema/Schema.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "store/engine/Engine.h"
#include <fmt/format.h>

#include "base/Date.h"
#include "base/Helpers.h"
#include "base/UserError.h"
#include "store/Database.h"

namespace tavernix::store::schema {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    // Characters are widened through unsigned char, so bytes above 0x7F are valid for tolower; a
    // multibyte UTF-8 letter compares by its raw bytes.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool IsTextual(ColumnType t) {
    // Date counts as text because it is stored as ISO text, so its defaults are quoted and
    // case-insensitive indexes collate it.
    return t == ColumnType::Text || t == ColumnType::Memo || t == ColumnType::Date;
}

std::string QuoteLiteral(std::string_view text) {
    // Doubles each apostrophe: d'Ouro becomes 'd''Ouro'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// 99 -> "99", 2.5 -> "2,5": numbers in messages as a Portuguese user writes them.
std::string NumberText(double v) {
    // The 1e15 bound keeps the cast within long long; larger or fractional values use fmt's
    // shortest form, with the point swapped: 2.5 gives "2.5", then "2,5".
    if (v == std::floor(v) && std::fabs(v) < 1e15) return fmt::format("{}", static_cast<long long>(v));
    std::string s = fmt::format("{}", v);
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

// Accepts a decimal comma: " 12,5 " gives 12.5. All of the trimmed text must be consumed, so "12a"
// fails, and "1.234,5" becomes "1.234.5" and fails too.
std::optional<double> ParseNumber(std::string_view text) {
    std::string s = Trim(text);
    std::replace(s.begin(), s.end(), ',', '.');
    if (s.empty()) return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

bool IsIsoDate(std::string_view s) {
    // The shape and digits are checked first, then year_month_day::ok rejects impossible days:
    // "2023-02-30" fails, while "2024-02-29" passes.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return false;
    auto num = [&](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i)
            v = v * 10 + (s[i] - '0');
        return v;
    };
    const std::chrono::year_month_day ymd{std::chrono::year(num(0, 4)), std::chrono::month(unsigned(num(5, 2))),
                                          std::chrono::day(unsigned(num(8, 2)))};
    return ymd.ok();
}

// Limits of the stored integer types, so that a 16-bit column never receives 40000.
std::pair<double, double> TypeLimits(ColumnType t) {
    if (t == ColumnType::SmallInt) return {-32768, 32767};
    if (t == ColumnType::Integer) return {-2147483648.0, 2147483647.0};
    // No amount of a payroll comes near these; an absurd one (a salary of 10^10) would only
    // fall outside the tax tables and be withheld wrongly.
    if (t == ColumnType::Float || t == ColumnType::Currency) return {-kAmountLimit, kAmountLimit};
    return {-HUGE_VAL, HUGE_VAL};
}

void CreateTables(Database& db, const std::vector<Table>& tables, const std::string& schema) {
    // Every table and index of the list is created inside one transaction that is committed only
    // after the last index; an exception skips the commit.
    store::engine::Transaction tx(db.sql());
    for (const Table& t : tables) {
        db.exec(CreateTableSql(t, schema));
        for (const std::string& sql : CreateIndexSql(t, schema))
            db.exec(sql);
    }
    tx.commit();
}

} // namespace

// Matches the stored value exactly, with case counting, and the first match wins.
std::string Column::choiceText(std::string_view value) const {
    for (const Choice& c : choices)
        if (c.value == value) return c.text;
    return {};
}

const Column* Table::column(std::string_view columnName) const {
    for (const Column& c : columns)
        if (EqualNoCase(c.name, columnName)) return &c;
    return nullptr;
}

const Index* Table::index(std::string_view indexName) const {
    for (const Index& i : indexes)
        if (EqualNoCase(i.name, indexName)) return &i;
    return nullptr;
}

std::string Table::caption(std::string_view columnName) const {
    const Column* c = column(columnName);
    if (c && !c->label.empty()) return c->label;
    // Falls back to the stored name, or, for an unknown column, to the name as the caller gave it.
    return c ? c->name : std::string(columnName);
}

const Table* FindTable(std::string_view tableName) {
    // Searched in the order common, company, memory; a name present in two lists resolves to the
    // earlier one.
    for (const auto* list : {&CommonTables(), &CompanyTables(), &MemoryTables()})
        for (const Table& t : *list)
            if (EqualNoCase(t.name, tableName)) return &t;
    return nullptr;
}

// Being transparent lets RowValues look keys up by string_view, and "Nome" and "NOME" are the same
// key.
bool NoCaseLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

std::string SqlType(const Column& c) {
    switch (c.type) {
    case ColumnType::Text:
        // A Text column of size 0 has no limit and becomes TEXT.
        return c.size > 0 ? fmt::format("VARCHAR({})", c.size) : "TEXT";
    case ColumnType::SmallInt:
        return "SMALLINT";
    case ColumnType::Integer:
        return "INTEGER";
    case ColumnType::Float:
        return "FLOAT";
    // DATE has numeric affinity, which leaves ISO texts alone: they are not numbers.
    case ColumnType::Date:
        return "DATE";
    case ColumnType::Logical:
        return "BOOLEAN";
    // MEMO would get numeric affinity and turn a note "123" into a number.
    case ColumnType::Memo:
        return "TEXT";
    case ColumnType::Currency:
        return "REAL";
    }
    return "TEXT";
}

std::string SqlIndexName(const Table& table, const Index& index) {
    // "firm" with index "KEY_1" gives "firm_KEY_1".
    return table.name + "_" + index.name;
}

std::string CreateTableSql(const Table& table, const std::string& schema) {
    // IF NOT EXISTS leaves an existing table as it is, even when its columns differ from the
    // dictionary.
    std::string sql =
        "CREATE TABLE IF NOT EXISTS " + QuoteIdentifier(schema) + "." + QuoteIdentifier(table.name) + " (";
    bool first = true;
    for (const Column& c : table.columns) {
        sql += first ? "\n  " : ",\n  ";
        first = false;
        sql += QuoteIdentifier(c.name) + " " + SqlType(c);
        // Textual defaults are quoted, so "000000000" keeps its zeros as text; any other default
        // goes in verbatim ("100" becomes DEFAULT 100) and must already be a valid SQL literal.
        if (c.defaultValue) sql += " DEFAULT " + (IsTextual(c.type) ? QuoteLiteral(*c.defaultValue) : *c.defaultValue);
    }
    return sql + "\n)";
}

std::vector<std::string> CreateIndexSql(const Table& table, const std::string& schema) {
    std::vector<std::string> out;
    for (const Index& ix : table.indexes) {
        std::string cols;
        for (const std::string& name : ix.columns) {
            if (!cols.empty()) cols += ", ";
            cols += QuoteIdentifier(name);
            const Column* c = table.column(name);
            // The collation is added only for textual columns; a name the table does not define
            // gets none.
            if (ix.caseInsensitive && c && IsTextual(c->type)) cols += " COLLATE NOCASE";
        }
        // Only the index name is schema-qualified, because SQLite builds the index on the table of
        // that same schema.
        out.push_back(fmt::format("CREATE {}INDEX IF NOT EXISTS {}.{} ON {} ({})", ix.unique ? "UNIQUE " : "",
                                  QuoteIdentifier(schema), QuoteIdentifier(SqlIndexName(table, ix)),
                                  QuoteIdentifier(table.name), cols));
    }
    return out;
}

void CreateCommonSchema(Database& db) {
    CreateTables(db, CommonTables(), "main");
}
void CreateCompanySchema(Database& db) {
    CreateTables(db, CompanyTables(), "main");
}
void CreateMemoryTables(Database& db) {
    // MEMORY is the attached in-memory database.
    CreateTables(db, MemoryTables(), "MEMORY");
}

void WriteControlRow(Database& db, const std::string& version, int build) {
    // The delete and the insert share one transaction and leave exactly one row.
    store::engine::Transaction tx(db.sql());
    db.exec("DELETE FROM \"CONTROL\"");
    store::engine::Statement ins(db.sql(), "INSERT INTO \"CONTROL\" (\"Version\", \"Build\") VALUES (?, ?)");
    ins.bind(1, version);
    ins.bind(2, build);
    ins.exec();
    tx.commit();
}

bool HasControlCharacter(std::string_view s, bool multiline) {
    // The first pass refuses C0 controls and DEL; the second finds C1 controls by their two-byte
    // UTF-8 form C2 80 to C2 9F, such as U+0085.
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0x7F) return true;
        if (c >= 0x20) continue;
        if (multiline && (c == '\r' || c == '\n' || c == '\t')) continue;
        return true;
    }
    // C1 controls (U+0080..U+009F) as UTF-8.
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) == 0xC2 && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(s[i + 1]) <= 0x9F)
            return true;
    return false;
}

namespace {

// The fault of one column's value, in the words the windows show; nothing when it may be saved.
std::optional<std::string> ColumnProblem(const Column& c, const Value& v, const std::string& label) {
    // Null and whitespace-only text count as empty; an empty value fails only when required and
    // otherwise skips every other check.
    const bool empty = std::holds_alternative<std::monostate>(v) ||
                       (std::holds_alternative<std::string>(v) && Trim(std::get<std::string>(v)).empty());
    if (empty) {
        if (c.required) return fmt::format("O campo \"{}\" é de preenchimento obrigatório.", label);
        return std::nullopt;
    }

    if (c.type == ColumnType::Text || c.type == ColumnType::Memo) {
        // A number given for a text column is checked in its printed form: 2.5 is "2,5", three
        // characters.
        std::string s = std::holds_alternative<std::string>(v)    ? std::get<std::string>(v)
                        : std::holds_alternative<std::int64_t>(v) ? std::to_string(std::get<std::int64_t>(v))
                                                                  : NumberText(std::get<double>(v));
        // Utf8Length counts characters, so "ação" has length 4 although it takes 6 bytes.
        if (c.size > 0 && Utf8Length(s) > static_cast<std::size_t>(c.size))
            return fmt::format("O campo \"{}\" admite no máximo {} caracteres.", label, c.size);
        // A line break, an escape or a NUL in a name would break the fixed records of the
        // statutory files; only a note of several lines may hold line breaks and tabs.
        if (HasControlCharacter(s, c.type == ColumnType::Memo))
            return fmt::format("O campo \"{}\" contém caracteres de controlo, que não são permitidos.", label);
        return std::nullopt;
    }
    if (c.type == ColumnType::Date) {
        // Only ISO text is a valid date; a number is refused.
        if (!std::holds_alternative<std::string>(v) || !IsIsoDate(std::get<std::string>(v)))
            return fmt::format("O campo \"{}\" não contém uma data válida.", label);
        return std::nullopt;
    }

    double number = 0;
    // Text is parsed with ParseNumber, so "1,5" is accepted for a numeric column.
    if (std::holds_alternative<std::int64_t>(v))
        number = static_cast<double>(std::get<std::int64_t>(v));
    else if (std::holds_alternative<double>(v))
        number = std::get<double>(v);
    else if (auto parsed = ParseNumber(std::get<std::string>(v)))
        number = *parsed;
    else
        return fmt::format("O valor do campo \"{}\" não é um número válido.", label);
    if (!std::isfinite(number)) return fmt::format("O valor do campo \"{}\" não é um número válido.", label);
    if (c.type == ColumnType::Logical) {
        // 0 and 1 are accepted in any form, such as "1", 1 or 1.0; 2 is refused.
        if (number != 0 && number != 1) return fmt::format("O campo \"{}\" só admite Sim ou Não.", label);
        return std::nullopt;
    }
    const bool integral = c.type == ColumnType::SmallInt || c.type == ColumnType::Integer;
    if (integral && number != std::floor(number))
        return fmt::format("O valor do campo \"{}\" tem de ser um número inteiro.", label);
    auto [lo, hi] = TypeLimits(c.type);
    // The tax tables' bracket limits name their own (wider) bound: their open top.
    if (c.money && !c.min) lo = std::max(lo, -kMoneyLimit);
    if (c.money && !c.max) hi = std::min(hi, kMoneyLimit);
    if (c.min) lo = std::max(lo, *c.min);
    if (c.max) hi = std::min(hi, *c.max);
    if (number >= lo && number <= hi) return std::nullopt;
    // With a min the message states the whole range: an Integer with min 0, max 99 given 150 gives
    // "entre 0 e 99". Without a min, only the violated side is named.
    if (c.min)
        return fmt::format("O valor do campo \"{}\" tem de estar entre {} e {}.", label, NumberText(lo),
                           NumberText(hi));
    if (number > hi) return fmt::format("O valor do campo \"{}\" não pode ser superior a {}.", label, NumberText(hi));
    return fmt::format("O valor do campo \"{}\" não pode ser inferior a {}.", label, NumberText(lo));
}

[[noreturn]] void ThrowMessages(const std::vector<std::string>& messages) {
    std::string text;
    for (const std::string& m : messages) {
        if (!text.empty()) text += "\r\n";
        text += m;
    }
    throw UserError(text);
}

} // namespace

std::vector<std::string> ValidateRow(const Table& table, const RowValues& row) {
    std::vector<std::string> messages;
    // Unknown columns are reported first, before any column faults.
    for (const auto& [name, value] : row)
        if (!table.column(name))
            messages.push_back(fmt::format("O campo \"{}\" não existe na tabela \"{}\".", name, table.name));

    // Every column of the table is checked. An absent column takes its default in stored text form
    // (for example "100", parsed as a number), or null when it has none, so an absent required
    // column without a default is reported.
    for (const Column& c : table.columns) {
        Value v;
        if (auto it = row.find(c.name); it != row.end())
            v = it->second;
        else if (c.defaultValue)
            v = *c.defaultValue;
        if (auto m = ColumnProblem(c, v, table.caption(c.name))) messages.push_back(std::move(*m));
    }
    return messages;
}

// Only the given columns are checked, so absent required columns pass. An unknown table throws at
// once, without other messages.
void CheckValues(std::string_view tableName, const RowValues& values, const RowValues& captions) {
    const Table* table = FindTable(tableName);
    if (!table) throw UserError(fmt::format("Tabela desconhecida: {}", tableName));
    std::vector<std::string> messages;
    for (const auto& [name, value] : values) {
        const Column* c = table->column(name);
        if (!c) {
            messages.push_back(fmt::format("O campo \"{}\" não existe na tabela \"{}\".", name, table->name));
            continue;
        }
        std::string label = table->caption(c->name);
        // The caller's caption replaces the column's only when it is text.
        if (auto it = captions.find(name); it != captions.end() && std::holds_alternative<std::string>(it->second))
            label = std::get<std::string>(it->second);
        if (auto m = ColumnProblem(*c, value, label)) messages.push_back(std::move(*m));
    }
    if (!messages.empty()) ThrowMessages(messages);
}

void CheckRow(const Table& table, const RowValues& row) {
    const std::vector<std::string> messages = ValidateRow(table, row);
    if (!messages.empty()) ThrowMessages(messages);
}

} // namespace tavernix::store::schema
