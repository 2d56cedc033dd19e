#pragma once
// The monthly remuneration declaration to the tax authority (DMR), in the upload layout in
// force since 1 February 2024 (version 05): records 001 to 005, one 006 per employee and
// income type, 009, 099 and 999, 172 characters each, amounts signed.

#include <string>
#include <vector>

#include "base/Date.h"

namespace tavernix::statutory {

struct DmrRow {           // one row of CS99, with the employee it stands on
    int employee = 0;     // Número
    std::string name;     // func.NOME
    std::string nif;      // func.NFISCAL as stored
    std::string tipoRend; // TipoRend of the ordinary pay, 3 characters as delivered
    double vencimento = 0, alimentacaoSuj = 0, ajudaCustoSuj = 0, outrosAboRegSuj = 0, outros = 0;
    double subsidioFerias = 0, subsidioNatal = 0; // subject parts of the holiday and Christmas subsidies
    double irsJovem = 0;                          // part of the subject income exempt under the young people's regime
    double alimentacaoIse = 0, ajudaCustoIse = 0, outrosAboRegIse = 0;
    double irs = 0, segSocial = 0, sindicato = 0, sobretaxa = 0; // the month's, every line of the employee
    // The shares of the month's IRS and contributions that the holiday and Christmas subsidies
    // carry (their own withholding; contributions by their share of the contribution base).
    double irsFerias = 0, irsNatal = 0, segSocialFerias = 0, segSocialNatal = 0;
    std::string contributionEntity; // NIPC of the entity the contributions go to (the regime's)
    std::string location;           // "C ", "RA", "RM" or "E "; empty: the declaration's region
};

struct DmrInput {
    Date declarationDate;
    std::string companyNif; // firm.NFISCAL
    int year = 0;
    int month = 0;
    std::string taxOffice;     // esta.F_CODI
    std::string nifToc;        // firm.NIF_TOC
    std::string nifRep;        // firm.NIF_Rep
    std::string region = "C "; // "C ", "RA" or "RM": where the workers without a zone of their own earn
    bool replacement = false;  // a substitute declaration of a month already declared
    Date changeDate;           // the date of the substitution (the declaration date when null)
    // "Justo impedimento" of the certified accountant: reason "01".."04" (empty when none),
    // the date the fact occurred and, for reason 03, the date it ended.
    std::string impediment;
    Date impedimentFrom, impedimentTo;
    std::vector<DmrRow> rows;
};

struct DmrOutput {
    std::string text;                  // UTF-8, CR LF
    std::vector<std::string> warnings; // one per employee with a missing or wrong NIF
    std::vector<std::string> problems; // what the portal requires and the data lacks
    bool nifError = false;
    int detailRecords = 0;
};

inline constexpr int kDmrRecordLength = 172;
inline constexpr const char* kDmrTitle = "Declaração Mensal de Remunerações";
// The entity of the general Social Security regime (Instituto da Segurança Social, I.P.).
inline constexpr const char* kSocialSecurityNipc = "505305500";

// "DMR_" + company + "_" + NIF + "_" + year + "_" + mm + ".txt"
std::string DmrFileName(const std::string& companyCode, const std::string& companyNif, int year, int month);
// "Continente"/"C" -> "C ", "Açores"/"RA" -> "RA", "Madeira"/"RM" -> "RM"; empty when unknown.
std::string DmrRegionCode(const std::string& choice);
// Where a worker earns, as the declarations write it: abroad ("E ") when the employee's file
// says so, otherwise from the employee's fiscal zone (1 mainland, 2 Azores, 3 Madeira); zone 0
// (the program's) gives `fallback`.
std::string IncomeLocation(int zone, bool abroad, const std::string& fallback);
// The NIF warning for one employee, exactly as the window shows it.
std::string DmrNifWarning(int employee, const std::string& name);
// The message shown after a clean export.
std::string DmrDoneMessage();

DmrOutput BuildDmrFile(const DmrInput& in);

} // namespace tavernix::statutory
