#pragma once
// Checks a row against the rules of the window that edits it: required fields, ranges,
// text sizes (in characters), fixed value lists and the value types. Values typed as text
// (command line, CSV files, edit boxes) are converted to the stored form on the way, so
// that what is saved is exactly what was checked.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/Row.h"
#include "store/schema/Schema.h"

namespace tavernix::masterdata {

// Column names compare without regard to letter case, as the SQL engine compares them.
using store::schema::NoCaseLess;

enum class FieldType { Integer, Number, Text, Date, Memo };

struct FieldRule {
    FieldRule(std::string column_, FieldType type_, std::string label_, bool required_ = false,
              std::optional<double> min_ = std::nullopt, std::optional<double> max_ = std::nullopt, int size_ = 0,
              std::vector<std::string> allowed_ = {})
        : column(std::move(column_)), type(type_), label(std::move(label_)), required(required_), min(min_), max(max_),
          size(size_), allowed(std::move(allowed_)) {}

    std::string column;
    FieldType type = FieldType::Text;
    std::string label;
    bool required = false;
    std::optional<double> min, max;
    int size = 0;                     // text(n): at most n characters
    std::vector<std::string> allowed; // texts accepted (compared without letter case)
};

struct FieldProblem {
    std::string column;
    std::string label;
    std::string message;
};

// Converts and checks every column of the row that has a rule (and the required ones that
// are missing). Columns without a rule are reported as unknown.
std::vector<FieldProblem> CheckFields(const std::vector<FieldRule>& rules, store::Row& row);

const FieldRule* FindRule(const std::vector<FieldRule>& rules, const std::string& column);

// The rules of a table as the schema dictionary gives them (type, size, label, required,
// range, value list), with the window's own rules replacing those of the same columns.
std::vector<FieldRule> RulesFromSchema(const std::string& table, const std::vector<FieldRule>& windowRules = {});

// While one lives, the messages of CheckFields name the fields it lists by these captions
// (a window passes the captions it shows, so "Data de Admissão / Desde" rather than the
// stored column's own name). Scopes nest; the innermost wins.
class FieldCaptionScope {
public:
    explicit FieldCaptionScope(std::map<std::string, std::string, NoCaseLess> captions);
    ~FieldCaptionScope();
    FieldCaptionScope(const FieldCaptionScope&) = delete;
    FieldCaptionScope& operator=(const FieldCaptionScope&) = delete;

private:
    std::map<std::string, std::string, NoCaseLess> captions_;
    const FieldCaptionScope* outer_;
    friend std::string FieldCaption(const FieldRule& rule);
};

// The rule's label, or the caption the current scope gives its column.
std::string FieldCaption(const FieldRule& rule);

// "a\r\nb\r\n..." for a message box.
std::string JoinProblems(const std::vector<FieldProblem>& problems);

// Reads a decimal typed either way ("1234,56" or "1234.56"); nullopt when it is not one.
std::optional<double> ParseDecimal(const std::string& text);

} // namespace tavernix::masterdata
