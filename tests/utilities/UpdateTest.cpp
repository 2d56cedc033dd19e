// The update against a local server: files are signed with a key pair made for the test,
// whose public half replaces the built-in one; nothing runs unless its signature holds. The
// questions and notices are checked here by their gist; the windows' test holds their words.

#include <gtest/gtest.h>

#include "BackupInstallation.h"
#include "base/SafeOutput.h"
#include "base/UserError.h"
#include "support/LoopbackServer.h"
#include "utilities/Update.h"

using namespace tavernix;
using namespace tavernix::utilities;
using tavernix::test::LoopbackServer;
using tavernix::test::PublisherKeys;
using tavernix::test::ReadFile;
using tavernix::test::ReleaseArchive;
using tavernix::test::TempDir;
using tavernix::test::WriteFile;
using tavernix::test::WriteZip;
namespace fs = std::filesystem;

namespace {

std::string ini(const std::string& build, const std::string& sha256 = {}) {
    return "[Version Control]\r\n" + (build.empty() ? std::string() : "Build=" + build + "\r\n") +
           "Version=3.9.70\r\nDate=01/12/2026\r\n" + (sha256.empty() ? std::string() : "SHA256=" + sha256 + "\r\n");
}

std::string sha256Of(const std::string& bytes) {
    TempDir dir;
    WriteFile(dir.path() / "f", bytes);
    return Sha256Hex(dir.path() / "f");
}

} // namespace

TEST(Update, ResultsAgainstALocalServer) {
    const PublisherKeys publisher, stranger;
    const std::string installer = ReleaseArchive("20261201");
    const std::string older = ReleaseArchive("20230101");
    const std::string noBuild = ReleaseArchive("");
    struct Case {
        const char* what;
        std::string ini;                // empty: not published
        const PublisherKeys* iniSigner; // nullptr: no signature published
        const PublisherKeys* installerSigner;
        bool cutOff;
        std::vector<DialogButton> answers;
        int expected;
        std::string message; // part of the last question or notice ("" none)
        bool started;
        std::string body = {}; // the installer published, when not the current one
    };
    const std::vector<Case> cases = {
        {"newer build, accepted",
         ini("20261201"),
         &publisher,
         &publisher,
         false,
         {Yes, Ok},
         kUpdateInstall,
         "encerrado",
         true},
        {"newer build, offer declined",
         ini("20261201"),
         &publisher,
         &publisher,
         false,
         {No},
         kCancelled,
         "Deseja fazer",
         false},
        {"newer build, closing cancelled",
         ini("20261201"),
         &publisher,
         &publisher,
         false,
         {Yes, Cancel},
         kCancelled,
         "encerrado",
         false},
        {"same build",
         ini("20230711"),
         &publisher,
         &publisher,
         false,
         {},
         kNoNewBuild,
         "Não existe nenhuma versão nova neste momento.",
         false},
        {"no Build key",
         ini(""),
         &publisher,
         &publisher,
         false,
         {},
         kNoNewBuild,
         "Não existe nenhuma versão nova",
         false},
        {"missing INI",
         "",
         &publisher,
         &publisher,
         false,
         {},
         404,
         "Não foi possível encontrar o ficheiro de origem.",
         false},
        {"INI signed by another key",
         ini("20261201"),
         &stranger,
         &publisher,
         false,
         {},
         kIniNotFound,
         "assinatura digital",
         false},
        {"INI without signature",
         ini("20261201"),
         nullptr,
         &publisher,
         false,
         {},
         kIniNotFound,
         "assinatura digital",
         false},
        {"installer signed by another key",
         ini("20261201"),
         &publisher,
         &stranger,
         false,
         {Yes},
         kCancelled,
         "assinatura digital",
         false},
        {"installer cut off", ini("20261201"), &publisher, &publisher, true, {Yes}, 4, "Erro de leitura.", false},
        // An older installer, signed in its day, served for the new one.
        {"older signed installer",
         ini("20261201"),
         &publisher,
         &publisher,
         false,
         {Yes},
         kCancelled,
         "não é mais recente",
         false,
         older},
        {"older signed installer, digest in the control file",
         ini("20261201", sha256Of(installer)),
         &publisher,
         &publisher,
         false,
         {Yes},
         kCancelled,
         "assinatura digital",
         false,
         older},
        {"installer naming no build, no digest",
         ini("20261201"),
         &publisher,
         &publisher,
         false,
         {Yes},
         kCancelled,
         "não diz a versão",
         false,
         noBuild},
        {"installer naming no build, its digest in the control file",
         ini("20261201", sha256Of(noBuild)),
         &publisher,
         &publisher,
         false,
         {Yes, Ok},
         kUpdateInstall,
         "encerrado",
         true,
         noBuild},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server;
        TempDir dir;
        if (!c.ini.empty()) server.serve("iTavernix.ini", c.ini);
        if (!c.ini.empty() && c.iniSigner) server.serve("iTavernix.ini.sig", c.iniSigner->signBase64(c.ini));
        const std::string published = c.body.empty() ? installer : c.body;
        server.serve(InstallerFileName("iTavernix"), published, c.cutOff);
        server.serve(InstallerFileName("iTavernix") + ".sig", c.installerSigner->signBase64(published));

        // What the user was asked and then told, in order; no question may go unanswered.
        std::vector<std::string> told;
        std::size_t asked = 0;
        bool started = false;
        UpdateRequest r;
        const bool declined = std::string(c.what) == "newer build, offer declined";
        r.runningBuild = 20230711;
        r.localFolder = dir.path() / "System" / "Update";
        r.runningDate = "11/07/2023";
        r.runningVersion = "3.9.61";
        r.siteAddress = server.base();
        r.download.allowLoopbackHttpForTests = true;
        r.download.stallSeconds = 5;
        r.publicKey = publisher.pk;
        // Declining leaves an installer fetched earlier as it is.
        if (declined) {
            fs::create_directories(r.localFolder);
            WriteFile(r.localFolder / InstallerFileName("iTavernix"), "earlier installer");
        }
        r.startInstaller = [&](const fs::path& file) {
            started = true;
            EXPECT_EQ(ReadFile(file), published);
            return true;
        };
        r.ask = [&](const UpdateQuestion& q) {
            told.push_back(q.text);
            EXPECT_FALSE(started) << "asked after the installer started";
            if (asked >= c.answers.size()) {
                ADD_FAILURE() << "unexpected question: " << q.text;
                return false;
            }
            return c.answers[asked++] == q.goOn;
        };
        const UpdateResult result = CheckForUpdate(r);
        EXPECT_EQ(result.code, c.expected);
        EXPECT_EQ(asked, c.answers.size());
        EXPECT_EQ(started, c.started);
        EXPECT_LE(result.notices.size(), 1u);
        for (const auto& n : result.notices)
            told.push_back(n.text);
        if (c.message.empty()) {
            EXPECT_TRUE(told.empty());
        } else {
            ASSERT_FALSE(told.empty());
            EXPECT_NE(told.back().find(c.message), std::string::npos) << told.back();
        }
        // Whatever failed its check or arrived incomplete is gone.
        const fs::path inst = r.localFolder / InstallerFileName("iTavernix");
        const bool keeps =
            c.expected == kUpdateInstall || declined || std::string(c.what) == "newer build, closing cancelled";
        if (declined) {
            EXPECT_EQ(ReadFile(r.localFolder / InstallerFileName("iTavernix")), "earlier installer");
        }
        EXPECT_EQ(fs::exists(inst), keeps);
        for (const auto& e : fs::directory_iterator(r.localFolder))
            EXPECT_EQ(e.path().filename().string().find(kOutputTempSuffix), std::string::npos)
                << "left behind: " << e.path();
        if (c.iniSigner != &publisher) {
            EXPECT_FALSE(fs::exists(r.localFolder / "iTavernix.ini"));
        }
    }
}

