#include "Platform/Accessibility/AtspiAccessibility.h"
#include "Platform/Accessibility/AtspiRoles.h"
#include "Platform/Accessibility/FixtureWindow.h"
#include "Platform/Accessibility/ThirdPartyApp.h"
#include "Platform/X11/ScriptedInput.h"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

using namespace vorlane;
using namespace vorlane::scripted;
using namespace std::chrono_literals;

TEST(AtspiRoles, TranslateToTheRoleNamesTheProgramComparesAgainst) {
    const struct { AtspiRole role; bool multiLine; const char* name; } cases[] = {
        {ATSPI_ROLE_PUSH_BUTTON, false, "AXButton"},
        {ATSPI_ROLE_CHECK_BOX, false, "AXCheckBox"},
        {ATSPI_ROLE_TEXT, false, "AXTextField"},
        {ATSPI_ROLE_TEXT, true, "AXTextArea"},
        {ATSPI_ROLE_ENTRY, false, "AXTextField"},
        {ATSPI_ROLE_PASSWORD_TEXT, false, "AXSecureTextField"},
        {ATSPI_ROLE_COMBO_BOX, false, "AXComboBox"},
        {ATSPI_ROLE_DIALOG, false, "AXDialog"},
        {ATSPI_ROLE_POPUP_MENU, false, "AXMenu"},
        {ATSPI_ROLE_MENU_ITEM, false, "AXMenuItem"},
        {ATSPI_ROLE_TABLE_CELL, false, "AXCell"},
        {ATSPI_ROLE_LINK, false, "AXLink"},
        {ATSPI_ROLE_LABEL, false, "AXStaticText"},
        {ATSPI_ROLE_FILLER, false, "AXGroup"},
        {ATSPI_ROLE_MATH_ROOT, false, "AXUnknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(roleNameForAtspiRole(c.role, c.multiLine), c.name);
    }
}

namespace {

class AtspiFixtureTest : public ::testing::Test {
protected:
    void SetUp() override {
        VORLANE_REQUIRE_DISPLAY();
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs a session bus with the accessibility bus";
        ASSERT_EQ(AtspiAccessibility::shared().waitUntilReady(5s), AtspiAccessibility::Status::available);
    }
    AtspiAccessibility& atspi() { return AtspiAccessibility::shared(); }

    // Asks until the window's tree has appeared on the bus (a new application takes a moment).
    std::optional<AccessibleElement> elementAt(Point p, std::optional<int> pid) {
        for (int attempt = 0; attempt < 30; ++attempt) {
            if (auto element = atspi().elementAt(p, pid, 500ms)) return element;
            pause(100ms);
        }
        return std::nullopt;
    }
};

}  // namespace

TEST_F(AtspiFixtureTest, DescribesTheDeepestElementAtAPointWithItsFrame) {
    FixtureWindow window(VORLANE_ACCESSIBILITY_FIXTURE);
    ASSERT_TRUE(window.ok());
    const struct { Rect widget; const char* role; const char* title; } cases[] = {
        {FixtureWindow::kButton, "AXButton", "Press me"},
        {FixtureWindow::kTextField, "AXTextField", "Greeting"},
        {FixtureWindow::kPasswordField, "AXSecureTextField", "Password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        for (const std::optional<int> pid : {std::optional<int>(window.processId()), std::optional<int>()}) {
            const auto element = elementAt(window.centreOf(c.widget), pid);
            ASSERT_TRUE(element);
            EXPECT_EQ(element->role, c.role);
            EXPECT_EQ(element->title, c.title);
            EXPECT_EQ(element->pixelFrame, window.widgetPixels(c.widget));
            EXPECT_EQ(element->applicationName, "vorlane_accessibility_fixture");
        }
    }
    // Inside the window but on no widget: the window's own element.
    const auto background = elementAt({window.windowPixels().origin.x + 380, window.windowPixels().origin.y + 190}, window.processId());
    ASSERT_TRUE(background);
    EXPECT_NE(background->role, "AXButton");
}

TEST_F(AtspiFixtureTest, NothingIsFoundOverAnEmptySpotOrForAnotherProcess) {
    FixtureWindow window(VORLANE_ACCESSIBILITY_FIXTURE);
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(elementAt(window.centreOf(FixtureWindow::kButton), window.processId()));
    EXPECT_EQ(atspi().elementAt({1500, 900}, std::nullopt, 1s), std::nullopt);
    EXPECT_EQ(atspi().elementAt(window.centreOf(FixtureWindow::kButton), 1, 1s), std::nullopt);
}

TEST_F(AtspiFixtureTest, ReadsTheCaretOfTheFocusedTextFieldButNotOfAButton) {
    FixtureWindow window(VORLANE_ACCESSIBILITY_FIXTURE, "text");
    ASSERT_TRUE(window.ok());
    xdotool("key Home Right Right Right Right Right");
    pause(200ms);
    std::optional<FocusedElement> focus;
    for (int attempt = 0; attempt < 20 && !(focus && focus->caretPixels); ++attempt, pause(100ms))
        focus = atspi().focusedElement(1s);
    ASSERT_TRUE(focus && focus->caretPixels);
    EXPECT_EQ(focus->role, "AXTextField");
    const Rect field = window.widgetPixels(FixtureWindow::kTextField);
    const Rect atFive = *focus->caretPixels;
    EXPECT_GT(atFive.size.height, 0);
    EXPECT_TRUE(field.contains({atFive.midX(), atFive.midY()}));

    xdotool("key Right");
    pause(200ms);
    const auto atSix = atspi().focusedElement(1s);
    ASSERT_TRUE(atSix && atSix->caretPixels);
    EXPECT_GT(atSix->caretPixels->origin.x, atFive.origin.x);

    // At the end of the text there is no character: the cell after the last one stands for it.
    xdotool("key End");
    pause(200ms);
    const auto atEnd = atspi().focusedElement(1s);
    ASSERT_TRUE(atEnd && atEnd->caretPixels);
    EXPECT_GT(atEnd->caretPixels->origin.x, atSix->caretPixels->origin.x);
    EXPECT_TRUE(field.contains({atEnd->caretPixels->minX(), atEnd->caretPixels->midY()}));

    // The password field is a text role; Qt measures none of its characters, so it has no caret.
    xdotool("key Tab");
    xdotool("type --delay 20 'secret'");
    pause(300ms);
    const auto password = atspi().focusedElement(1s);
    ASSERT_TRUE(password);
    EXPECT_EQ(password->role, "AXSecureTextField");
    EXPECT_EQ(password->caretPixels, std::nullopt);

    xdotool("key Tab");   // on to the button
    pause(300ms);
    const auto button = atspi().focusedElement(1s);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->role, "AXButton");
    EXPECT_EQ(button->caretPixels, std::nullopt);
}

