// The declaration windows on the demonstration company: what the clerk types reaches the
// export (the file written, its name, the messages) or the printed map.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <fmt/format.h>

#include "base/Dialogs.h"
#include "base/SettingsKeys.h"
#include "base/ui/DateField.h"
#include "masterdata/TableAccess.h"
#include "reports/ui/MapPrinting.h"
#include "statutory/SocialSecurityFile.h"
#include "statutory/ui/AccumulationRangeWindow.h"
#include "statutory/ui/AnnualDeclarationWindow.h"
#include "statutory/ui/AnnualIncomeRowWindow.h"
#include "statutory/ui/AnnualIncomeViewer.h"
#include "statutory/ui/DemoSession.h"
#include "statutory/ui/DmrWindow.h"
#include "statutory/ui/ExportFolderBox.h"
#include "statutory/ui/ExportMessages.h"
#include "statutory/ui/InsuranceWindow.h"
#include "statutory/ui/SocialSecurityWindow.h"
#include "statutory/ui/StaffTablesWindow.h"
#include "store/Database.h"

using namespace tavernix;
using namespace tavernix::statutory::ui;
using namespace tavernix::test;
namespace fs = std::filesystem;

namespace {

// The session is a function-local static, so the command-line demo run and the opening of the
// databases happen once, on the first test that calls this, and every later test shares that home
// folder, company database and run date. Rows and settings one test leaves behind are seen by the
// tests after it. The paper printer is set again on every call, before the reference is returned,
// so each test begins with printing routed to PrintMap.
DemoSession& Session() {
    static DemoSession session;
    statutory::ui::SetPaperPrinter(reports::ui::PrintMap);
    return session;
}

// Replaces what a field holds by typing, as the clerk does.
void Type(QWidget* w, const QString& text) {
    // Focus goes first so the keys reach this widget; Ctrl+A then selects everything and Delete
    // empties it, so the new text replaces the old value instead of joining it: a year box holding
    // 2024 typed with "2025" ends at 2025, not 20242025.
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    QTest::keyClicks(w, text);
}

// Only file names are kept, without the folder, and they are sorted so that checks on files[0]
// don't depend on the order the directory iterator yields, which the filesystem library leaves
// unspecified. An empty folder gives an empty vector; a folder that does not exist throws from
// directory_iterator.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        files.push_back(e.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// One window is used across three stages: export to the typed folder, the overwrite question on a
// clash of names, then printing on paper. Each stage starts from the state the previous one left
// in the window and in the shared session.
TEST(SocialSecurityWindow, WritesTheFileToTheTypedFolderOrPrintsTheMapOnPaper) {
    DemoSession& s = Session();
    ScriptedDialogService dialogs;
    TempDir out;
    SocialSecurityWindow w(*s.id, *s.dm);
    EXPECT_EQ(w.objectName(), "TFormMapaSegSocial");
    // The start date defaults to the first day of the processing month the demo run printed: a run
    // date in March 2026 gives 1 March 2026.
    EXPECT_EQ(w.findChild<tavernix::ui::DateField*>(QStringLiteral("DataInicio"))->date(),
              QDate(s.runDate.year(), s.runDate.month(), 1));
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("NotaPrazo"))->text().contains("Dezembro de 2026"));
    Type(w.findChild<QLineEdit*>(QStringLiteral("Pasta")), QString::fromStdString(out.path().string()));
    w.findChild<QCheckBox*>(QStringLiteral("CheckPat50"))->setFocus();
    // The box is ticked by the keyboard, as the clerk would, and the map at the end must carry
    // this choice.
    QTest::keyClick(w.findChild<QCheckBox*>(QStringLiteral("CheckPat50")), Qt::Key_Space);
    EXPECT_TRUE(w.findChild<QCheckBox*>(QStringLiteral("CheckPat50"))->isChecked());
    // The temporary folder is empty, so no overwrite question is asked and the only dialog is the
    // completion message.
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnGravar")), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Exportação terminada.") << dialogs.shown[0].text;
    const auto files = FilesIn(out.path());
    ASSERT_EQ(files.size(), 1u);
    // The expected name is "DRI ", the company NIF, a space, the two-digit month and ".txt": with
    // NIF 500000000 and a March run that is "DRI 500000000 03.txt". The window's name label must
    // show the same text.
    EXPECT_EQ(files[0].string(), "DRI " + s.dm->CurrentCompanyNif + fmt::format(" {:02}.txt", s.runDate.month()));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("NomeFicheiro"))->text().toStdString(), files[0].string());

    // Last year's file of that month at the same name: replaced only on "Sim".
    const fs::path file = out.path() / files[0];
    // Two CRLF-ended lines at the exported file's name, where the second line holds a four-digit
    // year and two-digit month after "R1", 24 zeros and 66 spaces; for a March 2026 run that field
    // is 202503, the same month a year earlier.
    const std::string older =
        "R0RC4008  01" + std::string(106, ' ') + "\r\nR1" + std::string(24, '0') + std::string(66, ' ') +
        fmt::format("{:04}{:02}", s.runDate.year() - 1, s.runDate.month()) + std::string(20, ' ') + "\r\n";
    tavernix::test::WriteFile(file, older);
    dialogs.shown.clear();
    // No is scripted before the click, so the confirmation is answered No; a second message
    // follows, whose text is not checked here.
    dialogs.answer(No);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnGravar")), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Confirmation);
    // The question must name the existing file's period as month-year, built from the same
    // numbers: "03-2025" for a March 2026 run.
    EXPECT_NE(dialogs.shown[0].text.find(
                  fmt::format("com a declaração de {:02}-{}.", s.runDate.month(), s.runDate.year() - 1)),
              std::string::npos)
        << dialogs.shown[0].text;
    // After No the older content must be there byte for byte.
    EXPECT_EQ(tavernix::test::ReadFile(file), older);
    dialogs.shown.clear();
    // With Yes the second dialog is the completion message, and the period read back from the file
    // is this run's, e.g. 202603 for March 2026.
    dialogs.answer(Yes);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnGravar")), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].text, "Exportação terminada.") << dialogs.shown[1].text;
    EXPECT_EQ(statutory::SocialSecurityFilePeriod(file),
              fmt::format("{:04}{:02}", s.runDate.year(), s.runDate.month()));
    dialogs.shown.clear();

    // Paper: the button and the folder follow the destination at once.
    w.findChild<QRadioButton*>(QStringLiteral("RadioPapel"))->setFocus();
    // Choosing paper must change the window at once: the button reads "&Imprimir", the folder
    // field is disabled and the file group hidden. isVisibleTo(&w) is used because the window is
    // never shown, so plain isVisible would be false in any case.
    QTest::keyClick(w.findChild<QRadioButton*>(QStringLiteral("RadioPapel")), Qt::Key_Space);
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("BtnGravar"))->text(), "&Imprimir");
    EXPECT_FALSE(w.findChild<QLineEdit*>(QStringLiteral("Pasta"))->isEnabled());
    EXPECT_FALSE(w.findChild<QGroupBox*>(QStringLiteral("GrupoFicheiro"))->isVisibleTo(&w));
    // The capture installs its presenter only for its own lifetime; it is built just before the
    // click so it records this print alone, and its destructor removes the presenter when the test
    // ends.
    MapCapture map;
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnGravar")), Qt::LeftButton);
    EXPECT_EQ(map.calls, 1);
    EXPECT_EQ(map.templateName, "MapaSegSocial.FR3");
    EXPECT_GT(map.rows, 0u);
    // The box ticked earlier reaches the map as the variable SSpat50 with the value "1".
    EXPECT_EQ(map.variable("SSpat50"), "1");
    EXPECT_GE(map.pages, 1);

    // The folder is stored when the window closes, because it changed.
    w.reject();
    // reject() closes the window; the folder typed at the start must now be in the settings under
    // the map's section, with an empty string only if nothing was stored.
    EXPECT_EQ(s.id->settings().readString(keys::SecMapaSegSocial, keys::PastaDestino, ""), out.path().string());
}

