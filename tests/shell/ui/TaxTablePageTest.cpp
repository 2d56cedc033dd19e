// The main window's income-tax page: the dated table in force on the working date, the
// other zones, periods and tables on request, and the older table when a year's table was
// chosen.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <fstream>
#include <gtest/gtest.h>

#include "DesktopFixture.h"
#include "base/ui/DateField.h"
#include "payroll/Processing.h"
#include "shell/ui/TaxTablePage.h"
#include "store/Database.h"

using namespace tavernix;
using namespace tavernix::test;
using tavernix::shell::Page;

namespace {

// The cells of the row of a situation code and bracket, empty when the grid lacks it.
std::vector<std::string> Row(ui::RowTableModel& model, const std::string& code, const std::string& upTo) {
    for (int r = 0; r < model.rowCount(); ++r) {
        const auto& cells = model.row(r)->cells;
        if (cells.at(1) == code && cells.at(3) == upTo) return cells;
    }
    return {};
}

bool Choose(QComboBox* box, const QString& startsWith) {
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).startsWith(startsWith)) {
            box->setCurrentIndex(i);
            return true;
        }
    return false;
}

} // namespace

TEST(DesktopTaxTable, ShowsTheTableInForceOnTheWorkingDateAndTheOthersOnRequest) {
    Desktop d;
    d.workDate()->setDate(QDate(2026, 12, 17));
    d.signIn("");
    d.form->ShowPage(Page::TaxTable);
    ui::TaxTablePage* page = d.form->taxTablePage();
    ASSERT_TRUE(page->isVisible());
    ui::RowTableModel& model = *d.form->model(Page::TaxTable);
    EXPECT_EQ(d.form->pageTitle(), "Tabela de IRS do Continente em vigor a 17-12-2026");
    EXPECT_EQ(page->captionLabel()->text(),
              "Continente, 01-01-2026 em diante (Despacho n.º 233-A/2026): todas as tabelas");
    EXPECT_EQ(page->periodBox()->currentText(), "01-01-2026 em diante (em vigor)");
    // 2026 mainland, Tabela I: up to 2 119 € at 31.1 % less 320.66 €, 21.43 € a dependant.
    EXPECT_EQ(Row(model, "1", "2.119,00 €"),
              (std::vector<std::string>{"I", "1", "Não casado ou casado 2 titulares, sem dependentes", "2.119,00 €",
                                        "31,10 %", "320,66 €", "", "", "21,43 €"}));
    // A low bracket with the formula deduction.
    EXPECT_EQ(Row(model, "1", "1.042,00 €").at(6), "2,6 x");
    EXPECT_EQ(Row(model, "1", "1.042,00 €").at(7), "1.273,85 €");
    EXPECT_EQ(d.footer(Page::TaxTable)->text().toStdString(), std::to_string(model.rowCount()) + " escalões");

    // One table only.
    ASSERT_TRUE(Choose(page->tableBox(), "Tabela II (código 2)"));
    ASSERT_GT(model.rowCount(), 0);
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_EQ(model.row(r)->cells.at(0) + "/" + model.row(r)->cells.at(1), "II/2");
    EXPECT_EQ(page->captionLabel()->text(),
              "Continente, 01-01-2026 em diante (Despacho n.º 233-A/2026): Tabela II (código 2)");

    // Another zone: its table in force on the same date, the same table kept.
    ASSERT_TRUE(Choose(page->zoneBox(), "Açores"));
    EXPECT_EQ(d.form->pageTitle(), "Tabela de IRS dos Açores em vigor a 17-12-2026");
    EXPECT_EQ(page->periodBox()->currentText(), "01-01-2026 em diante (em vigor)");
    EXPECT_EQ(page->tableBox()->currentData().toInt(), 2);
    EXPECT_EQ(Row(model, "2", "2.119,00 €").at(4), "21,77 %"); // 31.1 % on the mainland

    // An earlier period that lacks some tables: they are not offered, and the caption says
    // which period is in force.
    ASSERT_TRUE(Choose(page->periodBox(), "01-10-2025 a 31-12-2025"));
    EXPECT_EQ(page->tableBox()->findData(1), -1);
    EXPECT_EQ(page->tableBox()->findData(2), -1);
    EXPECT_EQ(page->tableBox()->currentData().toInt(), 0);
    EXPECT_EQ(d.form->pageTitle(), "Tabela de IRS dos Açores de 01-10-2025 a 31-12-2025");
    EXPECT_NE(page->captionLabel()->text().indexOf("Em vigor a 17-12-2026: 01-01-2026 em diante."), -1)
        << page->captionLabel()->text().toStdString();
    EXPECT_FALSE(Row(model, "4", "sem limite").empty());

    // The page is read only: no insert, edit or delete of dated rows.
    EXPECT_FALSE(d.form->pageButton(Page::TaxTable, shell::PageAction::InsertRow)->isVisible());
    EXPECT_TRUE(d.form->pageButton(Page::TaxTable, shell::PageAction::PrintList)->isVisible());
}

