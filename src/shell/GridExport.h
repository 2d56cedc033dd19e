#pragma once
// Saving a grid (its selection or all of it) as text, CSV, HTML, RTF or a spreadsheet: the
// five types of the grids' "Gravar ... como" entries.

#include <string>
#include <vector>

namespace tavernix::shell {

enum class GridFileType { Text, Csv, Html, Rtf, Xls };

struct GridContent {
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;
};

// The save dialog's filter, in the order of the types above.
std::string GridExportFilter();
GridFileType GridTypeFromFilterIndex(int index);
const char* GridTypeExtension(GridFileType type); // "TXT", "CSV", "HTM", "RTF", "XLS"

// Appends "." and the type's extension when the name does not end in it (ignoring case).
std::string WithGridExtension(const std::string& fileName, GridFileType type);

std::string RenderGrid(const GridContent& grid, GridFileType type);

// Writes the file whole (through a temporary file beside it), or throws UserError.
void SaveGrid(const GridContent& grid, GridFileType type, const std::string& fileName);

} // namespace tavernix::shell
