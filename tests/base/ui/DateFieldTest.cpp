#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "base/Dialogs.h"
#include "base/ui/DateField.h"

using tavernix::ui::DateField;

namespace {

// A field in a window of its own, shown and active, as the clerk meets it.
struct Shown {
    QWidget window;
    DateField* field = new DateField(QDate(2026, 11, 30), &window);
    QLineEdit* next = new QLineEdit(&window);
    Shown() {
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Comes into the field from the keyboard, as Tab does, and types.
    void typeIn(const QString& keys) {
        next->setFocus(Qt::TabFocusReason);
        field->setFocus(Qt::TabFocusReason);
        QTest::qWait(10); // the whole date is selected once the focus has settled
        QTest::keyClicks(field, keys);
    }
};

} // namespace

TEST(DateField, TheThreeTypedFormsOverTheSelectedDate) {
    const struct {
        const char* typed;
        QDate date;
        const char* shown;
    } cases[] = {
        {"31122026", QDate(2026, 12, 31), "31-12-2026"}, // a day November has not: typed over it
        {"31-12-2026", QDate(2026, 12, 31), "31-12-2026"}, {"31/12/2026", QDate(2026, 12, 31), "31-12-2026"},
        {"1/2/2027", QDate(2027, 2, 1), "01-02-2027"},     {"29022028", QDate(2028, 2, 29), "29-02-2028"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Shown s;
        QDate signalled;
        QObject::connect(s.field, &DateField::dateChanged, [&](const QDate& d) { signalled = d; });
        s.typeIn(QString::fromLatin1(c.typed));
        EXPECT_EQ(s.field->date(), c.date) << "known as soon as it is complete";
        EXPECT_EQ(signalled, c.date);
        QTest::keyClick(s.field, Qt::Key_Tab);
        EXPECT_EQ(s.field->text(), QString::fromLatin1(c.shown));
        EXPECT_TRUE(s.field->hasAcceptableText());
    }
}

TEST(DateField, ANotADateStaysForTheClerkAndTheActionIsRefusedWithTheForms) {
    tavernix::ScriptedDialogService dialogs;
    for (const char* typed : {"31022026", "3112202", "32-01-2026", "12-13-2026"}) {
        SCOPED_TRACE(typed);
        Shown s;
        s.typeIn(QString::fromLatin1(typed));
        QTest::keyClick(s.field, Qt::Key_Tab);
        EXPECT_EQ(s.field->text(), QString::fromLatin1(typed)) << "nothing typed is thrown away";
        EXPECT_FALSE(s.field->date().isValid());
        dialogs.shown.clear();
        EXPECT_TRUE(tavernix::ui::RefuseUntypedDates(&s.window, "Recibos"));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_NE(dialogs.shown[0].text.find("não é uma data"), std::string::npos);
        EXPECT_NE(dialogs.shown[0].text.find("ddmmaaaa, dd-mm-aaaa ou dd/mm/aaaa"), std::string::npos);
        EXPECT_EQ(QApplication::focusWidget(), s.field);
    }
    // Empty is a date only where the field allows it.
    Shown s;
    s.typeIn(QStringLiteral("\b"));
    EXPECT_TRUE(tavernix::ui::RefuseUntypedDates(&s.window, "Recibos"));
    s.field->setAllowEmpty(true);
    EXPECT_FALSE(tavernix::ui::RefuseUntypedDates(&s.window, "Recibos"));
    EXPECT_FALSE(s.field->date().isValid());
}

TEST(DateField, F4OpensTheCalendarAndEnterThereChoosesTheDay) {
    Shown s;
    s.field->setFocus();
    QTest::keyClick(s.field, Qt::Key_F4);
    QCalendarWidget* calendar = s.field->calendarWidget();
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 11, 30));
    QWidget* grid = calendar->findChild<QAbstractItemView*>();
    ASSERT_NE(grid, nullptr);
    QTest::keyClick(grid, Qt::Key_Right); // 1 December
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(s.field->date(), QDate(2026, 12, 1));
    EXPECT_EQ(s.field->text(), "01-12-2026");
}