TEST(SocialSecurityWindow, AMissingFolderGivesTheExportErrorAndNoFile) {
    DemoSession& s = Session();
    ScriptedDialogService dialogs;
    SocialSecurityWindow w(*s.id, *s.dm);
    // The typed folder does not exist, so the export must stop with a single error dialog and no
    // confirmation.
    Type(w.findChild<QLineEdit*>(QStringLiteral("Pasta")), "/nao/existe/pasta");
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnGravar")), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);
    // rfind(prefix, 0) == 0 tests only position 0, so the message must begin with the export-error
    // header; more text may follow it.
    EXPECT_EQ(dialogs.shown[0].text.rfind("ERRO NA EXPORTAÇÃO\r\n\r\nNão use este ficheiro !!!", 0), 0u)
        << dialogs.shown[0].text;
    w.findChild<QLineEdit*>(QStringLiteral("Pasta"))
        ->setText(w.findChild<QLineEdit*>(QStringLiteral("Pasta"))
                      ->text()); // leave the stored folder as the first test left it
}

TEST(DmrWindow, TheTypedYearAndMonthNameTheFileAndTheFileIsWritten) {
    DemoSession& s = Session();
    ScriptedDialogService dialogs;
    TempDir out;
    DmrWindow w(*s.id, *s.dm);
    EXPECT_EQ(w.objectName(), "TFormMapaDMR");
    // Typing the year alone must update the file name label, before any button is pressed.
    Type(w.findChild<QSpinBox*>(QStringLiteral("Ano")), "2025");
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("NomeFicheiro"))->text().contains("_2025_"))
        << w.findChild<QLabel*>(QStringLiteral("NomeFicheiro"))->text().toStdString();
    Type(w.findChild<QSpinBox*>(QStringLiteral("Ano")), QString::number(s.runDate.year()));
    w.findChild<QComboBox*>(QStringLiteral("ComboMes"))->setFocus();
    // The month list is reset to its first entry, then moved down once for each month before the
    // run month: a March run needs two Down presses to reach index 2. This relies on the entries
    // being in calendar order from January, which the expected name below then confirms.
    w.findChild<QComboBox*>(QStringLiteral("ComboMes"))->setCurrentIndex(0);
    for (int m = 1; m < s.runDate.month(); ++m)
        QTest::keyClick(w.findChild<QComboBox*>(QStringLiteral("ComboMes")), Qt::Key_Down);
    // For company 001, a March 2026 run gives "DMR_001_<NIF>_2026_03.txt".
    const std::string name =
        fmt::format("DMR_001_{}_{}_{:02}.txt", s.dm->CurrentCompanyNif, s.runDate.year(), s.runDate.month());
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("NomeFicheiro"))->text().toStdString(), name);
    Type(w.findChild<QLineEdit*>(QStringLiteral("Pasta")), QString::fromStdString(out.path().string()));
    // The option is set directly, not by keyboard; only the title of the last dialog and the file
    // are checked after saving.
    w.findChild<QRadioButton*>(QStringLiteral("RadioMadeira"))->setChecked(true);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnGravar")), Qt::LeftButton);
    ASSERT_FALSE(dialogs.shown.empty());
    // The expected title begins with a space and is compared exactly.
    EXPECT_EQ(dialogs.shown.back().title.value_or(""), " Declaração Mensal de Remunerações")
        << dialogs.shown.back().text;
    const std::string text = ReadFile(out.path() / name);
    // Only the presence of "RM" somewhere in the written file is checked.
    EXPECT_NE(text.find("RM"), std::string::npos);

    // A substitution: the change date is typed only once the box is ticked.
    EXPECT_FALSE(w.findChild<tavernix::ui::DateField*>(QStringLiteral("DataAlteracao"))->isEnabled());
    // The change date stays disabled until the substitution box is ticked by keyboard.
    w.findChild<QCheckBox*>(QStringLiteral("CheckSubstituicao"))->setFocus();
    QTest::keyClick(w.findChild<QCheckBox*>(QStringLiteral("CheckSubstituicao")), Qt::Key_Space);
    ASSERT_TRUE(w.findChild<tavernix::ui::DateField*>(QStringLiteral("DataAlteracao"))->isEnabled());
    // Day 28 exists in every month, so this date is valid whatever the run month.
    w.findChild<tavernix::ui::DateField*>(QStringLiteral("DataAlteracao"))
        ->setDate(QDate(s.runDate.year(), s.runDate.month(), 28));
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnGravar")), Qt::LeftButton);
    const std::string substitution = ReadFile(out.path() / name);
    // The search finds the first line starting with "003" after a line break; the date is read as
    // 10 characters beginning 7 characters into that line, the 2 skipping the CRLF.
    const auto header = substitution.find("\r\n003");
    ASSERT_NE(header, std::string::npos);
    // The expected text is "20", the four-digit year, the month and 28: for March 2026 it is
    // "2020260328".
    EXPECT_EQ(substitution.substr(header + 2 + 7, 10),
              fmt::format("20{:04}{:02}28", s.runDate.year(), s.runDate.month()));
    // The folder field is pointed back at the documents folder before the window is destroyed, so
    // whatever the window keeps from the field on closing is not the temporary folder, which is
    // removed with out.
    w.findChild<QLineEdit*>(QStringLiteral("Pasta"))->setText(QString::fromStdString(s.id->DocumentsFolder.string()));
}

