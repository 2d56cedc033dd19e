/*
 * Holds the fixed catalogue of payroll maps and turns a chosen map and a selection into data for
 * its template. RunMap first fills the map's memory copies. It then runs the map's SQL script with
 * the parameters from MapParameterTexts, or lists employees by number when the map has no script.
 * After that it reads each lookup table and gathers the company row and the variables into a
 * MapResult. MapPager slices the rows into pages, joining each row to its lookup rows through
 * indexes built once, carrying amount sums from page to page, and marking where groups and the
 * summary begin. MapPages, MapTotals and MapExportRows reuse the same result to collect every
 * page, sum the amounts, or flatten the rows for export.
 */
#include "reports/Maps.h"

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include <fmt/format.h>

#include "base/Currency.h"
#include "base/MoneyText.h"
#include "base/UserError.h"
#include "reports/MapData.h"
#include "store/Database.h"
#include "store/MapQueries.h"
#include "store/ScriptRunner.h"

namespace tavernix::reports {

namespace mu = kainjow::mustache;
namespace fs = std::filesystem;

namespace {

// These are variable lists shared by several maps. "Angola" is not evaluated; RunMap always adds
// it as the logical value False.
const std::vector<std::string> kPeriod{"Data Inicio", "Data Fim", "Valores Em"};
const std::vector<std::string> kPeriodAngola{"Data Inicio", "Data Fim", "Valores Em", "Angola"};

// The detail field defaults to "CODI". An empty via means the key is taken from the map row
// itself, not from another lookup's row.
MapLookup Lookup(std::string dataset, std::string table, std::string master, std::string detail = "CODI",
                 std::string via = {}) {
    return MapLookup{std::move(dataset), std::move(table), std::move(master), std::move(detail), std::move(via)};
}

std::vector<MapDefinition> MakeDefinitions() {
    std::vector<MapDefinition> d;
    // cate follows frxFunc: its C_CATE is read from the employee row that was found, not from the
    // map row. It must therefore be listed after func, because LookupKeys only searches earlier
    // lookups for the one named in via.
    const MapLookup func = Lookup("frxFunc", "func", "RC_FUNC");
    const MapLookup cate = Lookup("frxCate", "cate", "C_CATE", "CODI", "frxFunc");

    d.push_back({"folha-resumido",
                 "TFormMapaFolhaVenc",
                 "Folha de Vencimentos - Resumido",
                 "FolhaVencimentosResumido",
                 "CS99",
                 "FolhaVencimentosResumido.FR3",
                 {},
                 {Lookup("frxEsta", "esta", "C_ESTA"), Lookup("frxCust", "cust", "C_CUST"), func},
                 " Folha de Vencimentos",
                 kPeriodAngola,
                 {"RABONOS", "RDESCONTOS", "RSEGSOC", "RIRS", "ROUTROS", "RLIQUIDO", "RPATRONAL"},
                 "",
                 34,
                 ""});
    d.push_back({"folha-descriminado",
                 "TFormMapaFolhaVenc",
                 "Folha de Vencimentos - Descriminado",
                 "FolhaVencimentosDescriminado",
                 "CS99",
                 "FolhaVencimentosDescriminado.FR3",
                 {},
                 {Lookup("frxAbon", "MEMORY.CS98", "RC_ABON"), Lookup("frxCust", "cust", "RC_CUST"),
                  Lookup("frxEsta", "esta", "RC_ESTA"), Lookup("frxGrup", "MEMORY.CS97", "RC_GRUP"), func, cate},
                 " Folha de Vencimentos",
                 kPeriodAngola,
                 {"RABONO", "RDESCONTO", "RPATRONAL"},
                 "RC_FUNC",
                 44,
                 ""});
    // RunMap copies these tables before running the script, for the lookups that read MEMORY.CS98
    // and MEMORY.CS97.
    d.back().memoryCopies = {{"abon", "CS98"}, {"grup", "CS97"}};
    d.push_back({"folha-simples",
                 "TFormMapaFolhaVenc",
                 "Folha de Vencimentos - Simples",
                 "FolhaVencimentosSimples",
                 "CS99",
                 "FolhaVencimentosSimples.FR3",
                 {},
                 {func},
                 " Folha de Vencimentos",
                 kPeriodAngola,
                 {"RBRUTO", "RDESCONTOS", "RLIQUIDO"},
                 "",
                 44,
                 ""});
    d.push_back({"contabilidade",
                 "TFormMapaContab",
                 "Mapa para a Contabilidade",
                 "MapaContabilidade",
                 "CS99",
                 "MapaContabilidade.FR3",
                 {{"abon", "CS98"}, {"grup", "CS97"}},
                 {Lookup("frxAbon", "MEMORY.CS98", "RC_ABON"), Lookup("frxCrss", "crss", "RC_CRSS"),
                  Lookup("frxCust", "cust", "RC_CUST"), Lookup("frxFunc", "func", "RC_FUNC"),
                  Lookup("frxEsta", "esta", "RC_ESTA"), Lookup("frxGrup", "MEMORY.CS97", "RC_GRUP")},
                 " Mapa Contabilidade",
                 kPeriod,
                 {"RDEBITO", "RCREDITO", "RRESDEB", "RRESCRE"},
                 "",
                 42,
                 ""});
    // In this map, rows with a non-zero RRESUMO form the per-account summary. The pager marks them
    // as such and leaves them out of the closing count.
    d.back().summaryField = "RRESUMO";
    d.push_back({"transferencias",
                 "TFormTransfBanco",
                 "Mapa de transferências bancárias",
                 "MapaTranferenciasBancarias",
                 "CS99",
                 "MapaTranferenciasBancarias.FR3",
                 {},
                 {func},
                 " Mapa para o Banco",
                 {"Data Proc"},
                 {"RLIQUIDO"},
                 "",
                 36,
                 ""});

    d.push_back({"acumulados-resumido",
                 "TFormMapaAcumMensais",
                 "Mapa de acumulados mensais - Resumido",
                 "MapaAcumuladosMensaisResumido",
                 "CS99",
                 "MapaAcumuladosMensaisResumido.FR3",
                 {},
                 {func},
                 " Folha de Vencimentos",
                 kPeriodAngola,
                 {"RABONOS", "RDESCONTOS", "RSEGSOC", "RIRS", "RLIQUIDO"},
                 "",
                 44,
                 ""});
    // The observation lookup keys on two fields, paired by position: RC_FUNC with C_FUNC and RDATA
    // with DATA.
    d.push_back({"acumulados-descriminado",
                 "TFormMapaAcumMensais",
                 "Mapa de acumulados mensais - Descriminado",
                 "MapaAcumuladosMensaisDescriminado",
                 "CS99",
                 "MapaAcumuladosMensaisDescriminado.FR3",
                 {{"abon", "CS98"}, {"grup", "CS97"}},
                 {func, Lookup("frxAbon", "MEMORY.CS98", "RC_ABON"), Lookup("frxGrup", "MEMORY.CS97", "RC_GRUP"),
                  Lookup("frxObse", "obse", "RC_FUNC;RDATA", "C_FUNC;DATA")},
                 " Folha de Vencimentos",
                 kPeriod,
                 {"RABONO", "RDESCONTO"},
                 "RC_FUNC",
                 44,
                 ""});
    d.push_back({"abonos-faltas",
                 "TFormMapaAbonosFaltas",
                 "Mapa de Abonos e Faltas",
                 "MapaAbonosFaltasSemTotais",
                 "CS99",
                 "MapaAbonosFaltasSemTotais.FR3",
                 {{"abon", "CS98"}},
                 {func, Lookup("frxAbon", "MEMORY.CS98", "RC_ABON")},
                 " Mapa Abonos Faltas",
                 kPeriod,
                 {},
                 "RC_FUNC",
                 44,
                 ""});
    d.push_back({"abonos-faltas-totais",
                 "TFormMapaAbonosFaltas",
                 "Mapa de Abonos e Faltas - Com totais",
                 "MapaAbonosFaltasComTotais",
                 "CS99",
                 "MapaAbonosFaltasComTotais.FR3",
                 {{"abon", "CS98"}},
                 {func, Lookup("frxAbon", "MEMORY.CS98", "RC_ABON")},
                 " Mapa Abonos Faltas",
                 kPeriod,
                 {"RABONO", "RFALTA"},
                 "RC_FUNC",
                 44,
                 ""});
    d.push_back({"alteracoes",
                 "TFormMapaAlteraMensais",
                 "Mapa de alterações mensais",
                 "MapaAlteracoesMensais",
                 "CS99",
                 "MapaAlteracoesMensais.FR3",
                 {{"abon", "CS98"}},
                 {func, Lookup("frxAbon", "MEMORY.CS98", "RC_ABON")},
                 " Mapa Alterações Mensais",
                 {"Data Proc"},
                 {"RTOTA"},
                 "RC_FUNC",
                 44,
                 ""});
    d.push_back({"ferias",
                 "TFormMapaFerias",
                 "Mapa de períodos de férias",
                 "MapaFerias",
                 "CS99",
                 "MapaFerias.FR3",
                 {},
                 {func},
                 " Mapa Ferias",
                 kPeriod,
                 {},
                 "RC_FUNC",
                 44,
                 ""});
    d.push_back({"sindicato",
                 "TFormMapaSindicato",
                 "Mapa para o Sindicato",
                 "MapaSindicato",
                 "CS99",
                 "MapaSindicato.FR3",
                 {},
                 {func, cate},
                 " Mapa Sindicato",
                 {"Data Proc"},
                 {"RBASE", "RQUOTA"},
                 "",
                 40,
                 ""});
    d.push_back({"liquidacao-irs",
                 "TFormMapaLiqIRS",
                 "Mapa de liquidação do IRS e Sobretaxa",
                 "MapaLiquidacaoIRS",
                 "CS99",
                 "MapaLiquidacaoIRS.FR3",
                 {},
                 {func},
                 " Mapa IRS",
                 kPeriodAngola,
                 {"RRENDIMENTO", "RIRS", "RSOBRETAXA"},
                 "",
                 44,
                 ""});
    d.push_back({"sobretaxa-2013",
                 "TFormMapaLiqTX2011",
                 "Sobretaxa 3,5% 2013",
                 "MapaLiquidacaoTX2013",
                 "CS99",
                 "MapaLiquidacaoTX2013.FR3",
                 {},
                 {func},
                 " Mapa IRS",
                 kPeriod,
                 {"RRENDIMENTO", "RSOBRETAXA"},
                 "",
                 44,
                 ""});
    d.push_back({"funcionarios",
                 "TFormMapaFuncionarios",
                 "Mapa de Funcionários - Ficha completa",
                 "MapaFuncionarios",
                 "CS99",
                 "MapaFuncionarios.FR3",
                 {{"sind", "CS94"}, {"habi", "CS95"}, {"prof", "CS96"}, {"situ", "CS97"}, {"irt", "CS98"}},
                 {},
                 " Ficha de Funcionários",
                 {"Angola"},
                 {},
                 "",
                 2,
                 ""});
    // With no SQL text, RunMap lists the company's employees by number instead of running a
    // script.
    d.push_back({"funcionarios-simples",
                 "TFormMapaFuncionarios",
                 "Mapa de Funcionários - Lista simples",
                 "",
                 "",
                 "MapaFuncionariosSimples.FR3",
                 {},
                 {},
                 "",
                 {},
                 {},
                 "",
                 46,
                 ""});

    // The paper versions of the declarations.
    d.push_back({"seg-social",
                 "TFormMapaSegSocial",
                 "Mapa para a Segurança Social",
                 "MapaSegSocial",
                 "CS92",
                 "MapaSegSocial.FR3",
                 {{"abon", "CS98"}},
                 {},
                 " Mapa Segurança Social",
                 {"Data Inicio", "Data Fim", "Valores Em", "SSnormal", "SSpat50", "SSpat00"},
                 {"RVALREM"},
                 "RCovid",
                 40,
                 ""});
    d.push_back({"seguro",
                 "TFormMapaSeguro",
                 "Mapa para o Seguro",
                 "MapaSeguro",
                 "CS99",
                 "MapaSeguro.FR3",
                 {},
                 {func, cate},
                 " Mapa Seguro",
                 {},
                 {"RVALREM", "RSEGFUNC", "RSEGEMPR"},
                 "",
                 40,
                 ""});
    // The annual declarations key the employee lookup by C_FUNC, and AddChoiceVariables adds their
    // year, place and date.
    d.push_back({"dec-anual-colectiva",
                 "TFormMapaDecAnualColectiva",
                 "Declaração de Rendimentos - Colectiva",
                 "MapaDecAnualColectiva",
                 "CS99",
                 "MapaDecAnualColectiva.FR3",
                 {},
                 {Lookup("frxFunc", "func", "C_FUNC")},
                 " Dec. Anual Individual",
                 {},
                 {"VSUJ", "VRET", "Descontos", "Sindicato"},
                 "",
                 40,
                 ""});
    d.push_back({"dec-anual-individual",
                 "TFormMapaDecAnualIndividual",
                 "Declaração de Rendimentos - Individual",
                 "MapaDecAnualIndividual",
                 "CS99",
                 "MapaDecAnualIndividual.FR3",
                 {},
                 {Lookup("frxFunc", "func", "C_FUNC")},
                 " Dec. Anual Individual",
                 {},
                 {"VSUJ", "VRET", "Descontos", "Sindicato"},
                 "C_FUNC",
                 40,
                 ""});
    return d;
}

// Behaves like a plain ';' split: "A;B" gives {"A","B"} and "" gives one empty field, so a key
// always has at least one part.
std::vector<std::string> Split(const std::string& fields) {
    std::vector<std::string> out(1);
    for (char c : fields) {
        if (c == ';')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// The match ignores ASCII case after checking that the lengths are equal, so "nome" finds "NOME".
// The function returns -1 when no column matches.
int Column(const Dataset& d, const std::string& name) {
    for (std::size_t i = 0; i < d.columns.size(); ++i)
        if (d.columns[i].size() == name.size() &&
            std::equal(name.begin(), name.end(), d.columns[i].begin(),
                       [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); }))
            return int(i);
    return -1;
}

// Text cells count as 0 wherever amounts are summed or formatted.
double CellReal(const Dataset::Cell& c) {
    if (const auto* v = std::get_if<double>(&c)) return *v;
    return 0.0;
}

// The match against the definition's amount fields is exact and case-sensitive, unlike Column.
bool IsAmount(const MapDefinition& def, const std::string& column) {
    return std::find(def.amountFields.begin(), def.amountFields.end(), column) != def.amountFields.end();
}

// An item's unit value ("Valor unit.") prints as money, with its cents and thousands, though
// it is not summed: "2800" beside "2.885,05" in the same column reads as a different kind of figure.
bool IsUnitValue(const std::string& column) {
    return column == "RVALO";
}

// The names a template uses, as written between braces ("NOME", "frxFunc.NOME"); empty when
// every field is to be handed over.
using FieldSet = std::set<std::string>;
// Captures the name after an optional section marker #, ^ or /, plus an optional dotted part. For
// example "{{#frxFunc.NOME}}" gives "frxFunc.NOME", and "{{ NOME }}" gives "NOME".
FieldSet TemplateNames(const std::string& text) {
    FieldSet names;
    static const std::regex tag(R"(\{\{[#^/]?\s*([A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_0-9 ]+)?)\s*\}\})");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), tag); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

// With a definition given, amount columns print through FormatAmount. A column is kept only when
// used is null or contains the prefix plus the column name.
mu::data RowObject(const MapDefinition* def, const Dataset& d, const std::vector<Dataset::Cell>& row,
                   const FieldSet* used = nullptr, const std::string& prefix = {}) {
    mu::data obj{mu::data::type::object};
    for (std::size_t i = 0; i < d.columns.size() && i < row.size(); ++i)
        if (!used || used->count(prefix + d.columns[i]))
            obj.set(d.columns[i],
                    def && IsAmount(*def, d.columns[i]) ? FormatAmount(CellReal(row[i]), 2) : CellText(row[i]));
    return obj;
}

// The Mustache data copies whatever it is handed, and a map of thousands of rows would copy
// every row twice more on its way into its page. These move instead, into data this code
// built and owns (hence the casts).
void MoveInto(mu::data& object, const std::string& name, mu::data&& value) {
    // A placeholder is set first so that get returns a slot, which is then overwritten by the
    // moved value.
    object.set(name, mu::data{mu::data::type::bool_false});
    *const_cast<mu::data*>(object.get(name)) = std::move(value);
}
void Append(mu::data& list, mu::data&& value) {
    const_cast<mu::list&>(list.list_value()).push_back(std::move(value));
}

// The columns of a dataset that a template names, found once: a map of thousands of rows
// would otherwise test every column of every lookup against the template on every row.
struct ColumnPick {
    struct Column {
        std::size_t index;
        std::string name;
        bool amount;
    };
    std::vector<Column> columns;

