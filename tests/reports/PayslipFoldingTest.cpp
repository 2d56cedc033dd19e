/*
 * Unit tests for the report helpers that need no database: folding run lines into fixed 15-row
 * payslip blocks per copy and sheet, period and template naming, program variables, Portuguese
 * amount formatting, map preparation, CSV export, and the data tree handed to mustache templates.
 * Inputs are built in memory with Line and Input. Only the PrepareMap test touches the disk, in a
 * per-process temporary folder that it removes at the end.
 */
#include <gtest/gtest.h>

#include "reports/MapData.h"
#include "reports/MapExport.h"
#include "reports/PayslipFolding.h"
#include "reports/ReportFramework.h"
#include "reports/ReportValues.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace tavernix;
using namespace tavernix::reports;

namespace {

// Line defaults to this date, so any line given another date tests the exact-date filter.
const Date kJune30(2023, 6, 30);

// Sets only the fields these tests vary; every other ProcLine field keeps its default.
ProcLine Line(int func, const char* type, int group, int item, double quan, double valo, double tota,
              Date d = kJune30) {
    ProcLine l;
    l.C_FUNC = func;
    l.DATA = d;
    l.C_TIPO = type;
    l.C_GRUP = group;
    l.C_ABON = item;
    l.QUAN = quan;
    l.VALO = valo;
    l.TOTA = tota;
    return l;
}

// 23060001 is what ProposedFirstPayslipNumber gives for 30 June 2023, as the test further down
// shows. Descriptions are keyed by C_ABON.
FoldInput Input() {
    FoldInput in;
    in.processingDate = kJune30;
    in.copies = 2;
    in.firstNumber = 23060001;
    in.itemDescriptions = {{1, "Vencimento"}, {2, "Sub. Alimentação"}, {7, "Horas extra"}, {20, "Faltas"}};
    return in;
}

} // namespace

// Only the A and B lines become item rows. The C lines feed the totals, and the D line appears
// nowhere. Three items plus twelve fillers make 15 rows per copy, so two copies give 30. The net
// is 1030 − (33.33+110+97.85+10) = 778.82.
TEST(PayslipFolding, TwoCopiesOfThreeLinesGiveThirtyRowsWithTotalsAndFillers) {
    FoldInput in = Input();
    in.employees = {5};
    in.names = {{5, "Ana Sousa"}};
    in.lines = {
        Line(5, "A", 1, 1, 30, 1000, 1000),       Line(5, "A", 10, 7, 4, 7.5, 30),
        Line(5, "B", 20, 20, 1, 33.33, 33.33),    Line(5, "C", 30, 99, 11, 1000, 110),
        Line(5, "C", 31, 99, 9.5, 1030, 97.85),   Line(5, "C", 33, 99, 1, 1000, 10),
        Line(5, "D", 40, 99, 23.75, 1000, 237.5), // employer charge: never on the payslip
    };
    const FoldResult r = FoldPayslips(in);
    ASSERT_EQ(r.rows.size(), 30u);
    EXPECT_EQ(r.payslips, 1);
    EXPECT_EQ(r.nextNumber, 23060002);
    for (int copy = 0; copy < 2; ++copy) {
        // Copy n occupies rows n*15 to n*15+14, and each row repeats the payslip's number,
        // employee and date.
        const MemReciboRow* block = &r.rows[std::size_t(copy * 15)];
        for (int k = 0; k < 15; ++k) {
            EXPECT_EQ(block[k].RecCopia, copy + 1);
            EXPECT_EQ(block[k].recRecN, 23060001);
            EXPECT_EQ(block[k].recFunc, 5);
            EXPECT_EQ(block[k].recNome, "Ana Sousa");
            EXPECT_EQ(block[k].recPROC, kJune30);
            EXPECT_EQ(block[k].filler, k >= 3);
        }
        EXPECT_EQ(block[0].rec_DESI, "Vencimento");
        EXPECT_DOUBLE_EQ(block[0].rec_ABON, 1000);
        EXPECT_DOUBLE_EQ(block[0].rec_DIAS, 30);
        EXPECT_DOUBLE_EQ(block[0].rec_HORA, 0);
        // Group 10 counts hours, any other group days; the quantity is always kept.
        EXPECT_DOUBLE_EQ(block[1].rec_HORA, 4);
        EXPECT_DOUBLE_EQ(block[1].rec_DIAS, 0);
        EXPECT_DOUBLE_EQ(block[1].rec_QUAN, 4);
        EXPECT_DOUBLE_EQ(block[2].rec_DESC, 33.33);
        EXPECT_DOUBLE_EQ(block[2].rec_ABON, 0);
        EXPECT_DOUBLE_EQ(block[2].rec_TOTA, 33.33);
        EXPECT_DOUBLE_EQ(block[0].recT_Abon, 1030);
        EXPECT_DOUBLE_EQ(block[0].recT_Desc, 33.33);
        EXPECT_DOUBLE_EQ(block[0].recSegs, 110);
        EXPECT_DOUBLE_EQ(block[0].recIRS, 97.85);
        EXPECT_DOUBLE_EQ(block[0].recSind, 10);
        // The rate comes from the group 31 line's quantity (9.5), and its amount goes to recIRS.
        // Group 30 goes to recSegs and group 33 to recSind.
        EXPECT_DOUBLE_EQ(block[0].recTaxa, 9.5);
        EXPECT_DOUBLE_EQ(block[0].recLIQ, 1030 - (33.33 + 110 + 97.85 + 10));
        // Filler rows: no code, no description, zero amounts.
        EXPECT_EQ(block[3].rec_CODI, 0);
        EXPECT_EQ(block[3].rec_DESI, "");
        EXPECT_DOUBLE_EQ(block[3].recLIQ, 0);
        EXPECT_DOUBLE_EQ(block[3].recT_Abon, 0);
    }
}

