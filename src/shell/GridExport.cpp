#include "shell/GridExport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <xlsxwriter.h>

#include "base/Currency.h"
#include "base/Date.h"
#include "base/Helpers.h"
#include "base/MoneyText.h"
#include "base/SafeOutput.h"
#include "base/UserError.h"

namespace tavernix::shell {
namespace {

std::string htmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// RTF is 7-bit: everything else goes as \uN? escapes of its UTF-16 units.
std::string rtfEscape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = c;
        int len = 1;
        if (c >= 0xF0 && i + 3 < s.size() + 0) {
            cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            len = 4;
        } else if (c >= 0xE0 && i + 2 < s.size()) {
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            len = 3;
        } else if (c >= 0xC0 && i + 1 < s.size()) {
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            len = 2;
        }
        i += len;
        if (cp == '\\' || cp == '{' || cp == '}') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x10000) {
            out += "\\u" + std::to_string(static_cast<int16_t>(cp)) + "?";
        } else {
            const char32_t v = cp - 0x10000;
            out += "\\u" + std::to_string(static_cast<int16_t>(0xD800 + (v >> 10))) + "?";
            out += "\\u" + std::to_string(static_cast<int16_t>(0xDC00 + (v & 0x3FF))) + "?";
        }
    }
    return out;
}

std::string csvField(const std::string& s) {
    if (s.find_first_of(";\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

} // namespace

std::string GridExportFilter() {
    return "Ficheiros de texto (*.txt)|*.TXT|Valores separados por vírgulas (*.csv)|*.CSV|Página HTML (*.htm)|*.HTM|"
           "Texto RTF (*.rtf)|*.RTF|Livro do Excel (*.xlsx)|*.XLSX";
}

GridFileType GridTypeFromFilterIndex(int index) {
    return index >= 0 && index <= 4 ? static_cast<GridFileType>(index) : GridFileType::Text;
}

const char* GridTypeExtension(GridFileType type) {
    static const char* ext[] = {"TXT", "CSV", "HTM", "RTF", "XLSX"};
    return ext[static_cast<int>(type)];
}

std::string WithGridExtension(const std::string& fileName, GridFileType type) {
    const std::string ext = GridTypeExtension(type);
    const std::string last =
        fileName.size() >= ext.size() ? ToUpperAscii(fileName.substr(fileName.size() - ext.size())) : "";
    return last == ext ? fileName : fileName + "." + ext;
}

std::string RenderGrid(const GridContent& g, GridFileType type) {
    std::string out;
    auto allRows = [&](auto&& line) {
        line(g.headers, true);
        for (const auto& r : g.rows)
            line(r, false);
    };
    switch (type) {
    case GridFileType::Text:
        allRows([&](const std::vector<std::string>& r, bool) {
            for (size_t i = 0; i < r.size(); ++i)
                out += (i ? "\t" : "") + r[i];
            out += "\r\n";
        });
        break;
    case GridFileType::Csv:
        out = "\xEF\xBB\xBF"; // so spreadsheets read the accents as UTF-8
        allRows([&](const std::vector<std::string>& r, bool) {
            for (size_t i = 0; i < r.size(); ++i)
                out += (i ? ";" : "") + csvField(r[i]);
            out += "\r\n";
        });
        break;
    case GridFileType::Html:
        out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n<table border=\"1\" "
              "cellspacing=\"0\" cellpadding=\"3\">\n";
        allRows([&](const std::vector<std::string>& r, bool head) {
            out += "<tr>";
            for (const auto& c : r)
                out += (head ? "<th>" : "<td>") + htmlEscape(c) + (head ? "</th>" : "</td>");
            out += "</tr>\n";
        });
        out += "</table>\n</body></html>\n";
        break;
    case GridFileType::Rtf: {
        out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs18\n";
        const size_t cols = g.headers.size();
        allRows([&](const std::vector<std::string>& r, bool head) {
            out += "\\trowd";
            for (size_t i = 1; i <= cols; ++i)
                out += "\\cellx" + std::to_string(i * 2200);
            out += "\n";
            for (const auto& c : r)
                out += std::string(head ? "\\b " : "") + rtfEscape(c) + (head ? "\\b0" : "") + "\\cell ";
            out += "\\row\n";
        });
        out += "}\n";
        break;
    }
    case GridFileType::Xls:
        throw UserError("O formato Excel é gravado directamente em ficheiro.");
    }
    return out;
}

namespace {

std::optional<double> cellNumber(const std::string& text) {
    if (Trim(text).empty()) return std::nullopt;
    return ParseAmount(text);
}

// Days since 30-12-1899, the spreadsheets' date numbers.
double spreadsheetDay(const Date& d) {
    return double(d.serial() - Date(1899, 12, 30).serial());
}

void writeXlsx(const GridContent& g, const std::filesystem::path& file, Progress& progress) {
    lxw_workbook* book = workbook_new(file.string().c_str());
    if (!book) throw UserError("Não foi possível gravar o ficheiro " + file.string() + ".", " Erro de gravação");
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Folha1");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* amount = workbook_add_format(book);
    format_set_num_format(amount, "#,##0.00");
    lxw_format* boldAmount = workbook_add_format(book);
    format_set_num_format(boldAmount, "#,##0.00");
    format_set_bold(boldAmount);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd-mm-yyyy");

    for (std::size_t c = 0; c < g.headers.size(); ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), g.headers[c].c_str(), bold);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), GridKind(g, c) == GridCellKind::Text ? 30 : 14,
                             nullptr);
    }
    ProgressScope scope(progress, "A gravar a folha de cálculo", (long long)g.rows.size());
    for (std::size_t r = 0; r < g.rows.size(); ++r) {
        const auto row = lxw_row_t(r + 1);
        for (std::size_t c = 0; c < g.rows[r].size(); ++c) {
            const std::string& text = g.rows[r][c];
            const auto col = lxw_col_t(c);
            if (Trim(text).empty()) continue;
            switch (GridKind(g, c)) {
            case GridCellKind::Amount:
            case GridCellKind::Number:
                if (auto v = cellNumber(text)) {
                    worksheet_write_number(sheet, row, col, *v,
                                           GridKind(g, c) == GridCellKind::Amount ? amount : nullptr);
                    continue;
                }
                break;
            case GridCellKind::Date:
                if (auto d = Date::parse(text)) {
                    worksheet_write_number(sheet, row, col, spreadsheetDay(*d), date);
                    continue;
                }
                break;
            case GridCellKind::Text:
                break;
            }
            worksheet_write_string(sheet, row, col, text.c_str(), nullptr);
        }
        if (r % 256 == 0 && !scope.advance((long long)r)) {
            workbook_close(book);
            throw WorkCancelled();
        }
    }
    // The totals row: a live formula, with its value stored so that viewers that do not
    // calculate still show it.
    const auto totals = GridTotals(g);
    bool any = false;
    for (const auto& t : totals)
        any = any || t.has_value();
    if (any && !g.rows.empty()) {
        const auto row = lxw_row_t(g.rows.size() + 1);
        worksheet_write_string(sheet, row, 0, "Total", bold);
        for (std::size_t c = 0; c < totals.size(); ++c) {
            if (!totals[c]) continue;
            char first[16], last[16];
            lxw_rowcol_to_cell(first, 1, lxw_col_t(c));
            lxw_rowcol_to_cell(last, lxw_row_t(g.rows.size()), lxw_col_t(c));
            const std::string formula = std::string("=SUM(") + first + ":" + last + ")";
            worksheet_write_formula_num(sheet, row, lxw_col_t(c), formula.c_str(), boldAmount, *totals[c]);
        }
    }
    scope.advance((long long)g.rows.size());
    if (workbook_close(book) != LXW_NO_ERROR)
        throw UserError("Não foi possível gravar o ficheiro " + file.string() + ".", " Erro de gravação");
}

} // namespace

