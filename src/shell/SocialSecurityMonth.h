#pragma once
// The month's declaration to the Social Security, its exceptions and communications as the
// user sees them: the rows of the CSV and XLSX exports and the data of the printed map,
// shared by the command line and the window.

#include <string>
#include <vector>

#include <kainjow/mustache.hpp>

#include "reports/MapExport.h"
#include "statutory/MonthDeclaration.h"
#include "statutory/PermanentPay.h"

namespace tavernix {
class ProgramIdentity;
}

namespace tavernix::shell {

inline constexpr const char* kSocialSecurityMonthTemplate = "DeclaracaoSegSocial.FR3";

// Every line of the declaration, or (exceptionsOnly) the exceptions and absences to communicate.
reports::Dataset DeclarationDataset(const statutory::MonthDeclaration& d, bool exceptionsOnly);

// The map's data: company, month, model, lines, totals per rate, dates, communications.
kainjow::mustache::data DeclarationMapData(const statutory::MonthDeclaration& d,
                                           const std::vector<statutory::Communication>& communications,
                                           bool exceptionsOnly);

// The permanent pay the Social Security knew before, with where it learned it; empty when none.
std::string PreviousPayText(const statutory::Communication& c);

// Who marks a communication done: the signed-in user, else the system's user name.
std::string CommunicatingUser(const ProgramIdentity& id);

} // namespace tavernix::shell
