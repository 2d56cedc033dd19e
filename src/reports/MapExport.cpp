/*
 * Builds the memRecibos table from payslip rows and writes any Dataset out as semicolon-separated
 * CSV or as a single-sheet XLSX workbook. ExportCsv renders the whole text with CsvText and hands
 * it to WriteFileSafely. ExportXlsx has libxlsxwriter write into the temporary path of a
 * SafeOutputFile, and commits only after the workbook closes without error.
 */
#include "reports/MapExport.h"

#include <fstream>

#include <fmt/format.h>
#include <xlsxwriter.h>

#include "base/SafeOutput.h"
#include "base/UserError.h"

namespace tavernix::reports {

namespace fs = std::filesystem;

Dataset MemRecibosDataset(const std::vector<MemReciboRow>& rows) {
    Dataset d;
    d.name = "memRecibos";
    // The 25 column names must stay in the same order as the 25 cells pushed for each row below.
    d.columns = {"recFunc",   "recNome",  "recRecN",  "RecCopia", "recFolha", "recPROC",  "recTaxa",
                 "recSegs",   "recIRS",   "recIRS2",  "recSelo",  "recSind",  "recSegu",  "recT_Abon",
                 "recT_Desc", "recLIQ",   "rec_CODI", "rec_QUAN", "rec_HORA", "rec_DIAS", "rec_VALO",
                 "rec_DESC",  "rec_ABON", "rec_TOTA", "rec_DESI"};
    for (const auto& r : rows) {
        // Integer fields are widened to double, and the run date becomes display text.
        d.rows.push_back({double(r.recFunc),  r.recNome,          double(r.recRecN),
                          double(r.RecCopia), double(r.recFolha), r.recPROC.toDisplay(),
                          r.recTaxa,          r.recSegs,          r.recIRS,
                          r.recIRS2,          r.recSelo,          r.recSind,
                          r.recSegu,          r.recT_Abon,        r.recT_Desc,
                          r.recLIQ,           double(r.rec_CODI), r.rec_QUAN,
                          r.rec_HORA,         r.rec_DIAS,         r.rec_VALO,
                          r.rec_DESC,         r.rec_ABON,         r.rec_TOTA,
                          r.rec_DESI});
    }
    return d;
}

namespace {

std::string CsvCell(const Dataset::Cell& cell) {
    if (const double* v = std::get_if<double>(&cell)) {
        // fmt prints the shortest form that reads back to the same value, and the point then
        // becomes a comma. For example 1234.5 gives "1234,5", with no thousands separator.
        std::string text = fmt::format("{}", *v);
        for (auto& c : text)
            if (c == '.') c = ',';
        return text;
    }
    const std::string& s = std::get<std::string>(cell);
    // Only text containing ';', '"', CR or LF is quoted, with each inner quote doubled. For
    // example a"b gives "a""b".
    if (s.find_first_of(";\"\r\n") == std::string::npos) return s;
    std::string quoted = "\"";
    for (char c : s) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

} // namespace

std::string CsvText(const Dataset& data) {
    std::string out;
    for (std::size_t i = 0; i < data.columns.size(); ++i)
        out += (i ? ";" : "") + CsvCell(data.columns[i]);
    // Each line, the header included, ends with CR LF.
    out += "\r\n";
    for (const auto& row : data.rows) {
        for (std::size_t i = 0; i < row.size(); ++i)
            out += (i ? ";" : "") + CsvCell(row[i]);
        out += "\r\n";
    }
    return out;
}

void ExportCsv(const Dataset& data, const fs::path& file) {
    WriteFileSafely(file, CsvText(data));
}

void ExportXlsx(const Dataset& data, const fs::path& file) {
    // The spreadsheet library writes by name: it gets the exclusive temporary file we made.
    SafeOutputFile out(file);
    lxw_workbook* book = workbook_new(out.tempPath().string().c_str());
    if (!book) throw UserError("Não foi possível escrever o ficheiro \"" + file.string() + "\".");
    // The sheet is named after the dataset, cut to Excel's 31-character limit; an unnamed dataset
    // gives "Mapa".
    const std::string sheetName = data.name.empty() ? "Mapa" : data.name.substr(0, 31);
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName.c_str());
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    // The bold headers take row 0, so data row r is written on sheet row r + 1.
    for (std::size_t c = 0; c < data.columns.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), data.columns[c].c_str(), bold);
    for (std::size_t r = 0; r < data.rows.size(); ++r)
        for (std::size_t c = 0; c < data.rows[r].size(); ++c) {
            const auto& cell = data.rows[r][c];
            if (const double* v = std::get_if<double>(&cell))
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), *v, nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), std::get<std::string>(cell).c_str(),
                                       nullptr);
        }
    // workbook_close is where the workbook is actually written, so commit is only reached after
    // that step succeeds.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw UserError("Não foi possível escrever o ficheiro \"" + file.string() + "\".");
    out.commit();
}

} // namespace tavernix::reports
