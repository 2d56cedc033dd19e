#pragma once
// One pay line of one employee in one run, as it lives in memory while the employee is
// computed and as it is stored in `proc`. Line types: 'A' earning, 'B' deduction item,
// 'C' deduction computed for the employee, 'D' employer charge, 'X' summary of earlier
// runs of the month (memory only, never stored).

#include <optional>
#include <vector>

#include "base/Date.h"

namespace tavernix::store {

inline constexpr int kComputedItem = 99;

namespace group {
inline constexpr int Salary = 1;
inline constexpr int Meal = 2;
inline constexpr int HolidaySubsidy = 4;
inline constexpr int ChristmasSubsidy = 5;
inline constexpr int KeptOutOfRate = 10;
inline constexpr int SalaryAbsence = 20;
inline constexpr int MealAbsence = 21;
inline constexpr int EmployeeSocialSecurity = 30;
inline constexpr int Irs = 31;
inline constexpr int StampDuty = 32;
inline constexpr int Union = 33;
inline constexpr int Insurance = 34;
inline constexpr int Surcharge = 35;
inline constexpr int EmployerSocialSecurity = 40;
inline constexpr int EmployerInsurance = 41;
} // namespace group

// The summary lines ('X') of earlier runs of the month, told apart by their MC_REND.
namespace summary {
inline constexpr int Month = 0;        // valo: IRS base, tota: IRS withheld, both without the subsidies
inline constexpr int Overtime = 1;     // valo: overtime withheld apart from the month's pay
inline constexpr int Twelfths = 2;     // valo: subsidies paid in twelfths
inline constexpr int SubsidiesTax = 3; // tota: the autonomous tax of the subsidies paid earlier
} // namespace summary

struct RunLine {
    int abon = 0;             // MC_ABON
    int rend = 0;             // MC_REND
    int grup = 0;             // MC_GRUP
    char tipo = 'A';          // MC_TIPO
    double quan = 0;          // MQUAN
    double valo = 0;          // MVALO
    double tota = 0;          // MTOTA
    double vsuj = 0;          // MVSUJ
    Date mref;                // MMREF
    std::optional<int> covid; // Mcovid; empty is stored as 0
    double irsJovem = 0;      // IRSJovemIsento: IRS Jovem exempt income (on the IRS line)
    std::string tabIrs{};     // TabIRS: the withholding table the IRS line used
    std::string irsRates{};   // TaxasIRS: effective rate per kind of income (the payslip shows them)

    friend bool operator==(const RunLine&, const RunLine&) = default;
};

using RunLines = std::vector<RunLine>;

// A line as stored in `proc`: the employee and run date with the line (line.mref is MREF).
struct StoredRunLine {
    int C_FUNC = 0;
    Date DATA;
    RunLine line;
};

// True for the types a run stores ("A" to "D"); the summary line stays in memory.
inline bool IsStoredType(char tipo) {
    return tipo == 'A' || tipo == 'B' || tipo == 'C' || tipo == 'D';
}

} // namespace tavernix::store
