// The utilities' windows driven as a clerk would: choices, the exact messages, the bars.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "../../shell/ui/DesktopFixture.h"
#include "../BackupInstallation.h"
#include "base/Dialogs.h"
#include "base/Settings.h"
#include "store/Database.h"
#include "support/LoopbackServer.h"
#include "utilities/Signatures.h"
#include "utilities/Update.h"
#include "utilities/ui/BackupsWindow.h"
#include "utilities/ui/MaintenanceWindow.h"
#include "utilities/ui/RemoteSupportWindow.h"
#include "utilities/ui/UpdateCheck.h"

using namespace tavernix;
using namespace tavernix::utilities::ui;
using tavernix::test::BackupInstallation;
using tavernix::test::LoopbackServer;
using tavernix::test::PublisherKeys;
using tavernix::test::WriteFile;
namespace fs = std::filesystem;

TEST(BackupsWindow, CopiesAndRestoresWithTheWrittenMessages) {
    BackupInstallation inst;
    ScriptedDialogService dialogs;
    BackupsWindow window(inst.id(), inst.dm());
    window.show();
    EXPECT_EQ(window.objectName(), "TfmBackupsTBX");
    EXPECT_EQ(window.windowTitle(), "Tavernix - Seguranças");
    EXPECT_EQ(window.heading()->text(), "Fazer cópias de segurança");
    auto& copy = window.tab(0);
    EXPECT_FALSE(copy.local->isChecked() || copy.drive->isChecked());
    EXPECT_FALSE(copy.drives->isEnabled());
    EXPECT_TRUE(copy.what[0]->isChecked());

    copy.action->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Por favor selecione o \"Destino da cópia\" e os \"Ficheiros a copiar\".");
    EXPECT_EQ(dialogs.shown[0].title, std::optional<std::string>("Tavernix"));
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);

    copy.drive->setChecked(true);
    EXPECT_TRUE(copy.drives->isEnabled());
    copy.local->setChecked(true);
    copy.what[2]->setChecked(true);
    copy.action->click();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    // It ends naming the archive and that it was read back.
    EXPECT_TRUE(dialogs.shown[1].text.starts_with("Cópia de segurança completa e verificada")) << dialogs.shown[1].text;
    EXPECT_NE(dialogs.shown[1].text.find((inst.home() / "Backups" / "ZUREL_Completo.zip").string()), std::string::npos)
        << dialogs.shown[1].text;
    EXPECT_EQ(dialogs.shown[1].kind, DialogKind::Information);
    EXPECT_TRUE(fs::exists(inst.home() / "Backups" / "ZUREL_Completo.zip"));
    EXPECT_EQ(copy.total->value(), 100);
    EXPECT_TRUE(copy.fileName->text().isEmpty());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(inst.dm().commonOpen() && inst.dm().companyOpen());

    // The restore tab: the destination used is offered again; the question comes first.
    inst.dm().dbFirma().exec("DELETE FROM proc");
    BackupsWindow again(inst.id(), inst.dm());
    int changed = 0;
    again.onDataChanged = [&] { ++changed; };
    again.show();
    again.tabWidget()->setCurrentIndex(1);
    EXPECT_EQ(again.heading()->text(), "Repor cópias de segurança");
    auto& restore = again.tab(1);
    EXPECT_TRUE(restore.local->isChecked());
    restore.what[2]->setChecked(true);
    dialogs.answer(No);
    restore.action->click();
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[2].title, std::optional<std::string>("Reposição de Copias"));
    EXPECT_EQ(dialogs.shown[2].defaultButton, No);
    EXPECT_EQ(changed, 0);
    dialogs.answer(Yes);
    restore.action->click();
    ASSERT_EQ(dialogs.shown.size(), 5u);
    EXPECT_TRUE(dialogs.shown[4].text.starts_with("Reposição completa: ")) << dialogs.shown[4].text;
    EXPECT_NE(dialogs.shown[4].text.find("Firma001.abs"), std::string::npos) << dialogs.shown[4].text;
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(tavernix::test::TableContents(inst.userData() / "Firma001.abs").at("proc").empty());

    // Restoring a company that has no archive names the file it looked for.
    BackupsWindow third(inst.id(), inst.dm());
    third.show();
    third.tabWidget()->setCurrentIndex(1);
    third.tab(1).action->click();
    ASSERT_EQ(dialogs.shown.size(), 6u);
    EXPECT_NE(dialogs.shown[5].text.find("ZUREL_FIRMA001.ZIP não foi encontrado"), std::string::npos)
        << dialogs.shown[5].text;
}

