#include "payroll/tax/LawParameters.h"

#include <algorithm>
#include <tuple>

#include "store/TaxScripts.h"

namespace tavernix::payroll {

LawParameters::LawParameters(std::vector<LawParameter> rows) : rows_(std::move(rows)) {
    std::stable_sort(rows_.begin(), rows_.end(), [](const LawParameter& a, const LawParameter& b) {
        return std::tie(a.code, a.zone, a.from) < std::tie(b.code, b.zone, b.from);
    });
}

LawParameters LawParameters::Load(store::Database& common) {
    std::vector<LawParameter> rows;
    for (const auto& r : store::LoadParameters(common)) {
        auto d = Date::fromIso(r.INICIO);
        if (!d) continue;
        rows.push_back(LawParameter{r.CODI, r.ZONA, *d, r.VALO, r.DESCR});
    }
    return LawParameters(std::move(rows));
}

const LawParameter* LawParameters::find(const std::string& code, int zone, const Date& date) const {
    for (int z : {zone, 0}) {
        const LawParameter* best = nullptr;
        for (const auto& r : rows_)
            if (r.code == code && r.zone == z && r.from <= date) best = &r;
        if (best) return best;
        if (z == 0) break;
    }
    return nullptr;
}

std::optional<double> LawParameters::value(const std::string& code, int zone, const Date& date) const {
    if (const LawParameter* r = find(code, zone, date)) return r->value;
    return std::nullopt;
}

double LawParameters::valueOr(const std::string& code, int zone, const Date& date, double fallback) const {
    return value(code, zone, date).value_or(fallback);
}

} // namespace tavernix::payroll
