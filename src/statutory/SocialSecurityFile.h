#pragma once
// The monthly Social Security remuneration declaration file (model RC4008, version 01):
// R0, then per contribution class and group R1, its R2 lines and R3.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Date.h"
#include "statutory/RemunerationRows.h"

namespace tavernix::statutory {

struct SocialSecurityInput {
    std::string companyNif;                               // firm.NFISCAL as stored
    std::vector<RemunerationLine> lines;                  // CS92, in its own order
    std::array<std::vector<RemunerationGroup>, 3> groups; // CS94, CS95, CS96 in KEY_1 order
    std::array<bool, 3> classes{true, false, false};      // the three export options
};

inline constexpr int kDriRecordLength = 118;

// "DRI " + NIF + " " + month of the end date + ".txt"
std::string SocialSecurityFileName(const std::string& companyNif, const Date& periodEnd);
// The month (yyyymm) an existing file declares, from its first R1 record; empty when the file
// is not such a declaration or cannot be read.
std::string SocialSecurityFilePeriod(const std::filesystem::path& file);
// The names written otherwise than stored (cut to the field, letters left out), by employee.
std::vector<std::string> SocialSecurityNameWarnings(const SocialSecurityInput& in);

// The groups and lines the file would write, checked for what the Social Security requires.
std::vector<std::string> SocialSecurityMissingData(const SocialSecurityInput& in);
// Until when the text file is accepted: from January 2027 the declaration is the one the
// Social Security computes and the employer confirms.
inline constexpr const char* kSocialSecurityFileNotice =
    "Este ficheiro é aceite pela Segurança Social Direta até à declaração de dezembro de 2026; a partir de janeiro de "
    "2027 a "
    "declaração é apurada pela Segurança Social e confirmada pela entidade empregadora.";

// The file text in UTF-8, records ended by CR LF. Throws UserError for a value that does not fit.
std::string BuildSocialSecurityFile(const SocialSecurityInput& in);

} // namespace tavernix::statutory