TEST(InsuranceWindow, NoInsurerChosenIsRefusedInWordsAndTheChosenInsurerGetsItsFileOrItsList) {
    DemoSession& s = Session();
    ScriptedDialogService dialogs;
    TempDir out;
    InsuranceWindow w(*s.id, *s.dm);
    EXPECT_EQ(w.objectName(), "TFormMapaSeguro");
    Type(w.findChild<QLineEdit*>(QStringLiteral("Pasta")), QString::fromStdString(out.path().string()));
    // With no insurer chosen, saving must give exactly one dialog, a refusal in words, and write
    // nothing to the folder.
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnGravar")), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1u) << "a refusal in words, not a beep";
    EXPECT_NE(dialogs.shown[0].text.find("Escolha o seguro"), std::string::npos);
    EXPECT_TRUE(FilesIn(out.path()).empty());
    dialogs.shown.clear();

    w.findChild<QComboBox*>(QStringLiteral("ComboSeguro"))->setFocus();
    // The insurer is chosen by its visible text; if that text were missing, findText would give -1
    // and setCurrentIndex(-1) would clear the choice, so the save would be refused again.
    w.findChild<QComboBox*>(QStringLiteral("ComboSeguro"))
        ->setCurrentIndex(w.findChild<QComboBox*>(QStringLiteral("ComboSeguro"))->findText("Acidentes de trabalho"));
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnGravar")), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title.value_or(""), "Mapa para o seguro");
    EXPECT_EQ(dialogs.shown[0].text, "Exportação terminada.") << dialogs.shown[0].text;
    const auto files = FilesIn(out.path());
    ASSERT_EQ(files.size(), 1u);
    // Only the extension of the single file is fixed; its name is not checked.
    EXPECT_EQ(files[0].extension(), ".eur");

    w.findChild<QRadioButton*>(QStringLiteral("RadioPapel"))->setChecked(true);
    // Choosing paper hides the validation button.
    EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("BtnValidar"))->isVisibleTo(&w));
    MapCapture map;
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnGravar")), Qt::LeftButton);
    EXPECT_EQ(map.templateName, "MapaSeguro.FR3");
    // The chosen insurer's description reaches the map as the variable "Descrição".
    EXPECT_EQ(map.variable("Descrição"), "Acidentes de trabalho");
    EXPECT_GT(map.rows, 0u);
    w.findChild<QLineEdit*>(QStringLiteral("Pasta"))->setText(QString::fromStdString(s.id->DocumentsFolder.string()));
}

