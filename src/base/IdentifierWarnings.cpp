#include "base/IdentifierWarnings.h"

#include "base/CheckDigits.h"
#include "base/Helpers.h"

namespace tavernix {
namespace {

std::string compact(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '.' && c != '-') out += c;
    return out;
}

std::string quoted(std::string_view caption) {
    return "\"" + std::string(caption) + "\"";
}

std::string wrongDigit(std::string_view caption) {
    return "Atenção: o " + quoted(caption) + " não é válido (o dígito de controlo não confere).";
}

std::string wrongLength(std::string_view caption, int digits) {
    return "Atenção: o " + quoted(caption) + " deve ter " + std::to_string(digits) + " algarismos.";
}

std::optional<std::string> digitsOnly(std::string_view caption, const std::string& n, int digits, bool finished,
                                      bool (*valid)(const std::string&)) {
    if (!IsAllDigits(n)) return "Atenção: o " + quoted(caption) + " só pode ter algarismos.";
    if (n.size() < std::size_t(digits)) {
        if (!finished) return std::nullopt;
        return wrongLength(caption, digits);
    }
    if (n.size() > std::size_t(digits)) return wrongLength(caption, digits);
    if (!valid(n)) return wrongDigit(caption);
    return std::nullopt;
}

} // namespace

std::optional<std::string> IdentifierWarning(IdentifierKind kind, std::string_view caption, std::string_view text,
                                             bool finished) {
    std::string n = ToUpperAscii(compact(text));
    if (n.empty()) return std::nullopt;
    switch (kind) {
    case IdentifierKind::Nif:
        if (n.rfind("PT", 0) == 0) n = n.substr(2);
        return digitsOnly(caption, n, 9, finished, [](const std::string& s) { return IsValidNif(s, "PT"); });
    case IdentifierKind::Niss:
        return digitsOnly(caption, n, 11, finished, [](const std::string& s) { return IsValidNiss(s); });
    case IdentifierKind::Iban: {
        if (IsAllDigits(n)) {
            // A Portuguese NIB: its two check digits make "PT50" + NIB a valid IBAN.
            return digitsOnly(caption, n, 21, finished, [](const std::string& s) { return IsValidIban("PT50" + s); });
        }
        const bool portuguese = n.rfind("PT", 0) == 0;
        const std::size_t full = portuguese ? 25 : 15;
        if (n.size() < full && !finished) return std::nullopt;
        if (portuguese && n.size() != 25)
            return "Atenção: o " + quoted(caption) + " deve ter 25 caracteres (PT50 e 21 algarismos).";
        if (!IsValidIban(n)) return wrongDigit(caption);
        return std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace tavernix