TEST_F(AtspiFixtureTest, FollowsFocusIntoAndOutOfAPasswordField) {
    Collector<bool> changes;
    const auto listener = atspi().addPasswordFocusListener([&](bool focused, int64_t) { changes.add(focused); });
    {
        FixtureWindow window(VORLANE_ACCESSIBILITY_FIXTURE, "password");
        ASSERT_TRUE(window.ok());
        auto seen = changes.waitUntil([](const auto& all) { return !all.empty() && all.back(); }, 3s);
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(atspi().passwordFieldFocused());

        const Point text = window.centreOf(FixtureWindow::kTextField);
        xdotool("mousemove " + std::to_string(int(text.x)) + " " + std::to_string(int(text.y)) + " click 1");
        seen = changes.waitUntil([](const auto& all) { return !all.back(); }, 3s);
        EXPECT_FALSE(seen.back());
        EXPECT_FALSE(atspi().passwordFieldFocused());

        const Point password = window.centreOf(FixtureWindow::kPasswordField);
        xdotool("mousemove " + std::to_string(int(password.x)) + " " + std::to_string(int(password.y)) + " click 1");
        seen = changes.waitUntil([](const auto& all) { return all.back(); }, 3s);
        EXPECT_TRUE(seen.back());
    }
    // The window is gone: its password field has no focus any more.
    changes.waitUntil([](const auto& all) { return !all.back(); }, 3s);
    EXPECT_FALSE(atspi().passwordFieldFocused());
    atspi().removePasswordFocusListener(listener);
}

