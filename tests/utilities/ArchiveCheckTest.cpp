// Hostile archives, each judged by verify and by restore: both must give the same answer in
// the same words, and neither may leave anything in the data folder.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <regex>

#include "BackupInstallation.h"
#include "base/UserError.h"
#include "utilities/Backups.h"

using namespace tavernix;
using namespace tavernix::utilities;
using tavernix::test::BackupInstallation;
using tavernix::test::MessageOf;
using tavernix::test::ReadFile;
using tavernix::test::WriteFile;
using tavernix::test::WriteZip;
namespace fs = std::filesystem;

namespace {

const std::string kUnchanged = "\r\n\r\nOs ficheiros existentes não foram alterados.";

void putLittleEndian32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = char((v >> (8 * i)) & 0xff);
}

// Rewrites the uncompressed size an archive of one entry declares, in its local and its
// central header alike, as a forger would.
void declareSize(const fs::path& archive, std::uint32_t size) {
    std::string bytes = ReadFile(archive);
    const std::size_t local = bytes.find("PK\x03\x04");
    const std::size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    putLittleEndian32(bytes, local + 22, size);
    putLittleEndian32(bytes, central + 24, size);
    WriteFile(archive, bytes);
}

// The entries stored as they are, so a byte changed in the archive reaches the CRC check
// rather than the decompressor.
void writeStoredZip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    WriteZip(file, entries);
    int err = 0;
    zip_t* za = zip_open(file.c_str(), 0, &err);
    ASSERT_NE(za, nullptr);
    for (zip_uint64_t i = 0; i < entries.size(); ++i)
        zip_set_file_compression(za, i, ZIP_CM_STORE, 0);
    ASSERT_EQ(zip_close(za), 0);
}

// Two entries of one name, which no zip writer makes on purpose: the second one's name is
// forged over in the archive's bytes.
void writeTwice(const fs::path& file, const std::string& db) {
    WriteZip(file, {{"Firma001.abs", db}, {"Firma00X.abs", db}});
    std::string bytes = ReadFile(file);
    for (std::size_t at = bytes.find("Firma00X.abs"); at != std::string::npos; at = bytes.find("Firma00X.abs", at))
        bytes.replace(at, 12, "Firma001.abs");
    WriteFile(file, bytes);
}

// A byte changed inside page `page` (from 1) of a database's bytes, away from its trailer.
std::string withPageChanged(std::string db, std::size_t page) {
    const std::size_t at = (page - 1) * 4096 + 2000;
    db.at(at) = char(db.at(at) ^ 0x40);
    return db;
}

} // namespace

