#pragma once
// The printed maps of the program as data: which SQL text selects each one's rows, which
// reference tables its rows look up, its template and its variables. Running a map gives
// its rows with their lookups resolved; paging it gives one Mustache context per printed
// page, with the page's sums, the amount carried from the pages before and, on the last
// page, the map's totals, because an accountant files maps that add up page by page.

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <kainjow/mustache.hpp>

#include "base/Date.h"
#include "reports/MapExport.h"
#include "reports/ReportFramework.h"

namespace tavernix::store {
class Database;
}

namespace tavernix::reports {

// What a selection window (or the command line) chose. Each map reads the fields its SQL
// text names; the rest are ignored.
struct MapSelection {
    Date from, to; // the period
    Date date;     // one processing date
    int employeeFrom = 1, employeeTo = 9999;
    int establishment = 0, costCentre = 0; // 0: all
    int regimeFrom = 1, regimeTo = 99;
    bool summary = false;
    int code = 0;         // the bank, union or insurer chosen
    std::string codeText; // that entry's text as the list shows it
    std::array<bool, 3> classes{true, false, false};
    int dayThisBank = 28, dayOtherBanks = 24; // bank transfers: when the money is at the holders' order
    int year = 0;                             // annual declaration
    Date declarationDate;
    std::string place;       // "Localidade" of the individual declaration
    std::string companyCode; // "001"
    std::string companyName;
    std::vector<ReportVariable> extraVariables; // appended after the map's own
};

struct MapLookup {
    std::string dataset;      // "frxFunc"
    std::string table;        // "func"
    std::string masterFields; // fields of the map row, or of the lookup named in `via`
    std::string detailFields; // fields of the table
    std::string via;          // "" or the dataset this one follows ("frxFunc" for the category)
};

struct MapDefinition {
    std::string name;   // the command line name
    std::string window; // the window that prints it
    std::string title;
    std::string sqlText; // file name under System/SQL; empty when the template reads the employees
    std::string table;   // memory table holding the rows; empty: the text's last SELECT
    std::string templateName;
    std::vector<std::pair<std::string, std::string>> memoryCopies; // common table -> memory table
    std::vector<MapLookup> lookups;
    std::string category;                  // " Folha de Vencimentos"
    std::vector<std::string> variables;    // "Data Inicio", "Data Fim", "Valores Em", "Angola", "Data Proc"
    std::vector<std::string> amountFields; // printed with two decimals and summed
    std::string groupField;                // rows of one group share a heading (first row flagged)
    int rowsPerPage = 40;
    std::string summaryField; // rows where it is not 0 are the closing summary ("Resumo" in the template)
};

const std::vector<MapDefinition>& MapDefinitions();
// nullptr when no map has that name.
const MapDefinition* FindMap(const std::string& name);

struct MapResult {
    Dataset rows;                 // as the SQL text left them
    std::vector<Dataset> lookups; // one per lookup of the definition, in its order
    Dataset company;              // frxFirm: the company's row
    std::vector<ReportVariable> variables;
    std::string sqlText;
};

// The SQL parameters of a map for a selection, named as the texts name them.
std::vector<std::pair<std::string, std::string>> MapParameterTexts(const MapDefinition& def, const MapSelection& sel);

// Runs the map's SQL text on the company database and reads its rows and lookups. Throws
// UserError naming what failed (a missing text, a failing statement).
MapResult RunMap(store::Database& company, store::Database& common, const std::filesystem::path& systemFolder,
                 const MapDefinition& def, const MapSelection& sel, std::vector<ReportVariable> programVariables);

// The sums of the amount fields over all rows, exact to the cent.
std::vector<std::pair<std::string, double>> MapTotals(const MapDefinition& def, const MapResult& result);

// The pages of a map made one at a time, in order: a long map printed straight to a file
// holds only the pages being laid out, never the contexts of all of them. The definition
// and the result must outlive the pager.
class MapPager {
public:
    MapPager(const MapDefinition& def, const MapResult& result, const std::string& templateText = {});
    ~MapPager();
    MapPager(const MapPager&) = delete;
    MapPager& operator=(const MapPager&) = delete;

    std::size_t pageCount() const; // at least one
    bool done() const;
    kainjow::mustache::data next(); // the next page's context, as MapPages makes it

private:
    struct State;
    std::unique_ptr<State> state_;
};

// One context per page (at least one, so that an empty map still prints its headings). With
// the template's text, a row carries only the fields the template names: a map of thousands
// of rows would otherwise copy every column of every lookup into every row.
std::vector<kainjow::mustache::data> MapPages(const MapDefinition& def, const MapResult& result,
                                              const std::string& templateText = {});

// The rows as exported (CSV, XLSX): the map's columns followed by the lookups' names.
Dataset MapExportRows(const MapDefinition& def, const MapResult& result);

} // namespace tavernix::reports
