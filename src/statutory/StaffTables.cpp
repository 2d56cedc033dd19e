#include "statutory/StaffTables.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "base/Helpers.h"
#include "base/UserError.h"
#include "statutory/RecordText.h"
#include "statutory/XmlWriter.h"

namespace tavernix::statutory {

static_assert(SumOfWidths<2, 100, 9, 9, 9, 60>() == 189);                                                     // 00
static_assert(SumOfWidths<2, 9, 4, 40, 20, 7, 20, 9, 9, 60, 6, 9, 4, 12, 4, 4, 4, 12>() == 235);               // 10
static_assert(SumOfWidths<2, 4, 60, 40, 20, 7, 20, 9, 9, 60, 6, 11, 5, 5>() == 258);                           // 20
static_assert(SumOfWidths<2, 4, 5, 2, 8, 6, 5>() == 32);                                                       // 30
static_assert(SumOfWidths<2, 4, 5, 2, 40, 6, 6, 6, 8, 8, 8, 8, 3, 3, 3, 1, 5, 6, 3, 3, 1, 1, 1, 1, 1, 11>() == 146); // 40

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

std::string IsoDate(const Date& d) { return d.isNull() ? std::string() : d.toIso(); }

// A value of blanks only is left out like an empty one: the portal rejects empty elements.
std::string Value(std::string_view v) { return Trim(v).empty() ? std::string() : std::string(v); }

std::string Attr(const char* table) { return fmt::format(" tbl=\"{}\"", table); }

bool PromotionShown(const QpWorker& w) { return !w.ultp.isNull() && (w.coni.isNull() || !(w.ultp < w.coni)); }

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

std::string Postal7(std::string_view codp) { return Cut(Mid(codp, 1, 4) + Mid(codp, 6, 8), 7); }
std::string PostalPlace(std::string_view codp) { return Padded(Mid(codp, 10, 24), 20); }

std::string EstablishmentNumber(int code) { return Counter(code - 1, 4, fmt::format("número do estabelecimento {}", code)); }

std::string YearMonth(const Date& d) { return d.isNull() ? std::string("000000") : fmt::format("{:04}{:02}", d.year(), d.month()); }

} // namespace

