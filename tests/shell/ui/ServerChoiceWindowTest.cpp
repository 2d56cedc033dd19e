// The settings window's page "Servidor": only the supervisor chooses where the installation
// keeps its data, typed at the keyboard; a choice that cannot work is refused and the
// installation keeps the one it had.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "DesktopFixture.h"
#include "shell/Commands.h"
#include "shell/ui/SettingsWindow.h"
#include "store/server/Connection.h"
#include "store/server/Migration.h"
#include "support/TestServer.h"

using namespace tavernix;
using namespace tavernix::test;
using tavernix::shell::Command;
namespace server = tavernix::store::server;

namespace {

void Press(QAbstractButton* b) {
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Space);
}

void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void WithSettingsWindow(Desktop& d, const std::function<void(ui::SettingsWindow&)>& body) {
    bool ran = false;
    d.form->onSettingsWindow = [&](QDialog& w) {
        ran = true;
        auto& c = dynamic_cast<ui::SettingsWindow&>(w);
        c.tabs()->setCurrentIndex(c.serverTab());
        body(c);
        if (w.isVisible()) w.reject();
    };
    d.form->ExecuteOption(Command::Settings);
    ASSERT_TRUE(ran);
}

} // namespace

TEST(DesktopServerChoice, OnlyTheSupervisorChoosesTheServer) {
    Desktop d;
    d.signIn("");
    WithSettingsWindow(d, [&](ui::SettingsWindow& c) {
        EXPECT_FALSE(c.storeGroup()->button(1)->isEnabled());
        EXPECT_FALSE(c.connectionEdit()->isEnabled());
        EXPECT_EQ(c.serverState()->text(), "Só o supervisor pode mudar onde ficam os dados.");
    });
}

TEST(DesktopServerChoice, ABadOrSilentServerIsRefusedAndTheFilesStay) {
    Desktop d;
    d.dialogs.answer(No);
    d.signIn("supervisor");
    ASSERT_TRUE(d.id->SignedUserIsSupervisor);
    const auto data = d.id->UserDataPath();
    WithSettingsWindow(d, [&](ui::SettingsWindow& c) {
        EXPECT_TRUE(c.storeGroup()->button(0)->isChecked());
        EXPECT_FALSE(c.connectionEdit()->isEnabled());
        Press(c.storeGroup()->button(1));
        ASSERT_TRUE(c.storeGroup()->button(1)->isChecked());
        EXPECT_TRUE(c.connectionEdit()->isEnabled());

        TypeInto(c.connectionEdit(), "postgresql://ana:Segredo99@srv:99999/tavernix");
        d.dialogs.answer(Ok);
        Press(c.saveButton());
        ASSERT_FALSE(d.dialogs.shown.empty());
        EXPECT_NE(d.dialogs.shown.back().text.find("A porta do servidor \"99999\""), std::string::npos)
            << d.dialogs.shown.back().text;
        EXPECT_EQ(d.dialogs.shown.back().text.find("Segredo99"), std::string::npos);
        EXPECT_EQ(d.dialogs.shown.back().title, " Servidor");
        EXPECT_TRUE(c.isVisible());
        EXPECT_EQ(c.focusWidget(), c.connectionEdit()) << "back on the connection to mend it";

        // Nothing listens on port 1: every station would be left without data.
        TypeInto(c.connectionEdit(), "postgresql://ana@127.0.0.1:1/tavernix");
        d.dialogs.answer(Ok);
        Press(c.saveButton());
        EXPECT_NE(d.dialogs.shown.back().text.find("Não foi possível ligar ao servidor 127.0.0.1"), std::string::npos)
            << d.dialogs.shown.back().text;
        EXPECT_TRUE(c.isVisible());
    });
    EXPECT_EQ(server::LoadChoice(data).kind, server::StoreKind::Files);
}

TEST(DesktopServerChoice, TheSupervisorMovesTheInstallationToAServerWithItsData) {
    TestServerDatabase pg;
    if (!pg.available()) GTEST_SKIP() << kNoTestServer;
    Desktop d;
    d.dialogs.answer(No);
    d.signIn("supervisor");
    const auto data = d.id->UserDataPath();
    const std::string uri = pg.uri();
    WithSettingsWindow(d, [&](ui::SettingsWindow& c) {
        Press(c.storeGroup()->button(1));
        TypeInto(c.connectionEdit(), QString::fromStdString(uri));
        Press(c.testButton());
        EXPECT_TRUE(c.serverState()->text().contains("Ainda não tem os dados desta instalação"))
            << c.serverState()->text().toStdString();
        d.dialogs.answer(Ok);
        Press(c.saveButton());
        EXPECT_NE(d.dialogs.shown.back().text.find("ainda não tem os dados desta instalação"), std::string::npos)
            << d.dialogs.shown.back().text;
        EXPECT_EQ(server::LoadChoice(data).kind, server::StoreKind::Files);

        server::MigrateToServer(data, pg.target());
        d.dialogs.shown.clear();
        Press(c.saveButton());
        EXPECT_TRUE(d.dialogs.shown.empty()) << d.dialogs.shown.back().text;
    });
    const auto choice = server::LoadChoice(data);
    ASSERT_EQ(choice.kind, server::StoreKind::Server);
    EXPECT_EQ(choice.server->text(), uri);

    // Back to the files, by the keyboard too.
    WithSettingsWindow(d, [&](ui::SettingsWindow& c) {
        EXPECT_TRUE(c.storeGroup()->button(1)->isChecked());
        EXPECT_EQ(c.connectionEdit()->text().toStdString(), uri);
        Press(c.storeGroup()->button(0));
        Press(c.saveButton());
    });
    EXPECT_EQ(server::LoadChoice(data).kind, server::StoreKind::Files);
}
