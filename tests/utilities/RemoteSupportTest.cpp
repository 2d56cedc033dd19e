// The remote-support client is started only after its check: fetched when missing or asked,
// never when present, and deleted when its signature or digest does not hold.

#include <gtest/gtest.h>

#include "BackupInstallation.h"
#include "base/Settings.h"
#include "support/LoopbackServer.h"
#include "utilities/RemoteSupport.h"

using namespace tavernix;
using namespace tavernix::utilities;
using tavernix::test::LoopbackServer;
using tavernix::test::PublisherKeys;
using tavernix::test::ReadFile;
using tavernix::test::TempDir;
using tavernix::test::WriteFile;
namespace fs = std::filesystem;

namespace {

const char* kMissing = "Não foi possível encontrar o programa de acesso remoto AnyDesk.";

std::string sha256Of(const std::string& bytes) {
    TempDir dir;
    WriteFile(dir.path() / "f", bytes);
    return Sha256Hex(dir.path() / "f");
}

} // namespace

TEST(RemoteSupport, ClientIsFetchedCheckedAndOnlyThenReady) {
    const PublisherKeys publisher, stranger;
    const std::string client = "remote desktop client v2";
    struct Case {
        const char* what;
        std::string present; // a copy already in System/Bin ("" none), with a good signature
        bool force;
        const PublisherKeys* signer; // of the published client; nullptr: not published
        std::string sha256;          // configured digest
        bool cancel;
        bool ready;
        std::string lastMessage;
        bool downloads;
    };
    const std::string digest = "3f2c6cd2e1d7ba0ac6b1a2c4e2c1f3a8c1d1c6e8b8e8f2a2d4c0b9a7e5d3c1b0";
    std::vector<Case> cases = {
        {"present, box unchecked", "old client", false, &publisher, "", false, true, "", false},
        {"present, box checked", "old client", true, &publisher, "", false, true, "", true},
        {"missing, fetched", "", false, &publisher, "", false, true, "", true},
        {"missing, not published", "", false, nullptr, "", false, false, kMissing, true},
        {"signed by another key", "", false, &stranger, "", false, false, "não passou a verificação", true},
        {"digest configured and wrong", "", false, &publisher, digest, false, false, "não passou a verificação", true},
        // A digest in the settings adds a check; it never stands in for the signature.
        {"right digest, another key", "", false, &stranger, sha256Of(client), false, false, "não passou a verificação",
         true},
        {"right digest, signed", "", false, &publisher, sha256Of(client), false, true, "", true},
        {"download cancelled", "", false, &publisher, "", true, false, kMissing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server;
        TempDir dir;
        if (c.signer) {
            server.serve("AnyDesk_Velmo", client);
            server.serve("AnyDesk_Velmo.sig", c.signer->signRaw(client));
        }
        RemoteClientRequest r;
        r.client.fileName = "AnyDesk_Velmo";
        r.client.address = server.base() + "AnyDesk_Velmo";
        r.client.sha256 = c.sha256;
        r.binFolder = dir.path() / "System" / "Bin";
        r.forceDownload = c.force;
        r.download.allowLoopbackHttpForTests = true;
        r.publicKey = publisher.pk;
        if (c.cancel) r.observer = [](const std::string&, std::uint64_t, std::uint64_t) { return false; };
        if (!c.present.empty()) {
            fs::create_directories(r.binFolder);
            WriteFile(r.binFolder / "AnyDesk_Velmo", c.present);
            WriteFile(r.binFolder / "AnyDesk_Velmo.sig", publisher.signRaw(c.present));
        }
        const RemoteClientResult result = PrepareRemoteClient(r);
        const auto& ready = result.client;
        EXPECT_EQ(ready.has_value(), c.ready);
        // A download cancelled at once may never reach the server.
        if (!c.cancel) {
            EXPECT_EQ(server.requests() > 0, c.downloads);
        }
        if (ready) {
            EXPECT_EQ(ReadFile(*ready), c.force || c.present.empty() ? client : c.present);
            EXPECT_NE(fs::status(*ready).permissions() & fs::perms::owner_exec, fs::perms::none);
        } else {
            EXPECT_FALSE(fs::exists(r.binFolder / "AnyDesk_Velmo"));
        }
        if (c.lastMessage.empty()) {
            EXPECT_TRUE(result.notices.empty());
        } else {
            ASSERT_FALSE(result.notices.empty());
            EXPECT_NE(result.notices.back().text.find(c.lastMessage), std::string::npos) << result.notices.back().text;
        }
        // One box per failure: a failed download and the missing program are told together.
        if (!c.lastMessage.empty()) {
            EXPECT_EQ(result.notices.size(), 1u);
        }
    }
}

TEST(RemoteSupport, SettingsKeepTheClientAndRefuseFolderNames) {
    TempDir dir;
    Settings s(dir.path() / "Tavernix.ini");
    const auto c = LoadRemoteClientSettings(s, "https://www.tavernix.pt/update/");
    EXPECT_EQ(c.name, "AnyDesk");
    EXPECT_EQ(c.address, "https://www.tavernix.pt/update/" + c.fileName);
    EXPECT_TRUE(s.keyExists("Suporte Remoto", Settings::PadKey("SHA-256 do programa")));

    RemoteClientRequest r;
    r.client.fileName = "../../bin/sh";
    r.binFolder = dir.path() / "Bin";
    const RemoteClientResult result = PrepareRemoteClient(r);
    EXPECT_FALSE(result.client);
    ASSERT_EQ(result.notices.size(), 1u);
    EXPECT_NE(result.notices[0].text.find("não é válido"), std::string::npos);
    EXPECT_EQ(result.notices[0].kind, DialogKind::Error);
}

// The check runs again at the moment of starting: a client changed after its preparation is
// deleted, not started.
TEST(RemoteSupport, ClientChangedAfterItsCheckIsNotStarted) {
    const PublisherKeys publisher;
    TempDir dir;
    RemoteClientRequest r;
    r.client.fileName = "AnyDesk_Velmo";
    r.binFolder = dir.path() / "Bin";
    r.publicKey = publisher.pk;
    fs::create_directories(r.binFolder);
    WriteFile(r.binFolder / "AnyDesk_Velmo", "client");
    WriteFile(r.binFolder / "AnyDesk_Velmo.sig", publisher.signRaw("client"));
    const RemoteClientResult prepared = PrepareRemoteClient(r);
    ASSERT_TRUE(prepared.client);
    Notices notices;
    EXPECT_TRUE(CheckRemoteClient(r, *prepared.client, notices));
    WriteFile(*prepared.client, "something else");
    EXPECT_FALSE(CheckRemoteClient(r, *prepared.client, notices));
    EXPECT_FALSE(fs::exists(*prepared.client));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].text.find("não passou a verificação"), std::string::npos);
}
