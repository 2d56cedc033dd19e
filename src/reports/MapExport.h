#pragma once
// The rows of a map as a table, and its export to CSV (";" separated, quotes only where a
// value needs them, decimal comma, as Portuguese spreadsheets read it) and to XLSX.

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "reports/PayslipFolding.h"

namespace tavernix::reports {

struct Dataset {
    using Cell = std::variant<std::string, double>;
    std::string name;
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
};

// memRecibos as printed (filler rows included), for the payslip exports and the result grid.
Dataset MemRecibosDataset(const std::vector<MemReciboRow>& rows);

std::string CsvText(const Dataset& data);
// Both throw UserError naming the file when it cannot be written; the file is written
// beside the target and renamed, so a failure never leaves half a file.
void ExportCsv(const Dataset& data, const std::filesystem::path& file);
void ExportXlsx(const Dataset& data, const std::filesystem::path& file);

} // namespace tavernix::reports
