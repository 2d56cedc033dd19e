#pragma once
// A year's withholding tables for one zone, loaded from a CSV file in the layout the tables
// are published in (CODI,ATE,Taxa_marginal,Abate_valor,Abate_fator1,Abate_fator2,
// Abate_dependentes, optionally Taxa_efetiva: the printed effective rate at the bracket's
// limit). The file is checked whole before anything is stored: every situation code 1..10,
// brackets ascending up to the open top, and each printed rate reproduced; a fault refuses
// the whole file naming its line. The rows then replace the zone's period from that date.

#include <filesystem>
#include <string>
#include <vector>

#include "base/Date.h"
#include "payroll/tax/IrsTables.h"

namespace tavernix::store {
class Database;
}

namespace tavernix::payroll {

// The open top bracket's upper limit as the published files write it.
inline constexpr double kOpenTopBracket = 999999999.99;

struct TaxTableFile {
    std::vector<FormulaBracket> rows;
    int printedRates = 0; // printed effective rates checked
};

// Reads and checks the text of a table file; `name` names it in the messages.
TaxTableFile ParseTaxTableCsv(const std::string& text, const std::string& name);

struct TaxTableImport {
    int zone = 0;
    Date from;
    std::string basis; // legal basis, shown with the period
};

struct TaxTableImportResult {
    int rows = 0;
    int printedRates = 0;
    std::string period; // "Continente, 2027-01-01 em diante"
};

// Checks the file and stores its rows as the zone's period from `from`, all or nothing.
TaxTableImportResult ImportTaxTable(store::Database& common, const std::filesystem::path& file,
                                    const TaxTableImport& what);
// The same from a text already read (a signed data update).
TaxTableImportResult ImportTaxTableText(store::Database& common, const std::string& text, const std::string& name,
                                        const TaxTableImport& what);

} // namespace tavernix::payroll
