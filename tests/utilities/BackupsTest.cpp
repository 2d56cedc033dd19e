// Backups of the demonstration installation: the round trip must give back every row, and
// every way a restore or a copy can fail must leave the data folder byte for byte as it was,
// with the databases open again and a message that says what happened.

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "BackupInstallation.h"
#include "base/Helpers.h"
#include "base/Settings.h"
#include "base/SettingsKeys.h"
#include "base/UserError.h"
#include "store/Database.h"
#include "utilities/Backups.h"

using namespace tavernix;
using namespace tavernix::utilities;
using tavernix::test::BackupInstallation;
using tavernix::test::MessageOf;
using tavernix::test::ReadFile;
using tavernix::test::TableContents;
using tavernix::test::WriteFile;
using tavernix::test::WriteZip;
namespace fs = std::filesystem;

namespace {

// Runs `f` in a child process (its own identity and data module over the same folder) and
// returns its message, or "exit N" when the child ended on its own.
std::string inChild(BackupInstallation& inst, const std::function<void(ProgramIdentity&, store::DataModule&)>& f,
                    rlim_t fileSizeLimit = RLIM_INFINITY) {
    inst.closeData();
    int fds[2];
    if (pipe(fds) != 0) return "pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        signal(SIGXFSZ, SIG_IGN);
        std::string msg = "(no error)";
        {
            ProgramIdentity id(inst.home());
            store::DataModule dm(id);
            dm.Start("001");
            if (fileSizeLimit != RLIM_INFINITY) {
                rlimit lim{fileSizeLimit, fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &lim);
            }
            msg = MessageOf([&] { f(id, dm); });
            if (!dm.commonOpen() || !dm.companyOpen()) msg += " [databases left closed]";
        }
        (void)!write(fds[1], msg.data(), msg.size());
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    inst.openData();
    if (out.empty()) return "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return out;
}

} // namespace

TEST(Backups, GlobalCopyRestoresEveryTableAfterChanges) {
    BackupInstallation inst;
    const auto common = TableContents(inst.userData() / "DbFirmas.abs");
    const auto company = TableContents(inst.userData() / "Firma001.abs");
    ASSERT_FALSE(company.at("proc").empty());
    const std::string name = inst.dm().CurrentCompanyName;

    std::set<BackupPhase> phases;
    int lastTotal = -1, totalCalls = 0;
    BackupProgress progress;
    progress.total = [&](int pct) {
        EXPECT_GE(pct, 0);
        EXPECT_LE(pct, 100);
        lastTotal = pct;
        ++totalCalls;
    };
    progress.file = [&](BackupPhase p, const std::string& file, int) {
        phases.insert(p);
        EXPECT_TRUE(file.ends_with(".abs")) << file;
    };
    const auto out = MakeBackup(inst.id(), inst.dm(), {BackupScope::Global, std::nullopt}, progress);
    EXPECT_EQ(out.archive, inst.home() / "Backups" / "ZUREL_Completo.zip");
    std::vector<std::string> names;
    for (const auto& e : out.entries)
        names.push_back(e.name);
    EXPECT_EQ(names, BackupFileNames(inst.userData(), BackupScope::Global, "001"));
    EXPECT_TRUE(std::count(names.begin(), names.end(), "DbFirmas.abs") &&
                std::count(names.begin(), names.end(), "Firma001.abs"));
    EXPECT_EQ(lastTotal, 100);
    EXPECT_GT(totalCalls, 2);
    EXPECT_EQ(phases, (std::set<BackupPhase>{BackupPhase::Writing, BackupPhase::Verifying, BackupPhase::Checking}));
    EXPECT_TRUE(inst.dm().commonOpen() && inst.dm().companyOpen());
    EXPECT_EQ(inst.id().settings().readDate(keys::SecBackups, keys::DataUltimaCopia, Date()), Date::today());
    EXPECT_EQ(inst.id().settings().readInt(keys::SecBackups, keys::CopiarPorDefeito, 0), 1);

    inst.dm().dbFirma().exec("DELETE FROM proc");
    inst.dm().dbFirma().exec("UPDATE func SET NOME = 'Outro'");
    inst.dm().dbComum().exec("UPDATE firm SET NOME = 'Mudada'");
    ASSERT_NE(TableContents(inst.userData() / "Firma001.abs"), company);

    const auto restored = RestoreBackup(inst.id(), inst.dm(), {BackupScope::Global, std::nullopt});
    EXPECT_EQ(restored, names);
    EXPECT_EQ(TableContents(inst.userData() / "DbFirmas.abs"), common);
    EXPECT_EQ(TableContents(inst.userData() / "Firma001.abs"), company);
    EXPECT_EQ(inst.dm().CurrentCompanyName, name);
    EXPECT_TRUE(inst.dm().commonOpen() && inst.dm().companyOpen());
    for (const auto& [file, bytes] : inst.files())
        EXPECT_TRUE(file.ends_with(".abs")) << "left behind: " << file;
    EXPECT_EQ(inst.id().settings().readDate(keys::SecBackups, keys::DataUltimaReposicao, Date()), Date::today());
}

