#include "statutory/DmrFile.h"

#include <array>

#include <fmt/format.h>

#include "base/Currency.h"
#include "base/Helpers.h"
#include "base/UserError.h"
#include "statutory/RecordText.h"

namespace tavernix::statutory {

static_assert(SumOfWidths<10, 8, 154>() == kDmrRecordLength);                                            // 001
static_assert(SumOfWidths<9, 9, 4, 2, 3, 145>() == kDmrRecordLength);                                    // 002
static_assert(SumOfWidths<3, 4, 1, 1, 8, 9, 9, 2, 8, 8, 119>() == kDmrRecordLength);                     // 003
static_assert(SumOfWidths<3, 16, 15, 15, 15, 15, 16, 15, 15, 15, 15, 17>() == kDmrRecordLength);         // 004
static_assert(SumOfWidths<3, 16, 15, 15, 15, 15, 17, 16, 16, 16, 16, 12>() == kDmrRecordLength);         // 005
static_assert(SumOfWidths<3, 7, 9, 15, 4, 15, 3, 2, 14, 14, 9, 9, 9, 14, 14, 31>() == kDmrRecordLength); // 006
static_assert(SumOfWidths<3, 16, 17, 16, 16, 16, 16, 7, 65>() == kDmrRecordLength);                      // 009
static_assert(SumOfWidths<3, 9, 160>() == kDmrRecordLength);                                             // 099, 999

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
    return fmt::format(
        "Funcionário Nº {} - {}\r\n\r\nO NIF do funcionário não está preenchido ou está incorrecto.\r\n\r\n"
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

Currency C(double v) {
    return Currency::fromDouble(v);
}

std::string Zeros(int n) {
    return std::string(static_cast<std::size_t>(n), '0');
}

// The summary of the declaration groups the detail lines by how the income is taxed.
enum Group { Subject = 0, Exempt = 1, NotSubject = 2 };

struct Detail {
    std::string type;
    Group group;
    Currency amount;
};

struct Sums {
    Currency amount, irs, ss, uni, surtax;
    void add(const Sums& o) {
        amount += o.amount;
        irs += o.irs;
        ss += o.ss;
        uni += o.uni;
        surtax += o.surtax;
    }
};

// The lines of one employee, in the order the declaration lists them. Income exempt under the
// young people's regime comes out of the ordinary pay first and then out of the subsidies.
std::vector<Detail> DetailsOf(const DmrRow& r) {
    Currency ordinary = C(r.vencimento) + C(r.alimentacaoSuj) + C(r.ajudaCustoSuj) + C(r.outrosAboRegSuj) + C(r.outros);
    Currency holiday = C(r.subsidioFerias), christmas = C(r.subsidioNatal);
    Currency young = C(r.irsJovem);
    if (young < Currency()) young = Currency();
    for (Currency* part : {&ordinary, &holiday, &christmas}) {
        const Currency taken = *part < young ? (*part > Currency() ? *part : Currency()) : young;
        *part -= taken;
        young -= taken;
    }
    const Currency exempt = C(r.irsJovem) - young; // what could be taken out of the subject income
    std::vector<Detail> d{{r.tipoRend, Subject, ordinary},
                          {"A3", Subject, holiday},
                          {"A4", Subject, christmas},
                          {"A68", Exempt, exempt},
                          {"A21", NotSubject, C(r.alimentacaoIse)},
                          {"A22", NotSubject, C(r.ajudaCustoIse)},
                          {"A23", NotSubject, C(r.outrosAboRegIse)}};
    std::vector<Detail> out;
    for (auto& x : d)
        if (x.amount > Currency()) out.push_back(std::move(x));
    return out;
}

bool FourDigits(const std::string& t) {
    return t.size() == 4 && IsAllDigits(t);
}

} // namespace

DmrOutput BuildDmrFile(const DmrInput& in) {
    if (in.region.size() != 2) throw UserError("Local de obtenção do rendimento inválido (use C, RA ou RM).");
    if (in.month < 1 || in.month > 12) throw UserError(fmt::format("Mês da declaração inválido: {}.", in.month));
    if (in.year < 1000 || in.year > 9999) throw UserError(fmt::format("Ano da declaração inválido: {}.", in.year));

    DmrOutput o;
    // What the portal refuses, found before a byte is laid out.
    if (NifDigits(in.companyNif).empty())
        o.problems.push_back("Firma: o NIF da empresa está em falta ou é inválido (ficha da firma).");
    const std::string taxOffice = Trim(in.taxOffice);
    if (!FourDigits(taxOffice))
        o.problems.push_back("Firma: o código do serviço de finanças está em falta ou não tem 4 algarismos (ficha do "
                             "estabelecimento sede).");
    if (NifDigits(in.nifToc).empty())
        o.problems.push_back("Firma: o NIF do contabilista certificado está em falta ou é inválido (ficha da firma).");
    if (NifDigits(in.nifRep).empty())
        o.problems.push_back("Firma: o NIF do representante legal está em falta ou é inválido (ficha da firma).");
    const std::string reason = Trim(in.impediment);
    if (!reason.empty()) {
        if (reason != "01" && reason != "02" && reason != "03" && reason != "04")
            o.problems.push_back(fmt::format("Justo impedimento: o motivo \"{}\" não existe (use 01 a 04).", reason));
        if (in.impedimentFrom.isNull()) o.problems.push_back("Justo impedimento: falta a data de ocorrência do facto.");
        if (reason == "03" && in.impedimentTo.isNull())
            o.problems.push_back("Justo impedimento: falta a data de cessação do facto.");
    }

    struct Line {
        const DmrRow* row;
        Detail detail;
        Sums sums;
    };
    std::vector<Line> lines;
    std::array<Sums, 3> groups{};
    for (const auto& r : in.rows) {
        if (NifDigits(r.nif).empty()) {
            o.warnings.push_back(DmrNifWarning(r.employee, r.name));
            o.problems.push_back(
                EmployeeProblem(r.employee, r.name, "o NIF está em falta ou é inválido (ficha do funcionário)."));
            o.nifError = true;
        }
        auto details = DetailsOf(r);
        if (details.empty()) continue;
        if (C(r.segSocial) > Currency() && NifDigits(r.contributionEntity).empty())
            o.problems.push_back(
                EmployeeProblem(r.employee, r.name,
                                "o regime de Segurança Social não tem o NIPC da entidade que recebe as contribuições "
                                "(tabela de regimes)."));
        // The withholdings and contributions of the month are declared once, on the
        // employee's first line of subject income (or the first line when there is none).
        std::size_t carrier = 0;
        for (std::size_t i = 0; i < details.size(); ++i)
            if (details[i].group == Subject) {
                carrier = i;
                break;
            }
        for (std::size_t i = 0; i < details.size(); ++i) {
            Line l{&r, details[i], {}};
            l.sums.amount = details[i].amount;
            if (i == carrier) {
                l.sums.irs = C(r.irs);
                l.sums.ss = C(r.segSocial);
                l.sums.uni = C(r.sindicato);
                l.sums.surtax = C(r.sobretaxa);
            }
            groups[static_cast<std::size_t>(details[i].group)].add(l.sums);
            lines.push_back(std::move(l));
        }
    }
    if (!o.problems.empty()) return o;

    Sums total;
    for (const auto& g : groups)
        total.add(g);
    auto five = [](const Sums& s, int first, int rest, const char* what) {
        return SignedCents(s.amount, first, fmt::format("valor dos rendimentos {}", what)) +
               SignedCents(s.irs, rest, fmt::format("retenção de IRS {}", what)) +
               SignedCents(s.ss, rest, fmt::format("contribuições obrigatórias {}", what)) +
               SignedCents(s.uni, rest, fmt::format("quotizações sindicais {}", what)) +
               SignedCents(s.surtax, rest, fmt::format("retenção da sobretaxa {}", what));
    };
    auto dateOrZeros = [](const Date& d) { return d.isNull() ? Zeros(8) : DateDigits(d); };

    std::string& out = o.text;
    out.reserve(176 * (lines.size() + 10));
    out += "001ASCII05" + DateDigits(in.declarationDate) + Blanks(154) + kCrLf;
    out += "002DMR-AT" + NifDigits(in.companyNif) + fmt::format("{:04}{:02}", in.year, in.month) + "EUR" + Blanks(145) +
           kCrLf;
    out += "003" + taxOffice + (in.replacement ? "2" : "1") + "0" + "00000000" + NifDigits(in.nifToc) +
           NifDigits(in.nifRep) + (reason.empty() ? Blanks(2) : reason) +
           (reason.empty() ? Zeros(8) : dateOrZeros(in.impedimentFrom)) +
           (reason.empty() ? Zeros(8) : dateOrZeros(in.impedimentTo)) + Blanks(119) + kCrLf;
    out += "004" + five(groups[Subject], 16, 15, "sujeitos") + five(groups[Exempt], 16, 15, "isentos") + Blanks(17) +
           kCrLf;
    out +=
        "005" + five(groups[NotSubject], 16, 15, "não sujeitos") + five(total, 17, 16, "(total)") + Blanks(12) + kCrLf;

    long long seq = 0;
    for (const auto& l : lines) {
        const DmrRow& r = *l.row;
        ++seq;
        const std::string who = fmt::format(" (funcionário Nº {})", r.employee);
        const std::string entity = l.sums.ss > Currency() ? NifDigits(r.contributionEntity) : Zeros(9);
        out += "006" + Counter(seq, 7, "número de sequência") + NifDigits(r.nif) +
               SignedCents(Currency(), 15, "rendimentos de anos anteriores") + "0000" +
               SignedCents(l.sums.amount, 15, "rendimento" + who) + Cut(l.detail.type, 3) + in.region +
               SignedCents(l.sums.irs, 14, "IRS retido" + who) +
               SignedCents(l.sums.ss, 14, "contribuições obrigatórias" + who) + entity + Zeros(9) + Zeros(9) +
               SignedCents(l.sums.uni, 14, "quotizações sindicais" + who) +
               SignedCents(l.sums.surtax, 14, "sobretaxa" + who) + Blanks(31) + kCrLf;
    }
    o.detailRecords = static_cast<int>(seq);
    out += "009" + SignedCents(Currency(), 16, "rendimentos de anos anteriores") +
           SignedCents(total.amount, 17, "total dos rendimentos") + SignedCents(total.irs, 16, "total de IRS") +
           SignedCents(total.ss, 16, "total de contribuições") + SignedCents(total.uni, 16, "total de quotizações") +
           SignedCents(total.surtax, 16, "total da sobretaxa") + Counter(seq + 2, 7, "número de registos") +
           Blanks(65) + kCrLf;
    out += "099" + Counter(seq + 4, 9, "número de registos") + Blanks(160) + kCrLf;
    out += "999" + Counter(seq + 6, 9, "número de registos") + Blanks(160) + kCrLf;
    return o;
}

} // namespace tavernix::statutory
