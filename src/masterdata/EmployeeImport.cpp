/*
 * Reads employee rows from CSV text, checks them and stores all of them in one company write
 * transaction, or none. ImportEmployeesCsv reads the file's bytes and passes them to
 * ImportEmployeesCsvText. That function strips a byte order mark, refuses text that is not UTF-8,
 * picks the separator, splits the text with ParseCsv and maps the header onto the func rules. It
 * then builds each row from NewEmployeeRecord with the file's values over it and validates it with
 * ValidateEmployee. Problems are gathered for every line instead of stopping at the first, and
 * rows are inserted only when no line had any.
 */
#include "masterdata/EmployeeImport.h"

#include <fstream>
#include <set>
#include <sstream>

#include "base/Helpers.h"
#include "base/UserError.h"
#include "masterdata/TableAccess.h"
#include "store/Database.h"
#include "store/FileErrors.h"
#include "store/PayrollStore.h"

namespace tavernix::masterdata {

// Walks the text one character at a time with a quoted flag. Inside quotes, a doubled quote gives
// one quote character and newlines stay part of the field. For each kept record, lineNumbers gets
// the file line where the record began, counting newlines inside quoted fields, so later problems
// point at the right line. A carriage return outside quotes is dropped, so CRLF and LF files split
// alike.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text, char sep, std::vector<int>* lineNumbers) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false, any = false;
    int line = 1, recordLine = 1;
    // Closes the current field and record. A record made of one blank field, which is an empty
    // line, is dropped with no line number, so records and lineNumbers keep the same length.
    auto endRecord = [&]() {
        fields.push_back(field);
        field.clear();
        bool blank = fields.size() == 1 && Trim(fields[0]).empty();
        if (!blank) {
            records.push_back(fields);
            if (lineNumbers) lineNumbers->push_back(recordLine);
        }
        fields.clear();
        any = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"')
                    field += '"', ++i;
                else
                    quoted = false;
            } else {
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        // The first unquoted character of a record fixes the line the record starts on, before a
        // quoted field can carry it onto later lines.
        if (!any) recordLine = line, any = true;
        if (c == '"')
            quoted = true;
        else if (c == sep)
            fields.push_back(field), field.clear();
        else if (c == '\r')
            continue;
        else if (c == '\n') {
            endRecord();
            ++line;
        } else
            field += c;
    }
    // Text that does not end in a newline still gives its last record: "a,b" yields one record
    // ["a","b"].
    if (any || !field.empty() || !fields.empty()) endRecord();
    return records;
}

// Writes one line per problem: "Linha N", then the column when there is one, then the message. For
// example {3, "CASA", "x"} gives "Linha 3, campo CASA: x".
std::string FormatImportProblems(const std::vector<ImportProblem>& problems) {
    std::string r;
    for (const auto& p : problems) {
        if (!r.empty()) r += "\n";
        r += "Linha " + std::to_string(p.line);
        if (!p.column.empty()) r += ", campo " + p.column;
        r += ": " + p.message;
    }
    return r;
}

namespace {

// Checks only the byte structure. A lead byte 110xxxxx needs one following byte, 1110xxxx needs
// two and 11110xxx needs three, each of the form 10xxxxxx. Any other lead byte, or a sequence cut
// off by the end of the text, fails.
bool validUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        int n;
        if (c < 0x80)
            n = 0;
        else if ((c >> 5) == 6)
            n = 1;
        else if ((c >> 4) == 14)
            n = 2;
        else if ((c >> 3) == 30)
            n = 3;
        else
            return false;
        for (int k = 1; k <= n; ++k)
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += std::size_t(n) + 1;
    }
    return true;
}

} // namespace