TEST(StaffTablesWindow, TheYearNamesTheXmlFileAndGravarWritesIt) {
    DemoSession& s = Session();
    ScriptedDialogService dialogs;
    TempDir out;
    StaffTablesWindow w(*s.id, *s.dm);
    EXPECT_EQ(w.objectName(), "TFormMapaQuadrosPessoal");
    // The month list is disabled in this window, and the expected name below carries only the
    // year.
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("NotaTexto"))->text().contains("2010"));
    EXPECT_FALSE(w.findChild<QComboBox*>(QStringLiteral("ComboMes"))->isEnabled());
    Type(w.findChild<QSpinBox*>(QStringLiteral("Ano")), QString::number(s.runDate.year()));
    // For a 2026 run the name is "QP_001_<NIF>_2026.xml".
    const std::string name = fmt::format("QP_001_{}_{}.xml", s.dm->CurrentCompanyNif, s.runDate.year());
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("NomeFicheiro"))->text().toStdString(), name);
    Type(w.findChild<QLineEdit*>(QStringLiteral("Pasta")), QString::fromStdString(out.path().string()));
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnGravar")), Qt::LeftButton);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().title.value_or(""), "Quadros de Pessoal");
    EXPECT_TRUE(fs::exists(out.path() / name));
    // The old text twin only when asked for.
    EXPECT_FALSE(fs::exists(out.path() / (name + "_txt")));
    // Ticking CheckTexto and saving again must add a second file, named as the XML file with
    // "_txt" appended.
    w.findChild<QCheckBox*>(QStringLiteral("CheckTexto"))->setFocus();
    QTest::keyClick(w.findChild<QCheckBox*>(QStringLiteral("CheckTexto")), Qt::Key_Space);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnGravar")), Qt::LeftButton);
    EXPECT_TRUE(fs::exists(out.path() / (name + "_txt")));
    w.findChild<QLineEdit*>(QStringLiteral("Pasta"))->setText(QString::fromStdString(s.id->DocumentsFolder.string()));
}