// Employee 2 nets 100 − 100 = 0, so no rows are produced and no number is used; employee 3 takes
// 23060002, and nextNumber moves past it.
TEST(PayslipFolding, NetZeroIsSkippedAndTheNextEmployeeTakesItsNumber) {
    FoldInput in = Input();
    in.copies = 1;
    in.employees = {1, 2, 3};
    in.lines = {
        Line(1, "A", 1, 1, 30, 800, 800),
        Line(2, "A", 1, 1, 30, 100, 100),
        Line(2, "B", 20, 20, 30, 100, 100),
        Line(3, "A", 1, 1, 30, 900, 900),
    };
    const FoldResult r = FoldPayslips(in);
    ASSERT_EQ(r.rows.size(), 30u);
    EXPECT_EQ(r.rows[0].recFunc, 1);
    EXPECT_EQ(r.rows[0].recRecN, 23060001);
    EXPECT_EQ(r.rows[15].recFunc, 3);
    EXPECT_EQ(r.rows[15].recRecN, 23060002);
    EXPECT_EQ(r.nextNumber, 23060003);
}

// The two group 31 lines add up to an IRS of 120+140 = 260, and the later line's rate, 14, wins.
// Group 32 goes to Selo, 34 to Segu and 35 to IRS2. Group 36 stays out of the net: 2000 − 286.5 =
// 1713.5.
TEST(PayslipFolding, SecondIrsLineReplacesTheRateAndAddsTheAmountAndAllDeductionGroupsCount) {
    FoldInput in = Input();
    in.copies = 1;
    in.employees = {4};
    in.lines = {
        Line(4, "A", 1, 1, 30, 2000, 2000), Line(4, "C", 31, 99, 12, 1000, 120), Line(4, "C", 31, 99, 14, 1000, 140),
        Line(4, "C", 32, 99, 0, 0, 1.5),    Line(4, "C", 34, 99, 1, 2000, 20),   Line(4, "C", 35, 99, 0, 0, 5),
        Line(4, "C", 36, 99, 0, 0, 999), // no role on the payslip
    };
    const FoldResult r = FoldPayslips(in);
    ASSERT_EQ(r.rows.size(), 15u);
    EXPECT_DOUBLE_EQ(r.rows[0].recTaxa, 14);
    EXPECT_DOUBLE_EQ(r.rows[0].recIRS, 260);
    EXPECT_DOUBLE_EQ(r.rows[0].recSelo, 1.5);
    EXPECT_DOUBLE_EQ(r.rows[0].recSegu, 20);
    EXPECT_DOUBLE_EQ(r.rows[0].recIRS2, 5);
    EXPECT_DOUBLE_EQ(r.rows[0].recLIQ, 2000 - (260 + 1.5 + 20 + 5));
}

