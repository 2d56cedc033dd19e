/*
 * Tests the margins dialog, the report style menu and the payslip window, each against its own
 * temporary home. PresenterCapture swaps in a map presenter that records what would be shown: its
 * template, its title, its page count and its data rows. The payslip tests share a fixture that
 * builds company 001, opens it and fixes the processing date, so every expected number is tied to
 * that data.
 */
#include <filesystem>

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "base/Dialogs.h"
#include "base/Identity.h"
#include "base/SettingsKeys.h"
#include "base/ui/DateField.h"
#include "reports/PayslipFixture.h"
#include "reports/render/ReportRenderer.h"
#include "reports/ui/MapMarginsWindow.h"
#include "reports/ui/MapWindow.h"
#include "reports/ui/PayslipsWindow.h"
#include "reports/ui/ReportStyleMenu.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "support/TestSupport.h"

using namespace tavernix;
using namespace tavernix::reports;
using namespace tavernix::reports::ui;
using namespace tavernix::test;
namespace fs = std::filesystem;

namespace {

// The built System folder that the fixture is created from. The last test copies a single SQL file
// out of it.
fs::path SystemDir() {
    return fs::path(TAVERNIX_BINARY_DIR) / "System";
}

// While it lives, every prepared map is recorded here instead of shown. `pages` stays -1 when no
// rendered report is passed. The destructor sets the presenter back to nullptr because the
// installed lambda captures `this`; a later print would otherwise write into a destroyed object.
struct PresenterCapture {
    int calls = 0;
    int pages = -1;
    std::string templateName;
    std::string title;
    std::size_t rows = 0;
    PresenterCapture() {
        SetMapPresenter([this](const PreparedMap& map, const render::RenderedReport* report, const Dataset& data) {
            ++calls;
            templateName = map.templateName;
            title = PreviewTitle(map);
            pages = report ? report->pageCount() : -1;
            rows = data.rows.size();
        });
    }
    ~PresenterCapture() { SetMapPresenter(nullptr); }
};

} // namespace

TEST(MarginsDialog, SavingWithoutChangesWritesNothingAndChangesWriteTheMapsSection) {
    TempDir home;
    ProgramIdentity id(home.path());
    // Starting with no settings file lets the first check see only what saving wrote.
    fs::remove(id.SettingsFile());
    {
        MapMarginsWindow dialog(id);
        dialog.RzBitBtnGravarClick();
        EXPECT_FALSE(fs::exists(id.SettingsFile()));
    }
    MapMarginsWindow dialog(id);
    dialog.findChild<QSpinBox*>(QStringLiteral("Superior"))->setValue(25);
    // QSpinBox clamps setValue to its range, so 99 is stored as 20. The sides left untouched keep
    // 10.
    dialog.findChild<QSpinBox*>(QStringLiteral("Direita"))->setValue(99); // beyond the field's range of 0 to 20
    dialog.RzBitBtnGravarClick();
    EXPECT_EQ(id.ReportMargins, (std::array<int, 4>{25, 10, 20, 10}));
    Settings stored(id.SettingsFile());
    EXPECT_EQ(stored.readInt(keys::SecMapas, keys::MargemSuperior, 0), 25);
    EXPECT_EQ(stored.readInt(keys::SecMapas, keys::MargemDireita, 0), 20);
    // Saving the margins also writes the style key into the same section.
    EXPECT_TRUE(stored.keyExists(keys::SecMapas, keys::EstiloMapas));
}