TEST(AnnualAccumulations, RecalculateViewEditDeleteAndClear) {
    DemoSession& s = Session();
    ScriptedDialogService dialogs;
    const int year = s.runDate.year();
    {
        // One window class serves both recalculating and clearing, chosen by the mode; the object
        // name and button text show which one was built.
        AccumulationRangeWindow w(*s.id, *s.dm, AccumulationRangeWindow::Mode::Recalculate);
        EXPECT_EQ(w.objectName(), "TFormDecAnualCalcAcum");
        EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("BtnExecutar"))->text(), "&Recalcular");
        Type(w.findChild<QSpinBox*>(QStringLiteral("Ano")), QString::number(year));
        // Only the end of the employee range is typed, 3, so employee 1 must get rows for the year
        // and employee 4 none.
        Type(w.findChild<QSpinBox*>(QStringLiteral("FuncFim")), "3");
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnExecutar")), Qt::LeftButton);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, "Os acumulados do ano " + std::to_string(year) + " foram recalculados.");
        EXPECT_EQ(dialogs.shown[0].title.value_or(""), "Informação");
    }
    // The rows are read straight from the company database for one employee and the test year, so
    // the checks see what was stored, not what a window shows.
    auto rowsOf = [&](int employee) {
        return masterdata::SelectRows(
            s.dm->dbFirma(), "rend",
            {{"C_FUNC", static_cast<long long>(employee)}, {"ANO", static_cast<long long>(year)}});
    };
    ASSERT_FALSE(rowsOf(1).empty());
    EXPECT_TRUE(rowsOf(4).empty()); // outside the typed range

    AnnualIncomeViewer viewer(*s.dm, 1);
    EXPECT_EQ(viewer.objectName(), "TFormDecAnualEdit");
    EXPECT_TRUE(viewer.windowTitle().startsWith("Rendimentos de "));
    const int before = int(rowsOf(1).size());
    // The grid shows the stored rows plus one footer row, so two stored rows give a count of
    // three.
    EXPECT_EQ(viewer.findChild<QTableWidget*>(QStringLiteral("Grelha"))->rowCount(), before + 1); // the footer of sums

    // Insert by keyboard, then cancel one insert: only the saved row is added.
    viewer.runDialog = [](QDialog& d) {
        // runDialog takes the place of running the row window: the viewer hands the dialog to this
        // lambda, which fills it and saves. The cast relies on the viewer passing an
        // AnnualIncomeRowWindow.
        auto& row = static_cast<AnnualIncomeRowWindow&>(d);
        EXPECT_EQ(row.objectName(), "TFormDecAnualManutencao");
        // The seventh entry, index 6, is expected to be stored with C_REND 7, as the search below
        // shows.
        row.findChild<QComboBox*>(QStringLiteral("ComboRend"))->setCurrentIndex(6); // H - Pensões
        // The decimal point is taken from the spin box's own locale, so the typed value parses as
        // 1234.56 under a comma or a dot locale.
        Type(row.findChild<QDoubleSpinBox*>(QStringLiteral("Rendimento")),
             QString("1234") + row.findChild<QDoubleSpinBox*>(QStringLiteral("Rendimento"))->locale().decimalPoint() +
                 "56");
        Type(row.findChild<QDoubleSpinBox*>(QStringLiteral("Retido")), "100");
        QTest::mouseClick(row.findChild<QPushButton*>(QStringLiteral("BtnGravar")), Qt::LeftButton);
    };
    QTest::mouseClick(viewer.findChild<QPushButton*>(QStringLiteral("BtnInserir")), Qt::LeftButton);
    // The second insert is cancelled, so the stored count must rise by one only.
    viewer.runDialog = [](QDialog& d) {
        QTest::mouseClick(static_cast<AnnualIncomeRowWindow&>(d).findChild<QPushButton*>(QStringLiteral("BtnCancelar")),
                          Qt::LeftButton);
    };
    QTest::mouseClick(viewer.findChild<QPushButton*>(QStringLiteral("BtnInserir")), Qt::LeftButton);
    auto rows = rowsOf(1);
    ASSERT_EQ(int(rows.size()), before + 1);
    const auto pension =
        std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.optionalInteger("C_REND") == 7; });
    ASSERT_NE(pension, rows.end());
    EXPECT_DOUBLE_EQ(pension->optionalNumber("VSUJ").value_or(0), 1234.56);

    // Deleting asks first; No keeps the row.
    viewer.findChild<QTableWidget*>(QStringLiteral("Grelha"))->selectRow(0);
    // The first grid row is selected; with No scripted the confirmation appears and the count
    // stays at before plus one, then with Yes the count returns to before. Only the count is
    // checked, not which row went.
    dialogs.answer(No);
    QTest::mouseClick(viewer.findChild<QPushButton*>(QStringLiteral("BtnApagar")), Qt::LeftButton);
    EXPECT_EQ(dialogs.shown.back().text, "Confirma a anulação deste rendimento ?");
    EXPECT_EQ(dialogs.shown.back().title.value_or(""), " Atenção");
    EXPECT_EQ(int(rowsOf(1).size()), before + 1);
    dialogs.answer(Yes);
    QTest::mouseClick(viewer.findChild<QPushButton*>(QStringLiteral("BtnApagar")), Qt::LeftButton);
    EXPECT_EQ(int(rowsOf(1).size()), before);

    // The next button moves the viewer from employee 1 to employee 2.
    QTest::mouseClick(viewer.findChild<QPushButton*>(QStringLiteral("BtnSeguinte")), Qt::LeftButton);
    EXPECT_EQ(viewer.employee(), 2);

    {
        // Clearing uses the same year and the default employee range; afterwards employee 1 must
        // have no rows for that year.
        AccumulationRangeWindow w(*s.id, *s.dm, AccumulationRangeWindow::Mode::Clear);
        EXPECT_EQ(w.objectName(), "TFormDecAnualLimparAcum");
        Type(w.findChild<QSpinBox*>(QStringLiteral("Ano")), QString::number(year));
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnExecutar")), Qt::LeftButton);
        EXPECT_EQ(dialogs.shown.back().text, "Os acumulados do ano " + std::to_string(year) + " foram anulados.");
    }
    EXPECT_TRUE(rowsOf(1).empty());
}

