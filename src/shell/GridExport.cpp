#include "shell/GridExport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/Helpers.h"
#include "base/SafeOutput.h"
#include "base/UserError.h"

namespace tavernix::shell {
namespace {

std::string htmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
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
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

bool looksNumeric(const std::string& s) {
    if (s.empty()) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    bool digit = false;
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) digit = true;
        else if (s[i] != '.') return false;
    }
    return digit;
}

} // namespace

std::string GridExportFilter() {
    return "Text files (*.txt)|*.TXT|Comma separated values (*.csv)|*.CSV|HTML file (*.htm)|*.HTM|Rich Text Format "
           "(*.rtf)|*.RTF|Microsoft Excel Workbook (*.xls)|*.XLS";
}

GridFileType GridTypeFromFilterIndex(int index) {
    return index >= 0 && index <= 4 ? static_cast<GridFileType>(index) : GridFileType::Text;
}

const char* GridTypeExtension(GridFileType type) {
    static const char* ext[] = {"TXT", "CSV", "HTM", "RTF", "XLS"};
    return ext[static_cast<int>(type)];
}

std::string WithGridExtension(const std::string& fileName, GridFileType type) {
    const std::string ext = GridTypeExtension(type);
    const std::string last = fileName.size() >= 3 ? ToUpperAscii(fileName.substr(fileName.size() - 3)) : "";
    return last == ext ? fileName : fileName + "." + ext;
}

std::string RenderGrid(const GridContent& g, GridFileType type) {
    std::string out;
    auto allRows = [&](auto&& line) {
        line(g.headers, true);
        for (const auto& r : g.rows) line(r, false);
    };
    switch (type) {
    case GridFileType::Text:
        allRows([&](const std::vector<std::string>& r, bool) {
            for (size_t i = 0; i < r.size(); ++i) out += (i ? "\t" : "") + r[i];
            out += "\r\n";
        });
        break;
    case GridFileType::Csv:
        out = "\xEF\xBB\xBF"; // so spreadsheets read the accents as UTF-8
        allRows([&](const std::vector<std::string>& r, bool) {
            for (size_t i = 0; i < r.size(); ++i) out += (i ? ";" : "") + csvField(r[i]);
            out += "\r\n";
        });
        break;
    case GridFileType::Html:
        out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n<table border=\"1\" "
              "cellspacing=\"0\" cellpadding=\"3\">\n";
        allRows([&](const std::vector<std::string>& r, bool head) {
            out += "<tr>";
            for (const auto& c : r) out += (head ? "<th>" : "<td>") + htmlEscape(c) + (head ? "</th>" : "</td>");
            out += "</tr>\n";
        });
        out += "</table>\n</body></html>\n";
        break;
    case GridFileType::Rtf: {
        out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs18\n";
        const size_t cols = g.headers.size();
        allRows([&](const std::vector<std::string>& r, bool head) {
            out += "\\trowd";
            for (size_t i = 1; i <= cols; ++i) out += "\\cellx" + std::to_string(i * 2200);
            out += "\n";
            for (const auto& c : r) out += std::string(head ? "\\b " : "") + rtfEscape(c) + (head ? "\\b0" : "") + "\\cell ";
            out += "\\row\n";
        });
        out += "}\n";
        break;
    }
    case GridFileType::Xls:
        // SpreadsheetML: a text workbook the spreadsheet programs open under the .xls name.
        out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
              "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
              "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n<Worksheet ss:Name=\"Folha1\">\n<Table>\n";
        allRows([&](const std::vector<std::string>& r, bool head) {
            out += "<Row>";
            for (const auto& c : r) {
                const bool num = !head && looksNumeric(c);
                out += std::string("<Cell><Data ss:Type=\"") + (num ? "Number" : "String") + "\">" + htmlEscape(c) +
                       "</Data></Cell>";
            }
            out += "</Row>\n";
        });
        out += "</Table>\n</Worksheet>\n</Workbook>\n";
        break;
    }
    return out;
}

void SaveGrid(const GridContent& grid, GridFileType type, const std::string& fileName) {
    const std::string bytes = RenderGrid(grid, type);
    try {
        WriteFileSafely(std::filesystem::path(fileName), bytes);
    } catch (const UserError& e) {
        throw UserError(e.what(), " Erro de gravação");
    }
}

} // namespace tavernix::shell
