#pragma once
// A calendar date. Shown and written to the settings file as dd-mm-yyyy, stored in the
// databases and bound to SQL as ISO yyyy-mm-dd. A default-constructed date is null.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tavernix {

class Date {
public:
    Date() = default;
    Date(int year, int month, int day) : y_(year), m_(month), d_(day) {}
    explicit Date(std::chrono::year_month_day ymd)
        : y_(int(ymd.year())), m_(int(unsigned(ymd.month()))), d_(int(unsigned(ymd.day()))) {}

    static Date today();
    // yyyy-mm-dd (a time part after the date is ignored).
    static std::optional<Date> fromIso(std::string_view text);
    // dd-mm-yyyy, also with "/" or "." as separator.
    static std::optional<Date> fromDisplay(std::string_view text);
    // What a person types in a date field: ddmmaaaa, dd-mm-aaaa, dd/mm/aaaa or dd.mm.aaaa
    // (day and month may have one digit when separated); blanks around are ignored.
    static std::optional<Date> fromTyped(std::string_view text);
    // ISO or any typed form: what the windows, the command line and the CSV import accept.
    static std::optional<Date> parse(std::string_view text);
    static int daysInMonth(int year, int month);
    static bool isLeapYear(int year);

    bool isNull() const { return y_ == 0 && m_ == 0 && d_ == 0; }
    bool isValid() const;
    int year() const { return y_; }
    int month() const { return m_; }
    int day() const { return d_; }

    std::string toIso() const;     // yyyy-mm-dd, empty for a null date
    std::string toDisplay() const; // dd-mm-yyyy, empty for a null date

    std::chrono::sys_days sysDays() const;
    static Date fromSysDays(std::chrono::sys_days days);
    long long serial() const { return sysDays().time_since_epoch().count(); }
    Date addDays(int days) const;
    Date addMonths(int months) const; // day clamped to the end of the target month

    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date& a, const Date& b) {
        if (auto c = a.y_ <=> b.y_; c != 0) return c;
        if (auto c = a.m_ <=> b.m_; c != 0) return c;
        return a.d_ <=> b.d_;
    }

private:
    int y_ = 0, m_ = 0, d_ = 0;
};

} // namespace tavernix
