#pragma once
// The yearly figures of the law as dated rows (common table PARAMETROS): each value holds
// from its date until the next row of the same code and zone. A zone without a row of a
// code uses the mainland's. Codes:
//   SMN minimum wage, IAS social support index, ALIM_DIN / ALIM_CART meal allowance exempt
//   per day (cash / card), LAYOFF_MAX layoff guaranteed pay cap; withholding rules:
//   IRS_RET percent of the table amount withheld, IRS_DEP3 points off the marginal rate for
//   three or more dependants, IRS_DEFDEP1 / IRS_DEFDEP2 per disabled dependant (one holder /
//   two holders), IRS_DEFCONJ disabled spouse, IRS_HEXT percent of the month's rate on
//   overtime, IRS_JOVEM yearly IRS Jovem cap in IAS.

#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"

namespace tavernix::store {
class Database;
}

namespace tavernix::payroll {

namespace param {
inline constexpr const char* MinimumWage = "SMN";
inline constexpr const char* Ias = "IAS";
inline constexpr const char* MealCash = "ALIM_DIN";
inline constexpr const char* MealCard = "ALIM_CART";
inline constexpr const char* LayoffCap = "LAYOFF_MAX";
inline constexpr const char* IrsWithheldPercent = "IRS_RET";
inline constexpr const char* IrsThreeDependants = "IRS_DEP3";
inline constexpr const char* IrsDisabledDependantOne = "IRS_DEFDEP1";
inline constexpr const char* IrsDisabledDependantTwo = "IRS_DEFDEP2";
inline constexpr const char* IrsDisabledSpouse = "IRS_DEFCONJ";
inline constexpr const char* IrsOvertimePercent = "IRS_HEXT";
inline constexpr const char* IrsJovemCap = "IRS_JOVEM";
} // namespace param

struct LawParameter {
    std::string code;
    int zone = 0;
    Date from;
    double value = 0;
    std::string description;
};

class LawParameters {
public:
    LawParameters() = default;
    explicit LawParameters(std::vector<LawParameter> rows);
    static LawParameters Load(store::Database& common);

    // The row in force on `date` for the zone (the mainland's when the zone has none).
    const LawParameter* find(const std::string& code, int zone, const Date& date) const;
    std::optional<double> value(const std::string& code, int zone, const Date& date) const;
    double valueOr(const std::string& code, int zone, const Date& date, double fallback) const;
    const std::vector<LawParameter>& rows() const { return rows_; }

private:
    std::vector<LawParameter> rows_; // by code, zone, date
};

} // namespace tavernix::payroll
