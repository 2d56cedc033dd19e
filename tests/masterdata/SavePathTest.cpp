// Two stations on one company file: every window's save goes through the one optimistic
// write, so an edit or a deletion made on a row another station changed or deleted since it
// was read is refused with the save-error message instead of overwriting that change.

#include <functional>

#include <gtest/gtest.h>

#include "Installation.h"
#include "masterdata/Employees.h"
#include "masterdata/ReferenceTables.h"
#include "masterdata/TableAccess.h"
#include "store/Database.h"

using namespace tavernix;
using namespace tavernix::masterdata;

namespace {

enum class Op { Update, Delete };
enum class Other { Nothing, Changed, Deleted };

constexpr const char* kEditChanged =
    "The record you are trying to edit has been modified by another user. The table will now be refreshed";
constexpr const char* kEditDeleted =
    "The record you are trying to edit has been deleted by another user The table will now be refreshed";
constexpr const char* kDeleteChanged =
    "The record you are trying to delete has been modified by another user. The table will now be refreshed. "
    "If you want to delete this record, try again.";
constexpr const char* kDeleteDeleted =
    "The record you are trying to delete has been deleted by another user The table will now be refreshed";

struct Case {
    Op op;
    Other other;
    const char* message; // nullptr: the save goes through
};

} // namespace

TEST(SavePath, TwoStationsUpdateAndDeleteAgainstWhatTheOtherDid) {
    const Case cases[] = {
        {Op::Update, Other::Nothing, nullptr},        {Op::Update, Other::Changed, kEditChanged},
        {Op::Update, Other::Deleted, kEditDeleted},   {Op::Delete, Other::Nothing, nullptr},
        {Op::Delete, Other::Changed, kDeleteChanged}, {Op::Delete, Other::Deleted, kDeleteDeleted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.op) * 10 + int(c.other));
        test::Installation inst;
        CompanyDatabases here{inst.common(), inst.company()};
        NewEmployee n{1, "Ana Silva", 1000, 0};
        SaveNewEmployee(here, NewEmployeeRecord(here, n));
        const store::Row asRead = *LoadEmployee(inst.company(), 1);

        // The other station: its own connection to the same file.
        store::Database there(inst.home() / "UserZurel" / "Firma001.abs");
        if (c.other == Other::Changed) there.exec("UPDATE func SET MORA = 'Rua do Outro Posto, 2' WHERE CODI = 1");
        if (c.other == Other::Deleted) there.exec("DELETE FROM func WHERE CODI = 1");

        std::string message;
        bool deleted = false;
        try {
            if (c.op == Op::Update) {
                // The window sends every field it shows, the address as it was read included.
                store::Row typed = asRead;
                typed.remove("CODI");
                typed.set("VENC", 1250.0);
                UpdateEmployee(here, 1, typed, asRead);
            } else {
                DeleteRowIfUnchanged(inst.company(), "func", {{"CODI", 1LL}}, asRead);
            }
        } catch (const ChangedByOtherError& e) {
            message = e.what();
            deleted = e.deleted();
        }
        const auto now = LoadEmployee(inst.company(), 1);
        if (!c.message) {
            EXPECT_EQ(message, "");
            if (c.op == Op::Update) {
                ASSERT_TRUE(now);
                EXPECT_EQ(now->optionalNumber("VENC"), 1250.0);
            } else {
                EXPECT_FALSE(now);
            }
            continue;
        }
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(deleted, c.other == Other::Deleted);
        if (c.other == Other::Changed) {
            // The other station's change is kept, and nothing of this one's was written.
            ASSERT_TRUE(now);
            EXPECT_EQ(now->text("MORA"), "Rua do Outro Posto, 2");
            EXPECT_EQ(now->optionalNumber("VENC"), 1000.0);
        } else {
            EXPECT_FALSE(now);
        }
    }
}

TEST(SavePath, TwoFieldTableRefusesADescriptionChangedElsewhere) {
    test::Installation inst;
    CompanyDatabases dbs{inst.common(), inst.company()};
    const ReferenceTable* t = FindReferenceTable("situ");
    ASSERT_NE(t, nullptr);
    AddGenericRow(dbs, *t, 90, "Teste");
    const store::Row asRead = *FindRow(inst.common(), "situ", {{"CODI", 90LL}});
    store::Database there(inst.home() / "UserZurel" / "DbFirmas.abs");
    there.exec("UPDATE situ SET \"DESC\" = 'Outro posto' WHERE CODI = 90");
    try {
        UpdateGenericDescription(dbs, *t, 90, "Aqui", asRead);
        ADD_FAILURE() << "the change of the other station was overwritten";
    } catch (const ChangedByOtherError& e) {
        EXPECT_EQ(std::string(e.what()), kEditChanged);
    }
    EXPECT_EQ(FindRow(inst.common(), "situ", {{"CODI", 90LL}})->text("DESC"), "Outro posto");
}

