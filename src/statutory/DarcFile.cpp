#include "statutory/DarcFile.h"

#include <array>

#include <fmt/format.h>

#include "base/Currency.h"
#include "base/UserError.h"
#include "statutory/RecordText.h"

namespace tavernix::statutory {

static_assert(SumOfWidths<10, 8, 154>() == kDarcRecordLength);                                // 001
static_assert(SumOfWidths<9, 9, 8, 8, 4, 3, 131>() == kDarcRecordLength);                     // 002
static_assert(SumOfWidths<3, 4, 27, 9, 9, 120>() == kDarcRecordLength);                       // 003
static_assert(SumOfWidths<19, 153>() == kDarcRecordLength);                                   // 004
static_assert(SumOfWidths<6, 166>() == kDarcRecordLength);                                    // 005
static_assert(SumOfWidths<3, 9, 4, 13 * 8, 13, 13, 13, 13>() == kDarcRecordLength);           // J01
static_assert(SumOfWidths<3, 7, 9, 14, 2, 14, 3, 2, 13, 13, 13, 13, 66>() == kDarcRecordLength); // J02
static_assert(SumOfWidths<3, 15, 15, 15, 15, 15, 14, 14, 14, 7, 45>() == kDarcRecordLength);  // J99
static_assert(SumOfWidths<3, 9, 160>() == kDarcRecordLength);                                 // 006, 999

std::string DarcFileName(const std::string& companyCode, int year) { return fmt::format("DARC_{}_{}.asc", companyCode, year); }

namespace {
bool HasIncomeCode(int cRend) { return cRend >= 1 && cRend <= 12; }
} // namespace

std::string BuildDarcFile(const DarcInput& in) {
    if (in.year < 1000 || in.year > 9999) throw UserError(fmt::format("Ano da declaração inválido: {}.", in.year));
    auto C = [](double v) { return Currency::fromDouble(v); };

    std::array<Currency, 8> withheld{};
    Currency liberatory, compensation, surtax1;
    for (const auto& r : in.rows) {
        if (r.alte == 3) continue;
        if (r.cRend >= 1 && r.cRend <= 8) withheld[static_cast<std::size_t>(r.cRend - 1)] += C(r.vret);
        liberatory += C(r.taxasLiber);
        compensation += C(r.compensaIrs);
        if (r.cRend == 1) surtax1 += C(r.taxaRet2011);
    }

    std::string out;
    out.reserve(176 * (in.rows.size() + 12));
    const std::string nif = Exact(in.companyNif, 9, "NIF da empresa");
    out += "001ASCII10" + DateDigits(in.declarationDate) + Blanks(154) + kCrLf;
    out += "002DANUAL" + nif + "00010101" + "00010101" + fmt::format("{:04}", in.year) + "EUR" + Blanks(131) + kCrLf;
    out += "003" + Cut(in.taxOffice, 4) + "000000000000000001000000000" + Cut(in.nifRep, 9) + Cut(in.nifToc, 9) + Blanks(120) + kCrLf;
    out += "0040000000001000000" + Blanks(153) + kCrLf;
    out += "005001" + Blanks(166) + kCrLf;
    out += "J01" + nif + fmt::format("{:04}", in.year);
    Currency withheldSum;
    for (std::size_t i = 0; i < withheld.size(); ++i) {
        out += CentsField(withheld[i], 13, fmt::format("retenções do tipo {}", i + 1));
        withheldSum += withheld[i];
    }
    out += CentsField(liberatory, 13, "taxas liberatórias") + CentsField(compensation, 13, "compensações de IRS/IRC") +
           CentsField(surtax1, 13, "sobretaxa") + Blanks(13) + kCrLf;

    Currency dSuj, dRet, dDesc, dSind, dTaxa;
    long long seq = 0;
    for (const auto& r : in.rows) {
        // Types 13 and 14 are not income of any category: the tax authority has no income code
        // for them, so they get no detail record (and no place in the detail totals, which must
        // agree with the records). Their final-rate withholding and compensations are in J01 above.
        if (!HasIncomeCode(r.cRend)) continue;
        ++seq;
        const std::string who = fmt::format(" (funcionário Nº {})", r.employee);
        out += "J02" + Counter(seq, 7, "número de sequência") + Exact(r.nif, 9, "NIF" + who) + "00000000000000" + "00" +
               CentsField(r.vsuj, 14, "rendimento" + who) + Cut(r.tipoRend, 3) + "C " + CentsField(r.vret, 13, "IRS retido" + who) +
               CentsField(r.descontos, 13, "contribuições obrigatórias" + who) + CentsField(r.sindicato, 13, "quotizações sindicais" + who) +
               CentsField(r.taxaRet2011, 13, "sobretaxa" + who) + Blanks(66) + kCrLf;
        dSuj += C(r.vsuj);
        dRet += C(r.vret);
        dDesc += C(r.descontos);
        dSind += C(r.sindicato);
        dTaxa += C(r.taxaRet2011);
    }
    out += "J99" + CentsField(withheldSum, 15, "total das retenções") +
           CentsField(withheldSum + liberatory - compensation, 15, "total (retenções + taxas liberatórias - compensações)") +
           CentsField(dRet, 15, "total de IRS dos detalhes") + CentsField(dSuj, 15, "total dos rendimentos dos detalhes") +
           "000000000000000" + CentsField(dDesc, 14, "total de contribuições dos detalhes") +
           CentsField(dSind, 14, "total de quotizações dos detalhes") + CentsField(dTaxa, 14, "total da sobretaxa dos detalhes") +
           Counter(seq, 7, "número de registos J02") + Blanks(45) + kCrLf;
    out += "006" + Counter(seq + 5, 9, "número de registos") + Blanks(160) + kCrLf;
    out += "999" + Counter(seq + 7, 9, "número de registos") + Blanks(160) + kCrLf;
    return out;
}

} // namespace tavernix::statutory