TEST(Update, OnlySecureAddressesAreFetched) {
    TempDir dir;
    LoopbackServer server;
    server.serve("iTavernix.ini", ini("20991231"));
    DownloadOptions plain;
    EXPECT_EQ(DownloadFile(server.base() + "iTavernix.ini", dir.path() / "a.ini", plain), 6);
    EXPECT_EQ(server.requests(), 0);
    EXPECT_FALSE(AddressAllowed("http://example.com/", {.allowLoopbackHttpForTests = true}));
    EXPECT_FALSE(AddressAllowed("ftp://example.com/", {}));
    EXPECT_TRUE(AddressAllowed("HTTPS://www.tavernix.pt/update/", {}));

    UpdateRequest r;
    r.localFolder = dir.path();
    r.siteAddress = "http://www.tavernix.pt/update/";
    const UpdateResult result = CheckForUpdate(r);
    EXPECT_EQ(result.code, 6);
    ASSERT_EQ(result.notices.size(), 1u);
    EXPECT_NE(result.notices[0].text.find("http://www.tavernix.pt/update/"), std::string::npos);
}

TEST(Update, DownloadsStopAtTheirCap) {
    TempDir dir;
    LoopbackServer server;
    const std::string big(5000, 'x');
    server.serve("with-length", big);
    server.serve("without-length", big, false, true);
    DownloadOptions o{.allowLoopbackHttpForTests = true, .stallSeconds = 5, .maxBytes = 1000};
    for (const char* name : {"with-length", "without-length"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DownloadFile(server.base() + name, dir.path() / name, o), kTooLarge);
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
    o.maxBytes = 5000;
    EXPECT_EQ(DownloadFile(server.base() + "without-length", dir.path() / "f", o), kDownloaded);
    EXPECT_EQ(ReadFile(dir.path() / "f"), big);
    ASSERT_TRUE(UpdateNoticeFor(kTooLarge, ""));
}

TEST(Update, ReleaseArchiveIsCheckedWhenStagedAndAgainWhenSwitchedIn) {
    const PublisherKeys publisher, stranger;
    const int running = 20230711;
    TempDir dir;
    const fs::path program = dir.path() / "tavernix";
    fs::create_directories(program / "UserZurel");
    WriteFile(program / "UserZurel" / "DbFirmas.abs", "data");
    WriteFile(program / "Tavernix.ini", "settings");
    WriteFile(program / "tavernix-cli", "old program");
    const fs::path archive = dir.path() / "iTavernix.zip";
    const auto publish = [&](const std::string& bytes, const PublisherKeys& signer) {
        WriteFile(archive, bytes);
        WriteFile(archive.string() + ".sig", signer.signBase64(bytes));
    };

    struct Refused {
        const char* what;
        std::string bytes;
        const PublisherKeys* signer;
    };
    const std::vector<Refused> refused = {
        {"climbs out", ReleaseArchive("20261201", {{"tavernix-cli", "new"}, {"../outside", "x"}}), &publisher},
        {"absolute", ReleaseArchive("20261201", {{"/etc/evil", "x"}}), &publisher},
        {"data folder", ReleaseArchive("20261201", {{"UserZurel/DbFirmas.abs", "x"}}), &publisher},
        {"settings", ReleaseArchive("20261201", {{"Tavernix.ini", "x"}}), &publisher},
        {"dot-dot inside", ReleaseArchive("20261201", {{"System/../../x", "x"}}), &publisher},
        {"another key", ReleaseArchive("20261201"), &stranger},
        {"older build", ReleaseArchive("20230101"), &publisher},
        {"same build", ReleaseArchive("20230711"), &publisher},
        {"no build", ReleaseArchive(""), &publisher},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        publish(c.bytes, *c.signer);
        EXPECT_THROW(StageRelease(archive, program, running, publisher.pk), UserError);
        EXPECT_FALSE(fs::exists(dir.path() / "tavernix.nova"));
        EXPECT_FALSE(fs::exists(dir.path() / "outside"));
        EXPECT_FALSE(SwitchInStagedRelease(program, running, publisher.pk));
    }

    const std::string good =
        ReleaseArchive("20261201", {{"tavernix-cli", "new program"}, {"System/Data/Std_Firma000.abs", "template"}});
    publish(good, publisher);
    StageRelease(archive, program, running, publisher.pk);
    EXPECT_EQ(ReadFile(program / "tavernix-cli"), "old program");

    // What waits for the next start is checked again there: a staged archive changed
    // meanwhile, or re-signed by another key, is deleted and the program stays as it is.
    const fs::path staged = dir.path() / "tavernix.nova" / ".versao.zip";
    ASSERT_TRUE(fs::exists(staged));
    const std::string forged = ReleaseArchive("20261201", {{"tavernix-cli", "forged"}});
    for (const PublisherKeys* signer : {(const PublisherKeys*)nullptr, &stranger}) {
        StageRelease(archive, program, running, publisher.pk);
        WriteFile(staged, forged);
        if (signer) WriteFile(staged.string() + ".sig", signer->signBase64(forged));
        EXPECT_FALSE(SwitchInStagedRelease(program, running, publisher.pk));
        EXPECT_EQ(ReadFile(program / "tavernix-cli"), "old program");
        EXPECT_FALSE(fs::exists(dir.path() / "tavernix.nova"));
    }
    // A build installed meanwhile makes the staged one old.
    StageRelease(archive, program, running, publisher.pk);
    EXPECT_FALSE(SwitchInStagedRelease(program, 20261201, publisher.pk));
    EXPECT_EQ(ReadFile(program / "tavernix-cli"), "old program");

    StageRelease(archive, program, running, publisher.pk);
    EXPECT_TRUE(SwitchInStagedRelease(program, running, publisher.pk));
    EXPECT_EQ(ReadFile(program / "tavernix-cli"), "new program");
    EXPECT_EQ(ReadFile(program / "System" / "Data" / "Std_Firma000.abs"), "template");
    EXPECT_EQ(ReadFile(program / "UserZurel" / "DbFirmas.abs"), "data");
    EXPECT_EQ(ReadFile(program / "Tavernix.ini"), "settings");
    EXPECT_EQ(ReadFile(dir.path() / "tavernix.anterior" / "tavernix-cli"), "old program");
    EXPECT_FALSE(SwitchInStagedRelease(program, running, publisher.pk));
}

TEST(Update, SignaturesAndDigests) {
    const PublisherKeys publisher;
    TempDir dir;
    WriteFile(dir.path() / "f", "contents");
    WriteFile(dir.path() / "f.sig", publisher.signBase64("contents"));
    EXPECT_TRUE(VerifyDetachedSignature(dir.path() / "f", dir.path() / "f.sig", publisher.pk));
    EXPECT_FALSE(VerifyDetachedSignature(dir.path() / "f", dir.path() / "f.sig", ReleasePublicKey()));
    WriteFile(dir.path() / "f", "contents!");
    EXPECT_FALSE(VerifyDetachedSignature(dir.path() / "f", dir.path() / "f.sig", publisher.pk));
    EXPECT_FALSE(VerifyDetachedSignature(dir.path() / "f", dir.path() / "missing.sig", publisher.pk));
    WriteFile(dir.path() / "abc", "abc");
    EXPECT_EQ(Sha256Hex(dir.path() / "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