TEST(MaintenanceWindow, RunsTheTickedOptionsWithTheirBars) {
    BackupInstallation inst;
    ScriptedDialogService dialogs;
    MaintenanceWindow window(inst.id(), inst.dm());
    window.show();
    EXPECT_EQ(window.objectName(), "TFormIndexar");
    EXPECT_EQ(window.windowTitle(), " Tavernix");
    EXPECT_TRUE(window.repairBox()->isChecked());
    EXPECT_FALSE(window.compactBox()->isChecked());
    EXPECT_EQ(window.bar(0, 0)->height(), 22);
    EXPECT_EQ(window.bar(1, 1)->height(), 6);
    EXPECT_FALSE(window.bar(1, 0)->isTextVisible());
    window.compactBox()->setChecked(true);
    EXPECT_EQ(window.bar(1, 1)->height(), 22);

    inst.dm().dbFirma().exec("DELETE FROM proc");
    const auto before = fs::file_size(inst.userData() / "Firma001.abs");
    window.executeButton()->click();
    ASSERT_EQ(dialogs.shown.size(), 1u) << "it ends saying what it checked";
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Information);
    for (const char* part : {"Manutenção terminada.", "Verificados", "Compactados:", "Firma001.abs (empresa 001)"})
        EXPECT_NE(dialogs.shown[0].text.find(part), std::string::npos) << part << "\n" << dialogs.shown[0].text;
    for (int option = 0; option < 2; ++option)
        for (int db = 0; db < 2; ++db)
            EXPECT_EQ(window.bar(option, db)->value(), 100);
    EXPECT_LT(fs::file_size(inst.userData() / "Firma001.abs"), before);
    EXPECT_TRUE(inst.dm().commonOpen() && inst.dm().companyOpen());

    // Nothing ticked: the files are only closed and opened again.
    window.repairBox()->setChecked(false);
    window.compactBox()->setChecked(false);
    window.executeButton()->click();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_NE(dialogs.shown[1].text.find("Não escolheu reparar nem compactar"), std::string::npos);
    EXPECT_TRUE(inst.dm().commonOpen() && inst.dm().companyOpen());
}

TEST(RemoteSupportWindow, StartsOnlyAClientThatPassesItsCheck) {
    BackupInstallation inst;
    LoopbackServer server;
    const PublisherKeys publisher;
    const std::string client = "client build 7";
    server.serve("AnyDesk_Velmo", client);
    server.serve("AnyDesk_Velmo.sig", publisher.signBase64(client));
    WriteFile(inst.home() / "probe", client);
    Settings& s = inst.id().settings();
    s.writeString("Suporte Remoto", Settings::PadKey("Endereço do programa"), server.base() + "AnyDesk_Velmo");
    s.writeString("Suporte Remoto", Settings::PadKey("SHA-256 do programa"),
                  utilities::Sha256Hex(inst.home() / "probe"));
    ScriptedDialogService dialogs;
    for (bool tampered : {false, true}) {
        SCOPED_TRACE(tampered);
        if (tampered) server.serve("AnyDesk_Velmo", client + " with something added");
        RemoteSupportWindow window(inst.id());
        EXPECT_EQ(window.objectName(), "TAcessoRemoto");
        EXPECT_EQ(window.runButton()->text(), "Executar o &AnyDesk");
        window.allowLoopbackHttpForTests = true;
        window.publicKey = publisher.pk;
        window.binFolder = inst.home() / "Bin";
        window.loadingWaitMs = window.startedWaitMs = 0;
        QStringList started;
        window.startProgram = [&](const QString& p) {
            started << p;
            return true;
        };
        window.show();
        window.forceBox()->setChecked(true);
        window.runButton()->click();
        EXPECT_EQ(started.size(), tampered ? 0 : 1);
        EXPECT_EQ(fs::exists(inst.home() / "Bin" / "AnyDesk_Velmo"), !tampered);
        EXPECT_FALSE(window.isVisible());
    }
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "O programa de acesso remoto AnyDesk não passou a verificação de autenticidade "
                                     "(assinatura digital ou resumo SHA-256).\r\n\r\nO ficheiro foi apagado e não "
                                     "será executado.");
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);

    // A client named outside "System/Bin" is refused before anything is fetched.
    s.writeString("Suporte Remoto", Settings::PadKey("Ficheiro do programa"), "../../bin/sh");
    const int requests = server.requests();
    RemoteSupportWindow window(inst.id());
    window.allowLoopbackHttpForTests = true;
    window.binFolder = inst.home() / "Bin";
    bool started = false;
    window.startProgram = [&](const QString&) { return started = true; };
    window.runButton()->click();
    EXPECT_FALSE(started);
    EXPECT_EQ(server.requests(), requests);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].text, "O nome do programa de acesso remoto \"../../bin/sh\" não é válido.");
    EXPECT_EQ(dialogs.shown[1].kind, DialogKind::Error);
}

