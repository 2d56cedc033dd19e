#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "base/Progress.h"
#include "shell/GridExport.h"
#include "support/TestSupport.h"

using namespace tavernix;
using namespace tavernix::shell;

namespace {

GridContent employees() {
    GridContent g;
    g.headers = {"Número", "Nome", "Vencimento Mensal", "Contrato desde"};
    g.kinds = {GridCellKind::Number, GridCellKind::Text, GridCellKind::Amount, GridCellKind::Date};
    g.rows = {{"1", "Ana Sá", "2.500,00", "12-05-1990"},
              {"2", "Rui \"Zé\"", "1.250,55", ""},
              {"3", "Eva", "-0,05", "01-01-2024"}};
    return g;
}

// The sheet's XML as the workbook stores it (read with unzip, like any other program would).
std::string sheetXml(const std::filesystem::path& file) {
    const std::string cmd = "unzip -p '" + file.string() + "' xl/worksheets/sheet1.xml";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string cell(const std::string& xml, const std::string& ref) {
    std::smatch m;
    if (std::regex_search(xml, m, std::regex("<c r=\"" + ref + "\"[^>]*?(/>|>.*?</c>)"))) return m.str(0);
    return {};
}

class Cancelling : public Progress {
public:
    void begin(std::string_view, long long) override {}
    bool advance(long long, std::string_view) override { return false; }
    void end() override {}
};

} // namespace

TEST(GridExport, SpreadsheetHoldsNumbersDatesAndATotal) {
    test::TempDir dir;
    const std::string name = WithGridExtension((dir.path() / "Ficheiro1").string(), GridFileType::Xls);
    EXPECT_EQ(std::filesystem::path(name).filename(), "Ficheiro1.XLSX");
    SaveGrid(employees(), GridFileType::Xls, name);
    const std::string xml = sheetXml(name);
    ASSERT_FALSE(xml.empty());
    // Amounts and numbers are numeric cells (no t="s" shared string), with the value unformatted.
    EXPECT_NE(cell(xml, "C2").find("<v>2500</v>"), std::string::npos) << cell(xml, "C2");
    EXPECT_EQ(cell(xml, "C2").find("t=\"s\""), std::string::npos);
    EXPECT_NE(cell(xml, "C3").find("<v>1250.55</v>"), std::string::npos) << cell(xml, "C3");
    EXPECT_NE(cell(xml, "A4").find("<v>3</v>"), std::string::npos);
    // Dates are day numbers (12-05-1990 is day 33005, 01-01-2024 day 45292); a blank
    // date stays an empty cell.
    EXPECT_NE(cell(xml, "D2").find("<v>33005</v>"), std::string::npos) << cell(xml, "D2");
    EXPECT_NE(cell(xml, "D4").find("<v>45292</v>"), std::string::npos) << cell(xml, "D4");
    EXPECT_TRUE(cell(xml, "D3").empty());
    // Names stay text.
    EXPECT_NE(cell(xml, "B2").find("t=\"s\""), std::string::npos);
    // The totals row sums the amount column, as a formula with its value.
    EXPECT_NE(cell(xml, "A5").find("t=\"s\""), std::string::npos);
    const std::string total = cell(xml, "C5");
    EXPECT_NE(total.find("<f>SUM(C2:C4)</f>"), std::string::npos) << total;
    EXPECT_NE(total.find("<v>3750.5</v>"), std::string::npos) << total;
    EXPECT_TRUE(cell(xml, "A5").size() > 0 && cell(xml, "D5").empty());
}

TEST(GridExport, TotalsAreExactAndOnlyForAmounts) {
    const auto g = employees();
    const auto totals = GridTotals(g);
    ASSERT_EQ(totals.size(), 4u);
    EXPECT_FALSE(totals[0]);
    EXPECT_FALSE(totals[3]);
    ASSERT_TRUE(totals[2]);
    EXPECT_DOUBLE_EQ(*totals[2], 3750.50);
    EXPECT_EQ(GridTotalsText(g), "Total: Vencimento Mensal 3.750,50");
    GridContent many;
    many.headers = {"Valor"};
    many.kinds = {GridCellKind::Amount};
    for (int i = 0; i < 1000; ++i)
        many.rows.push_back({"0,10"});
    EXPECT_EQ(GridTotalsText(many), "Total: Valor 100,00"); // no drift from adding doubles
}

TEST(GridExport, CancelledExportLeavesNoFile) {
    test::TempDir dir;
    const auto file = dir.path() / "grid.xlsx";
    Cancelling stop;
    EXPECT_THROW(SaveGrid(employees(), GridFileType::Xls, file.string(), stop), WorkCancelled);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}
