#include <gtest/gtest.h>

#include "Installation.h"
#include "base/UserError.h"
#include "masterdata/ReferenceTables.h"
#include "masterdata/TableAccess.h"

using namespace tavernix;
using namespace tavernix::masterdata;

namespace {

void fill(store::Database& db, const std::string& table, std::initializer_list<int> codes) {
    db.exec("DELETE FROM \"" + table + "\""); // the tables of these tests, by their own names
    for (int c : codes) {
        store::Row r;
        r.set("CODI", static_cast<long long>(c));
        InsertNewRow(db, table, r);
    }
}

} // namespace

TEST(NextCode, FillsInBelowTheReservedTop) {
    test::Installation inst;
    auto& db = inst.common();
    fill(db, "prof", {});
    EXPECT_EQ(ProposeNextCode(db, "prof", 99), 1);
    fill(db, "prof", {1, 2, 99});
    EXPECT_EQ(ProposeNextCode(db, "prof", 99), 3);
    fill(db, "prof", {1, 2, 3, 4, 5, 99});
    EXPECT_EQ(ProposeNextCode(db, "prof", 99), 6);
    fill(db, "prof", {99});
    EXPECT_EQ(ProposeNextCode(db, "prof", 99), 100); // alone at the top: nothing below to fill in

    // Every code taken: 99 is proposed again, and saving it is refused as a duplicate.
    db.exec("DELETE FROM prof");
    for (int c = 1; c <= 99; ++c)
        db.exec("INSERT INTO prof (CODI) VALUES (" + std::to_string(c) + ")");
    const long long proposed = ProposeNextCode(db, "prof", 99);
    EXPECT_EQ(proposed, 99);
    store::Row r;
    r.set("CODI", proposed);
    EXPECT_THROW(InsertNewRow(db, "prof", r), DuplicateKeyError);
}

TEST(GenericDialog, ProposalAndChecks) {
    test::Installation inst;
    CompanyDatabases dbs{inst.common(), inst.company()};
    const ReferenceTable& situ = *FindReferenceTable("situ");
    EXPECT_EQ(situ.dialog, "TFormTab2FGenerica");
    // The generic window opens for its tables by flag; the flag and its written name agree.
    for (const auto& t : ReferenceTables())
        EXPECT_EQ(t.twoFields, t.dialog == "TFormTab2FGenerica") << t.table;
    fill(inst.common(), "situ", {1});
    EXPECT_EQ(ProposeGenericCode(inst.common(), situ), 2);
    AddGenericRow(dbs, situ, 2, "Estagiário");
    EXPECT_EQ(FindRow(inst.common(), "situ", {{"CODI", 2LL}})->text("DESC"), "Estagiário");

    fill(inst.common(), "situ", {1, 99});
    EXPECT_EQ(ProposeGenericCode(inst.common(), situ), 0);
    struct Case {
        long long code;
        std::string desc;
        const char* message;
    } cases[] = {
        {0, "X", "O código não pode ser 0."},           {100, "X", "O código tem de ser entre 1 e 99."},
        {-3, "X", "O código tem de ser entre 1 e 99."}, {99, "X", "Já existe um item com o código 99"},
        {5, "Descrição longa demais", "10 caracteres"},
    };
    for (const auto& c : cases) {
        try {
            AddGenericRow(dbs, situ, c.code, c.desc);
            ADD_FAILURE() << c.code;
        } catch (const UserError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(CountRows(inst.common(), "situ"), 2);
}

TEST(ProtectedRows, CannotBeDeletedOrEdited) {
    test::Installation inst;
    CompanyDatabases dbs{inst.common(), inst.company()};
    const auto& segu = *FindReferenceTable("segu");
    const auto& paga = *FindReferenceTable("paga");
    const auto& sind = *FindReferenceTable("sind");
    EXPECT_TRUE(IsProtected(inst.company(), segu, 1));
    EXPECT_TRUE(segu.lockForbidsEdit);
    EXPECT_FALSE(sind.lockForbidsEdit);
    for (const ReferenceTable* t : {&segu, &paga, &sind}) {
        try {
            DeleteReferenceRow(dbs, *t, 1);
            ADD_FAILURE() << t->table;
        } catch (const UserError& e) {
            EXPECT_EQ(std::string(e.what()), "Este código não pode ser apagado.");
            EXPECT_EQ(e.title(), " Registo protegido");
        }
    }
    inst.company().exec("INSERT INTO paga (CODI, DESC, LOCK) VALUES (4, 'Vale', 0)");
    EXPECT_FALSE(IsProtected(inst.company(), paga, 4));
    DeleteReferenceRow(dbs, paga, 4);
    EXPECT_FALSE(RowExists(inst.company(), "paga", {{"CODI", 4LL}}));
}

TEST(Items, TypeFromGroupAndProposal) {
    const std::pair<int, const char*> groups[] = {{1, "A"},  {19, "A"}, {20, "B"}, {25, "B"}, {29, "B"}, {30, "C"},
                                                  {39, "C"}, {40, "D"}, {45, "D"}, {49, "D"}, {50, "A"}, {99, "A"}};
    for (auto [g, t] : groups)
        EXPECT_EQ(TypeFromGroup(g), t) << g;

    test::Installation inst;
    EXPECT_EQ(ProposeItemCode(inst.common(), "abon"), *MaxInteger(inst.common(), "abon", "CODI") + 1);
    inst.common().exec("INSERT INTO abon (CODI, DESC) VALUES (99, 'Último')");
    EXPECT_EQ(ProposeItemCode(inst.common(), "abon"), 0);
    inst.common().exec("DELETE FROM abon");
    EXPECT_EQ(ProposeItemCode(inst.common(), "abon"), 1);

    store::Row item = NewItemRecord(1);
    EXPECT_EQ(item.optionalNumber("perc"), 100);
    EXPECT_EQ(item.optionalInteger("COLU"), 1);
    EXPECT_EQ(item.text("C_TIPO"), "A");
    EXPECT_EQ(item.optionalInteger("C_NATU"), 1);
}

TEST(Items, SocialSecurityBoxesStayConsistent) {
    using B = SocialSecurityBox;
    auto f = ToggleSocialSecurity({}, B::P00, true);
    EXPECT_TRUE(f.segs && f.p00 && !f.p50);
    f = ToggleSocialSecurity(f, B::P50, true);
    EXPECT_TRUE(f.segs && f.p50 && !f.p00);
    f = ToggleSocialSecurity(f, B::Segs, false);
    EXPECT_FALSE(f.segs || f.p50 || f.p00);
}

TEST(Items, NatureListOrder) {
    std::string letters;
    for (const auto& c : NatureChoices())
        letters += c.text[0];
    EXPECT_EQ(letters, "ABCDFHMNOPRSTX26I");
    EXPECT_EQ(ChoiceText(NatureChoices(), 14), "R - Subsídio de refeição");
}
