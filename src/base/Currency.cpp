#include "base/Currency.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tavernix {

Currency Currency::fromDouble(double euros) {
    return fromUnits(static_cast<std::int64_t>(std::llround(euros * double(kScale))));
}

std::int64_t Currency::roundedCents() const {
    const std::int64_t q = units_ / 100, r = units_ % 100;
    if (r >= 50) return q + 1;
    if (r <= -50) return q - 1;
    return q;
}

std::string Currency::toString(int decimals) const {
    if (decimals < 0) decimals = 0;
    if (decimals > 4) decimals = 4;
    std::int64_t div = 1;
    for (int i = decimals; i < 4; ++i)
        div *= 10;
    std::int64_t q = units_ / div, r = units_ % div;
    if (2 * std::llabs(r) >= div) q += units_ < 0 ? -1 : 1;
    const bool neg = q < 0;
    const std::uint64_t a = neg ? std::uint64_t(-q) : std::uint64_t(q);
    std::uint64_t p = 1;
    for (int i = 0; i < decimals; ++i)
        p *= 10;
    char buf[48];
    if (decimals == 0)
        std::snprintf(buf, sizeof buf, "%s%llu", neg ? "-" : "", (unsigned long long)a);
    else
        std::snprintf(buf, sizeof buf, "%s%llu.%0*llu", neg ? "-" : "", (unsigned long long)(a / p), decimals,
                      (unsigned long long)(a % p));
    return buf;
}

} // namespace tavernix