TEST(ReportStyleMenu, StyleZeroShowsBlueAndChoosingAStyleStoresIt) {
    TempDir home;
    ProgramIdentity id(home.path());
    id.ReportStyle = 0;
    ReportStyleMenu menu(id);
    // Style 0 is shown as tag 1, the blue style. Tag 11 stays hidden until developer mode is on
    // and PrepareToShow runs.
    EXPECT_TRUE(menu.actionForTag(1)->isChecked());
    EXPECT_EQ(menu.actionForTag(1)->text(), "Estilo Azul (normal)");
    EXPECT_FALSE(menu.actionForTag(11)->isVisible());
    menu.ChooseTag(3);
    EXPECT_EQ(id.ReportStyle, 3);
    EXPECT_TRUE(menu.actionForTag(3)->isChecked());
    EXPECT_FALSE(menu.actionForTag(1)->isChecked());
    // The chosen style is written to the settings file at once, and a fresh reader sees it.
    EXPECT_EQ(Settings(id.SettingsFile()).readInt(keys::SecMapas, keys::EstiloMapas, -1), 3);

    SetDeveloperMode(true);
    menu.PrepareToShow();
    EXPECT_TRUE(menu.actionForTag(11)->isVisible());
    menu.ChooseTag(11);
    menu.ChooseTag(12);
    // Tags 11 and 12 are exclusive: choosing 12 unchecks 11. DeveloperOptions is global, and later
    // tests expect showResults to be off, because it stops printing.
    EXPECT_FALSE(menu.actionForTag(11)->isChecked());
    EXPECT_TRUE(menu.actionForTag(12)->isChecked());
    menu.ChooseTag(12);
    SetDeveloperMode(false);
    EXPECT_FALSE(DeveloperOptions().showResults);
}

// SetUp builds the payslip fixture in a temporary home, opens the common database and company 001,
// then fixes the processing date. The ASSERT stops the test if the company cannot be opened.
class PayslipWindow : public ::testing::Test {
protected:
    void SetUp() override {
        CreatePayslipFixture(home.path(), SystemDir());
        id = std::make_unique<ProgramIdentity>(home.path());
        dm = std::make_unique<store::DataModule>(*id);
        dm->OpenCommonDatabase();
        ASSERT_TRUE(dm->OpenCompanyDatabase("001"));
        dm->ProcessingDate = Date(2023, 6, 30);
    }
    TempDir home;
    std::unique_ptr<ProgramIdentity> id;
    std::unique_ptr<store::DataModule> dm;
};

TEST_F(PayslipWindow, PrintsTheProposedSelectionAndStoresOnlyFormatPaperAndCopies) {
    PresenterCapture shown;
    PayslipsWindow form(*id, *dm);
    EXPECT_EQ(form.findChild<QSpinBox*>(QStringLiteral("ProximoRecibo"))->value(), 23060001);
    EXPECT_EQ(form.findChild<QSpinBox*>(QStringLiteral("NumeroVias"))->value(), 2);
    EXPECT_EQ(form.findChild<QSpinBox*>(QStringLiteral("FuncFim"))->value(), 9999);

    // Per the check below, a next number of 500 makes the first printed receipt number 501.
    form.findChild<QSpinBox*>(QStringLiteral("ProximoRecibo"))->setValue(500);
    form.findChild<QPushButton*>(QStringLiteral("RzBitBtnImprimir"))->click();
    EXPECT_EQ(shown.calls, 1);
    EXPECT_EQ(shown.templateName, "Recibos_1_A4.FR3");
    EXPECT_EQ(shown.title, "Recibos de Vencimento");
    EXPECT_EQ(shown.pages, 4);
    EXPECT_EQ(shown.rows, 60u);
    EXPECT_EQ(form.memRecibos().front().recRecN, 501); // Beatriz prints first with the second number
    // Printing with copies and paper untouched stores nothing. Only a changed value is written.
    EXPECT_FALSE(Settings(id->SettingsFile()).keyExists(keys::SecRecibos, keys::NumeroCopias));

    form.findChild<QSpinBox*>(QStringLiteral("NumeroVias"))->setValue(1);
    form.findChild<QComboBox*>(QStringLiteral("ComboPapel"))->setCurrentIndex(1);
    form.findChild<QPushButton*>(QStringLiteral("RzBitBtnImprimir"))->click();
    // Choosing paper index 1 switches the template to A5. With one copy the page count falls from
    // 4 to 2, and both values are stored.
    EXPECT_EQ(shown.templateName, "Recibos_1_A5.FR3");
    EXPECT_EQ(shown.pages, 2);
    Settings stored(id->SettingsFile());
    EXPECT_EQ(stored.readInt(keys::SecRecibos, keys::NumeroCopias, 0), 1);
    EXPECT_EQ(stored.readInt(keys::SecRecibos, keys::TipoPapel, 0), 1);
    EXPECT_TRUE(form.findChild<QPushButton*>(QStringLiteral("RzBitBtnImprimir"))->isEnabled());
}

