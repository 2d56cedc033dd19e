#include "base/MoneyText.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "base/Helpers.h"
#include "base/UserError.h"

namespace tavernix {
namespace {

int clampDecimals(int decimals) {
    return decimals < 0 ? 0 : decimals > 4 ? 4 : decimals;
}

// Rounded digits with a point, the sign dropped when nothing but zeros is left.
std::string roundedDigits(double value, int decimals) {
    const double r = RoundToDecimals(decimals, value);
    std::string plain = fmt::format("{:.{}f}", r, decimals);
    if (plain.front() == '-' && plain.find_first_not_of("-0.") == std::string::npos) plain.erase(0, 1);
    return plain;
}

} // namespace

std::string FormatAmount(double value, int decimals) {
    decimals = clampDecimals(decimals);
    std::string plain = roundedDigits(value, decimals);
    const bool negative = plain.front() == '-';
    if (negative) plain.erase(0, 1);
    const auto dot = plain.find('.');
    const std::string whole = plain.substr(0, dot);
    std::string out;
    out.reserve(plain.size() + whole.size() / 3 + 1);
    if (negative) out += '-';
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) out += '.';
        out += whole[i];
    }
    if (dot != std::string::npos) out += ',' + plain.substr(dot + 1);
    return out;
}

std::string FormatAmountOrBlank(double value, int decimals) {
    return RoundToDecimals(clampDecimals(decimals), value) == 0 ? std::string{} : FormatAmount(value, decimals);
}

std::string FormatQuantity(double value) {
    std::string text = FormatAmount(value, 2);
    if (text.find(',') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == ',') text.pop_back();
    }
    return text;
}

std::string FormatPlain(double value, int decimals) {
    return roundedDigits(value, clampDecimals(decimals));
}

std::string FormatPercent(double value, int decimals) {
    return FormatAmount(value, decimals) + " %";
}

std::optional<double> ParseAmount(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    std::string digits;
    digits.reserve(text.size());
    std::size_t start = 0;
    if (text[0] == '-' || text[0] == '+') {
        if (text[0] == '-') digits += '-';
        start = 1;
    }
    const auto comma = text.rfind(',');
    const auto lastDot = text.rfind('.');
    // The decimal mark: the comma when there is one. Without a comma, a lone point is the
    // decimal mark ("2450.00", "0.125") unless it reads as Portuguese thousands ("2.450").
    std::size_t mark = std::string_view::npos;
    if (comma != std::string_view::npos) {
        mark = comma;
    } else if (lastDot != std::string_view::npos && text.find('.') == lastDot) {
        const std::size_t after = text.size() - lastDot - 1;
        const std::size_t before = lastDot - start;
        const bool grouping = after == 3 && before >= 1 && before <= 3 && text[start] != '0';
        if (!grouping) mark = lastDot;
    }
    bool any = false;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (i == mark) {
            digits += '.';
        } else if (c >= '0' && c <= '9') {
            digits += c;
            any = true;
        } else if ((c == '.' || c == ' ') && (mark == std::string_view::npos || i < mark)) {
            continue; // grouping
        } else {
            return std::nullopt;
        }
    }
    if (!any) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> ParsePlain(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

double ParseFieldAmount(std::string_view text, const std::string& field) {
    const auto v = ParseAmount(text);
    if (!v) throw UserError("O valor \"" + std::string(text) + "\" de " + field + " não é um número válido.");
    if (std::fabs(*v) > kMoneyLimit)
        throw UserError("O valor de " + field + " tem de estar entre -9.999.999,99 e 9.999.999,99.");
    return *v;
}

} // namespace tavernix
