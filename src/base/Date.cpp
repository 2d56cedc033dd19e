#include "base/Date.h"

#include <cstdio>

namespace tavernix {
namespace {

bool readInt(std::string_view s, std::size_t pos, std::size_t len, int& out) {
    if (pos + len > s.size()) return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + len; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

} // namespace

Date Date::today() {
    const auto now = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return Date(std::chrono::year_month_day{now});
}

bool Date::isLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int Date::daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool Date::isValid() const {
    return y_ >= 1 && y_ <= 9999 && m_ >= 1 && m_ <= 12 && d_ >= 1 && d_ <= daysInMonth(y_, m_);
}

std::optional<Date> Date::fromIso(std::string_view s) {
    int y, m, d;
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    if (!readInt(s, 0, 4, y) || !readInt(s, 5, 2, m) || !readInt(s, 8, 2, d)) return std::nullopt;
    if (s.size() > 10 && s[10] != ' ' && s[10] != 'T') return std::nullopt;
    Date r(y, m, d);
    if (!r.isValid()) return std::nullopt;
    return r;
}

std::optional<Date> Date::fromDisplay(std::string_view s) {
    int y, m, d;
    if (s.size() != 10) return std::nullopt;
    const char sep = s[2];
    if ((sep != '-' && sep != '/' && sep != '.') || s[5] != sep) return std::nullopt;
    if (!readInt(s, 0, 2, d) || !readInt(s, 3, 2, m) || !readInt(s, 6, 4, y)) return std::nullopt;
    Date r(y, m, d);
    if (!r.isValid()) return std::nullopt;
    return r;
}

std::optional<Date> Date::fromTyped(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    int y, m, d;
    if (s.size() == 8 && s.find_first_not_of("0123456789") == std::string_view::npos) {
        // Eight digits typed without separators, as clerks do on the numeric keypad.
        if (!readInt(s, 0, 2, d) || !readInt(s, 2, 2, m) || !readInt(s, 4, 4, y)) return std::nullopt;
    } else {
        const auto first = s.find_first_of("-/.");
        if (first == std::string_view::npos || first == 0 || first > 2) return std::nullopt;
        const char sep = s[first];
        const auto second = s.find(sep, first + 1);
        if (second == std::string_view::npos || second == first + 1 || second - first - 1 > 2) return std::nullopt;
        if (s.size() - second - 1 != 4) return std::nullopt;
        if (!readInt(s, 0, first, d) || !readInt(s, first + 1, second - first - 1, m) || !readInt(s, second + 1, 4, y))
            return std::nullopt;
    }
    Date r(y, m, d);
    if (!r.isValid()) return std::nullopt;
    return r;
}

std::optional<Date> Date::parse(std::string_view s) {
    if (auto d = fromIso(s)) return d;
    return fromTyped(s);
}

std::string Date::toIso() const {
    if (isNull()) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y_, m_, d_);
    return buf;
}

std::string Date::toDisplay() const {
    if (isNull()) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d_, m_, y_);
    return buf;
}

std::chrono::sys_days Date::sysDays() const {
    return std::chrono::sys_days{std::chrono::year{y_} / std::chrono::month{unsigned(m_)} /
                                 std::chrono::day{unsigned(d_)}};
}

Date Date::fromSysDays(std::chrono::sys_days days) {
    return Date(std::chrono::year_month_day{days});
}

Date Date::addDays(int days) const {
    return fromSysDays(sysDays() + std::chrono::days{days});
}

Date Date::addMonths(int months) const {
    int total = y_ * 12 + (m_ - 1) + months;
    int y = total / 12, m = total % 12 + 1;
    int d = d_ > daysInMonth(y, m) ? daysInMonth(y, m) : d_;
    return Date(y, m, d);
}

} // namespace tavernix