    // A prefix such as "frxFunc." makes the template name "frxFunc.NOME" select the NOME column of
    // that lookup. With no definition, no column is flagged as an amount, so lookup cells always
    // print through CellText.
    ColumnPick(const MapDefinition* def, const Dataset& d, const FieldSet* used, const std::string& prefix = {}) {
        for (std::size_t i = 0; i < d.columns.size(); ++i)
            if (!used || used->count(prefix + d.columns[i]))
                columns.push_back(
                    {i, d.columns[i], def && (IsAmount(*def, d.columns[i]) || IsUnitValue(d.columns[i]))});
    }
    // A column index beyond the end of a short row is skipped rather than read.
    mu::data object(const std::vector<Dataset::Cell>& row) const {
        mu::data obj{mu::data::type::object};
        for (const auto& c : columns)
            if (c.index < row.size())
                obj.set(c.name, c.amount ? FormatAmount(CellReal(row[c.index]), 2) : CellText(row[c.index]));
        return obj;
    }
};

// Builds the same key format as in MapData: each part ends with '\x1f', and a missing column (-1)
// gives an empty part. Map rows and lookup rows therefore compare equal field by field.
std::string Key(const std::vector<Dataset::Cell>& row, const std::vector<int>& columns) {
    std::string key;
    for (int c : columns)
        key += (c < 0 ? std::string{} : CellText(row[std::size_t(c)])) + '\x1f';
    return key;
}

Dataset ReadTable(store::Database& company, store::Database& common, const std::string& table,
                  const std::string& name) {
    // rfind with position 0 tests for the prefix. A MEMORY. table is only read from the company
    // database, and a failure there is rethrown. Any other table falls back to the common database
    // when reading it from the company database throws.
    const bool memory = table.rfind("MEMORY.", 0) == 0;
    try {
        return DatasetFrom(name, store::WholeTable(company, table));
    } catch (const std::exception&) {
        if (memory) throw;
    }
    return DatasetFrom(name, store::WholeTable(common, table));
}

// How each lookup finds its row: the fields of the map row (or of the lookup it follows)
// that make its key, and which lookup it follows (-1: the map row itself).
struct LookupKeys {
    std::vector<std::vector<int>> masterColumns;
    std::vector<int> via;

