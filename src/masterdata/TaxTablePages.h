#pragma once
// What the main window's income-tax page shows: the older table "irs", or the 2023 formula
// table of the mainland or of the Azores, as the settings choose.

#include <string>
#include <vector>

#include "store/Row.h"

namespace tavernix {
class Settings;
namespace store {
class Database;
}
} // namespace tavernix

namespace tavernix::masterdata {

struct TaxTableColumn {
    std::string column; // stored column; "" for a computed text column
    std::string header;
    std::string band;   // header above ("DEPENDENTES", "Parcela a abater", "Parcela a abater|Formula")
    std::string format; // "situation", "code-text", "money", "percent", "factor", "money-blank"
};

struct TaxTablePage {
    std::string table; // "irs", "IRS_2023-V2" or "IRS_A_2023-V2"
    std::string heading;
    std::vector<TaxTableColumn> columns;
    bool showCount = false; // record count in the footer
};

// switch2023: "IRS 2023 T2" (1 formula tables); zone: 0 mainland, 1 Azores.
TaxTablePage DescribeTaxTablePage(int switch2023, int zone);
TaxTablePage DescribeTaxTablePage(Settings& settings);

// Rows of the page's table in key order (CODI, ATE).
std::vector<store::Row> TaxTableRows(store::Database& common, const TaxTablePage& page);

// A cell as shown: situations and codes by their texts, rates with "%", factors with " x",
// formula amounts blank when zero.
std::string FormatTaxTableCell(const TaxTableColumn& column, const store::Row& row);

// Texts of the situation codes of the older table and of the 2023 tables.
std::string OldSituationText(long long code);
std::string Situation2023Text(long long code);

} // namespace tavernix::masterdata