std::string BuildStaffTablesXml(const QpInput& in) {
    const std::string root = fmt::format(
        "<relatorio_unico XML_DATA=\"3.2.0\" xmlns=\"{0}\" xmlns:t=\"{1}\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"{0} relatorio-qp-3.2.xsd {1} tipos-comuns-1.3.xsd {2} anexo-qp-1.3.xsd \">",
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
    x.OpenTag(3, fmt::format("anexo_qp xmlns=\"{}\"\tXML_DATA=\"1.3.1\"\tano=\"{:04}\"\tentidade=\"1\"", kAnexoQpNamespace, in.year));
    const auto& f = in.company;
    x.WriteElement(4, "nome_entidade", true, "", Value(f.name));
    x.WriteElement(4, "total_pess_servico_31Out", true, "", NumberText(f.npes));
    x.WriteElement(4, "cae_31Out", true, Attr("RU_CAE_5DIG"), Value(Cut(f.prin, 5)));
    x.WriteElement(4, "natJur_31Out", true, Attr("RU_NATJUR"), Value(Cut(f.juri, 2)));
    x.OpenTag(4, "estabs");
    bool open = false;
    int lastEsta = 0;
    QpEstablishment fallback;
    for (const auto& w : in.workers) {
        if (!open || w.establishment != lastEsta) {
            if (open) {
                x.CloseTag(6, "trabalhadores");
                x.CloseTag(5, "estab");
            }
            const auto& e = EstablishmentOf(in, w.establishment, fallback);
            x.OpenTag(5, "estab id=\"1\" sede=\"S\"");
            x.WriteElement(6, "pess_servico_31Out", true, "", NumberText(e.npes));
            x.WriteElement(6, "cae_31Out", true, Attr("RU_CAE_5DIG"), Value(Cut(e.prin, 5)));
            x.OpenTag(6, "trabalhadores");
            open = true;
            lastEsta = w.establishment;
        }
        x.OpenTag(7, "trabalhador");
        x.WriteElement(8, "nome", true, "", Value(w.name));
        x.WriteElement(8, "niss", true, "", Value(w.niss));
        x.WriteElement(8, "sexo", true, Attr("RU_SX"), w.sexo == "M" ? "1" : "2");
        x.WriteElement(8, "data_nasc", true, "", IsoDate(w.nasc));
        x.WriteElement(8, "data_entr_emp", true, "", IsoDate(w.coni));
        if (PromotionShown(w)) x.WriteElement(8, "data_ult_prom", true, "", IsoDate(w.ultp));
        x.WriteElement(8, "tipo_contr", true, Attr("RU_TIPCON"), Value(w.contract));
        x.WriteElement(8, "nacionalidade", true, Attr("RU_CODPAIS"), "PT");
        x.WriteElement(8, "habil_lit", true, Attr("RU_HABLIT"), Value(w.habiCode));
        x.WriteElement(8, "sit_prof", true, Attr("RU_SITPROF"), Value(w.situCode));
        x.WriteElement(8, "profissao", true, Attr("RU_CPP"), Value(w.profCode));
        x.WriteElement(8, "irct", true, Attr("RU_IRCT"), Value(w.irct));
        x.WriteElement(8, "aplic_irct", true, Attr("RU_APLICIRCT"), "05");
        x.WriteElement(8, "cat_prof", true, Attr("RU_CATPROF"), Value(w.cateCode));
        x.WriteElement(8, "rdt", true, Attr("RU_RG_DU_TRB"), "1");
        x.WriteElement(8, "pnt", true, "", NumberText(w.hors));
        x.WriteElement(8, "dur_temp_trab", true, Attr("RU_DU_TMP_TRB"), "10");
        x.WriteElement(8, "org_temp_trab", true, Attr("RU_ORG_TMP_TRB"), "1");
        x.WriteElement(8, "rem_paga_Out", true, "", NumberText(w.vBase));
        x.WriteElement(8, "prest_ir_Out", true, "", NumberText(w.vIrre));
        x.WriteElement(8, "r_supl_Out", true, "", NumberText(w.vExtr));
        x.WriteElement(8, "horas_supl_Out", true, "", NumberText(w.hExtr));
        x.CloseTag(7, "trabalhador");
    }
    if (open) {
        x.CloseTag(6, "trabalhadores");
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
    out += "10" + Padded(f.nfiscal, 9) + Counter(in.year, 4, "ano") + Padded(f.mora, 40) + Padded(f.loca, 20) + Postal7(f.codp) +
           PostalPlace(f.codp) + Cut(f.telf, 9) + "000000000" + Padded(f.email, 60) + Padded(f.codDisConFre, 6) + "000000000" +
           Counter(f.anoc, 4, "ano de constituição") + RoundedDigits(f.capi * 100, 12, "capital social") +
           RoundedDigits(f.capiN * 10, 4, "capital nacional") + RoundedDigits(f.capiE * 10, 4, "capital estrangeiro") +
           RoundedDigits(f.capiP * 10, 4, "capital público") + RoundedDigits(f.vend * 100, 12, "volume de vendas") + kCrLf;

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
            out += "20" + EstablishmentNumber(w.establishment) + Padded(e.nome, 60) + Padded(e.mora, 40) + Padded(e.loca, 20) +
                   Postal7(e.codp) + PostalPlace(e.codp) + Cut(e.telf, 9) + "000000000" + Padded(f.email, 60) + Cut(e.codDisConFre, 6) +
                   Cut(e.ncontrib, 11) + Cut(e.prin, 5) + RoundedDigits(e.npes, 5, "pessoas ao serviço do estabelecimento") + kCrLf;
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
        out += "40" + EstablishmentNumber(w.establishment) + Cut(w.irct, 5) + Counter(number, 2, "número do trabalhador") +
               Padded(w.name, 40) + YearMonth(w.nasc) + YearMonth(w.coni) + (PromotionShown(w) ? YearMonth(w.ultp) : "000000") +
               RoundedDigits(w.vBase * 100, 8, "remuneração base" + who) +
               RoundedDigits((w.vDiut + w.vRegu) * 100, 8, "diuturnidades e prestações regulares" + who) +
               RoundedDigits(w.vExtr * 100, 8, "trabalho suplementar" + who) + RoundedDigits(w.vIrre * 100, 8, "prestações irregulares" + who) +
               RoundedDigits(w.hNorm, 3, "horas normais" + who) + RoundedDigits(w.hExtr, 3, "horas suplementares" + who) +
               RoundedDigits(w.hors * 10, 3, "horas por semana" + who) + WorkerSituation(w) + Cut(w.cateCode, 5) + Cut(w.profCode, 6) +
               Cut(w.habiCode, 3) + "000" + "0" + Cut(w.situCode, 1) +
               (w.situCode == "1" ? std::string("0") : Cut(w.contract, 1)) + "1" + (w.sexo == "M" ? "1" : "2") +
               "00000000000" + kCrLf;
        lastEsta = w.establishment;
        lastIrct = w.irct;
        first = false;
    }
    return out;
}

} // namespace tavernix::statutory
