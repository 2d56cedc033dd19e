#pragma once
// The annual income declaration file (Modelo 10, ASCII version 12, the layout since 2021 with
// the year of earlier-years income in J02 and the accountant's "justo impedimento" in 003):
// records 001 to 005, J01, one J02 per accumulation row with an income code, J99, 006 and 999,
// 172 characters each.

#include <string>
#include <vector>

#include "base/Date.h"

namespace tavernix::statutory {

struct DarcRow {      // one row of CS99, with the employee it stands on
    int employee = 0; // C_FUNC
    std::string name; // func.NOME
    std::string nif;  // func.NFISCAL
    int cRend = 1;    // C_REND 1..14
    int alte = 0;     // ALTE 0..3
    double vsuj = 0, vret = 0, descontos = 0, sindicato = 0, taxaRet2011 = 0, taxasLiber = 0, compensaIrs = 0;
    std::string tipoRend;        // TipoRend, as the printed map shows it; the file takes its code from cRend
    std::string location = "C "; // where the income was earned: "C ", "RA", "RM" or "E "
};

struct DarcInput {
    Date declarationDate;
    std::string companyNif;
    int year = 0;
    std::string taxOffice; // esta.F_CODI
    std::string nifRep;
    std::string nifToc;
    std::string cae; // the company's economic activity code (5 digits)
    // An employer that files the monthly declaration (DMR) declares its dependent work there;
    // the tax authority refuses it here.
    bool filesDmr = true;
    std::vector<DarcRow> rows;
};

inline constexpr int kDarcRecordLength = 172;
inline constexpr const char* kDarcTitle = "Declaração Anual";

// "DARC_" + company + "_" + year + ".asc"
std::string DarcFileName(const std::string& companyCode, int year);
// The rows the file declares: all but the suppressed ones (alteration 3, which the layout has
// no place for), and all but dependent work (type 1) for a DMR filer.
bool DarcDeclares(const DarcInput& in, const DarcRow& row);
// The income code of the current instructions for an accumulation type (1 to 12) in the year
// declared; empty when the type has none: commissions (C), exempt income (S, B1, E1), IRC
// withholding without its kind (R, only up to 2019) and capital income (E, up to 2014).
std::string Modelo10IncomeCode(int cRend, int year);
// The text of an accumulation type as the lists show it ("C - Comissões (Categoria C)").
std::string IncomeTypeText(int cRend);
// What the portal requires and the data lacks (company and employees), in Portuguese.
std::vector<std::string> DarcMissingData(const DarcInput& in);
// Empty when some income is declared; otherwise what to tell the clerk: having nothing to
// declare is an answer, not a fault to correct (a DMR filer paying only dependent work).
std::string DarcNothingToDeclare(const DarcInput& in);
std::string BuildDarcFile(const DarcInput& in);

} // namespace tavernix::statutory
