#pragma once
// Exact money with four decimals (int64 in units of 1/10000 euro), for the sums and totals
// that declaration files must carry exactly. Everyday amounts stay doubles rounded with
// RoundToDecimals.

#include <cstdint>
#include <string>

namespace tavernix {

class Currency {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromUnits(std::int64_t units) {
        Currency c;
        c.units_ = units;
        return c;
    }
    static constexpr Currency fromCents(std::int64_t cents) { return fromUnits(cents * 100); }
    // Nearest 1/10000, halves away from zero (what converting a double to currency does).
    static Currency fromDouble(double euros);

    constexpr std::int64_t units() const { return units_; }
    double toDouble() const { return double(units_) / double(kScale); }
    // Whole cents, halves away from zero.
    std::int64_t roundedCents() const;
    // "1234.5600"-style text with the given decimals (0..4), halves away from zero.
    std::string toString(int decimals = 2) const;

    constexpr Currency& operator+=(Currency o) {
        units_ += o.units_;
        return *this;
    }
    constexpr Currency& operator-=(Currency o) {
        units_ -= o.units_;
        return *this;
    }
    friend constexpr Currency operator+(Currency a, Currency b) { return a += b; }
    friend constexpr Currency operator-(Currency a, Currency b) { return a -= b; }
    friend constexpr Currency operator-(Currency a) { return fromUnits(-a.units_); }
    friend constexpr bool operator==(Currency, Currency) = default;
    friend constexpr auto operator<=>(Currency, Currency) = default;

private:
    std::int64_t units_ = 0;
};

} // namespace tavernix