TEST_F(AtspiFixtureTest, OnlyElementsShowingAtThePointAreReportedInAGtkNotebook) {
    // gtk3-demo shows its demo's text in a notebook whose other pages stay in the tree, hidden.
    ThirdPartyApp demo({"gtk3-demo"});
    ASSERT_TRUE(demo.ok());
    const auto window = demo.waitForWindow();
    ASSERT_TRUE(window);
    const Rect w = window->pixelFrame;
    // The notebook fills the right part of the window; its tabs run along its top edge.
    std::optional<AccessibleElement> notebook;
    for (int attempt = 0; attempt < 50 && !(notebook && notebook->role == "AXTabGroup"); ++attempt, pause(100ms))
        notebook = atspi().elementAt({w.minX() + w.size.width * 0.7, w.midY()}, demo.processId(), 1s);
    ASSERT_TRUE(notebook && notebook->role == "AXTabGroup");
    const Rect tabs = notebook->pixelFrame;

    std::vector<std::string> tabTitles;
    for (double x = tabs.minX() + 2; x < tabs.maxX(); x += 6) {
        const Point p{x, tabs.minY() + 18};
        const auto element = atspi().elementAt(p, demo.processId(), 1s);
        ASSERT_TRUE(element) << x;
        EXPECT_TRUE(element->pixelFrame.contains(p)) << element->role << " at " << x;
        if (element->role == "AXRadioButton" && element->title &&
            (tabTitles.empty() || tabTitles.back() != *element->title))
            tabTitles.push_back(*element->title);
    }
    ASSERT_GE(tabTitles.size(), 2u);
    EXPECT_EQ(tabTitles[0], "Info");
    EXPECT_EQ(tabTitles[1], "Source");
}

TEST_F(AtspiFixtureTest, AStoppedApplicationDelaysNoQueryAboutAnotherOne) {
    ThirdPartyApp healthy({"gtk3-demo"});
    ThirdPartyApp frozen({"zenity", "--info", "--text=Stopped on purpose"});
    ASSERT_TRUE(healthy.ok() && frozen.ok());
    const auto healthyWindow = healthy.waitForWindow();
    const auto frozenWindow = frozen.waitForWindow();
    ASSERT_TRUE(healthyWindow && frozenWindow);
    const Point healthyPoint{healthyWindow->pixelFrame.midX(), healthyWindow->pixelFrame.midY()};
    const Point frozenPoint{frozenWindow->pixelFrame.midX(), frozenWindow->pixelFrame.midY()};
    ASSERT_TRUE(elementAt(healthyPoint, healthy.processId()));
    ASSERT_TRUE(elementAt(frozenPoint, frozen.processId()));

    // An application the bus has known for less than a second gets longer time-outs (it may still
    // be starting): past that, then stopped.
    pause(1100ms);
    frozen.stop();
    // Several callers ask about the stopped application at once and give up after a short wait;
    // each of its calls waits out the bus's time-out.
    std::vector<std::jthread> askers;
    for (int i = 0; i < 7; ++i)
        askers.emplace_back([&] { EXPECT_EQ(atspi().elementAt(frozenPoint, frozen.processId(), 100ms), std::nullopt); });
    pause(20ms);
    // A question about the healthy application right after is answered within its own wait.
    EXPECT_TRUE(atspi().elementAt(healthyPoint, healthy.processId(), 1s));
    askers.clear();
    EXPECT_TRUE(atspi().elementAt(healthyPoint, healthy.processId(), 1s));
    EXPECT_TRUE(atspi().elementAt(healthyPoint, healthy.processId(), 1s));
    frozen.resume();
}
