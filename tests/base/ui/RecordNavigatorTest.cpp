#include <gtest/gtest.h>

#include <QToolButton>
#include <vector>

#include "base/ui/RecordNavigator.h"

using tavernix::ui::RecordNavigator;

TEST(RecordNavigator, MovesStopAtBothEnds) {
    struct Case {
        int button;
        std::size_t current, count, expected;
    };
    const Case cases[] = {
        {RecordNavigator::First, 3, 5, 0},   {RecordNavigator::Last, 1, 5, 4},    {RecordNavigator::Next, 2, 5, 3},
        {RecordNavigator::Next, 4, 5, 4},    {RecordNavigator::Prior, 2, 5, 1},   {RecordNavigator::Prior, 0, 5, 0},
        {RecordNavigator::Refresh, 2, 5, 2}, {RecordNavigator::Next, 0, 1, 0},    {RecordNavigator::Last, 0, 1, 0},
        {RecordNavigator::Prior, 9, 5, 4},   {RecordNavigator::Refresh, 9, 5, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordNavigator::target(c.button, c.current, c.count), c.expected)
            << "button " << c.button << " from " << c.current << " of " << c.count;
}

TEST(RecordNavigator, StepsFromTheCurrentRecordOrTheFirstWhenItIsGone) {
    const std::vector<int> codes{10, 20, 30};
    auto at = [&](int code) { return [code](int c) { return c == code; }; };
    EXPECT_EQ(RecordNavigator::step(codes, RecordNavigator::Next, at(20)), std::optional<std::size_t>(2));
    EXPECT_EQ(RecordNavigator::step(codes, RecordNavigator::Prior, at(20)), std::optional<std::size_t>(0));
    // A record another station deleted: the move starts from the first one.
    EXPECT_EQ(RecordNavigator::step(codes, RecordNavigator::Next, at(25)), std::optional<std::size_t>(1));
    EXPECT_EQ(RecordNavigator::step(std::vector<int>{}, RecordNavigator::First, at(10)), std::nullopt);
}

TEST(RecordNavigator, ShowsOneButtonPerHintAndReportsWhichWasPressed) {
    RecordNavigator bar(
        {QStringLiteral("Primeiro"), QStringLiteral("Anterior"), QStringLiteral("Seguinte"), QStringLiteral("Último")});
    EXPECT_FALSE(bar.button(RecordNavigator::Refresh)->isVisibleTo(&bar));
    EXPECT_EQ(bar.button(RecordNavigator::Last)->toolTip(), QStringLiteral("Último"));
    std::vector<int> pressed;
    QObject::connect(&bar, &RecordNavigator::moved, [&](int b) { pressed.push_back(b); });
    bar.findChild<QToolButton*>(QStringLiteral("NavNext"))->click();
    bar.findChild<QToolButton*>(QStringLiteral("NavFirst"))->click();
    EXPECT_EQ(pressed, (std::vector<int>{RecordNavigator::Next, RecordNavigator::First}));
}