TEST(Backups, EachChoiceWritesItsArchiveAndRestoresOnlyItsFiles) {
    BackupInstallation inst;
    const fs::path usb = inst.home() / "pen";
    fs::create_directories(usb);
    auto company = MakeBackup(inst.id(), inst.dm(), {BackupScope::CurrentCompany, usb});
    EXPECT_EQ(company.archive, usb / "Velmo" / "Backups" / "ZUREL_Firma001.zip");
    ASSERT_EQ(company.entries.size(), 1u);
    EXPECT_EQ(company.entries[0].name, "Firma001.abs");
    EXPECT_EQ(inst.id().settings().readString(keys::SecBackups, keys::PastaPorDefeito), usb.string());

    const auto common = MakeBackup(inst.id(), inst.dm(), {BackupScope::CommonFiles, std::nullopt});
    EXPECT_EQ(common.archive.filename(), "ZUREL_DbFirmas.zip");
    ASSERT_EQ(common.entries.size(), 1u);
    EXPECT_EQ(common.entries[0].name, "DbFirmas.abs");
    // Copying the same choice again replaces the archive.
    inst.dm().dbComum().exec("UPDATE firm SET NOME = 'Segunda cópia'");
    MakeBackup(inst.id(), inst.dm(), {BackupScope::CommonFiles, std::nullopt});
    EXPECT_EQ(ListBackups(inst.home() / "Backups").size(), 1u);

    // Restoring the common files leaves the company's file as it is.
    inst.dm().dbComum().exec("UPDATE firm SET NOME = 'Depois'");
    inst.dm().dbFirma().exec("DELETE FROM proc");
    const auto companyFile = TableContents(inst.userData() / "Firma001.abs");
    RestoreBackup(inst.id(), inst.dm(), {BackupScope::CommonFiles, std::nullopt});
    EXPECT_EQ(inst.dm().CurrentCompanyName, "Segunda cópia");
    EXPECT_EQ(TableContents(inst.userData() / "Firma001.abs"), companyFile);

    // An archive of one company restores that company only, into the company open now.
    RestoreBackup(inst.id(), inst.dm(), {BackupScope::CurrentCompany, usb});
    EXPECT_FALSE(TableContents(inst.userData() / "Firma001.abs").at("proc").empty());
    EXPECT_EQ(inst.dm().CurrentCompanyName, "Segunda cópia");
}

// A damaged data file is what a restore is for; a copy of it is refused with the cure.
TEST(Backups, DamagedDataFileIsRestoredButNotCopied) {
    BackupInstallation inst;
    MakeBackup(inst.id(), inst.dm(), {BackupScope::Global, std::nullopt});
    const auto company = TableContents(inst.userData() / "Firma001.abs");
    const fs::path archive = inst.home() / "Backups" / "ZUREL_Completo.zip";
    const std::string good = ReadFile(archive);
    inst.closeData();
    {
        std::string bytes = ReadFile(inst.userData() / "Firma001.abs");
        for (std::size_t i = 4096; i < bytes.size(); i += 97)
            bytes[i] = char(bytes[i] ^ 0x33);
        WriteFile(inst.userData() / "Firma001.abs", bytes);
    }
    inst.openData();
    const std::string msg = MessageOf([&] { MakeBackup(inst.id(), inst.dm(), {BackupScope::Global, std::nullopt}); });
    EXPECT_NE(msg.find("O ficheiro Firma001.abs da pasta de dados está danificado."), std::string::npos) << msg;
    EXPECT_EQ(ReadFile(archive), good);
    RestoreBackup(inst.id(), inst.dm(), {BackupScope::Global, std::nullopt});
    EXPECT_EQ(TableContents(inst.userData() / "Firma001.abs"), company);
    EXPECT_TRUE(inst.dm().companyOpen());
}