    // via holds -1 when the key comes from the map row, j when the lookup follows lookup j, and -2
    // when the named lookup is not found among the earlier ones. If several earlier lookups share
    // that name, the last one is used. The master columns are looked up in the dataset the key
    // actually comes from.
    LookupKeys(const MapDefinition& def, const MapResult& r) {
        for (std::size_t i = 0; i < def.lookups.size(); ++i) {
            const MapLookup& l = def.lookups[i];
            const Dataset* master = &r.rows;
            int follows = -1;
            if (!l.via.empty())
                for (std::size_t j = 0; j < i; ++j)
                    if (def.lookups[j].dataset == l.via) {
                        master = &r.lookups[j];
                        follows = int(j);
                    }
            std::vector<int> columns;
            for (const auto& f : Split(l.masterFields))
                columns.push_back(Column(*master, f));
            masterColumns.push_back(std::move(columns));
            via.push_back(l.via.empty() ? -1 : follows >= 0 ? follows : -2);
        }
    }
};

// The row of each lookup that matches a map row, in definition order (nullptr: none).
std::vector<const std::vector<Dataset::Cell>*>
MatchLookups(const MapResult& r, const LookupKeys& keys, const std::vector<std::map<std::string, std::size_t>>& index,
             const std::vector<Dataset::Cell>& row) {
    // The lookups are walked in definition order, so the row of a followed lookup, which always
    // has a lower index, is already known.
    std::vector<const std::vector<Dataset::Cell>*> found(keys.via.size(), nullptr);
    for (std::size_t i = 0; i < keys.via.size(); ++i) {
        const std::vector<Dataset::Cell>* masterRow = &row;
        if (keys.via[i] != -1) {
            // A lookup that follows another one it cannot find (or that names none) finds nothing.
            masterRow = keys.via[i] >= 0 ? found[std::size_t(keys.via[i])] : nullptr;
            if (!masterRow) continue;
        }
        auto it = index[i].find(Key(*masterRow, keys.masterColumns[i]));
        // The stored pointers point into r.lookups, so they are valid only while the MapResult
        // lives.
        if (it != index[i].end()) found[i] = &r.lookups[i].rows[it->second];
    }
    return found;
}

// r.lookups[i] is read alongside def.lookups[i]; this relies on RunMap having read the lookups in
// definition order. When several rows share a key, the first one is kept.
std::vector<std::map<std::string, std::size_t>> IndexLookups(const MapDefinition& def, const MapResult& r) {
    std::vector<std::map<std::string, std::size_t>> index(def.lookups.size());
    for (std::size_t i = 0; i < def.lookups.size(); ++i) {
        std::vector<int> columns;
        for (const auto& f : Split(def.lookups[i].detailFields))
            columns.push_back(Column(r.lookups[i], f));
        for (std::size_t k = 0; k < r.lookups[i].rows.size(); ++k)
            index[i].emplace(Key(r.lookups[i].rows[k], columns), k); // first match wins
    }
    return index;
}

// "Data Proc" falls back to the end of the period when no processing date was chosen. The three SS
// flags give "1" or "0", and any other name gives empty text.
std::string VariableValue(const std::string& name, const MapSelection& sel) {
    if (name == "Data Inicio") return sel.from.toDisplay();
    if (name == "Data Fim") return sel.to.toDisplay();
    if (name == "Valores Em") return PeriodText(sel.from, sel.to);
    if (name == "Data Proc") return (sel.date.isNull() ? sel.to : sel.date).toDisplay();
    if (name == "SSnormal") return sel.classes[0] ? "1" : "0";
    if (name == "SSpat50") return sel.classes[1] ? "1" : "0";
    if (name == "SSpat00") return sel.classes[2] ? "1" : "0";
    return {};
}

// The description of a chosen code in its table, or nothing when the code is not there.
std::optional<std::string> Describe(store::Database& db, const std::string& table, const std::string& field, int code) {
    return store::FieldByCode(db, table, field, code);
}

void AddChoiceVariables(store::Database& company, store::Database& common, const MapDefinition& def,
                        const MapSelection& sel, std::vector<ReportVariable>& vars) {
    // The bank name uses the typed text when there is any, and otherwise the description of the
    // chosen code in paga. A missing account prints a visible placeholder instead of blank text.
    if (def.name == "transferencias") {
        vars.push_back(
            {"Banco", sel.codeText.empty() ? Describe(company, "paga", "DESC", sel.code).value_or("") : sel.codeText});
        vars.push_back(
            {"Conta", Describe(company, "paga", "CONT", sel.code).value_or("*** CONTA NÃO ESPECIFICADA ***")});
        vars.push_back({"Esta praça", std::to_string(sel.dayThisBank)});
        vars.push_back({"Outra praça", std::to_string(sel.dayOtherBanks)});
    } else if (def.name == "sindicato") {
        vars.push_back({"Sindicato", sel.codeText});
        vars.push_back(
            {"Descrição", Describe(common, "sind", "DESC", sel.code).value_or("*** SINDICATO NÃO ESPECIFICADO ***")});
    } else if (def.name == "seguro") {
        vars.push_back({"Data Proc", sel.to.toDisplay()});
        vars.push_back({"Seguro", sel.codeText});
        vars.push_back(
            {"Descrição", Describe(company, "segu", "DESC", sel.code).value_or("*** SEGURO NÃO ESPECIFICADO ***")});
    } else if (def.name == "dec-anual-colectiva" || def.name == "dec-anual-individual") {
        vars.push_back({"Ano", std::to_string(sel.year), false});
        if (def.name == "dec-anual-individual") vars.push_back({"Localidade", sel.place});
        vars.push_back({"Data da Declaração", sel.declarationDate.toDisplay()});
    }
}

} // namespace

const std::vector<MapDefinition>& MapDefinitions() {
    // The catalogue is built once, on the first call. The pointers returned by FindMap therefore
    // stay valid for the rest of the run.
    static const std::vector<MapDefinition> defs = MakeDefinitions();
    return defs;
}

const MapDefinition* FindMap(const std::string& name) {
    for (const auto& d : MapDefinitions())
        if (d.name == name) return &d;
    return nullptr;
}

// Every map receives the same full parameter set; the definition is not consulted. ParP_PROC uses
// the chosen date, or the end of the period when none was chosen. Each chosen COVID class passes
// its own number (1, 2 or 3), and an unchosen class passes 0.
std::vector<std::pair<std::string, std::string>> MapParameterTexts(const MapDefinition& def, const MapSelection& sel) {
    std::vector<std::pair<std::string, std::string>> p;
    const Date date = sel.date.isNull() ? sel.to : sel.date;
    p.emplace_back("ParP_FUNC_I", std::to_string(sel.employeeFrom));
    p.emplace_back("ParP_FUNC_F", std::to_string(sel.employeeTo));
    p.emplace_back("ParP_PROC_I", sel.from.toIso());
    p.emplace_back("ParP_PROC_F", sel.to.toIso());
    p.emplace_back("ParP_DATA_I", sel.from.toIso());
    p.emplace_back("ParP_DATA_F", sel.to.toIso());
    p.emplace_back("ParP_PROC", date.toIso());
    p.emplace_back("ParP_ESTA", std::to_string(sel.establishment));
    p.emplace_back("ParP_CUST", std::to_string(sel.costCentre));
    p.emplace_back("ParP_REGI_I", std::to_string(sel.regimeFrom));
    p.emplace_back("ParP_REGI_F", std::to_string(sel.regimeTo));
    p.emplace_back("ParP_RESU", sel.summary ? "1" : "0");
    // The allowance map always lists every item, whatever else is chosen.
    p.emplace_back("ParP_ABON_I", "0");
    p.emplace_back("ParP_ABON_F", "99");
    p.emplace_back("ParP_PAGA", std::to_string(sel.code));
    p.emplace_back("ParP_SIND", std::to_string(sel.code));
    p.emplace_back("ParP_SEGU", std::to_string(sel.code));
    p.emplace_back("ParCOVID100", sel.classes[0] ? "1" : "0");
    p.emplace_back("ParCOVID050", sel.classes[1] ? "2" : "0");
    p.emplace_back("ParCOVID000", sel.classes[2] ? "3" : "0");
    p.emplace_back("Par_RAZSOC", sel.companyName + "      ");
    p.emplace_back("ParAno", std::to_string(sel.year));
    p.emplace_back("ParP_ANO", std::to_string(sel.year));
    p.emplace_back("ParFUNC_I", std::to_string(sel.employeeFrom));
    p.emplace_back("ParFUNC_F", std::to_string(sel.employeeTo));
    (void)def;
    return p;
}

MapResult RunMap(store::Database& company, store::Database& common, const fs::path& systemFolder,
                 const MapDefinition& def, const MapSelection& sel, std::vector<ReportVariable> programVariables) {
    MapResult r;
    for (const auto& [source, memory] : def.memoryCopies)
        store::CopyToMemoryTable(common, source, memory);
    // A map without SQL text skips the script, so the parameters and the company ledger accounts
    // are not built for it.
    if (def.sqlText.empty()) {
        r.rows = DatasetFrom("frxMapas", store::EmployeesByNumber(company));
    } else {
        const fs::path file = systemFolder / "SQL" / (def.sqlText + ".SQL");
        r.sqlText = store::ReadScriptFile(file);
        store::ScriptParams params;
        for (const auto& [name, text] : MapParameterTexts(def, sel)) {
            // Texts made only of digits are bound as integers, for example "42" becomes 42. An
            // empty text, or one holding '-' or spaces, stays text. A digit run too long for long
            // long makes std::stoll throw out_of_range.
            const bool isNumber = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
            if (isNumber)
                params.emplace_back(name, store::Value(std::int64_t(std::stoll(text))));
            else
                params.emplace_back(name, store::Value(text));
        }
        // The company's own ledger accounts (staff and managers), for the lines whose item and
        // group name none: the company file lives in the common database, out of the text's reach.
        const store::ResultSet firm = store::CompanyRow(common, sel.companyCode);
        // This adds ParFirmDPOCP, ParFirmCPOCP, ParFirmDPOCG and ParFirmCPOCG. Each is blank when
        // the company row or its column is missing.
        for (const char* account : {"DPOCP", "CPOCP", "DPOCG", "CPOCG"}) {
            const int c = firm.columnIndex(account);
            params.emplace_back(std::string("ParFirm") + account,
                                store::Value(firm.rows.empty() || c < 0
                                                 ? std::string()
                                                 : store::ValueText(firm.rows.front()[std::size_t(c)])));
        }
        // The runner's last result set becomes the map rows only when the definition names no
        // table. Otherwise the rows are read from that table after the script has filled it.
        store::ResultSet last = store::ScriptRunner::Run(company, r.sqlText, params, file.filename().string());
        if (def.table.empty())
            r.rows = DatasetFrom("frxMapas", last);
        else
            r.rows = DatasetFrom("frxMapas", store::MemoryTableRows(company, def.table));
    }
    // The lookups are read in definition order, which keeps r.lookups[i] paired with
    // def.lookups[i] for LookupKeys, IndexLookups and the pager.
    for (const auto& l : def.lookups)
        r.lookups.push_back(ReadTable(company, common, l.table, l.dataset));
    r.company = DatasetFrom("frxFirm", store::CompanyRow(common, sel.companyCode));
    r.variables = std::move(programVariables);
    // The resulting order is: program variables, the category, the definition's variables, the
    // choice variables, then the selection's extra variables.
    if (!def.category.empty()) r.variables.push_back({def.category, "", true});
    for (const auto& name : def.variables) {
        if (name == "Angola")
            r.variables.push_back({name, "False", false});
        else
            r.variables.push_back({name, VariableValue(name, sel), true});
    }
    AddChoiceVariables(company, common, def, sel, r.variables);
    for (const auto& v : sel.extraVariables)
        r.variables.push_back(v);
    return r;
}

// Each value is rounded into Currency before it is added, so the total is a sum of exact money
// amounts. A field with no column totals 0.
std::vector<std::pair<std::string, double>> MapTotals(const MapDefinition& def, const MapResult& result) {
    std::vector<std::pair<std::string, double>> totals;
    for (const auto& field : def.amountFields) {
        const int c = Column(result.rows, field);
        Currency sum;
        if (c >= 0)
            for (const auto& row : result.rows.rows)
                sum += Currency::fromDouble(CellReal(row[std::size_t(c)]));
        totals.emplace_back(field, sum.toDouble());
    }
    return totals;
}

// Everything paging needs, found once; the pages are then made one after the other, each
// carrying on the sums and the group of the one before.
struct MapPager::State {
    const MapDefinition& def;
    const MapResult& r;
    FieldSet names;
    const FieldSet* used;
    mu::data vars{mu::data::type::object};
    mu::data firm{mu::data::type::object};
    std::vector<std::map<std::string, std::size_t>> index;
    LookupKeys keys;
    ColumnPick rowPick;
    std::vector<ColumnPick> lookupPicks;
    std::vector<int> amountColumns;
    int groupColumn, summaryColumn;
    bool summaryStarted = false;
    std::size_t perPage, rowCount, pageCount, postingCount;
    std::vector<Currency> carried;
    std::string lastGroup = "\x1e";
    std::size_t next = 0;

