#include "statutory/DmrFile.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/Currency.h"
#include "base/Helpers.h"
#include "base/MoneyText.h"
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

std::string IncomeLocation(int zone, bool abroad, const std::string& fallback) {
    if (abroad) return "E ";
    switch (zone) {
    case 1:
        return "C ";
    case 2:
        return "RA";
    case 3:
        return "RM";
    default:
        return fallback;
    }
}

std::string DmrNifWarning(int employee, const std::string& name) {
    return fmt::format(
        "Funcionário Nº {} - {}\r\n\r\nO NIF do funcionário não está preenchido ou está incorrecto.\r\n\r\n"
        "Corrija o erro e volte a criar o ficheiro.\r\n\r\nSe não corrigir o erro, o ficheiro não será validado na AT.",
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

struct Detail {
    std::string type;
    Group group;
    Sums sums;
};

// The lines of one employee, in the order the declaration lists them, each with the
// withholding and contributions of the income it stands for: a subsidy's own IRS on its A3 or
// A4 line, the rest of the month on the ordinary pay. A worker under the young people's regime
// declares the ordinary pay under A68, whole, the exempt part included (the tax authority's
// instructions for that code). A line of no income carries nothing: what it would have
// carried goes to the first line of subject income.
std::vector<Detail> DetailsOf(const DmrRow& r) {
    const Currency ordinary =
        C(r.vencimento) + C(r.alimentacaoSuj) + C(r.ajudaCustoSuj) + C(r.outrosAboRegSuj) + C(r.outros);
    const bool young = C(r.irsJovem) > Currency();
    const std::vector<Detail> all{
        {young ? "A68" : r.tipoRend, Subject, {ordinary, {}, {}, {}, {}}},
        {"A3", Subject, {C(r.subsidioFerias), C(r.irsFerias), C(r.segSocialFerias), {}, {}}},
        {"A4", Subject, {C(r.subsidioNatal), C(r.irsNatal), C(r.segSocialNatal), {}, {}}},
        {"A21", NotSubject, {C(r.alimentacaoIse), {}, {}, {}, {}}},
        {"A22", NotSubject, {C(r.ajudaCustoIse), {}, {}, {}, {}}},
        {"A23", NotSubject, {C(r.outrosAboRegIse), {}, {}, {}, {}}},
    };
    Sums rest{{}, C(r.irs), C(r.segSocial), C(r.sindicato), C(r.sobretaxa)};
    std::vector<Detail> out;
    for (const auto& x : all) {
        if (x.sums.amount == Currency()) continue;
        rest.irs -= x.sums.irs;
        rest.ss -= x.sums.ss;
        out.push_back(x);
    }
    if (out.empty()) return out;
    auto carrier = std::find_if(out.begin(), out.end(), [](const Detail& x) { return x.group == Subject; });
    if (carrier == out.end()) carrier = out.begin();
    carrier->sums.add(rest);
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
        std::string location;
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
        const bool taxes = C(r.irs) != Currency() || C(r.segSocial) != Currency() || C(r.sindicato) != Currency() ||
                           C(r.sobretaxa) != Currency();
        if (details.empty()) {
            if (taxes)
                o.problems.push_back(EmployeeProblem(r.employee, r.name,
                                                     "tem IRS, contribuições ou quotizações no mês mas nenhum "
                                                     "rendimento a que as ligar."));
            continue;
        }
        if (C(r.segSocial) != Currency() && NifDigits(r.contributionEntity).empty())
            o.problems.push_back(
                EmployeeProblem(r.employee, r.name,
                                "o regime de Segurança Social não tem o NIPC da entidade que recebe as contribuições "
                                "(tabela de regimes)."));
        const std::string location = r.location.empty() ? in.region : r.location;
        if (location != "C " && location != "RA" && location != "RM" && location != "E ")
            o.problems.push_back(
                EmployeeProblem(r.employee, r.name, "o local de obtenção do rendimento é desconhecido (zona fiscal)."));
        for (auto& d : details) {
            // Corrections of earlier months of the year go as negative amounts; January has no
            // earlier month to correct, and the portal refuses them there.
            if (in.month == 1 && (d.sums.amount < Currency() || d.sums.irs < Currency() || d.sums.ss < Currency()))
                o.problems.push_back(EmployeeProblem(
                    r.employee, r.name,
                    fmt::format("a linha {} tem valores negativos ({} €), que a declaração de janeiro não aceita; "
                                "corrija o processamento.",
                                Trim(d.type), FormatAmount(d.sums.amount.toDouble(), 2))));
            groups[static_cast<std::size_t>(d.group)].add(d.sums);
            lines.push_back(Line{&r, std::move(d), location});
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
    const Date changed = in.changeDate.isNull() ? in.declarationDate : in.changeDate;
    out += "003" + taxOffice + (in.replacement ? "2" : "1") + "0" + (in.replacement ? DateDigits(changed) : Zeros(8)) +
           NifDigits(in.nifToc) + NifDigits(in.nifRep) + (reason.empty() ? Blanks(2) : reason) +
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
        const Sums& sums = l.detail.sums;
        const std::string entity = sums.ss != Currency() ? NifDigits(r.contributionEntity) : Zeros(9);
        out += "006" + Counter(seq, 7, "número de sequência") + NifDigits(r.nif) +
               SignedCents(Currency(), 15, "rendimentos de anos anteriores") + "0000" +
               SignedCents(sums.amount, 15, "rendimento" + who) + Cut(l.detail.type, 3) + l.location +
               SignedCents(sums.irs, 14, "IRS retido" + who) +
               SignedCents(sums.ss, 14, "contribuições obrigatórias" + who) + entity + Zeros(9) + Zeros(9) +
               SignedCents(sums.uni, 14, "quotizações sindicais" + who) +
               SignedCents(sums.surtax, 14, "sobretaxa" + who) + Blanks(31) + kCrLf;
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