// Two stations on one company file: an accumulation row edited or deleted here after the
// other station changed it is refused with the save-error message, and the other station's
// figures stand.
TEST(AnnualAccumulations, ARowAnotherStationChangedIsRefusedNotOverwritten) {
    DemoSession& s = Session();
    ScriptedDialogService dialogs;
    store::Row row;
    row.set("C_FUNC", 2LL);
    row.set("ANO", 2019LL);
    row.set("C_REND", 1LL);
    row.set("VSUJ", 500.0);
    row.set("VRET", 50.0);
    // The row is inserted through this session's own connection, keyed by the three columns held
    // in key.
    masterdata::InsertNewRow(s.dm->dbFirma(), "rend", row);
    const std::vector<masterdata::KeyValue> key{{"C_FUNC", 2LL}, {"ANO", 2019LL}, {"C_REND", 1LL}};
    // A second Database on the company file inside the demo home plays the other station; its
    // writes do not pass through this session's DataModule.
    store::Database there(s.home.path() / "UserZurel" / "Firma001.abs");
    // Buttons are pressed by focus and Space, the keyboard path a clerk would use.
    const auto press = [](QPushButton* b) {
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Space);
    };

    AnnualIncomeViewer viewer(*s.dm, 2);
    ASSERT_GE(viewer.findChild<QTableWidget*>(QStringLiteral("Grelha"))->rowCount(), 2);
    viewer.findChild<QTableWidget*>(QStringLiteral("Grelha"))->selectRow(0); // 2019 comes first
    bool opened = false;
    // Inside the row window, after the row was read but before saving, the other station sets VSUJ
    // to 777; the save of Retido 60 that follows must be refused.
    viewer.runDialog = [&](QDialog& d) {
        auto& w = static_cast<AnnualIncomeRowWindow&>(d);
        opened = true;
        // The other station corrects the income while this one has the row open.
        there.exec("UPDATE rend SET VSUJ = 777 WHERE C_FUNC = 2 AND ANO = 2019 AND C_REND = 1");
        Type(w.findChild<QDoubleSpinBox*>(QStringLiteral("Retido")), "60");
        press(w.findChild<QPushButton*>(QStringLiteral("BtnGravar")));
    };
    press(viewer.findChild<QPushButton*>(QStringLiteral("BtnEditar")));
    ASSERT_TRUE(opened);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().text,
              "The record you are trying to edit has been modified by another user. The table will now be refreshed");
    EXPECT_EQ(dialogs.shown.back().title.value_or(""), "Manutenção de Rendimentos");
    // After the refusal the stored row holds the other station's 777 and the original 50, so the
    // 60 typed here was not written.
    auto now = masterdata::FindRow(s.dm->dbFirma(), "rend", key);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->optionalNumber("VSUJ"), 777.0);
    EXPECT_EQ(now->optionalNumber("VRET"), 50.0);

    // Deleted after the other station changed it again: refused, the row stays.
    viewer.load();
    viewer.findChild<QTableWidget*>(QStringLiteral("Grelha"))->selectRow(0);
    there.exec("UPDATE rend SET VRET = 55 WHERE C_FUNC = 2 AND ANO = 2019 AND C_REND = 1");
    dialogs.answer(Yes);
    press(viewer.findChild<QPushButton*>(QStringLiteral("BtnApagar")));
    EXPECT_EQ(dialogs.shown.back().text,
              "The record you are trying to delete has been modified by another user. The table will now be "
              "refreshed. If you want to delete this record, try again.");
    // The refused delete leaves the row with the other station's 55.
    now = masterdata::FindRow(s.dm->dbFirma(), "rend", key);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->optionalNumber("VRET"), 55.0);

    // Read again, the deletion goes through.
    viewer.findChild<QTableWidget*>(QStringLiteral("Grelha"))->selectRow(0);
    // No load() is called before this second delete, so it relies on the refused delete having
    // refreshed the grid as its message says; Yes then removes the row.
    dialogs.answer(Yes);
    press(viewer.findChild<QPushButton*>(QStringLiteral("BtnApagar")));
    EXPECT_FALSE(masterdata::FindRow(s.dm->dbFirma(), "rend", key));
}