    // The fields are initialised in declaration order. used points at names, rowPick depends on
    // used, and pageCount depends on perPage and rowCount, so that order must not change. For
    // example, 45 rows at 44 per page give 2 pages, and 0 rows still give 1 page with empty
    // Linhas.
    State(const MapDefinition& d, const MapResult& result, const std::string& templateText)
        : def(d), r(result), names(TemplateNames(templateText)), used(templateText.empty() ? nullptr : &names),
          index(IndexLookups(d, result)), keys(d, result), rowPick(&d, result.rows, used),
          groupColumn(d.groupField.empty() ? -1 : Column(result.rows, d.groupField)),
          summaryColumn(d.summaryField.empty() ? -1 : Column(result.rows, d.summaryField)),
          perPage(std::size_t(std::max(1, d.rowsPerPage))), rowCount(result.rows.rows.size()),
          pageCount(std::max<std::size_t>(1, (rowCount + perPage - 1) / perPage)), carried(d.amountFields.size()) {
        for (const auto& v : r.variables) {
            if (v.isCategory()) continue;
            // A logical variable opens a template section when true and hides it when false.
            if (!v.isText && (v.value == "False" || v.value == "True"))
                vars.set(v.name, v.value == "True" ? mu::data::type::bool_true : mu::data::type::bool_false);
            else
                vars.set(v.name, v.value);
        }
        // The company row keeps all its columns, because it is built with no definition and no
        // template filter.
        if (!r.company.rows.empty()) firm = RowObject(nullptr, r.company, r.company.rows.front());
        for (std::size_t k = 0; k < def.lookups.size(); ++k)
            lookupPicks.emplace_back(nullptr, r.lookups[k], used, def.lookups[k].dataset + ".");
        for (const auto& f : def.amountFields)
            amountColumns.push_back(Column(r.rows, f));
        // The closing count is of the map's own lines: the per-account summary at the end only
        // regroups them.
        postingCount = summaryColumn < 0
                           ? rowCount
                           : std::size_t(std::count_if(r.rows.rows.begin(), r.rows.rows.end(), [&](const auto& row) {
                                 // For example, 10 rows of which 3 have a non-zero summary value
                                 // give a Registos of "7".
                                 return CellReal(row[std::size_t(summaryColumn)]) == 0;
                             }));
    }

