#include <gtest/gtest.h>

#include "base/CodePage.h"
#include "base/Identity.h"
#include "base/MainSettings.h"
#include "base/SettingsKeys.h"
#include "support/TestSupport.h"

using namespace tavernix;
using tavernix::test::ReadFile;
using tavernix::test::TempDir;
using tavernix::test::WriteFile;

TEST(Settings, FreshFileGetsEveryGroupWithDefaults) {
    TempDir home;
    {
        ProgramIdentity id(home.path());
        MainSettings::Load(id.settings());
        EXPECT_EQ(id.PublicationDate, "17/12/2026");
        EXPECT_EQ(id.MajorVersion, "3");
        EXPECT_EQ(id.DisplayName, "Gestão de Pessoal Tavernix");
    }
    const std::string raw = ReadFile(home.path() / "Tavernix.ini");
    const std::string text = Cp1252ToUtf8(raw);
    for (const char* s : {"[Programa]", "[Sistema e Interface]", "[Seguranças]", "[Mapas]", "[Configuração]"})
        EXPECT_NE(text.find(s), std::string::npos) << s;
    EXPECT_NE(text.find("Ultima firma seleccionada....=999\r\n"), std::string::npos);
    EXPECT_NE(text.find("Data da ultima copia.........=01-01-2000\r\n"), std::string::npos);
    EXPECT_NE(text.find("Build........................=20261217\r\n"), std::string::npos);
    EXPECT_NE(raw.find("Seguran\xE7"
                       "as"),
              std::string::npos); // written in Windows-1252
    ProgramIdentity again(home.path());
    EXPECT_DOUBLE_EQ(MainSettings::Load(again.settings()).MinimumWage, 760.00);
}

TEST(Settings, GarbageReadsAsDefaultsAndKeysCountCharacters) {
    TempDir home;
    WriteFile(home.path() / "Tavernix.ini", "\x01\x02 not an ini\r\n[Mapas]\r\nEstilo dos mapas (cores).....=abc\r\n"
                                            "Margem superior nos mapas....=25\r\n[Seguran\xE7"
                                            "as]\r\nData da ultima copia.........=31-02-2020\r\n");
    ProgramIdentity id(home.path());
    EXPECT_EQ(id.ReportStyle, 0);
    EXPECT_EQ(id.ReportMargins[0], 25);
    EXPECT_EQ(id.LastBackupDate, Date(2000, 1, 1));
    EXPECT_EQ(Settings::PadKey("Data da ultima reposição"), keys::DataUltimaReposicao);
}

TEST(Settings, UnwritableFileKeepsValuesInMemory) {
    TempDir home;
    Settings s(home.path() / "x.ini");
    ASSERT_TRUE(s.writeInt("Mapas", keys::EstiloMapas, 2));
    // A link in the file's place is never written through, so every write fails, even for root.
    std::filesystem::rename(home.path() / "x.ini", home.path() / "real.ini");
    std::filesystem::create_symlink(home.path() / "real.ini", home.path() / "x.ini");
    EXPECT_FALSE(s.writeInt("Mapas", keys::EstiloMapas, 3));
    EXPECT_FALSE(s.lastError().empty());
    EXPECT_EQ(s.readInt("Mapas", keys::EstiloMapas, 0), 3);
    Settings fromDisk(home.path() / "x.ini");
    EXPECT_EQ(fromDisk.readInt("Mapas", keys::EstiloMapas, 0), 2); // the old file is intact
}