TEST_F(PayslipWindow, ManualProcessingNarrowsTheRangeAndShowResultsPrintsNothing) {
    PresenterCapture shown;
    PayslipsWindow form(*id, *dm);
    // The manual employee only narrows the range once FormShow runs: start and end both become 2.
    form.setManualEmployee(2);
    form.FormShow();
    EXPECT_EQ(form.findChild<QSpinBox*>(QStringLiteral("FuncInicio"))->value(), 2);
    EXPECT_EQ(form.findChild<QSpinBox*>(QStringLiteral("FuncFim"))->value(), 2);
    DeveloperOptions().showResults = true;
    form.findChild<QPushButton*>(QStringLiteral("RzBitBtnImprimir"))->click();
    // The flag is reset right after the click, before any expectation can fail, so it is never
    // left on for later tests. With it on, the receipts are built but the presenter is never
    // called.
    DeveloperOptions().showResults = false;
    EXPECT_EQ(shown.calls, 0);
    EXPECT_EQ(form.memRecibos().size(), 30u);
}

TEST_F(PayslipWindow, AFailedSelectionShowsTheWarningAndTheWindowStaysUsable) {
    PresenterCapture shown;
    ScriptedDialogService dialogs;
    dialogs.answer(Ok);
    PayslipsWindow form(*id, *dm);
    // Renaming the run table makes the selection fail. A single error dialog is expected, and its
    // title keeps its leading space.
    dm->dbFirma().exec("ALTER TABLE proc RENAME TO proc_old");
    form.findChild<QPushButton*>(QStringLiteral("RzBitBtnImprimir"))->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, kPayslipErrorText);
    EXPECT_EQ(dialogs.shown[0].title.value_or(""), " ATENÇÃO !");
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);
    EXPECT_EQ(shown.calls, 0);
    EXPECT_TRUE(form.findChild<QPushButton*>(QStringLiteral("RzBitBtnImprimir"))->isEnabled());

    // Restoring the table and printing again shows the failure left the window able to print.
    dm->dbFirma().exec("ALTER TABLE proc_old RENAME TO proc");
    form.findChild<QPushButton*>(QStringLiteral("RzBitBtnImprimir"))->click();
    EXPECT_EQ(shown.calls, 1);
    form.reject(); // drops the scratch tables
    // Closing the window must remove the CS98 scratch table from the MEMORY database.
    EXPECT_FALSE(dm->dbFirma().tableExists("CS98", "MEMORY"));
}

TEST_F(PayslipWindow, ClosingWithoutPrintingAndAMissingTemplateAreSilent) {
    PresenterCapture shown;
    ScriptedDialogService dialogs;
    {
        PayslipsWindow form(*id, *dm);
        form.reject();
    }
    // This local System folder holds only the receipts SQL and no template. Once the folder
    // exists, the identity picks it, as the assert confirms. Printing then must neither present
    // anything nor show a dialog.
    fs::create_directories(home.path() / "System" / "SQL");
    fs::copy_file(SystemDir() / "SQL" / "Recibos.SQL", home.path() / "System" / "SQL" / "Recibos.SQL");
    ProgramIdentity local(home.path());
    ASSERT_EQ(local.SystemFolder, home.path() / "System");
    PayslipsWindow form(local, *dm);
    form.findChild<QPushButton*>(QStringLiteral("RzBitBtnImprimir"))->click();
    EXPECT_EQ(shown.calls, 0);
    EXPECT_TRUE(dialogs.shown.empty());
}