    // The pages must be made in order 0, 1, 2 and so on, because carried, lastGroup and
    // summaryStarted carry over from the page before; MapPager::next keeps to that order.
    mu::data page(std::size_t p) {
        mu::data page{mu::data::type::object};
        page.set("Var", vars);
        page.set("frxFirm", firm);
        page.set("Pagina", std::to_string(p + 1));
        page.set("Paginas", std::to_string(pageCount));
        page.set("Titulo", def.title);

        auto sumsObject = [&](const std::vector<Currency>& sums) {
            mu::data o{mu::data::type::object};
            for (std::size_t i = 0; i < sums.size(); ++i)
                o.set(def.amountFields[i], FormatAmount(sums[i].toDouble(), 2));
            return o;
        };
        // Transporte, the sums brought forward, appears only from the second page onwards.
        if (p > 0) page.set("Transporte", sumsObject(carried));
        std::vector<Currency> pageSums(def.amountFields.size());
        mu::data lines{mu::data::type::list};
        // For example, with 44 per page, page 1 of 60 rows covers rows 44 to 59.
        const std::size_t end = std::min(rowCount, (p + 1) * perPage);
        for (std::size_t i = p * perPage; i < end; ++i) {
            const auto& row = r.rows.rows[i];
            mu::data obj = rowPick.object(row);
            const auto found = MatchLookups(r, keys, index, row);
            for (std::size_t k = 0; k < def.lookups.size(); ++k)
                MoveInto(obj, def.lookups[k].dataset,
                         found[k] ? lookupPicks[k].object(*found[k]) : mu::data{mu::data::type::object});
            // A row is marked NovoGrupo when its group text differs from the previous row's group,
            // or when it is the first row of a page.
            if (groupColumn >= 0) {
                const std::string g = CellText(row[std::size_t(groupColumn)]);
                // A group that goes on from the page before is named again at the top.
                if (g != lastGroup || i == p * perPage) obj.set("NovoGrupo", mu::data::type::bool_true);
                lastGroup = g;
            }
            // Every summary row gets Resumo, but only the first summary row of the whole map gets
            // InicioResumo.
            if (summaryColumn >= 0 && CellReal(row[std::size_t(summaryColumn)]) != 0) {
                obj.set("Resumo", mu::data::type::bool_true);
                if (!summaryStarted) obj.set("InicioResumo", mu::data::type::bool_true);
                summaryStarted = true;
            }
            // An amount field missing from the rows adds nothing, so its sums stay 0.
            for (std::size_t k = 0; k < amountColumns.size(); ++k)
                if (amountColumns[k] >= 0)
                    pageSums[k] += Currency::fromDouble(CellReal(row[std::size_t(amountColumns[k])]));
            Append(lines, std::move(obj));
        }
        MoveInto(page, "Linhas", std::move(lines));
        page.set("SomaPagina", sumsObject(pageSums));
        // carried is updated after SomaPagina, so ATransportar and Total include this page.
        for (std::size_t k = 0; k < carried.size(); ++k)
            carried[k] += pageSums[k];
        // Pages other than the last show ATransportar. The last page shows Total and Registos
        // instead, even when it is also the first page.
        if (p + 1 < pageCount)
            page.set("ATransportar", sumsObject(carried));
        else {
            page.set("Total", sumsObject(carried));
            page.set("Registos", std::to_string(postingCount));
        }
        return page;
    }
};

MapPager::MapPager(const MapDefinition& def, const MapResult& result, const std::string& templateText)
    : state_(std::make_unique<State>(def, result, templateText)) {}
MapPager::~MapPager() = default;

std::size_t MapPager::pageCount() const {
    return state_->pageCount;
}

bool MapPager::done() const {
    return state_->next >= state_->pageCount;
}

mu::data MapPager::next() {
    // Asking for a page after the last one is a logic error and throws.
    if (done()) throw std::logic_error("MapPager: no page left");
    return state_->page(state_->next++);
}

// Builds every page at once into memory; MapPager on its own lets a caller handle one page at a
// time.
std::vector<mu::data> MapPages(const MapDefinition& def, const MapResult& r, const std::string& templateText) {
    MapPager pager(def, r, templateText);
    std::vector<mu::data> pages;
    pages.reserve(pager.pageCount());
    while (!pager.done())
        pages.push_back(pager.next());
    return pages;
}

Dataset MapExportRows(const MapDefinition& def, const MapResult& r) {
    Dataset out;
    out.name = def.name;
    out.columns = r.rows.columns;
    // Only the first lookup named frxFunc is used; -1 means no NOME column is added.
    const int nameColumn = [&] {
        for (std::size_t i = 0; i < def.lookups.size(); ++i)
            if (def.lookups[i].dataset == "frxFunc") return int(i);
        return -1;
    }();
    if (nameColumn >= 0) out.columns.push_back("NOME");
    const auto index = IndexLookups(def, r);
    const LookupKeys keys(def, r);
    for (const auto& row : r.rows.rows) {
        auto cells = row;
        for (std::size_t i = 0; i < cells.size() && i < r.rows.columns.size(); ++i)
            if (IsAmount(def, r.rows.columns[i])) cells[i] = Currency::fromDouble(CellReal(cells[i])).toDouble();
        if (nameColumn >= 0) {
            const auto found = MatchLookups(r, keys, index, row);
            const auto* f = found[std::size_t(nameColumn)];
            // Column ignores case here. Without a matching employee row, or without a NOME column,
            // the added cell is empty text.
            const int c = Column(r.lookups[std::size_t(nameColumn)], "NOME");
            cells.emplace_back(f && c >= 0 ? CellText((*f)[std::size_t(c)]) : std::string{});
        }
        out.rows.push_back(std::move(cells));
    }
    return out;
}

} // namespace tavernix::reports
