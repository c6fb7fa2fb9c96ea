// The inspector against a third-party application on the test desktop, with windows of other clients
// on top of it.
#include "Take/Tracking/AccessibilityInspector.h"
#include "Platform/Accessibility/AtspiAccessibility.h"
#include "Platform/Accessibility/ThirdPartyApp.h"
#include "Platform/X11/ScriptedInput.h"
#include "Platform/X11/X11ScreenInventory.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>

using namespace vorlane;
using namespace vorlane::scripted;
using namespace std::chrono_literals;

namespace {

// A plain window of a client that does not name its process (like a panel or a taskbar), kept above
// every other window.
class AnonymousWindow {
public:
    explicit AnonymousWindow(const Rect& pixels) {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection)) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const uint32_t values[] = {screen->black_pixel, 1};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(pixels.minX()),
                          int16_t(pixels.minY()), uint16_t(pixels.size.width), uint16_t(pixels.size.height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_connection, m_window);
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));   // mapped now
    }
    ~AnonymousWindow() { xcb_disconnect(m_connection); }
    AnonymousWindow(const AnonymousWindow&) = delete;
    AnonymousWindow& operator=(const AnonymousWindow&) = delete;
    bool ok() const { return m_window != 0; }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
};

}  // namespace

TEST(AccessibilityInspectorLive, NothingIsReportedUnderAWindowThatNamesNoProcess) {
    VORLANE_REQUIRE_DISPLAY();
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs the accessibility bus";
    AccessibilityInspector inspector(AtspiAccessibility::shared());
    ASSERT_TRUE(inspector.isAvailable(5s));
    const X11CoordinateSpace space = X11ScreenInventory().coordinateSpace();

    ThirdPartyApp demo({"gtk3-demo"});
    ASSERT_TRUE(demo.ok());
    const auto window = demo.waitForWindow();
    ASSERT_TRUE(window);
    const Rect w = window->pixelFrame;
    const Point covered = space.accessibilityPointFromPixels({w.minX() + w.size.width * 0.7, w.midY()});
    const Point open = space.accessibilityPointFromPixels({w.minX() + w.size.width * 0.2, w.midY()});
    std::optional<UIElementInfo> element;
    for (int attempt = 0; attempt < 50 && !element; ++attempt, pause(100ms)) element = inspector.elementAt(covered, 1s);
    ASSERT_TRUE(element) << "gtk3-demo's tree did not answer";
    EXPECT_EQ(element->applicationName, "gtk3-demo");

    AnonymousWindow panel({{w.minX() + w.size.width * 0.5, w.minY()}, {w.size.width * 0.5, w.size.height}});
    ASSERT_TRUE(panel.ok());
    EXPECT_EQ(inspector.elementAt(covered, 1s), std::nullopt);
    const auto beside = inspector.elementAt(open, 1s);
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->applicationName, "gtk3-demo");
}
