#include <gtest/gtest.h>

#include "base/AccessKeys.h"
#include "base/Dialogs.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/ScriptRunner.h"
#include "store/StoreFixture.h"

using namespace tavernix;
using namespace tavernix::store;
using namespace tavernix::test;

TEST(AccessKeys, HashIsSaltedAndChecksRegardlessOfCase) {
    // Each hash and check costs a deliberate fraction of a second: few of them here.
    const std::string a = HashAccessKey("ação12"), b = HashAccessKey("AÇÃO12");
    EXPECT_EQ(a.rfind("$argon2id$", 0), 0u);
    EXPECT_NE(a, b); // salted
    EXPECT_EQ(a.find("AÇÃO"), std::string::npos);
    const AccessKeyCheck ok = CheckAccessKey(a, "Ação12");
    EXPECT_TRUE(ok.ok);
    EXPECT_FALSE(ok.needsRehash);
    EXPECT_TRUE(CheckAccessKey(b, "ação12").ok);
    EXPECT_FALSE(CheckAccessKey(a, "ação1").ok);
    EXPECT_TRUE(CheckAccessKey(HashAccessKey(""), "").ok);
}

TEST(AccessKeys, ReadableKeysOfOlderRowsAreAcceptedAndMarkedForRehash) {
    struct Case {
        const char* stored;
        const char* typed;
        bool ok;
    };
    const Case cases[] = {{"ABC123", "abc123", true}, {"abc123", "ABC123", true}, {"", "", true},
                          {"ABC123", "ABC12", false}, {"ABC123", "", false},      {"", "X", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.typed);
        const AccessKeyCheck r = CheckAccessKey(c.stored, c.typed);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.needsRehash, c.ok);
    }
}

TEST(AccessKeys, SignInLooksUpTheUserAndRewritesReadableKeys) {
    TempDir dir;
    const auto home = dir.path();
    MakeCommonDatabase(home / "UserZurel" / "DbFirmas.abs", 20230711);
    {
        Database db(home / "UserZurel" / "DbFirmas.abs");
        ScriptRunner::Run(db,
                          "UPDATE Utilizadores SET UserPass = 'Chave1' WHERE UserName = 'SUPERVISOR';\n"
                          "INSERT INTO Utilizadores (UserName, UserPass, IsSupervisor, Lock) VALUES ('Ana', :h, 0, 0);",
                          {{"h", Value{HashAccessKey("xpto")}}});
    }
    ScriptedDialogService dialogs;
    DataModule dm(home, home / "System");
    dm.OpenCommonDatabase();
    using S = DataModule::SignInResult::Status;
    auto stored = [&](const std::string& user) {
        return ValueText(ScriptRunner::Run(dm.dbComum(), "SELECT UserPass FROM Utilizadores WHERE UserName = :u",
                                           {{"u", Value{user}}})
                             .rows.at(0)
                             .at(0));
    };

    EXPECT_EQ(dm.SignInCheck("ninguém", "").status, S::UnknownUser);
    EXPECT_EQ(dm.SignInCheck("supervisor", "chave2").status, S::WrongKey);
    EXPECT_EQ(stored("SUPERVISOR"), "Chave1"); // a wrong key changes nothing

    const auto r = dm.SignInCheck("supervisor", "chave1");
    EXPECT_EQ(r.status, S::Ok);
    EXPECT_EQ(r.userName, "SUPERVISOR");
    EXPECT_TRUE(r.isSupervisor);
    EXPECT_EQ(r.recNo, 3); // Ana, NORMAL, SUPERVISOR in name order
    const std::string rewritten = stored("SUPERVISOR");
    EXPECT_TRUE(IsHashedAccessKey(rewritten));
    EXPECT_EQ(dm.SignInCheck("SUPERVISOR", "CHAVE1").status, S::Ok);
    EXPECT_EQ(stored("SUPERVISOR"), rewritten); // hashed once only

    // An empty name signs in as the user NORMAL.
    const auto n = dm.SignInCheck("  ", "");
    EXPECT_EQ(n.status, S::Ok);
    EXPECT_EQ(n.userName, "NORMAL");
    EXPECT_FALSE(n.isSupervisor);
    EXPECT_EQ(dm.SignInCheck("ANA", "XPTO").status, S::Ok);
    EXPECT_EQ(dm.SignInCheck("Ana", "xpt").status, S::WrongKey);
    EXPECT_TRUE(dialogs.shown.empty());
}
