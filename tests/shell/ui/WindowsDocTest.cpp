// docs/ARCHITECTURE.md lists the window of every menu command: the command's number, its
// caption and the objectName of the window it opens, or "—" where the command says
// "Opção não disponível". The list is made here by running each command on the
// demonstration company, so a window added, renamed or left unregistered fails the test
// until the document says so.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include "DesktopFixture.h"
#include "base/Date.h"
#include "payroll/Demo.h"
#include "shell/Commands.h"
#include "support/DocTable.h"
#include "support/Golden.h"

using namespace tavernix;
using namespace tavernix::test;

namespace {

std::string Row(int number, const std::string& caption, const std::string& objectName) {
    return "| " + std::to_string(number) + " | " + caption + " | " + objectName + " |\n";
}

} // namespace

TEST(ArchitectureDoc, ListsTheWindowOfEveryMenuCommand) {
    Desktop d;
    payroll::RunDemo(*d.id, Date(2027, 1, 10));
    d.signIn("");
    ASSERT_TRUE(d.form->OpenCompany("001"));

    std::string program;
    for (const auto& c : shell::AllCommands()) {
        if (c.action != shell::CommandAction::Window) continue;
        SCOPED_TRACE(shell::CommandNumber(c.command));
        // The window the command opens: a modal one from inside its own event loop, any other
        // as the top-level window that was not there before.
        std::string name;
        const QWidgetList before = QApplication::topLevelWidgets();
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QWidget* w = QApplication::activeModalWidget(); w && name.empty()) {
                name = w->objectName().toStdString();
                if (name.empty()) name = "(sem objectName)";
                if (auto* dialog = qobject_cast<QDialog*>(w))
                    dialog->reject();
                else
                    w->close();
            }
        });
        watch.start();
        const auto told = d.dialogs.shown.size();
        d.form->ExecuteOption(c.command);
        watch.stop();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (name.empty() && w->isVisible() && !before.contains(w)) {
                name = w->objectName().toStdString();
                w->close();
            }
        if (d.dialogs.shown.size() > told && d.dialogs.shown[told].text == shell::UnavailableText()) {
            EXPECT_FALSE(d.form->hasWindow(c.window));
            EXPECT_TRUE(name.empty());
            name = "—";
        }
        EXPECT_FALSE(name.empty()) << "the command opened no window and said nothing";
        program += Row(shell::CommandNumber(c.command), c.caption, name);
    }

    std::string doc;
    for (const auto& row : DocTable(DocFile("ARCHITECTURE.md"), "## Windows of the menu commands")) {
        ASSERT_EQ(row.size(), 3u) << "a row of three cells: number, caption, objectName";
        doc += Row(std::stoi(row[0]), row[1], Unquoted(row[2]));
    }
    EXPECT_TRUE(doc == program) << "docs/ARCHITECTURE.md against the program (- program, + doc):\n"
                                << LineDiff(program, doc);
}
