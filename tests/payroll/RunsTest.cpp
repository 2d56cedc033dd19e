#include <gtest/gtest.h>

#include "base/Dialogs.h"
#include "base/UserError.h"
#include "payroll/PayrollFixture.h"
#include "payroll/Runs.h"
#include "store/DataModule.h"

using namespace tavernix;
using namespace tavernix::payroll;
using tavernix::test::PayrollFixture;

namespace {
void Seed(PayrollFixture& f) {
    f.company.exec(R"(
        INSERT INTO proc (C_FUNC, DATA, C_ABON, C_GRUP, C_TIPO, TOTA) VALUES
            (1, '2024-01-31', 1, 1, 'A', 900), (2, '2024-01-31', 1, 1, 'A', 900),
            (1, '2024-02-15', 6, 3, 'A', 100), (1, '2024-02-29', 1, 1, 'A', 900), (1, '2024-03-31', 1, 1, 'A', 900);
        INSERT INTO obse VALUES (1, '2024-02-29', 'a'), (2, '2024-02-20', 'sem linhas'), (1, '2024-03-31', 'b');)");
}
} // namespace

TEST(Runs, ListAndSelection) {
    PayrollFixture f;
    EXPECT_TRUE(ListRuns(f.company).empty());
    EXPECT_FALSE(InitialRunSelection({}, Date(2024, 1, 31)).has_value());
    Seed(f);
    const std::vector<Date> runs{Date(2024, 1, 31), Date(2024, 2, 15), Date(2024, 2, 29), Date(2024, 3, 31)};
    EXPECT_EQ(ListRuns(f.company), runs); // two runs in February are two runs
    EXPECT_EQ(InitialRunSelection(runs, Date(2024, 2, 15)), 1u);
    EXPECT_EQ(InitialRunSelection(runs, Date(2024, 2, 16)), 3u);
    EXPECT_EQ(SelectionAfterDeletion(runs, Date(2024, 2, 20)), 2u);
    EXPECT_EQ(SelectionAfterDeletion(runs, Date(2024, 5, 1)), 3u);
}

TEST(Runs, DeleteARangeOfRunsAndTheirObservations) {
    PayrollFixture f;
    Seed(f);
    Notices notices;
    ASSERT_TRUE(DeleteRuns(f.company, Date(2024, 2, 1), Date(2024, 2, 29), notices));
    EXPECT_EQ(ListRuns(f.company), (std::vector<Date>{Date(2024, 1, 31), Date(2024, 3, 31)}));
    EXPECT_EQ(f.Count(f.company, "SELECT count(*) FROM obse"), 1); // the one without lines went too

    // Nothing in range, or start after end: nothing deleted, still a success.
    ASSERT_TRUE(DeleteRuns(f.company, Date(2024, 2, 1), Date(2024, 2, 28), notices));
    ASSERT_TRUE(DeleteRuns(f.company, Date(2024, 3, 31), Date(2024, 1, 31), notices));
    EXPECT_EQ(f.Lines().size(), 3u);
}

TEST(Runs, AFailedDeletionRollsBackAndSaysSo) {
    PayrollFixture f;
    Seed(f);
    f.company.exec("DROP TABLE obse"); // proc goes first, then obse fails
    ScriptedDialogService dialogs;
    Notices notices;
    EXPECT_FALSE(DeleteRuns(f.company, Date(2024, 1, 1), Date(2024, 12, 31), notices));
    EXPECT_EQ(f.Lines().size(), 5u);
    EXPECT_TRUE(dialogs.shown.empty()); // never a box inside the transaction
    ASSERT_EQ(notices.size(), 1u);
    // The message says what is wrong with the file instead of a bare "error".
    EXPECT_NE(notices[0].text.find("O ficheiro Firma001.abs não é um ficheiro de dados do programa"), std::string::npos)
        << notices[0].text;
    EXPECT_EQ(notices[0].title, " Erro de acesso à Base de Dados");
    EXPECT_EQ(notices[0].kind, DialogKind::Error);
}

TEST(Runs, ChoosingARunSetsTheSessionDateOnly) {
    tavernix::test::TempDir home;
    const auto system = std::filesystem::path(TAVERNIX_BINARY_DIR) / "System";
    ASSERT_TRUE(store::EnsureDefaultDatabaseFiles(home.path(), system));
    store::DataModule tdm(home.path(), system);
    ASSERT_TRUE(tdm.Start("999"));
    tdm.dbFirma().exec(
        "INSERT INTO proc (C_FUNC, DATA, C_TIPO, TOTA) VALUES (1, '2024-01-31', 'A', 1), (1, '2024-02-29', 'A', 1)");
    tdm.ProcessingDate = Date(2024, 2, 29);

    ChooseRun(tdm, Date(2024, 1, 31));
    EXPECT_EQ(tdm.ProcessingDate, Date(2024, 1, 31));
    EXPECT_EQ(tdm.ShowCompanyCaptions().processingMenu, "Processamento: 31-01-2024");
    EXPECT_THROW(ChooseRun(tdm, Date(2024, 3, 31)), UserError);
    EXPECT_EQ(tdm.ProcessingDate, Date(2024, 1, 31));

    // Deleting the current run leaves the session's date as it was.
    Notices notices;
    ASSERT_TRUE(DeleteRuns(tdm.dbFirma(), Date(2024, 1, 31), Date(2024, 1, 31), notices));
    EXPECT_EQ(tdm.ProcessingDate, Date(2024, 1, 31));
}
