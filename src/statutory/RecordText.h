#pragma once
// Field forms shared by the fixed-width declaration files. Every helper works on UTF-8 and
// counts characters, because the files are converted to Windows-1252 (one byte a character)
// only when the whole text is ready. A value that does not fit its field raises a UserError
// naming the field: a cut number in a statutory file is worse than no file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Currency.h"
#include "base/Date.h"

namespace tavernix::statutory {

inline constexpr const char* kExportDone = "Exportação terminada.";
inline constexpr const char* kExportFailed = "ERRO NA EXPORTAÇÃO\r\n\r\nNão use este ficheiro !!!";
inline constexpr const char* kCrLf = "\r\n";

// The text with every control character replaced by one blank (Padded, Cut and Exact apply it).
std::string Printable(std::string_view text);
// Whether the text holds a control character (C0, DEL or C1): entry refuses them now, but an
// older record may still hold one, and the writers then warn about whose record it is.
bool HasControlCharacters(std::string_view text);
// Left-aligned, blank-padded to n; a longer value is written whole.
std::string Padded(std::string_view text, int n);
// Exactly n characters: cut, or blank-padded.
std::string Cut(std::string_view text, int n);
// Blank-padded to exactly n; a longer value is an error naming the field (taxpayer numbers
// stored wider than the file allows must be corrected, not cut).
std::string Exact(std::string_view text, int n, std::string_view field);
// Blanks.
std::string Blanks(int n);

// A number through a digit pattern with intDigits integer and `decimals` decimal digits, the
// separator dropped ("0000000.00" -> PatternDigits(v, 7, 2)). Rounded as the money module
// rounds every amount it shows (RoundToDecimals), so a file carries the screen's figure. The
// sign is never written: the files carry it in a field of its own. Throws when the value needs more integer digits.
std::string PatternDigits(double value, int intDigits, int decimals, std::string_view field);

// Whole cents (halves away from zero) with leading zeros to width; no sign, no separator.
// Negative amounts and amounts too wide throw, naming the field.
std::string CentsField(Currency amount, int width, std::string_view field);
inline std::string CentsField(double amount, int width, std::string_view field) {
    return CentsField(Currency::fromDouble(amount), width, field);
}

// Whole cents behind a sign character ('+' or '-'), the whole field `width` wide; throws when
// the digits do not fit width - 1.
std::string SignedCents(Currency amount, int width, std::string_view field);

// A non-negative whole number with leading zeros to width; throws when it does not fit.
std::string Counter(std::int64_t value, int width, std::string_view field);

// A number rounded to a whole number (halves away from zero), leading zeros to width.
std::string RoundedDigits(double value, int width, std::string_view field);

// yyyymmdd, or eight blanks for a null date.
std::string DateDigits(const Date& d);

// Converts a finished UTF-8 file text to Windows-1252; a character without a form there is an
// error naming it, instead of a silent "?" in a statutory file.
std::string ToAnsiFile(std::string_view utf8);

// Writes the bytes to a sibling temporary file and renames it over the target, so that a
// failure never leaves a half-written file under the declaration's name. Throws UserError
// when the folder is missing or not writable.
void WriteWholeFile(const std::filesystem::path& target, std::string_view bytes);

// Reads back what a writer produced and lists what is wrong with it, in Portuguese; empty
// when the file may be handed over.
using FileCheck = std::function<std::vector<std::string>(const std::string& bytes)>;

// As WriteWholeFile, but the temporary file is read back and checked before it takes the
// declaration's name: a file that fails the check is removed, its problems returned, and
// whatever was there before under that name is left alone.
std::vector<std::string> WriteCheckedFile(const std::filesystem::path& target, const std::string& bytes,
                                          const FileCheck& check);

// Capitals without accents or other marks ("ë" -> "E", "ñ" -> "N", "ß" -> "SS", "Ł" -> "L",
// "º" -> "O", "ª" -> "A"), as the Social Security and insurance files require for names. A
// character with no Latin form is left out (RemunerationNameWarnings tells whose name).
std::string PlainCapitals(std::string_view utf8);

// The full path of a declaration file: the folder must exist and be a folder.
std::filesystem::path OutputPath(const std::filesystem::path& folder, const std::string& fileName);

// Compile-time record layouts: the widths of a record must add up to its length.
template <int... Widths> constexpr int SumOfWidths() {
    return (0 + ... + Widths);
}

// Outcome of one export, as the window or the command line reports it.
struct ExportOutcome {
    std::filesystem::path file;
    std::vector<std::filesystem::path> otherFiles; // written beside it (the staff tables' text twin)
    bool ok = false;
    std::vector<std::string> warnings; // shown one by one while the file was written
    std::string title;                 // title of the final message box
    std::string message;               // "Exportação terminada." or the error text
    std::string detail;                // why it failed, for the user to correct
    // What the portal requires and the data lacks, by employee and field, and what the
    // check of the written records found; when not empty no file was handed over.
    std::vector<std::string> problems;
    // Not empty when nothing was written because a file of another period holds the name: the
    // question to ask before writing again with replacement allowed.
    std::string replaceQuestion;
    // Nothing was written because there is nothing to declare: `message` says why. Neither a
    // success (no file) nor a failure (nothing to correct).
    bool nothingToFile = false;
};

// A Portuguese taxpayer number as the files write it: its nine digits without a "PT" prefix,
// blanks or dots; empty when the number is missing or its check digit is wrong.
std::string NifDigits(std::string_view stored);

// One line of the list of problems: "Funcionário Nº 3 - Ana Silva: NIF em falta."
std::string EmployeeProblem(int employee, std::string_view name, std::string_view what);
// The message of an export refused for missing or invalid data.
inline constexpr const char* kMissingDataMessage =
    "O ficheiro não foi criado: faltam dados ou há dados inválidos.\r\nCorrija o que está na lista e volte a criar o "
    "ficheiro.";

} // namespace tavernix::statutory
