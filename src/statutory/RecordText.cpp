#include "statutory/RecordText.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "base/CodePage.h"
#include "base/Helpers.h"
#include "base/LatinFold.h"
#include "base/MoneyText.h"
#include "base/SafeOutput.h"
#include "base/UserError.h"

namespace tavernix::statutory {

namespace fs = std::filesystem;

// A control character kept from older data (a line break, an escape, a NUL in a name)
// would split or shift a fixed-width record; each becomes one blank, so the record keeps
// its width and its line.
bool HasControlCharacters(std::string_view text) {
    return Printable(text) != text;
}

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += ' ';
            ++i;
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string Padded(std::string_view raw, int n) {
    const std::string clean = Printable(raw);
    const std::string_view text = clean;
    std::string out(text);
    const auto len = static_cast<int>(Utf8Length(text));
    if (len < n) out.append(static_cast<std::size_t>(n - len), ' ');
    return out;
}

std::string Cut(std::string_view text, int n) {
    return FixedWidth(Printable(text), n);
}

std::string Exact(std::string_view text, int n, std::string_view field) {
    if (static_cast<int>(Utf8Length(text)) > n)
        throw UserError(fmt::format("O valor \"{}\" do campo {} tem mais de {} caracteres.", text, field, n));
    return Padded(text, n);
}

std::string Blanks(int n) {
    return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : std::string();
}

static UserError TooWide(std::string_view field, std::string_view shown, int width) {
    return UserError(fmt::format("O valor {} do campo {} não cabe nas {} posições do ficheiro.", shown, field, width));
}

std::string PatternDigits(double value, int intDigits, int decimals, std::string_view field) {
    if (!std::isfinite(value)) throw UserError(fmt::format("O campo {} não tem um valor numérico válido.", field));
    if (std::fabs(value) >= 1e14) throw TooWide(field, fmt::format("{}", value), intDigits + decimals);
    // The money module's rounding, so a file carries the amount the screen and the payslip show.
    std::string text = FormatPlain(value, decimals);
    if (!text.empty() && text[0] == '-') text.erase(0, 1);
    const auto dot = text.find('.');
    std::string intPart = dot == std::string::npos ? text : text.substr(0, dot);
    const std::string decPart = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    if (static_cast<int>(intPart.size()) > intDigits) throw TooWide(field, text, intDigits + decimals);
    return std::string(static_cast<std::size_t>(intDigits) - intPart.size(), '0') + intPart + decPart;
}

std::string CentsField(Currency amount, int width, std::string_view field) {
    const std::int64_t cents = amount.roundedCents();
    if (cents < 0)
        throw UserError(fmt::format("O campo {} tem o valor negativo {} €, que este ficheiro não permite declarar.",
                                    field, amount.toString(2)));
    std::string digits = std::to_string(cents);
    if (static_cast<int>(digits.size()) > width) throw TooWide(field, amount.toString(2) + " €", width);
    return std::string(static_cast<std::size_t>(width) - digits.size(), '0') + digits;
}

std::string Counter(std::int64_t value, int width, std::string_view field) {
    if (value < 0) throw UserError(fmt::format("O campo {} não pode ser negativo ({}).", field, value));
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) > width) throw TooWide(field, digits, width);
    return std::string(static_cast<std::size_t>(width) - digits.size(), '0') + digits;
}

std::string RoundedDigits(double value, int width, std::string_view field) {
    if (!std::isfinite(value)) throw UserError(fmt::format("O campo {} não tem um valor numérico válido.", field));
    if (std::fabs(value) >= 1e15) throw TooWide(field, fmt::format("{}", value), width);
    const double r = std::round(value); // halves away from zero
    return Counter(static_cast<std::int64_t>(r), width, field);
}

std::string SignedCents(Currency amount, int width, std::string_view field) {
    const bool negative = amount < Currency();
    return std::string(negative ? "-" : "+") + CentsField(negative ? Currency() - amount : amount, width - 1, field);
}