TEST(ArchiveCheck, VerifyAndRestoreGiveTheSameJudgement) {
    BackupInstallation inst;
    const fs::path archive = inst.home() / "Backups" / "ZUREL_Completo.zip";
    MakeBackup(inst.id(), inst.dm(), {BackupScope::Global, std::nullopt});
    const std::string good = ReadFile(archive);
    inst.closeData();
    const std::string company = ReadFile(inst.userData() / "Firma001.abs");
    const std::string common = ReadFile(inst.userData() / "DbFirmas.abs");
    const std::size_t pages = company.size() / 4096;
    ASSERT_GT(pages, 4u);
    inst.openData();

    // A database header that says it has two pages, followed by far more than two pages.
    std::string forged = company.substr(0, 100);
    forged[28] = forged[29] = forged[30] = 0;
    forged[31] = 2;
    forged.resize(std::size_t(4) << 20, '\0');

    ArchiveLimits small;
    small.maxEntryBytes = company.size() - 4096;
    ArchiveLimits noDisk;
    noDisk.spareDiskBytes = std::uint64_t(1) << 60;
    ArchiveLimits fewEntries;
    fewEntries.maxEntries = 1;

    struct Case {
        const char* what;
        std::function<void()> write;
        std::string expected; // part of the message; empty: the archive is sound
        ArchiveLimits limits = {};
    };
    const std::vector<Case> cases = {
        {"sound archive", [&] { WriteFile(archive, good); }, ""},
        {"not an archive", [&] { WriteFile(archive, "PK not really"); }, "não é uma cópia de segurança válida"},
        {"no entries", [&] { WriteFile(archive, std::string("PK\x05\x06", 4) + std::string(18, '\0')); },
         "não contém nenhum ficheiro"},
        {"climbs out",
         [&] {
             WriteZip(archive, {{"../Firma001.abs", company}});
         },
         "tem um caminho de pasta"},
        {"absolute path",
         [&] {
             WriteZip(archive, {{"/tmp/Firma001.abs", company}});
         },
         "tem um caminho de pasta"},
        {"Windows path",
         [&] {
             WriteZip(archive, {{"C:\\Firma001.abs", company}});
         },
         "tem um caminho de pasta"},
        {"link",
         [&] {
             WriteZip(archive, {{"Firma002.abs", "/etc/passwd"}}, "Firma002.abs");
         },
         "ligação ou pasta"},
        {"a name no copy writes",
         [&] {
             WriteZip(archive, {{"Firma001.danificado-20261217.abs", company}});
         },
         "não é um ficheiro de dados do programa"},
        {"too many entries",
         [&] {
             WriteZip(archive, {{"DbFirmas.abs", common}, {"Firma001.abs", company}});
         },
         "mais do que uma cópia de dados pode ter", fewEntries},
        {"damaged row page",
         [&] {
             WriteZip(archive, {{"DbFirmas.abs", common}, {"Firma001.abs", withPageChanged(company, 3)}});
         },
         "Firma001.abs não é uma base de dados íntegra"},
        {"damaged last page",
         [&] {
             WriteZip(archive, {{"Firma001.abs", withPageChanged(company, pages)}});
         },
         "não confere com a sua soma de verificação"},
        {"cut short",
         [&] {
             WriteZip(archive, {{"Firma001.abs", company.substr(0, company.size() - 4096)}});
         },
         "não é uma base de dados íntegra"},
        {"not a database",
         [&] {
             WriteZip(archive, {{"Firma001.abs", "SQLite format 3 but not really"}});
         },
         "não é"},
        {"bad CRC",
         [&] {
             writeStoredZip(archive, {{"Firma001.abs", company}});
             std::string bad = ReadFile(archive);
             const std::size_t at = bad.find("SQLite format 3") + 4096 * 2 + 10;
             bad[at] = char(bad[at] ^ 0x01);
             WriteFile(archive, bad);
         },
         "não pode ser lido sem erros"},
        {"deflate stream broken",
         [&] {
             std::string bad = good;
             for (std::size_t i = bad.size() / 3; i < bad.size() / 3 + 64; ++i)
                 bad[i] = char(bad[i] ^ 0x5a);
             WriteFile(archive, bad);
         },
         "danificad"},
        {"one name twice", [&] { writeTwice(archive, company); }, "não é uma cópia de segurança válida"},
        {"declared larger than allowed", [&] { WriteFile(archive, good); }, "que uma base de dados pode ter", small},
        {"bomb",
         [&] {
             WriteZip(archive, {{"Firma001.abs", std::string(std::size_t(16) << 20, '\0')}});
         },
         "compressão"},
        {"more than it declares",
         [&] {
             WriteZip(archive, {{"Firma001.abs", forged}});
             declareSize(archive, 8192);
         },
         "danificad"},
        {"no room on the disk", [&] { WriteFile(archive, good); }, "Não há espaço livre suficiente", noDisk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.write();
        const auto before = inst.files();
        ArchiveCheckRequest r{archive, inst.userData(), BackupScope::Global, "", ArchiveUse::Verify, c.limits};
        const std::string verified = MessageOf([&] { CheckArchive(r); });
        EXPECT_TRUE(inst.files() == before) << "verify left something in the data folder";
        const std::string restored = MessageOf([&] {
            RestoreBackup(inst.id(), inst.dm(), {BackupScope::Global, std::nullopt}, {}, c.limits);
        });
        EXPECT_TRUE(inst.dm().commonOpen() && inst.dm().companyOpen());
        if (c.expected.empty()) {
            EXPECT_EQ(verified, "(no error)");
            EXPECT_EQ(restored, "(no error)");
            continue;
        }
        EXPECT_NE(verified.find(c.expected), std::string::npos) << verified;
        // The free space is the disk's as each of them looked, which other programs change.
        const std::regex freeSpace("há [0-9]+ MB livres");
        EXPECT_EQ(std::regex_replace(restored, freeSpace, "há N MB livres"),
                  std::regex_replace(verified, freeSpace, "há N MB livres") + kUnchanged);
        EXPECT_TRUE(inst.files() == before) << "restore left something in the data folder";
    }
}

// An archive named on the command line is judged by its name's scope, as the restore of
// that choice would judge it.
TEST(ArchiveCheck, ArchiveNameGivesTheScopeOfItsJudgement) {
    const auto company = CheckRequestForArchiveName("/x/ZUREL_Firma007.zip");
    EXPECT_EQ(company.scope, BackupScope::CurrentCompany);
    EXPECT_EQ(company.companyCode, "007");
    EXPECT_EQ(CheckRequestForArchiveName("ZUREL_DbFirmas.zip").scope, BackupScope::CommonFiles);
    EXPECT_EQ(CheckRequestForArchiveName("ZUREL_Completo.zip").scope, BackupScope::Global);
    EXPECT_EQ(CheckRequestForArchiveName("copia.zip").scope, BackupScope::Global);

    BackupInstallation inst;
    inst.closeData();
    const fs::path archive = inst.home() / "ZUREL_Firma001.zip";
    WriteZip(archive, {{"DbFirmas.abs", ReadFile(inst.userData() / "DbFirmas.abs")}});
    auto r = CheckRequestForArchiveName(archive);
    r.workFolder = inst.userData();
    const std::string msg = MessageOf([&] { CheckArchive(r); });
    EXPECT_NE(msg.find("não é o ficheiro da firma 001"), std::string::npos) << msg;

    const auto cli = tavernix::test::RunCli({"--home", inst.home().string(), "backup", "verify", archive.string()});
    EXPECT_EQ(cli.exitCode, 1);
    EXPECT_NE(cli.err.find("não é o ficheiro da firma 001"), std::string::npos) << cli.err;
}

TEST(ArchiveCheck, LeftoversOfACopyGoAtTheNextOperationOnTheirFolder) {
    BackupInstallation inst;
    const fs::path folder = inst.home() / "Backups";
    fs::create_directories(folder);
    WriteFile(folder / "ZUREL_Firma001.zip.verificar", "half a copy");
    WriteFile(folder / ".ZUREL_Completo.zip.verificar.abc123.tavernix-tmp", "half a copy");
    WriteFile(folder / "notas.txt", "the user's");
    fs::create_directories(folder / "Arquivo");
    ListBackups(folder);
    EXPECT_FALSE(fs::exists(folder / "ZUREL_Firma001.zip.verificar"));
    EXPECT_FALSE(fs::exists(folder / ".ZUREL_Completo.zip.verificar.abc123.tavernix-tmp"));
    EXPECT_TRUE(fs::exists(folder / "notas.txt"));
    EXPECT_TRUE(fs::exists(folder / "Arquivo"));
}
