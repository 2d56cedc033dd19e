#pragma once
// The work-accident insurance statement (".eur" file of the insurers' association): the Social
// Security records with the policy, the insurer code and the profession added.

#include <string>
#include <vector>

#include "base/Date.h"
#include "statutory/RemunerationRows.h"

namespace tavernix::statutory {

struct InsuranceInput {
    std::string companyNif; // firm.NFISCAL
    std::string policy;     // segu.APOL ("00000000000000000000" when the insurer is missing)
    int insurerCode = 0;    // segu.CodSeg (0 when missing)
    Date periodEnd;
    std::vector<RemunerationGroup> groups; // CS94 in KEY_1 order
    std::vector<RemunerationLine> lines;   // CS92
};

inline constexpr int kInsuranceRecordLength = 124;

// The policy right-aligned in 20 characters, blanks as zeros.
std::string PolicyField(const std::string& policy);
// S4 + P20 + mm + yy + ".eur"
std::string InsuranceFileName(const std::string& policy, int insurerCode, const Date& periodEnd);
// What the insurer requires and the data lacks: the checks of the Social Security file, the
// policy and insurer code, and each employee's profession code.
std::vector<std::string> InsuranceMissingData(const InsuranceInput& in);
// The names written otherwise than stored (cut to the field, letters left out), by employee.
std::vector<std::string> InsuranceNameWarnings(const InsuranceInput& in);
std::string BuildInsuranceFile(const InsuranceInput& in);

} // namespace tavernix::statutory