std::string NifDigits(std::string_view stored) {
    if (!IsValidNif(stored, "PT")) return {};
    std::string digits;
    for (char c : stored)
        if (c >= '0' && c <= '9') digits.push_back(c);
    // Zeros pass the check digit, but they are what an empty field is installed with.
    return digits.size() == 9 && digits != "000000000" ? digits : std::string();
}

std::string EmployeeProblem(int employee, std::string_view name, std::string_view what) {
    return fmt::format("Funcionário Nº {} - {}: {}", employee, Trim(name), what);
}

std::string PlainCapitals(std::string_view utf8) {
    std::string out;
    for (char c : FoldToLatin(utf8).text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // A letter left out leaves no double blank behind.
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    }
    return out;
}

std::string DateDigits(const Date& d) {
    if (d.isNull()) return Blanks(8);
    return fmt::format("{:04}{:02}{:02}", d.year(), d.month(), d.day());
}

std::string ToAnsiFile(std::string_view utf8) {
    std::string out;
    if (ToCp1252Checked(utf8, out)) return out;
    // Find the first offending character to name it.
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t len = 1;
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        std::string piece(utf8.substr(i, len)), tmp;
        if (!ToCp1252Checked(piece, tmp)) {
            const auto lineStart = utf8.rfind('\n', i);
            const auto from = lineStart == std::string_view::npos ? 0 : lineStart + 1;
            throw UserError(
                fmt::format("O carácter \"{}\" não pode ser escrito no ficheiro (linha que começa por \"{}\"). "
                            "Corrija o texto e volte a criar o ficheiro.",
                            piece, Utf8Left(utf8.substr(from), 20)));
        }
        i += len;
    }
    throw UserError("O texto do ficheiro não pode ser convertido para o código de página do Windows.");
}

fs::path OutputPath(const fs::path& folder, const std::string& fileName) {
    // File names carry stored values (the company's taxpayer number, the policy): none of
    // them may turn the name into another path.
    for (char c : fileName)
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' ||
            static_cast<unsigned char>(c) < 32)
            throw UserError(fmt::format("O nome do ficheiro \"{}\" tem caracteres que não são permitidos. "
                                        "Verifique o NIF da empresa.",
                                        fileName));
    if (fileName.empty() || fileName == "." || fileName == "..") throw UserError("O nome do ficheiro está vazio.");
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        throw UserError(fmt::format("A pasta de destino \"{}\" não existe.", folder.string()));
    return folder / fileName;
}

void WriteWholeFile(const fs::path& target, std::string_view bytes) {
    std::error_code ec;
    const fs::path folder = target.parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec))
        throw UserError(fmt::format("A pasta de destino \"{}\" não existe.", folder.string()));
    WriteFileSafely(target, bytes);
}

namespace {

// Whether the file holds exactly these bytes, read a piece at a time: a copy of a file of
// thousands of workers cost as much to make as the check itself.
bool FileHolds(const fs::path& file, std::string_view bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::vector<char> piece(1 << 20);
    std::size_t at = 0;
    for (;;) {
        in.read(piece.data(), std::streamsize(piece.size()));
        const auto got = std::size_t(in.gcount());
        if (got == 0) break;
        if (got > bytes.size() - at || bytes.compare(at, got, std::string_view(piece.data(), got)) != 0) return false;
        at += got;
    }
    return at == bytes.size() && !in.bad();
}

} // namespace

std::vector<std::string> WriteCheckedFile(const fs::path& target, const std::string& bytes, const FileCheck& check) {
    fs::path temp = target;
    temp += ".check";
    WriteWholeFile(temp, bytes);
    // What is checked is what was read back, which is these very bytes.
    std::vector<std::string> problems =
        FileHolds(temp, bytes) ? check(bytes)
                               : std::vector<std::string>{"O ficheiro gravado não corresponde ao que foi escrito."};
    std::error_code ec;
    if (!problems.empty()) {
        fs::remove(temp, ec);
        return problems;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignore;
        fs::remove(temp, ignore);
        throw UserError(fmt::format("Não foi possível gravar o ficheiro \"{}\": {}.", target.string(), ec.message()));
    }
    return {};
}

} // namespace tavernix::statutory
