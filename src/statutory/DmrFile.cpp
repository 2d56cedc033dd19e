#include "statutory/DmrFile.h"

#include <fmt/format.h>

#include "base/Currency.h"
#include "base/Helpers.h"
#include "base/UserError.h"
#include "statutory/RecordText.h"

namespace tavernix::statutory {

static_assert(SumOfWidths<10, 8, 154>() == kDmrRecordLength);                                  // 001
static_assert(SumOfWidths<9, 9, 4, 2, 3, 145>() == kDmrRecordLength);                          // 002
static_assert(SumOfWidths<3, 4, 1, 1, 8, 9, 9, 137>() == kDmrRecordLength);                    // 003
static_assert(SumOfWidths<3, 15, 14, 14, 14, 14, 15, 56, 27>() == kDmrRecordLength);           // 004
static_assert(SumOfWidths<3, 15, 56, 16, 15, 15, 15, 15, 22>() == kDmrRecordLength);           // 005
static_assert(SumOfWidths<3, 7, 9, 14, 4, 14, 3, 2, 13, 13, 9, 9, 9, 13, 13, 37>() == kDmrRecordLength); // 006
static_assert(SumOfWidths<3, 15, 16, 15, 15, 15, 15, 7, 71>() == kDmrRecordLength);            // 009
static_assert(SumOfWidths<3, 9, 160>() == kDmrRecordLength);                                   // 099, 999

std::string DmrFileName(const std::string& companyCode, const std::string& companyNif, int year, int month) {
    return fmt::format("DMR_{}_{}_{}_{:02}.txt", companyCode, companyNif, year, month);
}

std::string DmrRegionCode(const std::string& choice) {
    if (choice == "Continente" || choice == "C" || choice == "C ") return "C ";
    if (choice == "Açores" || choice == "RA") return "RA";
    if (choice == "Madeira" || choice == "RM") return "RM";
    return {};
}

std::string DmrNifWarning(int employee, const std::string& name) {
    return fmt::format("Funcionário Nº {} - {}\r\n\r\nO NIF do funcionário não está preenchido ou está incorrecto.\r\n\r\n"
                       "Corrija o erro e volte criar o ficheiro.\r\n\r\nSe não corrigir o erro, o ficheiro não será validado na AT.",
                       employee, name);
}

std::string DmrDoneMessage() {
    return "             E X P O R T A Ç Ã O    T E R M I N A D A\r\n" + std::string(62, '_') +
           "\r\n\r\nEste ficheiro deve ser usado como o ponto de partida para o envio da declaração:\r\n\r\n"
           "  1. Abra o ficheiro na aplicação da AT\r\n  2. Verifique e corrija pormenores se necessário\r\n"
           "  3. Valide a declaração\r\n  4. Envie a declaração";
}

namespace {

Currency C(double v) { return Currency::fromDouble(v); }

Currency SubjectIncome(const DmrRow& r) {
    return C(r.vencimento) + C(r.alimentacaoSuj) + C(r.ajudaCustoSuj) + C(r.outrosAboRegSuj) + C(r.outros);
}

// The tax office code with blanks turned into zeros ("12" -> "1200").
std::string TaxOfficeZeros(const std::string& code) {
    std::string t = Cut(code, 4);
    for (char& c : t)
        if (c == ' ') c = '0';
    return t;
}

std::string Zeros(int n) { return std::string(static_cast<std::size_t>(n), '0'); }

} // namespace

DmrOutput BuildDmrFile(const DmrInput& in) {
    if (in.region.size() != 2) throw UserError("Local de obtenção do rendimento inválido (use C, RA ou RM).");
    if (in.month < 1 || in.month > 12) throw UserError(fmt::format("Mês da declaração inválido: {}.", in.month));
    if (in.year < 1000 || in.year > 9999) throw UserError(fmt::format("Ano da declaração inválido: {}.", in.year));

    Currency subjectTotal, exemptTotal, irsTotal, ssTotal, unionTotal, surtaxTotal;
    for (const auto& r : in.rows) {
        subjectTotal += SubjectIncome(r);
        exemptTotal += C(r.alimentacaoIse) + C(r.ajudaCustoIse) + C(r.outrosAboRegIse);
        irsTotal += C(r.irs);
        ssTotal += C(r.segSocial);
        unionTotal += C(r.sindicato);
        surtaxTotal += C(r.sobretaxa);
    }

    DmrOutput o;
    std::string& out = o.text;
    out.reserve(176 * (in.rows.size() * 2 + 10));
    out += "001ASCII01" + DateDigits(in.declarationDate) + Blanks(154) + kCrLf;
    out += "002DMR-AT" + Exact(in.companyNif, 9, "NIF da empresa") + fmt::format("{:04}{:02}", in.year, in.month) + "EUR" + Blanks(145) + kCrLf;
    out += "003" + TaxOfficeZeros(in.taxOffice) + "1" + "0" + "00000000" + Cut(in.nifToc, 9) + Cut(in.nifRep, 9) + Blanks(137) + kCrLf;
    out += "004" + CentsField(subjectTotal, 15, "total dos rendimentos sujeitos") + CentsField(irsTotal, 14, "total de IRS retido") +
           CentsField(ssTotal, 14, "total de contribuições obrigatórias") + CentsField(unionTotal, 14, "total de quotizações sindicais") +
           CentsField(surtaxTotal, 14, "total da sobretaxa") + Zeros(15) + Zeros(56) + Blanks(27) + kCrLf;
    out += "005" + CentsField(exemptTotal, 15, "total dos rendimentos isentos") + Zeros(56) +
           CentsField(subjectTotal + exemptTotal, 16, "total dos rendimentos") + CentsField(irsTotal, 15, "total de IRS retido") +
           CentsField(ssTotal, 15, "total de contribuições obrigatórias") + CentsField(unionTotal, 15, "total de quotizações sindicais") +
           CentsField(surtaxTotal, 15, "total da sobretaxa") + Blanks(22) + kCrLf;

    Currency dAmount, dIrs, dSs, dUnion, dSurtax;
    long long seq = 0;
    for (const auto& r : in.rows) {
        if (!IsValidNif(r.nif, "PT")) {
            o.warnings.push_back(DmrNifWarning(r.employee, r.name));
            o.nifError = true;
        }
        // The employee's NIF is written as stored, but never wider than its field.
        const std::string nif = Exact(r.nif, 9, fmt::format("NIF do funcionário Nº {}", r.employee));
        auto detail = [&](Currency amount, const std::string& type, bool subject) {
            ++seq;
            const Currency irs = subject ? C(r.irs) : Currency();
            const Currency ss = subject ? C(r.segSocial) : Currency();
            const Currency uni = subject ? C(r.sindicato) : Currency();
            const Currency sur = subject ? C(r.sobretaxa) : Currency();
            const std::string who = fmt::format(" (funcionário Nº {})", r.employee);
            out += "006" + Counter(seq, 7, "número de sequência") + nif + Zeros(14) + "0000" + CentsField(amount, 14, "rendimento" + who) +
                   Cut(type, 3) + in.region + CentsField(irs, 13, "IRS retido" + who) +
                   CentsField(ss, 13, "contribuições obrigatórias" + who) +
                   (ss.roundedCents() > 0 ? std::string("500715505") : Zeros(9)) + Zeros(9) + Zeros(9) +
                   CentsField(uni, 13, "quotizações sindicais" + who) + CentsField(sur, 13, "sobretaxa" + who) + Blanks(37) + kCrLf;
            dAmount += amount;
            dIrs += irs;
            dSs += ss;
            dUnion += uni;
            dSurtax += sur;
        };
        const Currency subject = SubjectIncome(r);
        if (subject > Currency()) detail(subject, r.tipoRend, true);
        if (C(r.alimentacaoIse) > Currency()) detail(C(r.alimentacaoIse), "A21", false);
        if (C(r.ajudaCustoIse) > Currency()) detail(C(r.ajudaCustoIse), "A22", false);
        if (C(r.outrosAboRegIse) > Currency()) detail(C(r.outrosAboRegIse), "A23", false);
    }
    o.detailRecords = static_cast<int>(seq);
    out += "009" + Zeros(15) + CentsField(dAmount, 16, "total dos registos de detalhe") + CentsField(dIrs, 15, "total de IRS dos detalhes") +
           CentsField(dSs, 15, "total de contribuições dos detalhes") + CentsField(dUnion, 15, "total de quotizações dos detalhes") +
           CentsField(dSurtax, 15, "total da sobretaxa dos detalhes") + Counter(seq + 2, 7, "número de registos") + Blanks(71) + kCrLf;
    out += "099" + Counter(seq + 4, 9, "número de registos") + Blanks(160) + kCrLf;
    out += "999" + Counter(seq + 6, 9, "número de registos") + Blanks(160) + kCrLf;
    return o;
}

} // namespace tavernix::statutory
