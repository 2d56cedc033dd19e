#include "statutory/DarcFile.h"

#include <array>

#include <fmt/format.h>

#include "base/Currency.h"
#include "base/Helpers.h"
#include "base/UserError.h"
#include "statutory/RecordText.h"

namespace tavernix::statutory {

static_assert(SumOfWidths<10, 8, 154>() == kDarcRecordLength);                                      // 001
static_assert(SumOfWidths<9, 9, 8, 8, 4, 3, 131>() == kDarcRecordLength);                           // 002
static_assert(SumOfWidths<3, 4, 5, 3, 4, 5, 1, 1, 8, 9, 9, 2, 8, 110>() == kDarcRecordLength);      // 003
static_assert(SumOfWidths<19, 153>() == kDarcRecordLength);                                         // 004
static_assert(SumOfWidths<6, 166>() == kDarcRecordLength);                                          // 005
static_assert(SumOfWidths<3, 9, 4, 13 * 8, 13, 13, 13, 13>() == kDarcRecordLength);                 // J01
static_assert(SumOfWidths<3, 7, 9, 14, 2, 4, 14, 3, 2, 13, 13, 13, 13, 62>() == kDarcRecordLength); // J02
static_assert(SumOfWidths<3, 15, 15, 15, 15, 15, 14, 14, 14, 7, 45>() == kDarcRecordLength);        // J99
static_assert(SumOfWidths<3, 9, 160>() == kDarcRecordLength);                                       // 006, 999

std::string DarcFileName(const std::string& companyCode, int year) {
    return fmt::format("DARC_{}_{}.asc", companyCode, year);
}

std::string IncomeTypeText(int cRend) {
    static const char* texts[] = {"A - Trabalho dependente",
                                  "B - Rendimentos empresariais e profissionais",
                                  "C - Comissões (Categoria C)",
                                  "E - Outros rendimentos de capitais",
                                  "F - Prediais",
                                  "G - Incrementos patrimoniais",
                                  "H - Pensões",
                                  "R - Retenções de IRC",
                                  "S - Rendimentos isentos suj. englobamento",
                                  "B1 - Trab.independente (isento)",
                                  "E1 - Capitais (isento)",
                                  "F1 - Prediais (isento)",
                                  "Contribuições obrigatórias regime prot. social",
                                  "Despesas de saúde pagas não reembolsadas"};
    return cRend >= 1 && cRend <= 14 ? texts[cRend - 1] : std::string();
}

std::string Modelo10IncomeCode(int cRend, int year) {
    switch (cRend) {
    case 1:
        return "A";
    case 2:
        return "B";
    case 4:
        return year <= 2014 ? "E" : ""; // capital income went to the Modelo 39 from 2015
    case 5:
        return "F";
    case 6:
        return "G";
    case 7:
        return "H";
    case 8:
        return year <= 2019 ? "R" : ""; // from 2020 the code names the kind of income (R2 to R12)
    case 12:
        return "F1";
    default:
        return "";
    }
}

namespace {
// Types 13 and 14 are no income of any category: no detail line, only the company totals.
bool IsIncome(int cRend) {
    return cRend >= 1 && cRend <= 12;
}

// The form's withheld totals are A, B, E, EE, F, G, H and IRC, by the category of the code;
// the EE total (credit balances) has no accumulation type.
int WithheldSlot(const std::string& code) {
    switch (code.empty() ? ' ' : code.front()) {
    case 'A':
        return 0;
    case 'B':
        return 1;
    case 'E':
        return 2;
    case 'F':
        return 4;
    case 'G':
        return 5;
    case 'H':
        return 6;
    case 'R':
        return 7;
    default:
        return -1;
    }
}
} // namespace

bool DarcDeclares(const DarcInput& in, const DarcRow& row) {
    return row.alte != 3 && !(in.filesDmr && row.cRend == 1);
}

std::vector<std::string> DarcMissingData(const DarcInput& in) {
    std::vector<std::string> p;
    if (NifDigits(in.companyNif).empty())
        p.push_back("Firma: o NIF da empresa está em falta ou é inválido (ficha da firma).");
    const std::string office = Trim(in.taxOffice);
    if (office.size() != 4 || !IsAllDigits(office))
        p.push_back("Firma: o código do serviço de finanças está em falta ou não tem 4 algarismos (ficha do "
                    "estabelecimento sede).");
    const std::string cae = Trim(in.cae);
    if (cae.size() != 5 || !IsAllDigits(cae))
        p.push_back("Firma: o código CAE (5 algarismos) não está no campo da actividade principal (ficha da firma).");
    if (NifDigits(in.nifRep).empty())
        p.push_back("Firma: o NIF do representante legal está em falta ou é inválido (ficha da firma).");
    if (NifDigits(in.nifToc).empty())
        p.push_back("Firma: o NIF do contabilista certificado está em falta ou é inválido (ficha da firma).");
    for (const auto& r : in.rows) {
        if (!IsIncome(r.cRend) || !DarcDeclares(in, r)) continue;
        if (NifDigits(r.nif).empty())
            p.push_back(
                EmployeeProblem(r.employee, r.name, "o NIF está em falta ou é inválido (ficha do funcionário)."));
        if (Modelo10IncomeCode(r.cRend, in.year).empty())
            p.push_back(EmployeeProblem(
                r.employee, r.name,
                fmt::format("os acumulados de {} do tipo \"{}\" não têm código de rendimento nas instruções em vigor "
                            "da Modelo 10; passe-os para o tipo certo (acumulados anuais).",
                            in.year, IncomeTypeText(r.cRend))));
        if (r.location != "C " && r.location != "RA" && r.location != "RM" && r.location != "E ")
            p.push_back(EmployeeProblem(r.employee, r.name, "o local de obtenção do rendimento é desconhecido."));
    }
    return p;
}

std::string DarcNothingToDeclare(const DarcInput& in) {
    for (const auto& r : in.rows)
        if (IsIncome(r.cRend) && DarcDeclares(in, r)) return {};
    return in.filesDmr ? "Não há rendimentos a declarar na Modelo 10: os rendimentos do trabalho dependente "
                         "(categoria A) são declarados na Declaração Mensal de Remunerações.\r\nNada a entregar: "
                         "nenhum ficheiro foi criado."
                       : "Não há rendimentos a declarar na Modelo 10.\r\nNada a entregar: nenhum ficheiro foi criado.";
}

std::string BuildDarcFile(const DarcInput& in) {
    if (in.year < 1000 || in.year > 9999) throw UserError(fmt::format("Ano da declaração inválido: {}.", in.year));
    auto C = [](double v) { return Currency::fromDouble(v); };

    std::array<Currency, 8> withheld{};
    Currency liberatory, compensation, surtax1;
    for (const auto& r : in.rows) {
        if (!DarcDeclares(in, r)) continue;
        if (IsIncome(r.cRend)) {
            const std::string code = Modelo10IncomeCode(r.cRend, in.year);
            if (code.empty())
                throw UserError(EmployeeProblem(r.employee, r.name,
                                                "rendimento do tipo \"" + IncomeTypeText(r.cRend) + "\" sem código."));
            withheld[static_cast<std::size_t>(WithheldSlot(code))] += C(r.vret);
        }
        liberatory += C(r.taxasLiber);
        compensation += C(r.compensaIrs);
        if (r.cRend == 1) surtax1 += C(r.taxaRet2011);
    }

    std::string out;
    out.reserve(176 * (in.rows.size() + 12));
    const std::string nif = Exact(Trim(in.companyNif), 9, "NIF da empresa");
    out += "001ASCII12" + DateDigits(in.declarationDate) + Blanks(154) + kCrLf;
    out += "002DANUAL" + nif + fmt::format("{0:04}0101{0:04}1231{0:04}", in.year) + "EUR" + Blanks(131) + kCrLf;
    out += "003" + Cut(Trim(in.taxOffice), 4) + Cut(Trim(in.cae), 5) + "000" + "0000" + "00000" + "1" + "0" +
           "00000000" + Exact(NifDigits(in.nifRep), 9, "NIF do representante legal") +
           Exact(NifDigits(in.nifToc), 9, "NIF do contabilista certificado") + Blanks(2) + "00000000" + Blanks(110) +
           kCrLf;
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
        if (!IsIncome(r.cRend) || !DarcDeclares(in, r)) continue;
        ++seq;
        const std::string who = fmt::format(" (funcionário Nº {})", r.employee);
        out += "J02" + Counter(seq, 7, "número de sequência") +
               Exact(NifDigits(r.nif).empty() ? Trim(r.nif) : NifDigits(r.nif), 9, "NIF" + who) + "00000000000000" +
               "00" + "0000" + CentsField(r.vsuj, 14, "rendimento" + who) +
               Padded(Modelo10IncomeCode(r.cRend, in.year), 3) + r.location +
               CentsField(r.vret, 13, "IRS retido" + who) +
               CentsField(r.descontos, 13, "contribuições obrigatórias" + who) +
               CentsField(r.sindicato, 13, "quotizações sindicais" + who) +
               CentsField(r.taxaRet2011, 13, "sobretaxa" + who) + Blanks(62) + kCrLf;
        dSuj += C(r.vsuj);
        dRet += C(r.vret);
        dDesc += C(r.descontos);
        dSind += C(r.sindicato);
        dTaxa += C(r.taxaRet2011);
    }
    out += "J99" + CentsField(withheldSum, 15, "total das retenções") +
           CentsField(withheldSum + liberatory - compensation, 15,
                      "total (retenções + taxas liberatórias - compensações)") +
           CentsField(dRet, 15, "total de IRS dos detalhes") +
           CentsField(dSuj, 15, "total dos rendimentos dos detalhes") + "000000000000000" +
           CentsField(dDesc, 14, "total de contribuições dos detalhes") +
           CentsField(dSind, 14, "total de quotizações dos detalhes") +
           CentsField(dTaxa, 14, "total da sobretaxa dos detalhes") + Counter(seq, 7, "número de registos J02") +
           Blanks(45) + kCrLf;
    out += "006" + Counter(seq + 5, 9, "número de registos") + Blanks(160) + kCrLf;
    out += "999" + Counter(seq + 7, 9, "número de registos") + Blanks(160) + kCrLf;
    return out;
}

} // namespace tavernix::statutory
