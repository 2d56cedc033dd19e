/*
 * Describes the main window's income-tax page and formats its cells. DescribeTaxTablePage picks
 * the older "irs" layout unless the 2023 switch is 1, and otherwise picks the mainland or Azores
 * 2023 table by zone; the Settings overload reads both values, each defaulting to 0. TaxTableRows
 * reads the chosen table ordered by CODI and ATE. FormatTaxTableCell renders a row's cell from the
 * column's format string and turns situation codes into text through OldSituationText or
 * Situation2023Text.
 */
#include "masterdata/TaxTablePages.h"

#include <fmt/format.h>

#include "base/Helpers.h"
#include "base/MoneyText.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "masterdata/TableAccess.h"

namespace tavernix::masterdata {

std::string OldSituationText(long long code) {
    static const char* texts[] = {"Não Casado",
                                  "Casado - 1 Titular",
                                  "Casado - 2 Titulares",
                                  "Não Casado - Deficiente",
                                  "Casado - 1 Titular - Deficiente",
                                  "Casado - 2 Titulares - Deficiente"};
    // Codes 1 to 6 index the array from 0; any other code, including the 0 given for a missing
    // value, yields an empty text.
    return code >= 1 && code <= 6 ? texts[code - 1] : std::string();
}

std::string Situation2023Text(long long code) {
    static const char* texts[] = {"Não casado ou casado 2 titulares, sem dependentes", "Não casado, com dependentes",
                                  "Casado 2 titulares, com dependentes", "Casado 1 titular, sem dependentes",
                                  "Casado 1 titular, com dependentes"};
    if (code >= 1 && code <= 5) return texts[code - 1];
    // Codes 6 to 10 reuse the five texts with " - Deficiente" appended: code 8 takes texts[2] and
    // gives "Casado 2 titulares, com dependentes - Deficiente".
    if (code >= 6 && code <= 10) return std::string(texts[code - 6]) + " - Deficiente";
    return {};
}

TaxTablePage DescribeTaxTablePage(int switch2023, int zone) {
    TaxTablePage p;
    // Any value other than 1, including the default 0, selects the older table.
    if (switch2023 != 1) {
        p.table = "irs";
        p.heading = "Tabela de IRS";
        p.showCount = true;
        p.columns = {{"CODI", "Tabela", "", "situation"}, {"ATE", "Até", "", "money"}};
        // Adds six columns, DEPE0 to DEPE5, under the DEPENDENTES band; the last one is headed "5
        // ou +".
        const char* deps[] = {"Nenhum", "1", "2", "3", "4", "5 ou +"};
        for (int i = 0; i < 6; ++i)
            p.columns.push_back({"DEPE" + std::to_string(i), deps[i], "DEPENDENTES", "percent"});
        return p;
    }
    // Only zone 1 selects the Azores table; every other zone value falls to the mainland table.
    p.table = zone == 1 ? "IRS_A_2023-V2" : "IRS_2023-V2";
    p.heading = zone == 1 ? "Tabela de IRS dos Açores (2º trimestre de 2023)"
                          : "Tabela de IRS do Continente (2º trimestre de 2023)";
    // The "Código" column has no stored column; FormatTaxTableCell derives its text from CODI.
    p.columns = {{"CODI", "#", "", "integer"},
                 {"", "Código", "", "code-text"},
                 {"ATE", "Até", "", "money"},
                 {"Taxa_marginal", "Taxa Marginal", "", "percent"},
                 {"Abate_valor", "Valor", "Parcela a abater", "money"},
                 {"Abate_fator1", "Fator", "Parcela a abater|Formula", "factor"},
                 {"Abate_fator2", "Valor Base", "Parcela a abater|Formula", "money-blank"},
                 {"Abate_dependentes", "Valor por dependente", "Parcela a abater", "money-blank"}};
    return p;
}

TaxTablePage DescribeTaxTablePage(Settings& settings) {
    return DescribeTaxTablePage(settings.readInt(keys::SecConfig, keys::Irs2023T2, 0),
                                settings.readInt(keys::SecConfig, keys::TabelaIrsZona, 0));
}

std::vector<store::Row> TaxTableRows(store::Database& common, const TaxTablePage& page) {
    return SelectRows(common, page.table, {}, "\"CODI\", \"ATE\"");
}

namespace {

std::string pt(double v, int decimals) {
    return FormatAmount(v, decimals);
}

} // namespace

std::string FormatTaxTableCell(const TaxTableColumn& c, const store::Row& row) {
    // Both situation formats are handled before the empty check; "code-text" always reads CODI
    // because its own column name is empty.
    if (c.format == "code-text") return Situation2023Text(row.optionalInteger("CODI").value_or(0));
    if (c.format == "situation") return OldSituationText(row.optionalInteger(c.column).value_or(0));
    // For the other formats an empty stored value shows blank, and a value optionalNumber cannot
    // give reads as 0.
    if (row.isEmpty(c.column)) return {};
    const double v = row.optionalNumber(c.column).value_or(0);
    // The cast truncates toward zero.
    if (c.format == "integer") return std::to_string(static_cast<long long>(v));
    if (c.format == "money") return pt(v, 2) + " €";
    // money-blank, like factor, hides zero, whereas money and percent still format it.
    if (c.format == "money-blank") return v == 0 ? std::string() : pt(v, 2) + " €";
    if (c.format == "percent") return pt(v, 2) + " %";
    if (c.format == "factor") {
        if (v == 0) return {};
        std::string s = FormatAmount(v, 2);
        // "#0.0#": at least one decimal, the second only when it is not zero.
        if (s.back() == '0') s.pop_back();
        // Only the last character is removed, so a factor of 2 keeps one zero decimal and 1.25
        // keeps both.
        return s + " x";
    }
    // Any format not listed above falls back to the stored text.
    return row.text(c.column);
}

} // namespace tavernix::masterdata
