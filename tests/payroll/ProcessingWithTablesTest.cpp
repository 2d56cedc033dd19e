// Runs on the installed template databases with the real withholding of the 2023 tables.

#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include "base/Dialogs.h"
#include "base/MainSettings.h"
#include "payroll/Processing.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "support/TestSupport.h"

using namespace tavernix;
using namespace tavernix::payroll;

namespace {

struct Installed {
    test::TempDir home;
    std::filesystem::path system = std::filesystem::path(TAVERNIX_BINARY_DIR) / "System";
    std::unique_ptr<store::DataModule> tdm;
    MainSettings settings;

    Installed() {
        EXPECT_TRUE(store::EnsureDefaultDatabaseFiles(home.path(), system));
        tdm = std::make_unique<store::DataModule>(home.path(), system);
        EXPECT_TRUE(tdm->Start("999"));
        settings.Irs2023T2 = 1;
        settings.IrsTableYear = 2023; // the year choice of the settings, as written for 2023
        tdm->dbComum().exec("INSERT INTO firm (CODI, NOME, DIA_VENC, DIA_ALIM, VAL_DIUT, TAX_SEGU) "
                            "VALUES ('999', 'Firma de ensaio', 30, 22, 0, 0)");
        tdm->CurrentCompanyCode = "999";
        // Ana: single, 1 200,00. Rui: same pay but a fixed rate of 10 %.
        tdm->dbFirma().exec(R"(
            INSERT INTO func (CODI, NOME, ACTIVO, VENC, SUBA, VMED, C_REGI, CASA, TITU, DEFI, DEPE, IRS, OBSS)
            VALUES (1, 'Ana', 'S', 1200, 6, 1200, 1, 'N', 1, 'N', 0, 0, ''),
                   (2, 'Rui', 'S', 1200, 6, 1200, 1, 'N', 1, 'N', 0, 10, '');
            INSERT INTO auto (C_FUNC, C_ABON, QUAN, VALO) VALUES (1, 1, 0, 0), (1, 2, 0, 0), (2, 1, 0, 0), (2, 2, 0, 0);)");
    }
    std::string Irs(int employee, const std::string& date) {
        store::engine::Statement q(tdm->dbFirma().sql(), "SELECT QUAN || '|' || VALO || '|' || TOTA FROM proc "
                                                         "WHERE C_FUNC = ? AND DATA = ? AND C_GRUP = 31");
        q.bind(1, employee);
        q.bind(2, date);
        return q.executeStep() ? q.getColumn(0).getString() : "(none)";
    }
    std::string Note(int employee) {
        store::engine::Statement q(tdm->dbFirma().sql(), "SELECT OBSS FROM func WHERE CODI = ?");
        q.bind(1, employee);
        q.executeStep();
        return q.getColumn(0).getString();
    }
};

} // namespace

TEST(ProcessingWithTables, SubsidyRunThenMonthEndTaxTheMonthOnce) {
    Installed f;
    ScriptedDialogService dialogs;
    // Holiday subsidy alone on the 15th: no salary base, so the salary rate is 0, while the
    // subsidy is taxed at the rate for the salary (12,56 %): 150,72 withheld as 150,00.
    ProcessSpecial(*f.tdm, f.settings, SpecialRequest{Date(2023, 11, 15), 1, 2, 4, 30});
    EXPECT_EQ(f.Irs(1, "2023-11-15"), "0.0|1200.0|150.0");
    EXPECT_EQ(f.Irs(2, "2023-11-15"), "10.0|1200.0|150.0"); // a fixed rate does not reach subsidies
    EXPECT_EQ(f.tdm->ProcessingDate, Date(2023, 11, 15));

    // Month end: the salary at 12,56 % (and 10 % fixed); the subsidy is not taxed again.
    ProcessNormal(*f.tdm, f.settings, NormalRequest{Date(2023, 11, 30), 1, 9999, 30, 22});
    EXPECT_EQ(f.Irs(1, "2023-11-30"), "12.56|1200.0|150.0");
    EXPECT_EQ(f.Irs(2, "2023-11-30"), "10.0|1200.0|120.0");
    EXPECT_EQ(f.Note(1), "12.56 %");
    EXPECT_EQ(f.Note(2), "10.00 %");
    EXPECT_EQ(f.tdm->ProcessingDate, Date(2023, 11, 30));

    // Repeating the month end changes nothing.
    ProcessNormal(*f.tdm, f.settings, NormalRequest{Date(2023, 11, 30), 1, 9999, 30, 22});
    EXPECT_EQ(f.Irs(1, "2023-11-30"), "12.56|1200.0|150.0");
    EXPECT_TRUE(dialogs.shown.empty()); // earlier subsidies alone never raise the monthly notice
}
