#include "Take/Tracking/AccessibilityInspector.h"
#include "Platform/Accessibility/AtspiAccessibility.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

using namespace vorlane;
using namespace std::chrono_literals;

TEST(AccessibilityInspector, StoresElementsInAccessibilityPointsWithClickabilityFromTheRole) {
    // Primary display 1280 pixels right of the root's origin, at scale 2.
    const X11CoordinateSpace space({{1280, 0}, {2560, 1440}}, 2);
    const struct { AccessibleElement element; UIElementInfo expected; } cases[] = {
        {{"AXButton", std::nullopt, {{1380, 100}, {200, 60}}, "OK", "Editor"},
         {"AXButton", std::nullopt, {{50, 50}, {100, 30}}, "OK", true, "Editor"}},
        {{"AXStaticText", std::nullopt, {{1280, 0}, {20, 10}}, std::nullopt, std::nullopt},
         {"AXStaticText", std::nullopt, {{0, 0}, {10, 5}}, std::nullopt, false, std::nullopt}},
        // A frame the element did not report stays zero, not the primary display's offset.
        {{"Unknown", std::nullopt, {}, std::nullopt, std::nullopt}, {"Unknown", std::nullopt, {}, std::nullopt, false, std::nullopt}},
        // Text from other applications is made valid UTF-8.
        {{"AXTextField", std::nullopt, {{1280, 0}, {2, 2}}, "caf\xC3", "\xFF"},
         {"AXTextField", std::nullopt, {{0, 0}, {1, 1}}, "caf\xEF\xBF\xBD", true, "\xEF\xBF\xBD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element.role);
        EXPECT_EQ(AccessibilityInspector::elementInfo(c.element, space), c.expected);
    }
}

TEST(AccessibilityInspector, WithoutAnAccessibilityBusEveryQueryGivesNothingAtOnce) {
    // In a process of its own: the accessibility connection is made once per process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            AccessibilityInspector inspector(AtspiAccessibility::shared());
            const auto started = std::chrono::steady_clock::now();
            const bool nothing = !inspector.isAvailable(2s) && !inspector.elementAt({10, 10}) &&
                                 !inspector.focusedElementCaretBounds() && !inspector.passwordFieldFocused();
            bool answered = false;
            inspector.elementAtAsync({10, 10}, [&](std::optional<UIElementInfo> e) { answered = !e; });
            const bool quick = std::chrono::steady_clock::now() - started < 1s;
            std::exit(nothing && answered && quick ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