TEST(DesktopTaxTable, AYearsOlderTableShowsTheEditableList) {
    Desktop d;
    d.main.Irs2023T2 = 0; // a year up to 2023 chosen in the settings: the table irs
    d.signIn("");
    d.form->ShowPage(Page::TaxTable);
    EXPECT_FALSE(d.form->taxTablePage()->isVisible());
    EXPECT_EQ(d.form->pageTitle(), "Tabela de IRS");
    EXPECT_TRUE(d.form->pageButton(Page::TaxTable, shell::PageAction::InsertRow)->isVisible());
    ASSERT_GT(d.form->model(Page::TaxTable)->columnCount(), 2);
}

// The desktop program's first start writes the settings it reads; nobody opens the settings
// window, and December 2026 is withheld by the 2026 tables all the same.
TEST(DesktopFirstStart, WithholdsTodaysLawWithoutTheSettingsWindow) {
    Desktop d;
    d.signIn("");
    d.dm->dbComum().exec("INSERT INTO firm (CODI, NOME, DIA_VENC, DIA_ALIM, VAL_DIUT, TAX_SEGU) "
                         "VALUES ('999', 'Firma de ensaio', 30, 22, 0, 0)");
    d.dm->dbFirma().exec(R"(
        INSERT INTO func (CODI, NOME, ACTIVO, VENC, SUBA, VMED, C_REGI, CASA, TITU, DEFI, DEPE, IRS, OBSS, ZONA)
        VALUES (1, 'Ana', 'S', 2050, 6, 2050, 1, 'N', 1, 'N', 0, 0, '', 0),
               (2, 'Rui', 'S', 920, 6, 920, 1, 'N', 1, 'N', 0, 0, '', 0);
        INSERT INTO auto (C_FUNC, C_ABON, QUAN, VALO) VALUES (1, 1, 0, 0), (2, 1, 0, 0);)");
    ASSERT_EQ(d.dm->CurrentCompanyCode, "999");
    const MainSettings fromFile = MainSettings::Load(d.id->settings());
    payroll::ProcessNormal(*d.dm, fromFile, payroll::NormalRequest{Date(2026, 12, 31), 1, 9999, 30, 22});
    store::engine::Statement irs(d.dm->dbFirma().sql(), "SELECT TOTA FROM proc WHERE C_GRUP = 31 ORDER BY C_FUNC");
    ASSERT_TRUE(irs.executeStep());
    EXPECT_EQ(irs.getColumn(0).getDouble(), 316.0); // Tabela I: 2 050 x 31.1 % - 320.66 = 316.89
    ASSERT_TRUE(irs.executeStep());
    EXPECT_EQ(irs.getColumn(0).getDouble(), 0.0); // the 2026 minimum wage withholds nothing
    EXPECT_TRUE(d.dialogs.shown.empty());
}

// A year's tables loaded on the page from a file: shown as a new period; a faulty file is
// refused by its line and nothing changes. Before they come, the page says whose tables serve.
TEST(DesktopTaxTable, LoadsAYearsTablesFromAFile) {
    Desktop d;
    d.workDate()->setDate(QDate(2027, 1, 15));
    d.signIn("");
    d.form->ShowPage(Page::TaxTable);
    ui::TaxTablePage* page = d.form->taxTablePage();
    ASSERT_TRUE(Choose(page->zoneBox(), "Madeira"));
    EXPECT_NE(
        page->captionLabel()->text().indexOf("Tabelas de 2026 usadas em 2027: as de 2027 ainda não foram carregadas."),
        -1)
        << page->captionLabel()->text().toStdString();
    EXPECT_TRUE(page->importButton()->isVisible());

    test::TempDir dir;
    const auto fixture = std::filesystem::path(TAVERNIX_TEST_FIXTURES_DIR) / "irs" / "irs_2026_madeira.csv";
    const auto bad = dir.path() / "irs_2027_madeira.csv";
    std::ofstream(bad) << "CODI,ATE,Taxa_marginal,Abate_valor,Abate_fator1,Abate_fator2,Abate_dependentes\n"
                          "1,980.00,0,0.00,0,0,0.00\n1,900.00,8.72,0.00,2.6,1356.92,21.43\n";
    EXPECT_FALSE(page->importTables(QString::fromStdString(bad.string()), payroll::kZoneMadeira, Date(2027, 1, 1), ""));
    ASSERT_FALSE(d.dialogs.shown.empty());
    EXPECT_NE(d.dialogs.shown.back().text.find("(linha 3)"), std::string::npos) << d.dialogs.shown.back().text;
    EXPECT_EQ(page->periodBox()->findText("01-01-2027 em diante (em vigor)"), -1);

    EXPECT_TRUE(page->importTables(QString::fromStdString(fixture.string()), payroll::kZoneMadeira, Date(2027, 1, 1),
                                   "Despacho de 2027"));
    EXPECT_EQ(d.dialogs.shown.back().text, "Tabelas carregadas: Madeira, 2027-01-01 em diante, 95 linhas.");
    EXPECT_EQ(page->periodBox()->currentText(), "01-01-2027 em diante (em vigor)");
    EXPECT_EQ(page->captionLabel()->text(), "Madeira, 01-01-2027 em diante (Despacho de 2027): todas as tabelas");
}
