#include "statutory/StaffTables.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "base/CheckDigits.h"
#include "base/CountryCodes.h"
#include "base/Helpers.h"
#include "base/MoneyText.h"
#include "base/UserError.h"
#include "statutory/RecordText.h"
#include "statutory/XmlWriter.h"

namespace tavernix::statutory {

static_assert(SumOfWidths<2, 100, 9, 9, 9, 60>() == 189);                                        // 00
static_assert(SumOfWidths<2, 9, 4, 40, 20, 7, 20, 9, 9, 60, 6, 9, 4, 12, 4, 4, 4, 12>() == 235); // 10
static_assert(SumOfWidths<2, 4, 60, 40, 20, 7, 20, 9, 9, 60, 6, 11, 5, 5>() == 258);             // 20
static_assert(SumOfWidths<2, 4, 5, 2, 8, 6, 5>() == 32);                                         // 30
static_assert(SumOfWidths<2, 4, 5, 2, 40, 6, 6, 6, 8, 8, 8, 8, 3, 3, 3, 1, 5, 6, 3, 3, 1, 1, 1, 1, 1, 11>() ==
              146); // 40

std::string StaffTablesFileName(const std::string& companyCode, const std::string& companyNif, int year) {
    return fmt::format("QP_{}_{}_{}.xml", companyCode, companyNif, year);
}

std::string NumberText(double v) {
    if (!std::isfinite(v)) return {};
    if (v == 0) return "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

namespace {

// A value of blanks only is left out like an empty one: the portal rejects empty elements.
std::string Value(std::string_view v) {
    return Trim(v).empty() ? std::string() : std::string(v);
}

std::string Attr(const char* table) {
    return fmt::format(" tbl=\"{}\"", table);
}

bool PromotionShown(const QpWorker& w) {
    return !w.ultp.isNull() && (w.coni.isNull() || !(w.ultp < w.coni));
}

const QpEstablishment& EstablishmentOf(const QpInput& in, int code, QpEstablishment& fallback) {
    auto it = in.establishments.find(code);
    if (it != in.establishments.end()) return it->second;
    fallback = QpEstablishment{};
    fallback.code = code;
    return fallback;
}

// Characters from..to (1-based, inclusive) of a text, counted in characters.
std::string Mid(std::string_view text, std::size_t from, std::size_t to) {
    const std::string head = Utf8Left(text, to);
    const std::size_t skip = from - 1;
    const std::size_t len = Utf8Length(head);
    if (len <= skip) return {};
    // Drop the first `skip` characters.
    std::size_t i = 0, chars = 0;
    while (i < head.size() && chars < skip) {
        const auto c = static_cast<unsigned char>(head[i]);
        i += c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        ++chars;
    }
    return head.substr(i);
}

std::string Postal7(std::string_view codp) {
    return Cut(Mid(codp, 1, 4) + Mid(codp, 6, 8), 7);
}
std::string PostalPlace(std::string_view codp) {
    return Padded(Mid(codp, 10, 24), 20);
}

std::string EstablishmentNumber(int code) {
    return Counter(code - 1, 4, fmt::format("número do estabelecimento {}", code));
}

std::string YearMonth(const Date& d) {
    return d.isNull() ? std::string("000000") : fmt::format("{:04}{:02}", d.year(), d.month());
}

} // namespace

namespace {

// A code of one of the report's tables: empty when not filled in, and the zeros the tables
// are installed with are not a code either.
std::string CodeOf(std::string_view stored) {
    const std::string t = Trim(stored);
    return t.find_first_not_of('0') == std::string::npos ? std::string() : t;
}

// The legal form is kept as "code - description" in the company's text field: the code is
// what comes before the first blank or dash, if it looks like one.
std::string LegalFormCode(std::string_view juri) {
    const std::string t = Trim(juri);
    const auto end = t.find_first_of(" -");
    const std::string code = t.substr(0, end);
    if (code.empty() || code.size() > 4) return {};
    for (char c : code)
        if (!std::isalnum(static_cast<unsigned char>(c))) return {};
    return code;
}

std::string CaeOf(std::string_view prin) {
    const std::string t = Trim(prin);
    const std::string cae = t.substr(0, 5);
    return cae.size() == 5 && IsAllDigits(cae) && (t.size() == 5 || !std::isdigit(static_cast<unsigned char>(t[5])))
               ? cae
               : std::string();
}

std::string YearMonthIso(const Date& d) {
    return d.isNull() ? std::string() : fmt::format("{:04}-{:02}", d.year(), d.month());
}

// Normal weekly hours as hours and tenths, in half hours ("40" -> "400"); nothing when the
// contract's hours do not fit the report's form.
std::string WeeklyHours(double hours) {
    const long long tenths = std::llround(hours * 10);
    if (tenths <= 0 || tenths > 500 || tenths % 5 != 0) return {};
    return fmt::format("{:03}", tenths);
}

std::string WholeHours(double h) {
    return fmt::format("{}", std::clamp(std::llround(h), 0LL, 999LL));
}

int HeadOffice(const QpInput& in) {
    return in.establishments.empty() ? 1 : in.establishments.begin()->first;
}

// The establishments of the document: every one the company has, and any a worker names.
std::vector<int> EstablishmentCodes(const QpInput& in) {
    std::vector<int> codes;
    for (const auto& [code, e] : in.establishments)
        codes.push_back(code);
    for (const auto& w : in.workers)
        if (std::find(codes.begin(), codes.end(), w.establishment) == codes.end()) codes.push_back(w.establishment);
    std::sort(codes.begin(), codes.end());
    return codes;
}

// The stored code in capitals; a record from before the field existed is Portuguese.
std::string NationalityOf(const QpWorker& w) {
    std::string code = Trim(w.nationality);
    for (char& c : code)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return code.empty() ? std::string("PT") : code;
}

} // namespace

std::vector<std::string> StaffTablesControlCharacterWarnings(const QpInput& in) {
    std::vector<std::string> out;
    if (HasControlCharacters(in.company.name))
        out.push_back("Firma: o nome tem caracteres de controlo (tabulação, mudança de linha), que os ficheiros "
                      "escrevem sem eles; corrija a ficha da firma.");
    for (const auto& w : in.workers)
        for (const auto& [text, field] : {std::pair{&w.name, "o nome"}, std::pair{&w.niss, "o NISS"}})
            if (HasControlCharacters(*text))
                out.push_back(EmployeeProblem(w.employee, Printable(w.name),
                                              std::string(field) +
                                                  " tem caracteres de controlo (tabulação, mudança de linha), que "
                                                  "os ficheiros escrevem sem eles; corrija a ficha do funcionário."));
    return out;
}

std::vector<std::string> StaffTablesMissingData(const QpInput& in) {
    std::vector<std::string> p;
    const auto& f = in.company;
    if (in.workers.empty())
        p.push_back(fmt::format("Não há trabalhadores com remunerações em outubro de {}: não há Quadros de Pessoal a "
                                "entregar para esse ano.",
                                in.year));
    if (Trim(f.name).empty()) p.push_back("Firma: falta o nome (ficha da firma).");
    if (LegalFormCode(f.juri).empty())
        p.push_back(
            "Firma: a natureza jurídica deve começar pelo código da tabela do Relatório Único (ficha da firma).");
    if (CaeOf(f.prin).empty())
        p.push_back("Firma: o código CAE (5 algarismos) não está no campo da actividade principal (ficha da firma).");
    for (const auto& w : in.workers) {
        auto need = [&](bool ok, const char* what) {
            if (!ok) p.push_back(EmployeeProblem(w.employee, w.name, what));
        };
        need(!Trim(w.name).empty(), "falta o nome (ficha do funcionário).");
        need(IsValidNiss(Trim(w.niss)),
             "o número de identificação da Segurança Social está em falta ou é inválido (ficha do funcionário).");
        need(w.sexo == "M" || w.sexo == "F", "falta o sexo (ficha do funcionário).");
        need(IsIsoCountryCode(NationalityOf(w)),
             "a nacionalidade não é um código de país ISO de duas letras (ficha do funcionário).");
        need(!w.nasc.isNull(), "falta a data de nascimento (ficha do funcionário).");
        need(!w.coni.isNull(), "falta a data de admissão (ficha do funcionário).");
        need(!CodeOf(w.pensionRegime).empty(),
             "o regime do funcionário não tem o código do regime de reforma (tabela de regimes).");
        need(!CodeOf(w.situCode).empty(), "falta a situação na profissão (ficha do funcionário).");
        need(!CodeOf(w.profCode).empty(),
             "a profissão não tem o código para os Quadros de Pessoal (tabela de profissões).");
        need(!CodeOf(w.irct).empty(), "falta o instrumento de regulamentação colectiva (ficha do funcionário).");
        need(!CodeOf(w.cateCode).empty(),
             "a categoria não tem o código para os Quadros de Pessoal (tabela de categorias).");
        need(!CodeOf(w.qualificationLevel).empty(),
             "a categoria não tem o nível de qualificação (tabela de categorias).");
    }
    return p;
}

std::string BuildStaffTablesXml(const QpInput& in) {
    const std::string root = fmt::format(
        "<relatorio_unico XML_DATA=\"3.2.13\" xmlns=\"{0}\" xmlns:t=\"{1}\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"{0} relatorio-qp-3.2.13.xsd {1} tipos-comuns-1.3.13.xsd {2} anexo-qp-1.3.13.xsd\">",
        kRuNamespace, kTiposComunsNamespace, kAnexoQpNamespace);
    XmlWriter x("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", root);
    x.OpenTag(1, "header");
    x.OpenTag(2, "aplicacao");
    x.WriteElement(3, "nome", true, "", "Gestão de Pessoal Tavernix");
    x.WriteElement(3, "versao", true, "", in.versionText);
    x.WriteElement(3, "empresa", true, "", "Drumlin, Lda.");
    x.CloseTag(2, "aplicacao");
    x.CloseTag(1, "header");
    x.OpenTag(1, "body");
    x.OpenTag(2, "anexos");
    x.OpenTag(3, fmt::format("anexo_qp xmlns=\"{}\" XML_DATA=\"1.3.13\" ano=\"{:04}\" entidade=\"1\"",
                             kAnexoQpNamespace, in.year));
    const auto& f = in.company;
    const std::string companyCae = CaeOf(f.prin);
    // The people at service are at least the workers listed: a count left at 0 in the company
    // file is not a company without people.
    const auto people = [](double stored, std::size_t listed) {
        return fmt::format("{}", std::max<long long>(std::llround(stored), static_cast<long long>(listed)));
    };
    x.WriteElement(4, "nome_entidade", true, "", Value(Utf8Left(Trim(Printable(f.name)), 70)));
    x.WriteElement(4, "total_pess_servico_31Out", true, "", people(f.npes, in.workers.size()));
    x.WriteElement(4, "cae_31Out", true, Attr("RU_CAE_5DIG"), companyCae);
    x.WriteElement(4, "natJur_31Out", true, Attr("RU_NATJUR"), LegalFormCode(f.juri));
    x.OpenTag(4, "estabs");
    const int headOffice = HeadOffice(in);
    QpEstablishment fallback;
    for (int code : EstablishmentCodes(in)) {
        const auto& e = EstablishmentOf(in, code, fallback);
        std::vector<const QpWorker*> workers;
        for (const auto& w : in.workers)
            if (w.establishment == code) workers.push_back(&w);
        x.OpenTag(5, fmt::format("estab id=\"{}\" sede=\"{}\"", code, code == headOffice ? "S" : "N"));
        x.WriteElement(6, "pess_servico_31Out", true, "", people(e.npes, workers.size()));
        const std::string cae = CaeOf(e.prin);
        x.WriteElement(6, "cae_31Out", true, Attr("RU_CAE_5DIG"), cae.empty() ? companyCae : cae);
        if (!workers.empty()) x.OpenTag(6, "trabalhadores");
        for (const QpWorker* wp : workers) {
            const QpWorker& w = *wp;
            x.OpenTag(7, "trabalhador");
            x.WriteElement(8, "nome", true, "", Value(Utf8Left(Trim(Printable(w.name)), 70)));
            x.WriteElement(8, "ident_reg_apli", true, Attr("RU_REREAP"), CodeOf(w.pensionRegime));
            x.WriteElement(8, "niss", true, "", Value(Trim(Printable(w.niss))));
            x.WriteElement(8, "sexo", true, Attr("RU_SX"), w.sexo == "M" ? "1" : "2");
            x.WriteElement(8, "data_nasc", true, "", YearMonthIso(w.nasc));
            x.WriteElement(8, "data_entr_emp", true, "", YearMonthIso(w.coni));
            if (PromotionShown(w)) x.WriteElement(8, "data_ult_prom", true, "", YearMonthIso(w.ultp));
            x.WriteElement(8, "tipo_contr", true, Attr("RU_TIPCON"), Value(w.contract));
            x.WriteElement(8, "nacionalidade", true, Attr("RU_CODPAIS"), NationalityOf(w));
            x.WriteElement(8, "habil_lit", true, Attr("RU_HABLIT"), CodeOf(w.habiCode));
            x.WriteElement(8, "sit_prof", true, Attr("RU_SITPROF"), CodeOf(w.situCode));
            x.WriteElement(8, "profissao", true, Attr("RU_CPP"), CodeOf(w.profCode));
            x.WriteElement(8, "irct", true, Attr("RU_IRCT"), CodeOf(w.irct));
            x.WriteElement(8, "aplic_irct", true, Attr("RU_APLICIRCT"), "05");
            x.WriteElement(8, "cat_prof", true, Attr("RU_CATPROF"), CodeOf(w.cateCode));
            x.WriteElement(8, "nivel_qual", true, Attr("RU_NVLQLF"), CodeOf(w.qualificationLevel));
            x.WriteElement(8, "rdt", true, Attr("RU_RG_DU_TRB"), "1");
            x.WriteElement(8, "pnt", true, "", WeeklyHours(w.hors));
            x.WriteElement(8, "dur_temp_trab", true, Attr("RU_DU_TMP_TRB"), "10");
            x.WriteElement(8, "org_temp_trab", true, Attr("RU_ORG_TMP_TRB"), "1");
            x.WriteElement(8, "rem_paga_Out", true, "", FormatPlain(w.vBase));
            x.WriteElement(8, "horas_remun_Out", true, "", WholeHours(w.hNorm));
            // Each allowance in its own element: the meal allowance is asked for apart, seniority
            // and the other regular allowances together.
            if (w.vMeal > 0) x.WriteElement(8, "sub_ref_Out", true, "", FormatPlain(w.vMeal));
            if (w.vDiut + w.vRegu > 0) x.WriteElement(8, "out_sub_Out", true, "", FormatPlain(w.vDiut + w.vRegu));
            x.WriteElement(8, "prest_ir_Out", true, "", FormatPlain(w.vIrre));
            x.WriteElement(8, "r_supl_Out", true, "", FormatPlain(w.vExtr));
            x.WriteElement(8, "horas_supl_Out", true, "", WholeHours(w.hExtr));
            x.CloseTag(7, "trabalhador");
        }
        if (!workers.empty()) x.CloseTag(6, "trabalhadores");
        x.CloseTag(5, "estab");
    }
    x.CloseTag(4, "estabs");
    x.CloseTag(3, "anexo_qp");
    x.CloseTag(2, "anexos");
    x.CloseTag(1, "body");
    x.CloseTag(0, "relatorio_unico");
    return x.text();
}

char WorkerSituation(const QpWorker& w) {
    // Amounts are compared as the record writes them, in cents: a seniority payment of 0.50
    // is a payment, and a worker who got one is not "without pay".
    auto cents = [](double v) { return std::round(v * 100); };
    const bool noPay = cents(w.vBase) < 1 && cents(w.vDiut) < 1 && cents(w.vExtr) < 1 && cents(w.vIrre) < 1;
    if (w.vBase > 0 && w.hNorm > 0 && w.hFalt > 0) return '1';
    if (noPay && w.hNorm < 1 && w.hExtr < 1) return '2';
    if (cents(w.vBase) < 1 && w.hNorm < 1 && (w.vDiut > 0 || w.vExtr > 0 || w.vIrre > 0)) return '3';
    return '0';
}

std::string BuildStaffTablesText(const QpInput& in) {
    const auto& f = in.company;
    std::string out;
    out.reserve(160 * (in.workers.size() + 8));
    out += "00" + Padded(f.contacto, 100) + Cut(f.telf, 9) + "000000000" + "000000000" + Padded(f.email, 60) + kCrLf;
    out += "10" + Padded(f.nfiscal, 9) + Counter(in.year, 4, "ano") + Padded(f.mora, 40) + Padded(f.loca, 20) +
           Postal7(f.codp) + PostalPlace(f.codp) + Cut(f.telf, 9) + "000000000" + Padded(f.email, 60) +
           Padded(f.codDisConFre, 6) + "000000000" + Counter(f.anoc, 4, "ano de constituição") +
           RoundedDigits(f.capi * 100, 12, "capital social") + RoundedDigits(f.capiN * 10, 4, "capital nacional") +
           RoundedDigits(f.capiE * 10, 4, "capital estrangeiro") + RoundedDigits(f.capiP * 10, 4, "capital público") +
           RoundedDigits(f.vend * 100, 12, "volume de vendas") + kCrLf;

    QpEstablishment fallback;
    // Establishments and agreements. The last agreement is deliberately not reset when the
    // establishment changes: that is how the layout expects consecutive establishments of one
    // agreement to be declared.
    bool first = true;
    int lastEsta = 0;
    std::string lastIrct;
    for (const auto& w : in.workers) {
        const auto& e = EstablishmentOf(in, w.establishment, fallback);
        if (first || w.establishment != lastEsta) {
            out += "20" + EstablishmentNumber(w.establishment) + Padded(e.nome, 60) + Padded(e.mora, 40) +
                   Padded(e.loca, 20) + Postal7(e.codp) + PostalPlace(e.codp) + Cut(e.telf, 9) + "000000000" +
                   Padded(f.email, 60) + Cut(e.codDisConFre, 6) + Cut(e.ncontrib, 11) + Cut(e.prin, 5) +
                   RoundedDigits(e.npes, 5, "pessoas ao serviço do estabelecimento") + kCrLf;
        }
        if (first || w.irct != lastIrct) {
            out += "30" + EstablishmentNumber(w.establishment) + Cut(w.irct, 5) + "00" + "00000000" + "000000" +
                   RoundedDigits(e.npes, 5, "pessoas ao serviço do estabelecimento") + kCrLf;
            lastIrct = w.irct;
        }
        lastEsta = w.establishment;
        first = false;
    }

    int number = 0;
    first = true;
    for (const auto& w : in.workers) {
        if (first || w.establishment != lastEsta || w.irct != lastIrct) number = 0;
        number = number >= 99 ? 1 : number + 1;
        const std::string who = fmt::format(" (funcionário Nº {})", w.employee);
        out += "40" + EstablishmentNumber(w.establishment) + Cut(w.irct, 5) +
               Counter(number, 2, "número do trabalhador") + Cut(w.name, 40) + YearMonth(w.nasc) + YearMonth(w.coni) +
               (PromotionShown(w) ? YearMonth(w.ultp) : "000000") +
               RoundedDigits(w.vBase * 100, 8, "remuneração base" + who) +
               RoundedDigits((w.vDiut + w.vRegu + w.vMeal) * 100, 8, "diuturnidades e prestações regulares" + who) +
               RoundedDigits(w.vExtr * 100, 8, "trabalho suplementar" + who) +
               RoundedDigits(w.vIrre * 100, 8, "prestações irregulares" + who) +
               RoundedDigits(w.hNorm, 3, "horas normais" + who) +
               RoundedDigits(w.hExtr, 3, "horas suplementares" + who) +
               RoundedDigits(w.hors * 10, 3, "horas por semana" + who) + WorkerSituation(w) + Cut(w.cateCode, 5) +
               Cut(w.profCode, 6) + Cut(w.habiCode, 3) + "000" + "0" + Cut(w.situCode, 1) +
               (w.situCode == "1" ? std::string("0") : Cut(w.contract, 1)) + "1" + (w.sexo == "M" ? "1" : "2") +
               "00000000000" + kCrLf;
        lastEsta = w.establishment;
        lastIrct = w.irct;
        first = false;
    }
    return out;
}

} // namespace tavernix::statutory