// A holiday period or a fixed item edited here after the other station changed it: the other
// station's dates and quantity stand, and this edit is refused.
TEST(SavePath, HolidayPeriodAndFixedItemEditsRefuseAChangeMadeElsewhere) {
    test::Installation inst;
    CompanyDatabases dbs{inst.common(), inst.company()};
    SaveNewEmployee(dbs, NewEmployeeRecord(dbs, NewEmployee{1, "Ana Silva", 1000, 0}));
    SaveHolidayPeriod(inst.company(), 1, "2026-07-01", "2026-07-20");
    AddAutomaticItem(dbs, 1, 15, 99, 8.25);
    const HolidayPeriod periodAsRead = HolidayPeriods(inst.company(), 1).at(0);
    const store::Row itemAsRead = *FindRow(inst.company(), "auto", {{"C_FUNC", 1LL}, {"C_ABON", 15LL}});

    store::Database there(inst.home() / "UserZurel" / "Firma001.abs");
    there.exec("UPDATE feri SET DATF = '2026-07-12' WHERE C_FUNC = 1");
    there.exec("UPDATE auto SET QUAN = 50 WHERE C_FUNC = 1 AND C_ABON = 15");

    const auto refused = [](const std::function<void()>& save) {
        try {
            save();
        } catch (const ChangedByOtherError& e) {
            return std::string(e.what());
        }
        return std::string("(gravado)");
    };
    EXPECT_EQ(refused([&] { SaveHolidayPeriod(inst.company(), 1, "2026-07-01", "2026-07-25", periodAsRead); }),
              kEditChanged);
    EXPECT_EQ(refused([&] { UpdateAutomaticItem(dbs, 1, 15, 15, 0, 8.25, itemAsRead); }), kEditChanged);
    EXPECT_EQ(refused([&] { DeleteHolidayPeriod(inst.company(), 1, periodAsRead); }), kDeleteChanged);
    EXPECT_EQ(HolidayPeriods(inst.company(), 1).at(0).end, "2026-07-12");
    EXPECT_EQ(FindRow(inst.company(), "auto", {{"C_FUNC", 1LL}, {"C_ABON", 15LL}})->optionalNumber("QUAN"), 50.0);

    // Read again, the same edit goes through.
    SaveHolidayPeriod(inst.company(), 1, "2026-07-01", "2026-07-25", HolidayPeriods(inst.company(), 1).at(0));
    EXPECT_EQ(HolidayPeriods(inst.company(), 1).at(0).end, "2026-07-25");
}

// Every deletion of a row the user saw asks the same of the file: the row still as read. An
// employee changed elsewhere keeps his fixed items too: nothing of a refused deletion goes.
TEST(SavePath, DeletionsRefuseARowChangedElsewhereAndDeleteNothing) {
    struct Deletion {
        const char* what;
        const char* table;
        std::vector<KeyValue> key;
        const char* otherStation; // run on the other station's connection
        std::function<void(test::Installation&, const store::Row&)> remove;
    };
    const Deletion deletions[] = {
        {"reference row",
         "situ",
         {{"CODI", 90LL}},
         "UPDATE situ SET \"DESC\" = 'Outro posto' WHERE CODI = 90",
         [](test::Installation& inst, const store::Row& asRead) {
             DeleteReferenceRow({inst.common(), inst.company()}, *FindReferenceTable("situ"), 90, asRead);
         }},
        {"fixed item",
         "auto",
         {{"C_FUNC", 1LL}, {"C_ABON", 15LL}},
         "UPDATE auto SET QUAN = 50 WHERE C_FUNC = 1 AND C_ABON = 15",
         [](test::Installation& inst, const store::Row& asRead) {
             DeleteAutomaticItem(inst.company(), 1, 15, asRead);
         }},
        {"employee",
         "func",
         {{"CODI", 1LL}},
         "UPDATE func SET MORA = 'Rua do Outro Posto, 2' WHERE CODI = 1",
         [](test::Installation& inst, const store::Row& asRead) { DeleteEmployee(inst.company(), 1, asRead); }},
    };
    for (const auto& d : deletions) {
        SCOPED_TRACE(d.what);
        test::Installation inst;
        CompanyDatabases dbs{inst.common(), inst.company()};
        SaveNewEmployee(dbs, NewEmployeeRecord(dbs, NewEmployee{1, "Ana Silva", 1000, 0}));
        AddAutomaticItem(dbs, 1, 15, 99, 8.25);
        AddGenericRow(dbs, *FindReferenceTable("situ"), 90, "Teste");
        store::Database& here = std::string(d.table) == "situ" ? inst.common() : inst.company();
        const store::Row asRead = *FindRow(here, d.table, d.key);

        store::Database there(here.file());
        there.exec(d.otherStation);
        try {
            d.remove(inst, asRead);
            ADD_FAILURE() << "deleted over the other station's change";
        } catch (const ChangedByOtherError& e) {
            EXPECT_EQ(std::string(e.what()), kDeleteChanged);
            EXPECT_FALSE(e.deleted());
        }
        EXPECT_TRUE(FindRow(here, d.table, d.key));
        EXPECT_EQ(CountRows(inst.company(), "auto", {{"C_FUNC", 1LL}}), 1);

        // Read again, it goes.
        d.remove(inst, *FindRow(here, d.table, d.key));
        EXPECT_FALSE(FindRow(here, d.table, d.key));
    }
}