ImportResult ImportEmployeesCsvText(CompanyDatabases dbs, const std::string& raw) {
    ImportResult result;
    std::string text = raw;
    // The byte order mark is removed so that it does not become part of the first header name.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    if (!validUtf8(text)) {
        result.problems.push_back({1, {}, "O ficheiro não está em UTF-8 (grave-o como \"CSV UTF-8\")."});
        return result;
    }
    const std::string firstLine = text.substr(0, text.find('\n'));
    // The separator is ';' only when the first line has a semicolon and no comma. "CODI;NOME"
    // gives ';', while "CODI,NOME;X" or a line with neither gives ','.
    const char sep = firstLine.find(';') != std::string::npos && firstLine.find(',') == std::string::npos ? ';' : ',';
    std::vector<int> lines;
    auto records = ParseCsv(text, sep, &lines);
    if (records.empty()) {
        result.problems.push_back({1, {}, "O ficheiro está vazio."});
        return result;
    }

    // Header: the func columns, whatever their letter case; an unknown name is an error,
    // not a column quietly dropped.
    const auto& rules = EmployeeRules();
    std::vector<std::string> columns;
    std::set<std::string> seen;
    // Each header cell is matched against the rules regardless of letter case. An unknown cell
    // still gets an empty slot in columns, so the positions of the later columns stay aligned with
    // the fields of each row.
    for (const auto& h : records[0]) {
        const std::string name = ToUpperAscii(Trim(h));
        const FieldRule* rule = nullptr;
        for (const auto& r : rules)
            if (ToUpperAscii(r.column) == name) rule = &r;
        if (!rule) {
            result.problems.push_back({1, Trim(h), "coluna desconhecida na tabela de funcionários."});
            columns.emplace_back();
            continue;
        }
        if (!seen.insert(rule->column).second) result.problems.push_back({1, rule->column, "coluna repetida."});
        columns.push_back(rule->column);
    }
    // CODI is required because each row's defaults and its duplicate check start from the number.
    if (!seen.count("CODI")) result.problems.push_back({1, "CODI", "falta a coluna do número do funcionário."});
    // Header problems end the import before any row is read and before the company is locked.
    if (!result.problems.empty()) return result;

    // The company is locked for writing before the numbers in use are read, so two imports
    // at once cannot both find a number free and store it twice.
    store::CompanyWriteTransaction t(dbs.company);
    // Holds the numbers of the earlier rows of this file. ValidateEmployee only finds numbers that
    // are already stored, so a number repeated inside the file is caught here instead.
    std::set<long long> numbersInFile;
    std::vector<std::pair<store::Row, NewEmployee>> toStore;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const int line = lines[i];
        const auto& rec = records[i];
        // A row whose field count differs from the header's is reported and skipped, since its
        // values cannot be matched to columns.
        if (rec.size() != columns.size()) {
            result.problems.push_back({line,
                                       {},
                                       "tem " + std::to_string(rec.size()) + " campos e o cabeçalho " +
                                           std::to_string(columns.size()) + "."});
            continue;
        }
        store::Row values;
        for (std::size_t c = 0; c < columns.size(); ++c)
            values.set(columns[c], Trim(rec[c]));
        // Convert the number first: the defaults depend on it.
        store::Row probe;
        probe.set("CODI", values.text("CODI"));
        // CODI is checked alone, with its own rule, so a bad number is reported once and the row
        // is skipped. NewEmployeeRecord needs a valid integer to build the row.
        std::vector<FieldRule> codiRule{*FindRule(rules, "CODI")};
        if (auto p = CheckFields(codiRule, probe); !p.empty()) {
            result.problems.push_back({line, "CODI", p.front().message});
            continue;
        }
        NewEmployee input;
        // The check has just passed, so optionalInteger holds a value here.
        input.number = int(*probe.optionalInteger("CODI"));
        input.name = values.text("NOME");
        store::Row row = NewEmployeeRecord(dbs, input);
        // The file's values override the new-employee values, except NOME and CODI, which
        // NewEmployeeRecord already set from input.
        for (const auto& [k, v] : values.fields()) {
            if (k == "NOME" || k == "CODI") continue;
            row.set(k, v);
        }
        // Derived pay fields as the employee window fills them when left empty.
        if (!values.has("VMED") || values.isEmpty("VMED")) row.remove("VMED");
        // VMED and HORA left empty in the file are removed, so they are derived further down from
        // the VENC and HORS the row finally has.
        if (!values.has("HORA") || values.isEmpty("HORA")) row.remove("HORA");
        // None given is Portuguese, as a new employee starts.
        if (row.isEmpty("NACI")) row.set("NACI", std::string("PT"));
        auto problems = ValidateEmployee(dbs, row, true);
        // The in-file duplicate is added to whatever other problems the row has, so one line can
        // report several.
        if (!numbersInFile.insert(input.number).second)
            problems.push_back({"CODI", "Número",
                                "o número " + std::to_string(input.number) + " aparece mais de uma vez no ficheiro."});
        for (const auto& p : problems)
            result.problems.push_back({line, p.column, p.message});
        // A row with any problem is skipped but the loop goes on, so a single run reports every
        // bad line.
        if (!problems.empty()) continue;
        // The derived values follow the employee window. VMED takes VENC when VENC is positive,
        // and HORA comes from HourlyWage, e.g. VENC 1040 with HORS 40 gives 1040*12/(40*52) = 6.
        if (row.isEmpty("VMED") && row.optionalNumber("VENC").value_or(0) > 0)
            row.set("VMED", *row.optionalNumber("VENC"));
        if (row.isEmpty("HORA"))
            if (auto h = HourlyWage(row.optionalNumber("VENC"), row.optionalNumber("HORS"))) row.set("HORA", *h);
        // These amounts decide which automatic items AddNewEmployeeAutomaticItems adds for the
        // employee.
        input.salary = row.optionalNumber("VENC").value_or(0);
        input.mealAllowance = row.optionalNumber("SUBA").value_or(0);
        toStore.emplace_back(std::move(row), input);
    }
    // A problem in any row returns here, before any insert and before commit.
    if (!result.problems.empty()) return result;

    store::GuardFile(dbs.company, [&] {
        // Inserts happen only at this point, after every row has passed. Each employee is followed
        // by its automatic items.
        for (auto& [row, input] : toStore) {
            InsertNewRow(dbs.company, "func", row);
            AddNewEmployeeAutomaticItems(dbs.company, input);
        }
    });
    // The commit comes after all inserts, so the file is stored whole.
    t.commit();
    result.imported = int(toStore.size());
    return result;
}

// The file is read in binary mode so that its bytes, including a byte order mark and CR
// characters, reach the text parser unchanged. A file that cannot be opened throws a UserError
// instead of returning a problem.
ImportResult ImportEmployeesCsv(CompanyDatabases dbs, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw UserError("Não foi possível abrir o ficheiro " + file.string() + ".");
    std::stringstream ss;
    ss << in.rdbuf();
    return ImportEmployeesCsvText(dbs, ss.str());
}

} // namespace tavernix::masterdata