TEST(Backups, ChecksBeforeAnythingIsClosed) {
    BackupInstallation inst;
    EXPECT_EQ(MessageOf([&] {
                  RestoreBackup(inst.id(), inst.dm(), {BackupScope::Global, std::nullopt});
              }),
              "O ficheiro " + ToUpperPt((inst.home() / "Backups" / "ZUREL_Completo.zip").string()) +
                  " não foi encontrado");
    inst.dm().CurrentCompanyCode = "999";
    inst.dm().CurrentCompanyName.clear();
    EXPECT_EQ(MessageOf([&] {
                  MakeBackup(inst.id(), inst.dm(), {BackupScope::CurrentCompany, std::nullopt});
              }),
              "Não está nenhuma firma seleccionada");
    EXPECT_TRUE(inst.dm().commonOpen());
    // Without a company the common files and the global copy still work.
    EXPECT_NO_THROW(MakeBackup(inst.id(), inst.dm(), {BackupScope::CommonFiles, std::nullopt}));
}

// Every failure leaves the data folder exactly as it was and the databases open.
TEST(Backups, FailedRestoresLeaveTheInstallationAsItWas) {
    BackupInstallation inst;
    MakeBackup(inst.id(), inst.dm(), {BackupScope::Global, std::nullopt});
    const fs::path archive = inst.home() / "Backups" / "ZUREL_Completo.zip";
    const fs::path companyArchive = inst.home() / "Backups" / "ZUREL_Firma001.zip";
    const std::string good = ReadFile(archive);
    const std::string dbBytes = ReadFile(inst.userData() / "Firma001.abs");
    inst.dm().dbFirma().exec("DELETE FROM obse");
    inst.dm().dbComum().exec("UPDATE firm SET NOME = 'Actual'");
    const auto restoreGlobal = [](ProgramIdentity& id, store::DataModule& dm) {
        RestoreBackup(id, dm, {BackupScope::Global, std::nullopt});
    };

    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string expected; // part of the message
        rlim_t limit = RLIM_INFINITY;
        bool interrupt = false;
    };
    const std::vector<Case> cases = {
        {"damaged archive",
         [&] {
             std::string bad = good;
             for (std::size_t i = bad.size() / 3; i < bad.size() / 3 + 64; ++i)
                 bad[i] = char(bad[i] ^ 0x5a);
             WriteFile(archive, bad);
         },
         "danificad"},
        {"entry climbing out of the data folder",
         [&] {
             WriteZip(archive, {{"DbFirmas.abs", dbBytes}, {"../Tavernix.abs", dbBytes}});
         },
         "\"../Tavernix.abs\", que não pode ser reposto: tem um caminho de pasta"},
        {"absolute path",
         [&] {
             WriteZip(archive, {{"/tmp/Firma002.abs", dbBytes}});
         },
         "tem um caminho de pasta"},
        {"link",
         [&] {
             WriteZip(archive, {{"Firma002.abs", "/etc/passwd"}}, "Firma002.abs");
         },
         "ligação ou pasta"},
        {"file that is no database",
         [&] {
             WriteZip(archive, {{"leia-me.txt", "x"}});
         },
         "não é um ficheiro de dados"},
        {"database that is not sound",
         [&] {
             WriteZip(archive, {{"Firma001.abs", "SQLite format 3 but not really"}});
         },
         "não é uma base de dados íntegra"},
        {"full disk", [&] { WriteFile(archive, good); }, "o disco pode estar cheio", 64 * 1024},
        {"power cut while extracting", [&] { WriteFile(archive, good); }, "exit 7", RLIM_INFINITY, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        const auto before = inst.files();
        std::string msg;
        if (c.limit != RLIM_INFINITY || c.interrupt) {
            msg = inChild(
                inst,
                [&](ProgramIdentity& id, store::DataModule& dm) {
                    BackupProgress p;
                    if (c.interrupt)
                        p.file = [](BackupPhase phase, const std::string&, int pct) {
                            if (phase == BackupPhase::Extracting && pct >= 50) _exit(7);
                        };
                    RestoreBackup(id, dm, {BackupScope::Global, std::nullopt}, p);
                },
                c.limit);
            if (c.interrupt) {
                EXPECT_NE(inst.files(), before); // the half-extracted file is still there
                RecoverInterruptedRestore(inst.userData());
            }
        } else {
            msg = MessageOf([&] { restoreGlobal(inst.id(), inst.dm()); });
        }
        EXPECT_NE(msg.find(c.expected), std::string::npos) << msg;
        if (!c.interrupt) {
            EXPECT_NE(msg.find("Os ficheiros existentes não foram alterados."), std::string::npos) << msg;
        }
        EXPECT_EQ(msg.find("[databases left closed]"), std::string::npos) << msg;
        EXPECT_TRUE(inst.dm().commonOpen() && inst.dm().companyOpen());
        EXPECT_TRUE(inst.files() == before);
        EXPECT_EQ(inst.dm().CurrentCompanyName, "Actual");
    }
    EXPECT_FALSE(fs::exists(inst.home() / "Tavernix.abs"));
    EXPECT_FALSE(fs::exists("/tmp/Firma002.abs"));

    // A company archive holding the common file is not that company's archive.
    WriteZip(companyArchive, {{"DbFirmas.abs", dbBytes}});
    const auto before = inst.files();
    EXPECT_NE(MessageOf([&] {
                  RestoreBackup(inst.id(), inst.dm(), {BackupScope::CurrentCompany, std::nullopt});
              }).find("não é o ficheiro da firma 001"),
              std::string::npos);
    EXPECT_TRUE(inst.files() == before);
}

