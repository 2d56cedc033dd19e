#pragma once
// Saving a grid (its selection or all of it) as text, CSV, HTML, RTF or a spreadsheet: the
// five types of the grids' "Gravar ... como" entries. The spreadsheet is a real .xlsx
// workbook whose amounts are numbers and dates are dates, so that it adds up.

#include <optional>
#include <string>
#include <vector>

#include "base/Progress.h"

namespace tavernix::shell {

enum class GridFileType { Text, Csv, Html, Rtf, Xls };

// What a column's cells hold, as shown ("2.500,00", "31-07-2023"): decides the cell type
// of the spreadsheet and which columns are totalled.
enum class GridCellKind { Text, Number, Amount, Date };

struct GridContent {
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;
    std::vector<GridCellKind> kinds; // per column; a missing entry is Text
};

GridCellKind GridKind(const GridContent& grid, std::size_t column);

// The sum of every Amount column (cents exact), nothing for the other columns.
std::vector<std::optional<double>> GridTotals(const GridContent& grid);
// "Total: Vencimento Mensal 12.345,00" for the amount columns; empty when there are none.
std::string GridTotalsText(const GridContent& grid);

// The save dialog's filter, in the order of the types above.
std::string GridExportFilter();
GridFileType GridTypeFromFilterIndex(int index);
const char* GridTypeExtension(GridFileType type); // "TXT", "CSV", "HTM", "RTF", "XLSX"

// Appends "." and the type's extension when the name does not end in it (ignoring case).
std::string WithGridExtension(const std::string& fileName, GridFileType type);

// The text forms (every type but the spreadsheet, which is binary: SaveGrid writes it).
std::string RenderGrid(const GridContent& grid, GridFileType type);

// Writes the file whole (through a temporary file beside it), or throws UserError; throws
// WorkCancelled, leaving nothing behind, when the user stops it through `progress`.
void SaveGrid(const GridContent& grid, GridFileType type, const std::string& fileName,
              Progress& progress = NoProgress());

} // namespace tavernix::shell