GridCellKind GridKind(const GridContent& grid, std::size_t column) {
    return column < grid.kinds.size() ? grid.kinds[column] : GridCellKind::Text;
}

std::vector<std::optional<double>> GridTotals(const GridContent& g) {
    std::vector<std::optional<double>> out(g.headers.size());
    for (std::size_t c = 0; c < out.size(); ++c) {
        if (GridKind(g, c) != GridCellKind::Amount) continue;
        Currency sum;
        for (const auto& r : g.rows)
            if (c < r.size())
                if (auto v = cellNumber(r[c])) sum += Currency::fromDouble(*v);
        out[c] = sum.toDouble();
    }
    return out;
}

std::string GridTotalsText(const GridContent& g) {
    const auto totals = GridTotals(g);
    std::string out;
    for (std::size_t c = 0; c < totals.size(); ++c) {
        if (!totals[c]) continue;
        out += (out.empty() ? "Total: " : "   ") + g.headers[c] + " " + FormatAmount(*totals[c]);
    }
    return out;
}

void SaveGrid(const GridContent& grid, GridFileType type, const std::string& fileName, Progress& progress) {
    try {
        const std::filesystem::path target(fileName);
        if (type == GridFileType::Xls) {
            // The spreadsheet library writes by name: into our exclusive temporary file.
            SafeOutputFile out(target);
            writeXlsx(grid, out.tempPath(), progress);
            out.commit();
        } else {
            WriteFileSafely(target, RenderGrid(grid, type));
        }
    } catch (const WorkCancelled&) {
        throw;
    } catch (const UserError& e) {
        throw UserError(e.what(), " Erro de gravação");
    }
}

} // namespace tavernix::shell