// A restore cut off while it put the files in place is rolled back at the next start.
TEST(Backups, RestoreInterruptedWhileReplacingIsRolledBack) {
    BackupInstallation inst;
    inst.closeData();
    const auto before = inst.files();
    const fs::path data = inst.userData();
    fs::rename(data / "DbFirmas.abs", data / "DbFirmas.abs.anterior");
    WriteFile(data / "DbFirmas.abs", "half of a restored file");
    WriteFile(data / "Firma001.abs.repor", "not yet in place");
    WriteFile(data / "Firma777.abs", "a company the archive brought");
    WriteFile(data / "Reposicao.pendente", "S DbFirmas.abs\nS Firma001.abs\nN Firma777.abs\n");
    EXPECT_TRUE(RecoverInterruptedRestore(data));
    EXPECT_TRUE(inst.files() == before);
    EXPECT_FALSE(RecoverInterruptedRestore(data));
}

TEST(Backups, FailedCopyKeepsTheEarlierArchiveAndReopens) {
    BackupInstallation inst;
    MakeBackup(inst.id(), inst.dm(), {BackupScope::Global, std::nullopt});
    const fs::path archive = inst.home() / "Backups" / "ZUREL_Completo.zip";
    const std::string earlier = ReadFile(archive);
    const std::string msg = inChild(
        inst,
        [](ProgramIdentity& id, store::DataModule& dm) {
            MakeBackup(id, dm, {BackupScope::Global, std::nullopt});
        },
        16 * 1024);
    EXPECT_NE(msg.find("o disco pode estar cheio"), std::string::npos) << msg;
    EXPECT_NE(msg.find("A cópia de segurança não foi feita."), std::string::npos) << msg;
    EXPECT_EQ(msg.find("[databases left closed]"), std::string::npos) << msg;
    EXPECT_EQ(ReadFile(archive), earlier);
    for (const auto& e : fs::directory_iterator(archive.parent_path()))
        EXPECT_EQ(e.path().filename(), "ZUREL_Completo.zip") << "left behind";
}