// The 15 June line is dropped, so the earnings total is 800 and row 1 is already a filler.
TEST(PayslipFolding, OnlyLinesOfTheExactDateCount) {
    FoldInput in = Input();
    in.copies = 1;
    in.employees = {1};
    in.lines = {
        Line(1, "A", 1, 1, 30, 800, 800),
        Line(1, "A", 5, 2, 1, 800, 800, Date(2023, 6, 15)), // a special run earlier in June
    };
    const FoldResult r = FoldPayslips(in);
    ASSERT_EQ(r.rows.size(), 15u);
    EXPECT_DOUBLE_EQ(r.rows[0].recT_Abon, 800);
    EXPECT_TRUE(r.rows[1].filler);
}

// 17 items overflow the 15 slots. Rows 0–14 are copy 1 sheet 1, rows 15–29 copy 1 sheet 2 (two
// items, then fillers), and row 30 starts copy 2. Items count 17 × 2 copies = 34, and the net, 17
// × 10 = 170, is also carried on the second sheet.
TEST(PayslipFolding, MoreLinesThanSlotsContinueOnASecondSheetOfEachCopy) {
    FoldInput in = Input();
    in.copies = 2;
    in.employees = {9};
    for (int i = 0; i < 17; ++i)
        in.lines.push_back(Line(9, "A", 1, 1, 1, 10, 10));
    const FoldResult r = FoldPayslips(in);
    ASSERT_EQ(r.rows.size(), 60u); // 2 copies x 2 sheets x 15
    int items = 0;
    for (const auto& row : r.rows) {
        EXPECT_EQ(row.recRecN, 23060001);
        items += row.filler ? 0 : 1;
    }
    EXPECT_EQ(items, 34);
    EXPECT_EQ(r.rows[15].recFolha, 2);
    EXPECT_EQ(r.rows[15].RecCopia, 1);
    EXPECT_FALSE(r.rows[16].filler);
    EXPECT_TRUE(r.rows[17].filler);
    EXPECT_EQ(r.rows[30].RecCopia, 2);
    EXPECT_EQ(r.rows[30].recFolha, 1);
    EXPECT_DOUBLE_EQ(r.rows[16].recLIQ, 170);
}

// Numbers follow the order of in.employees, so employee 1 gets 23060001. OrderForPrinting then
// sorts the rows by name and puts "álvaro" before "Zélia", although a plain byte comparison would
// put Z first.
TEST(PayslipFolding, PrintedByNameButNumberedInSelectionOrder) {
    FoldInput in = Input();
    in.copies = 1;
    in.employees = {1, 2};
    in.names = {{1, "Zélia Matos"}, {2, "álvaro Pinto"}};
    in.lines = {Line(1, "A", 1, 1, 30, 800, 800), Line(2, "A", 1, 1, 30, 900, 900)};
    FoldResult r = FoldPayslips(in);
    OrderForPrinting(r.rows);
    ASSERT_EQ(r.rows.size(), 30u);
    EXPECT_EQ(r.rows[0].recFunc, 2);
    EXPECT_EQ(r.rows[0].recRecN, 23060002);
    EXPECT_EQ(r.rows[15].recFunc, 1);
    EXPECT_EQ(r.rows[15].recRecN, 23060001);
}

