#include "reports/ReportValues.h"

#include <cmath>

#include <fmt/format.h>

namespace tavernix::reports {

std::string FormatAmount(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 4) decimals = 4;
    std::string plain = fmt::format("{:.{}f}", std::fabs(value), decimals);
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0; // no "-0,00"
    std::string integer = plain, fraction;
    if (auto dot = plain.find('.'); dot != std::string::npos) {
        integer = plain.substr(0, dot);
        fraction = plain.substr(dot + 1);
    }
    std::string grouped;
    for (std::size_t i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0) grouped += '.';
        grouped += integer[i];
    }
    std::string out = value < 0 ? "-" + grouped : grouped;
    if (!fraction.empty()) out += "," + fraction;
    return out;
}

std::string FormatAmountOrBlank(double value, int decimals) { return value == 0 ? std::string{} : FormatAmount(value, decimals); }

std::string FormatQuantity(double value) {
    std::string text = FormatAmount(value, 2);
    if (auto comma = text.find(','); comma != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == ',') text.pop_back();
    }
    return text;
}

} // namespace tavernix::reports