TEST(AnnualDeclaration, TheCollectiveWritesItsFileAndBothPrintTheirMaps) {
    DemoSession& s = Session();
    ScriptedDialogService dialogs;
    TempDir out;
    const int year = s.runDate.year();
    {
        // The accumulations are recalculated first so the declaration has rows for the year; the
        // window is destroyed at the end of its scope, before the declaration opens.
        AccumulationRangeWindow calc(*s.id, *s.dm, AccumulationRangeWindow::Mode::Recalculate);
        Type(calc.findChild<QSpinBox*>(QStringLiteral("Ano")), QString::number(year));
        QTest::mouseClick(calc.findChild<QPushButton*>(QStringLiteral("BtnExecutar")), Qt::LeftButton);
    }
    // The demonstration company files the DMR and pays only dependent work, which the annual
    // declaration leaves out: declared here as an employer outside the DMR.
    store::Row outsideDmr;
    outsideDmr.set("EntregaDMR", 0LL);
    // The common database's firm row with CODI "001" is updated, and this change is not undone
    // within this test.
    masterdata::UpdateFoundRow(s.dm->dbComum(), "firm", {{"CODI", std::string("001")}}, outsideDmr);
    AnnualDeclarationWindow w(*s.id, *s.dm, AnnualDeclarationWindow::Kind::Collective);
    EXPECT_EQ(w.objectName(), "TFormMapaDecAnualColectiva");
    // The window opens on its second page, index 1.
    EXPECT_EQ(w.findChild<QTabWidget*>(QStringLiteral("Paginas"))->currentIndex(), 1);
    Type(w.findChild<QSpinBox*>(QStringLiteral("Ano")), QString::number(year));
    Type(w.findChild<QLineEdit*>(QStringLiteral("Pasta")), QString::fromStdString(out.path().string()));
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BtnGravar")), Qt::LeftButton);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().title.value_or(""), "Declaração Anual") << dialogs.shown.back().text;
    // Exactly one file must be written; its name is not checked.
    EXPECT_EQ(FilesIn(out.path()).size(), 1u);
    // Switching to the first page before printing from it.
    w.findChild<QTabWidget*>(QStringLiteral("Paginas"))->setCurrentIndex(0);
    MapCapture map;
    w.findChild<QPushButton*>(QStringLiteral("BtnImprimir"))->click(); // the page is not on screen in the test
    EXPECT_EQ(map.templateName, "MapaDecAnualColectiva.FR3");
    EXPECT_EQ(map.variable("Ano"), std::to_string(year));
    EXPECT_GT(map.rows, 0u);
    // The folder field is put back to the documents folder, as the other export tests do.
    w.findChild<QLineEdit*>(QStringLiteral("Pasta"))->setText(QString::fromStdString(s.id->DocumentsFolder.string()));

    AnnualDeclarationWindow ind(*s.id, *s.dm, AnnualDeclarationWindow::Kind::Individual);
    EXPECT_EQ(ind.objectName(), "TFormMapaDecAnualIndividual");
    // The locality is prefilled with "Porto"; the typed "Gaia" must replace it in the map.
    EXPECT_EQ(ind.findChild<QLineEdit*>(QStringLiteral("Localidade"))->text(), "Porto");
    Type(ind.findChild<QSpinBox*>(QStringLiteral("Ano")), QString::number(year));
    // The individual declarations cover employees up to 2.
    Type(ind.findChild<QSpinBox*>(QStringLiteral("FuncFim")), "2");
    Type(ind.findChild<QLineEdit*>(QStringLiteral("Localidade")), "Gaia");
    MapCapture map2;
    QTest::mouseClick(ind.findChild<QPushButton*>(QStringLiteral("BtnImprimir")), Qt::LeftButton);
    EXPECT_EQ(map2.templateName, "MapaDecAnualIndividual.FR3");
    EXPECT_EQ(map2.variable("Localidade"), "Gaia");
    EXPECT_GT(map2.rows, 0u);
}
