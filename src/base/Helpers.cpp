#include "base/Helpers.h"

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>

namespace tavernix {

double RoundToDecimals(int decimals, double value) {
    static constexpr double kScale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    const bool scaled = decimals >= 1 && decimals <= 4;
    const double y = scaled ? value * kScale[decimals] : value;
    const double t = std::trunc(y);
    const double f = y - t;
    const double r = f >= 0.5 ? t + 1.0 : t;
    return scaled ? r / kScale[decimals] : r;
}

std::string RepeatText(std::string_view text, int count) {
    std::string out;
    if (count <= 0) return out;
    out.reserve(text.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out.append(text);
    return out;
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string Utf8Left(std::string_view text, std::size_t n) {
    std::size_t chars = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) {
            if (chars == n) break;
            ++chars;
        }
    }
    return std::string(text.substr(0, i));
}

std::string FixedWidth(std::string_view text, int width) {
    if (width <= 0) return {};
    std::string padded(text);
    padded.append(static_cast<std::size_t>(width), ' ');
    return Utf8Left(padded, static_cast<std::size_t>(width));
}

bool IsAllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string ToUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string ToUpperPt(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 'a' && c <= 'z') {
            out.push_back(static_cast<char>(c - 'a' + 'A'));
        } else if (c == 0xC3 && i + 1 < text.size()) {
            // Latin-1 supplement lower case letters à..þ (except ÷) sit 0x20 above their capitals.
            auto d = static_cast<unsigned char>(text[i + 1]);
            if (d >= 0xA0 && d <= 0xBE && d != 0xB7) d = static_cast<unsigned char>(d - 0x20);
            out.push_back(static_cast<char>(c));
            out.push_back(static_cast<char>(d));
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string Trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    return std::string(text.substr(b, e - b));
}

bool IsValidNif(std::string_view number, std::string_view country) {
    if (ToUpperAscii(country) != "PT") return true;
    std::string n = ToUpperAscii(number);
    std::string cleaned;
    for (std::size_t i = 0; i < n.size(); ++i) {
        if (n.compare(i, 2, "PT") == 0) {
            ++i;
            continue;
        }
        if (n[i] == '.' || n[i] == ' ') continue;
        cleaned.push_back(n[i]);
    }
    if (cleaned.size() != 9 || !IsAllDigits(cleaned)) return false;
    int s = 0;
    for (int i = 0; i < 8; ++i)
        s += (cleaned[static_cast<std::size_t>(i)] - '0') * (9 - i);
    const int m = s % 11;
    const int check = m > 1 ? 11 - m : 0;
    return cleaned[8] - '0' == check;
}

std::string DecimalSeparatorText() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%06.2f", 123.45);
    return buf[3] == '.' ? "." : ",";
}

Date FirstDayOfMonth(const Date& d) {
    return Date(d.year(), d.month(), 1);
}

Date LastDayOfMonth(const Date& d) {
    return Date(d.year(), d.month(), Date::daysInMonth(d.year(), d.month()));
}

bool IsNullOrZero(const std::optional<double>& value) {
    return !value || *value == 0.0;
}

} // namespace tavernix