// A one-day period switches to the "em" wording. Style indexes outside the table give an empty
// file name, and CheckedStyleTag falls back to 1. The first payslip number is yy·10⁶ + mm·10⁴ + 1,
// so 2009-12 gives 9120001 without a leading zero, and an empty Date gives 1.
TEST(ReportFramework, PeriodTextStylesTemplatesAndNumbers) {
    EXPECT_EQ(PeriodText(Date(2023, 6, 1), Date(2023, 6, 30)), "Valores Processados entre 01-06-2023 e 30-06-2023");
    EXPECT_EQ(PeriodText(Date(2023, 6, 30), Date(2023, 6, 30)), "Valores Processados em 30-06-2023");

    EXPECT_EQ(StyleSheetFile(0), "Reports/Styles/Estilo Azul.fs3");
    EXPECT_EQ(StyleSheetFile(3), "Reports/Styles/Estilo Mono.fs3");
    EXPECT_EQ(StyleSheetFile(5), "");
    EXPECT_EQ(StyleSheetFile(-1), "");
    EXPECT_EQ(CheckedStyleTag(0), 1);
    EXPECT_EQ(CheckedStyleTag(7), 1);
    EXPECT_EQ(CheckedStyleTag(4), 4);

    EXPECT_EQ(PayslipTemplateName(0, 0), "Recibos_1_A4.FR3");
    EXPECT_EQ(PayslipTemplateName(1, 1), "Recibos_2_A5.FR3");
    EXPECT_EQ(PayslipTemplateName(2, 0), "Recibos_3_A4.FR3");
    EXPECT_EQ(ProposedFirstPayslipNumber(Date(2023, 6, 30)), 23060001);
    EXPECT_EQ(ProposedFirstPayslipNumber(Date(2009, 12, 31)), 9120001);
    EXPECT_EQ(ProposedFirstPayslipNumber(Date()), 1);
}

TEST(ReportFramework, ProgramVariablesInTheirCategoriesAndOrder) {
    const auto vars = ProgramVariables("/p/UserZurel", "/p/System", Date(2023, 7, 3), 0,
                                       {"Padaria O'Neill", "001", "503123456"}, Date(2023, 6, 30));
    std::vector<std::string> names;
    for (const auto& v : vars)
        names.push_back(v.name);
    // Names that begin with a space head a category, and the variables in each category follow in
    // this order.
    EXPECT_EQ(names, (std::vector<std::string>{" Variaveis do Programa", "Pasta do utilizador", "Pasta do sistema",
                                               "Data de Trabalho", "Estilo do Mapa", " Firma", "FirmaNome",
                                               "FirmaNumero", "FirmaContrib", "DataTrab", "DataProc", "MesProc"}));
    EXPECT_EQ(vars[4].expression(), "0");
    // String values become quoted expressions with inner apostrophes doubled; numeric ones, like
    // the style at index 4, stay bare.
    EXPECT_EQ(vars[6].expression(), "'Padaria O''Neill'");
    EXPECT_EQ(vars[10].value, "30-06-2023");
    EXPECT_EQ(vars[11].value, "Junho");
    const auto extra = PayslipVariables(Date(2023, 6, 30));
    EXPECT_EQ(extra[0].name, " Recibos");
    EXPECT_EQ(extra[3].value, "Valores Processados entre 01-06-2023 e 30-06-2023");
    EXPECT_EQ(extra[4].expression(), "False");
}

TEST(ReportValues, AmountsArePrintedThePortugueseWay) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {{0, "0,00"}, {1234.5, "1.234,50"}, {-12.3, "-12,30"}, {1234567.891, "1.234.567,89"}, {-0.001, "0,00"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatAmount(c.value), c.text) << c.value;
    // Whole quantities drop their decimals, and a zero amount can be printed as blank.
    EXPECT_EQ(FormatQuantity(22), "22");
    EXPECT_EQ(FormatQuantity(7.5), "7,5");
    EXPECT_EQ(FormatAmountOrBlank(0), "");
}

