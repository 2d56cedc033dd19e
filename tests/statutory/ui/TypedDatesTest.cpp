#include <QApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "DemoSession.h"
#include "base/Dialogs.h"
#include "base/ui/DateField.h"
#include "payroll/ui/DeleteRunsDialog.h"
#include "reports/ui/MapSelectionWindow.h"
#include "reports/ui/PayslipsWindow.h"
#include "statutory/ui/AnnualDeclarationWindow.h"
#include "statutory/ui/DmrWindow.h"
#include "statutory/ui/InsuranceWindow.h"
#include "statutory/ui/SocialSecurityWindow.h"

using namespace tavernix;
using tavernix::test::DemoSession;
using tavernix::ui::DateField;

// Every window with a date, typed into from the keyboard as a clerk does: Tab into the field
// (the date is selected), the digits, Enter to the next field.
TEST(TypedDates, EveryWindowWithADateTakesTheThreeFormsFromTheKeyboard) {
    DemoSession s;
    ScriptedDialogService dialogs;
    using Make = std::function<std::unique_ptr<QWidget>()>;
    std::vector<Make> windows = {
        [&] { return std::make_unique<reports::ui::PayslipsWindow>(*s.id, *s.dm); },
        [&] { return std::make_unique<statutory::ui::SocialSecurityWindow>(*s.id, *s.dm); },
        [&] { return std::make_unique<statutory::ui::DmrWindow>(*s.id, *s.dm); },
        [&] { return std::make_unique<statutory::ui::InsuranceWindow>(*s.id, *s.dm); },
        [&] {
            return std::make_unique<statutory::ui::AnnualDeclarationWindow>(
                *s.id, *s.dm, statutory::ui::AnnualDeclarationWindow::Kind::Collective);
        },
        [&] { return std::make_unique<payroll::ui::DeleteRunsDialog>(s.runDate); },
    };
    for (const auto& setup : reports::ui::MapWindowSetups())
        if (setup.dates != reports::ui::MapWindowSetup::Dates::None)
            windows.push_back(
                [&s, &setup] { return std::make_unique<reports::ui::MapSelectionWindow>(*s.id, *s.dm, setup); });

    int fields = 0;
    for (const auto& make : windows) {
        std::unique_ptr<QWidget> w = make();
        SCOPED_TRACE(w->objectName().toStdString());
        w->show();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        const auto dates = w->findChildren<DateField*>();
        EXPECT_FALSE(dates.isEmpty());
        for (DateField* f : dates) {
            if (!f->isVisible() || !f->isEnabled()) continue; // e.g. a substitution's date until ticked
            ++fields;
            for (auto [typed, shown] : {std::pair{"31122026", "31-12-2026"}, std::pair{"1-2-2027", "01-02-2027"},
                                        std::pair{"28/02/2027", "28-02-2027"}}) {
                f->setFocus(Qt::TabFocusReason);
                QTest::qWait(10);
                QTest::keyClicks(f, QString::fromLatin1(typed));
                QTest::keyClick(f, Qt::Key_Return);
                EXPECT_EQ(f->text(), QString::fromLatin1(shown)) << typed;
                EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "Enter opened nothing";
            }
        }
        EXPECT_TRUE(dialogs.shown.empty()) << "Enter ran nothing: " << dialogs.shown.front().text;
        dialogs.shown.clear();
        w->close();
    }
    EXPECT_GE(fields, 12);
}