TEST(Backups, ACopyIsTheOwnersHoldsItsFilesStillAndFollowsNoLink) {
    BackupInstallation inst;
    const fs::path archive = inst.home() / "Backups" / "ZUREL_Completo.zip";
    const fs::path company = inst.userData() / "Firma001.abs";
    // While the archive is written, another station cannot commit into the files being copied.
    bool triedToWrite = false;
    BackupProgress progress;
    progress.file = [&](BackupPhase phase, const std::string&, int) {
        if (phase != BackupPhase::Writing || triedToWrite) return;
        triedToWrite = true;
        SQLite::Database other(company.string(), SQLite::OPEN_READWRITE);
        EXPECT_THROW(other.exec("UPDATE func SET NOME = 'Outro nome'"), SQLite::Exception);
    };
    MakeBackup(inst.id(), inst.dm(), {BackupScope::Global, std::nullopt}, progress);
    EXPECT_TRUE(triedToWrite);
    struct stat st {};
    ASSERT_EQ(::stat(archive.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string good = ReadFile(archive);

    // A link planted at the archive's name or at a name the restore extracts to.
    const fs::path outside = inst.home() / "fora.txt";
    WriteFile(outside, "de outra pessoa");
    fs::remove(archive);
    fs::create_symlink(outside, archive);
    const std::string msg = MessageOf([&] { MakeBackup(inst.id(), inst.dm(), {BackupScope::Global, std::nullopt}); });
    EXPECT_NE(msg.find("é uma ligação"), std::string::npos) << msg;
    EXPECT_TRUE(fs::is_symlink(archive));
    EXPECT_EQ(ReadFile(outside), "de outra pessoa");
    fs::remove(archive);
    WriteFile(archive, good);
    fs::create_symlink(outside, inst.userData() / "Firma001.abs.repor");
    RestoreBackup(inst.id(), inst.dm(), {BackupScope::Global, std::nullopt});
    EXPECT_EQ(ReadFile(outside), "de outra pessoa");
    EXPECT_TRUE(inst.dm().companyOpen());
}

TEST(Backups, ReminderAfterTheDaysAsked) {
    const Date today(2026, 12, 17);
    EXPECT_FALSE(BackupReminder(Date(2026, 12, 1), 30, today));
    EXPECT_FALSE(BackupReminder(Date(2000, 1, 1), 0, today));
    const auto late = BackupReminder(Date(2026, 11, 17), 30, today);
    ASSERT_TRUE(late);
    EXPECT_NE(late->find("17-11-2026, há 30 dias"), std::string::npos) << *late;
    const auto never = BackupReminder(Date(2000, 1, 1), 30, today);
    ASSERT_TRUE(never);
    EXPECT_NE(never->find("Não há registo"), std::string::npos);
}

TEST(Backups, CommandLineCreatesListsVerifiesAndRestores) {
    using tavernix::test::RunCli;
    BackupInstallation inst;
    inst.closeData();
    const std::string h = inst.home().string();
    auto r = RunCli({"--home", h, "backup", "create", "--scope", "global"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("Copia de segurança completa."), std::string::npos) << r.out;
    r = RunCli({"--home", h, "backup", "list"});
    EXPECT_NE(r.out.find("ZUREL_Completo.zip"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Firma001.abs"), std::string::npos) << r.out;
    r = RunCli({"--home", h, "backup", "verify", "--scope", "global"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = RunCli({"--home", h, "backup", "restore", "--scope", "global"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("--yes"), std::string::npos) << r.err;
    r = RunCli({"--home", h, "backup", "restore", "--scope", "global", "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Reposição de copias completa."), std::string::npos) << r.out;
    WriteFile(inst.home() / "Backups" / "ZUREL_Completo.zip", "not a zip");
    r = RunCli({"--home", h, "backup", "verify", "--scope", "global"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("não é uma cópia de segurança válida"), std::string::npos) << r.err;
}