// The same options object is reused, so the order of toggles matters: turning on show-results also
// clears edit-map, as the checks at 760–761 show.
TEST(ReportFramework, PrepareMapFollowsTheDeveloperOptionsAndMissingFiles) {
    namespace fs = std::filesystem;
    const fs::path system = fs::temp_directory_path() / ("tavernix-prepare-" + std::to_string(::getpid()));
    fs::create_directories(system / "Reports" / "Styles");
    { std::ofstream(system / "Reports" / "Mapa.FR3") << "<p>{{Var.FirmaNome}}</p>"; }
    { std::ofstream(system / "Reports" / "Styles" / "Estilo Azul.fs3") << "th { color: blue; }"; }

    MapDeveloperOptions options;
    PreparedMap map;
    // A template that is found gives Ready, and style 0 loads the blue sheet.
    EXPECT_EQ(PrepareMap(system, "Mapa.FR3", false, 0, {}, map, options), PrepareOutcome::Ready);
    EXPECT_EQ(map.templateText, "<p>{{Var.FirmaNome}}</p>");
    EXPECT_EQ(map.styleSheet, "th { color: blue; }"); // style 0 prints like the blue style
    EXPECT_EQ(PrepareMap(system, "Mapa.FR3", false, 2, {}, map, options), PrepareOutcome::Ready);
    EXPECT_EQ(map.styleSheet, ""); // the grey sheet is missing here: no style, no error
    // A missing template gives Nothing unless edit-map is on, in which case it gives Ready.
    EXPECT_EQ(PrepareMap(system, "Outro.FR3", false, 0, {}, map, options), PrepareOutcome::Nothing);

    options.toggleEditMap();
    EXPECT_EQ(PrepareMap(system, "Outro.FR3", false, 0, {}, map, options), PrepareOutcome::Ready);
    options.toggleShowResults();
    EXPECT_TRUE(options.showResults);
    EXPECT_FALSE(options.editMap);
    EXPECT_EQ(PrepareMap(system, "Mapa.FR3", false, 0, {}, map, options), PrepareOutcome::ShowResults);
    fs::remove_all(system);
}

TEST(MapExport, CsvUsesSemicolonsDecimalCommaAndQuotesOnlyWhenNeeded) {
    Dataset d;
    d.columns = {"Nome", "Valor"};
    d.rows = {{std::string("Ana; Lda"), 1234.5}, {std::string("Rui \"Zé\""), -3.0}, {std::string("Eva"), 0.1}};
    // Only cells containing a semicolon or a quote are quoted, with inner quotes doubled. Lines
    // end in CRLF, and numbers use the shortest form with a decimal comma and no thousands
    // separator (-3, 0,1).
    EXPECT_EQ(CsvText(d), "Nome;Valor\r\n\"Ana; Lda\";1234,5\r\n\"Rui \"\"Zé\"\"\";-3\r\nEva;0,1\r\n");
}

TEST(MapData, LookupsFollowTheMapRowsAndVariablesKeepTheirNames) {
    Dataset map;
    map.name = "frxMapas";
    map.columns = {"RC_FUNC", "C_ESTA", "TOTA"};
    map.rows = {{1.0, 2.0, 1234.5}, {2.0, 9.0, 10.0}, {3.0, 1.0, 0.25}};
    LookupLink esta{"frxEsta", "C_ESTA", "CODI", {}};
    esta.table.columns = {"CODI", "NOME"};
    esta.table.rows = {{1.0, std::string("Sede")}, {2.0, std::string("Loja do Porto")}};
    Dataset firm;
    firm.name = "frxFirm";
    firm.columns = {"NOME"};
    firm.rows = {{std::string("Padaria Estrela")}};
    // Each map row finds its frxEsta row where C_ESTA equals CODI. The row with C_ESTA 9 matches
    // nothing and renders an empty name. Variables keep their spaced names under Var. In the
    // expected text, 1234.5 appears as 1.234,50 and 10.0 as 10.
    const auto data = MapData(map, {firm}, {esta}, PayslipVariables(Date(2023, 6, 30)));
    const std::string tmpl =
        "{{frxFirm.NOME}}|{{Var.Valores Em}}|{{#frxMapas}}{{RC_FUNC}}:{{frxEsta.NOME}}:{{TOTA}};{{/frxMapas}}";
    kainjow::mustache::mustache m(tmpl);
    EXPECT_EQ(m.render(data), "Padaria Estrela|Valores Processados entre 01-06-2023 e 30-06-2023|"
                              "1:Loja do Porto:1.234,50;2::10;3:Sede:0,25;");
}
