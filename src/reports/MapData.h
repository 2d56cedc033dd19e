#pragma once
// The Mustache data a map template sees: the program variables under "Var" (by name, blanks
// kept), the map's own rows as "frxMapas", the current row of each fixed dataset (frxFirm,
// ...) by its name, and inside every map row the row of each linked lookup table that
// matches it (a lookup follows the map rows, as "frxEsta" follows C_ESTA).

#include <string>
#include <vector>

#include <kainjow/mustache.hpp>

#include "reports/MapExport.h"
#include "reports/ReportFramework.h"
#include "store/Row.h"

namespace tavernix::reports {

Dataset DatasetFrom(const std::string& name, const store::ResultSet& rows);

struct LookupLink {
    std::string dataset;      // name the template uses ("frxEsta")
    std::string masterFields; // fields of the map row, ";" separated ("C_ESTA")
    std::string detailFields; // fields of the lookup table, same count ("CODI")
    Dataset table;
};

// How a cell prints: text as it stands, whole numbers plainly, others with two decimals
// and the Portuguese separators.
std::string CellText(const Dataset::Cell& cell);

kainjow::mustache::data MapData(const Dataset& mapRows, const std::vector<Dataset>& fixedRows,
                                const std::vector<LookupLink>& links, const std::vector<ReportVariable>& variables);

} // namespace tavernix::reports
