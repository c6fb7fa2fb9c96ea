#include "Views/Recording/CountdownPanel.h"

#include "support/ScriptedDesktop.h"
#include "support/WidgetApplication.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace vorlane;

namespace {

struct Ends {
    int completed = 0;
    int cancelled = 0;
};

}  // namespace

TEST(CountdownPanel, ThreeTicksCompleteOnceAndNothingAfter) {
    testsupport::widgetApplication();
    auto desktop = std::make_shared<testsupport::ScriptedDesktop>();
    CountdownPanel panel(desktop);
    Ends ends;
    panel.startCountdown(3, std::nullopt, [&] { ++ends.completed; }, [&] { ++ends.cancelled; });
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(panel.isActiveWindow());
    EXPECT_EQ(panel.countdownValue(), 3);
    EXPECT_EQ(desktop->escapeHolds, 1) << "Escape is held while it counts";
    panel.tick();
    panel.tick();
    EXPECT_EQ(panel.countdownValue(), 1);
    EXPECT_EQ(ends.completed, 0);
    panel.tick();
    EXPECT_EQ(ends.completed, 1);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(desktop->escapeHolds, 0) << "and given back when it ends";
    EXPECT_EQ(panel.countdownValue(), 0);

    // Late ticks, a cancel and a held Escape press change nothing.
    panel.tick();
    panel.cancelCountdown();
    if (desktop->escapePress) desktop->escapePress();
    EXPECT_EQ(ends.completed, 1);
    EXPECT_EQ(ends.cancelled, 0);
}

TEST(CountdownPanel, EscapeCancelsOnceAndNothingAfter) {
    testsupport::widgetApplication();
    for (const bool grabbed : {true, false}) {
        SCOPED_TRACE(grabbed ? "Escape through the grab" : "Escape in the panel");
        auto desktop = std::make_shared<testsupport::ScriptedDesktop>();
        CountdownPanel panel(desktop);
        Ends ends;
        panel.startCountdown(3, std::nullopt, [&] { ++ends.completed; }, [&] { ++ends.cancelled; });
        panel.tick();
        if (grabbed) desktop->escapePress();
        else QTest::keyClick(&panel, Qt::Key_Escape);
        EXPECT_EQ(ends.cancelled, 1);
        EXPECT_FALSE(panel.isVisible());
        EXPECT_EQ(desktop->escapeHolds, 0);
        panel.tick();
        panel.tick();
        panel.cancelCountdown();
        EXPECT_EQ(ends.completed, 0);
        EXPECT_EQ(ends.cancelled, 1);
    }
}

TEST(CountdownPanel, TheTimerRunsTheSteps) {
    testsupport::widgetApplication();
    CountdownPanel panel;
    bool completed = false;
    panel.startCountdown(1, std::nullopt, [&] { completed = true; }, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return completed; }, 3000));
    EXPECT_FALSE(panel.isRunning());
}