// The update's questions and messages, word for word, as the clerk sees them: the offer and
// the closing warning before the installer starts, one message after a failed check.
TEST(UpdateCheck, AsksAndTellsThroughTheDialogs) {
    const PublisherKeys publisher;
    const std::string ini = "[Version Control]\r\nBuild=20261201\r\nVersion=3.9.70\r\nDate=01/12/2026\r\n";
    const std::string installer = tavernix::test::ReleaseArchive("20261201");
    LoopbackServer server;
    server.serve("iTavernix.ini", ini);
    server.serve("iTavernix.ini.sig", publisher.signBase64(ini));
    server.serve(utilities::InstallerFileName("iTavernix"), installer);
    server.serve(utilities::InstallerFileName("iTavernix") + ".sig", publisher.signBase64(installer));
    tavernix::test::TempDir dir;
    const PublisherKeys stranger;
    const auto request = [&](const std::string& site, bool* started, const PublisherKeys& trusted) {
        utilities::UpdateRequest r;
        r.runningBuild = 20230711;
        r.localFolder = dir.path() / "Update";
        r.runningDate = "11/07/2023";
        r.runningVersion = "3.9.61";
        r.siteAddress = site;
        r.download.allowLoopbackHttpForTests = true;
        r.publicKey = trusted.pk;
        // Whatever the caller put there, the dialogs ask.
        r.ask = [](const utilities::UpdateQuestion&) { return true; };
        r.startInstaller = [started](const fs::path&) { return *started = true; };
        return r;
    };
    const std::string offer = "Encontra-se disponível uma nova versão do programa:\r\n\r\n    Versão em execução: "
                              "3.9.61 de 11/07/2023\r\n\r\n         Versão disponível: 3.9.70 de 01/12/2026"
                              "\r\n\r\n      Deseja fazer o download da nova versão ?";
    const std::string closing = "O programa irá agora ser encerrado para continuar com a instalação da nova versão.";
    struct Case {
        const char* what;
        std::vector<DialogButton> answers;
        bool started;
        int expected;
    };
    for (const Case& c : {Case{"accepted", {Yes, Ok}, true, utilities::kUpdateInstall},
                          Case{"declined", {No}, false, utilities::kCancelled},
                          Case{"closing cancelled", {Yes, Cancel}, false, utilities::kCancelled}}) {
        SCOPED_TRACE(c.what);
        ScriptedDialogService dialogs;
        for (auto a : c.answers)
            dialogs.answer(a);
        bool started = false;
        EXPECT_EQ(CheckForUpdateAsking(request(server.base(), &started, publisher)), c.expected);
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(dialogs.unexpected, 0);
        ASSERT_EQ(dialogs.shown.size(), c.answers.size());
        EXPECT_EQ(dialogs.shown[0].text, offer);
        EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Information);
        EXPECT_EQ(dialogs.shown[0].buttons, DialogButtons(Yes | No));
        if (c.answers.size() > 1) {
            EXPECT_EQ(dialogs.shown[1].text, closing);
            EXPECT_EQ(dialogs.shown[1].kind, DialogKind::Information);
            EXPECT_EQ(dialogs.shown[1].buttons, DialogButtons(Ok | Cancel));
        }
    }

    ScriptedDialogService dialogs;
    bool started = false;
    EXPECT_EQ(CheckForUpdateAsking(request("http://www.tavernix.pt/update/", &started, publisher)), 6);
    EXPECT_EQ(CheckForUpdateAsking(request(server.base(), &started, stranger)), utilities::kIniNotFound);
    EXPECT_FALSE(started);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text,
              "Não foi possível conectar a\r\nhttp://www.tavernix.pt/update/\r\n\r\nPor favor tente mais tarde.");
    EXPECT_EQ(dialogs.shown[1].text, "A assinatura digital do ficheiro iTavernix.ini não é válida ou não foi "
                                     "encontrada.\r\n\r\nO ficheiro foi apagado e não será usado.\r\n\r\nA "
                                     "operação foi cancelada.");
    for (const auto& d : dialogs.shown) {
        EXPECT_EQ(d.kind, DialogKind::Error);
        EXPECT_EQ(d.buttons, DialogButtons(Ok));
    }
}

// The menu commands and the side menu's choices open the windows; the update command is
// connected to the main window.
TEST(UtilityWindows, CommandsAndSideMenuOpenThem) {
    tavernix::test::Desktop desktop;
    using tavernix::shell::Command;
    struct Case {
        Command command;
        int item;
        const char* window;
    };
    for (const Case c : {Case{Command::Backups, -1, "TfmBackupsTBX"}, Case{Command::Maintenance, -1, "TFormIndexar"},
                         Case{Command::RemoteSupport, -1, "TAcessoRemoto"},
                         Case{Command::SideCopiesAndMaintenance, 0, "TfmBackupsTBX"},
                         Case{Command::SideCopiesAndMaintenance, 1, "TFormIndexar"},
                         Case{Command::SideUtilitiesCopies, 0, "TfmBackupsTBX"},
                         Case{Command::SideUtilitiesCopies, 1, "TFormIndexar"}}) {
        SCOPED_TRACE(tavernix::shell::CommandNumber(c.command) * 10 + c.item);
        bool seen = false;
        QString name;
        tavernix::test::OnNextModal(
            [&](QWidget* w) {
                name = w->objectName();
                w->close();
            },
            &seen);
        desktop.form->ExecuteOption(c.command, c.item);
        EXPECT_TRUE(seen);
        EXPECT_EQ(name, c.window);
    }
    EXPECT_TRUE(bool(desktop.form->runUpdate));
    EXPECT_TRUE(desktop.dialogs.shown.empty());
}
