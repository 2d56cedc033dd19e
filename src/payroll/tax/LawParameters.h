#pragma once
// The yearly figures of the law as dated rows (common table PARAMETROS): each value holds
// from its date until the next row of the same code and zone. Every zone carries its own
// rows: a zone without any row of a code the others have is an error naming the value,
// never the mainland's figure taken silently. Codes:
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

// "Salário mínimo", "IAS", ...: how a message names a code; the code itself when unknown.
std::string ParameterName(const std::string& code);

struct LawParameter {
    std::string code;
    int zone = 0;
    Date from;
    double value = 0;
    std::string description;
    // A figure announced but not yet in force by law (the next year's minimum wage while
    // the decree is awaited): used, and said to be a proposal wherever it is shown.
    bool proposal() const;
};

class LawParameters {
public:
    LawParameters() = default;
    explicit LawParameters(std::vector<LawParameter> rows);
    static LawParameters Load(store::Database& common);

    // The row of the zone in force on `date`; none when the rule is not yet in force there.
    // Throws UserError naming the value when the zone has no row of a code other zones have.
    const LawParameter* find(const std::string& code, int zone, const Date& date) const;
    std::optional<double> value(const std::string& code, int zone, const Date& date) const;
    double valueOr(const std::string& code, int zone, const Date& date, double fallback) const;
    // The value in force, or UserError naming the value, the zone and the date.
    double require(const std::string& code, int zone, const Date& date) const;
    const std::vector<LawParameter>& rows() const { return rows_; }

private:
    std::vector<LawParameter> rows_; // by code, zone, date
};

// The minimum wage and the layoff cap of a zone on a date, as every layoff path uses them.
struct LayoffValues {
    double minimumWage = 0;
    double ceiling = 0;
    std::vector<std::string> notes; // a proposal or an earlier year's figure used
};
LayoffValues LayoffValuesFor(const LawParameters& p, int zone, const Date& date);

// What a run of `date` in `zone` takes from an earlier year because its own year's figures
// are not loaded, one text per value ("IAS de 2026 usado em 2027 ..."), and the figures
// that are still proposals. Empty when every yearly value is the date's own.
std::vector<std::string> YearlyValueNotes(const LawParameters& p, int zone, const Date& date);

} // namespace tavernix::payroll
