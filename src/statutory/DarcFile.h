#pragma once
// The annual income declaration file (DARC, ASCII version 10): records 001 to 005, J01, one J02
// per accumulation row of income types 1 to 12, J99, 006 and 999, 172 characters each.

#include <string>
#include <vector>

#include "base/Date.h"

namespace tavernix::statutory {

struct DarcRow {            // one row of CS99, with the employee it stands on
    int employee = 0;       // C_FUNC
    std::string nif;        // func.NFISCAL
    int cRend = 1;          // C_REND 1..14
    int alte = 0;           // ALTE 0..3
    double vsuj = 0, vret = 0, descontos = 0, sindicato = 0, taxaRet2011 = 0, taxasLiber = 0, compensaIrs = 0;
    std::string tipoRend;   // TipoRend
};

struct DarcInput {
    Date declarationDate;
    std::string companyNif;
    int year = 0;
    std::string taxOffice;  // esta.F_CODI
    std::string nifRep;
    std::string nifToc;
    std::vector<DarcRow> rows;
};

inline constexpr int kDarcRecordLength = 172;
inline constexpr const char* kDarcTitle = "Declaração Anual";

// "DARC_" + company + "_" + year + ".asc"
std::string DarcFileName(const std::string& companyCode, int year);
std::string BuildDarcFile(const DarcInput& in);

} // namespace tavernix::statutory
