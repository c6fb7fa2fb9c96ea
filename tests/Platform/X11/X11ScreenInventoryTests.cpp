#include "Platform/X11/ScriptedInput.h"
#include "Platform/X11/X11ScreenInventory.h"
#include "support/ChildProcess.h"
#include "support/PrivateXServer.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>

using namespace vorlane;
using namespace vorlane::scripted;
using namespace std::chrono_literals;

namespace {

void shell(const std::string& command) {
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

// A plain top-level window of this process, named and placed by the test.
class TestWindow {
public:
    TestWindow(const char* title, int x, int y, int width, int height, const char* display = nullptr) {
        int screenNumber = 0;
        m_connection = xcb_connect(display, &screenNumber);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(x), int16_t(y),
                          uint16_t(width), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0,
                          nullptr);
        auto atom = [this](const char* name) {
            xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
                m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
            const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
            free(r);
            return a;
        };
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            uint32_t(std::strlen(title)), title);
        const char wmClass[] = "probe\0VorlaneProbe";
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof wmClass, wmClass);
        const uint32_t pid = uint32_t(getpid());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~TestWindow() { xcb_disconnect(m_connection); }
    uint32_t id() const { return m_window; }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
};

}  // namespace

TEST(X11ScreenInventory, ListsThePrimaryDisplayFirstWithFramesInGlobalPoints) {
    VORLANE_REQUIRE_DISPLAY();
    X11ScreenInventory inventory;
    shell("xrandr --setmonitor VorlaneRight 960/254x540/143+960+0 none");
    auto displays = inventory.displays();
    shell("xrandr --delmonitor VorlaneRight");

    ASSERT_EQ(displays.size(), 2u);
    EXPECT_TRUE(displays[0].isPrimary);
    EXPECT_EQ(displays[0].frame, (Rect{{0, 0}, {1920, 1080}}));
    EXPECT_EQ(displays[0].width(), 1920);
    EXPECT_EQ(displays[0].scaleFactor, 1);
    EXPECT_EQ(displays[1].name, "VorlaneRight");
    EXPECT_FALSE(displays[1].isPrimary);
    EXPECT_EQ(displays[1].pixelFrame, (Rect{{960, 0}, {960, 540}}));
    EXPECT_EQ(displays[1].frame, (Rect{{960, 540}, {960, 540}}));   // top-right quarter, y up
    EXPECT_NE(displays[1].displayId, 0u);
    EXPECT_NE(displays[1].displayId, displays[0].displayId);
    EXPECT_EQ(inventory.displays().size(), 1u);
    EXPECT_EQ(inventory.coordinateSpace().primaryHeightPoints(), 1080);
}

TEST(X11ScreenInventory, ListsMappedClientWindowsAndTheProcessAtAPoint) {
    VORLANE_REQUIRE_DISPLAY();
    X11ScreenInventory inventory;
    TestWindow window("Vorlane Inventory Probe", 300, 200, 320, 240);
    std::vector<WindowInfo> windows;
    const auto found = [&] {
        windows = inventory.windows();
        return std::find_if(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.windowId == window.id(); });
    };
    for (int i = 0; i < 50 && found() == windows.end(); ++i) pause(50ms);
    pause(200ms);   // the manager may still be placing it
    const auto it = found();
    ASSERT_NE(it, windows.end());
    EXPECT_EQ(it->title, "Vorlane Inventory Probe");
    EXPECT_EQ(it->applicationName, "VorlaneProbe");
    EXPECT_EQ(it->processId, getpid());
    EXPECT_EQ(it->pixelFrame.size, (Size{320, 240}));
    EXPECT_EQ(it->frame.size, (Size{320, 240}));
    EXPECT_EQ(it->frame.origin.y, 1080 - it->pixelFrame.maxY());
    const auto top = inventory.topLevelWindowAt({it->pixelFrame.midX(), it->pixelFrame.midY()});
    ASSERT_TRUE(top);
    EXPECT_EQ(top->processId, getpid());
}

// The program may look at the windows before the window manager has started (a login session still
// coming up): the windows it starts later must still be seen.
TEST(X11ScreenInventory, AnInventoryMadeBeforeTheWindowManagerSeesTheWindowsLater) {
    TemporaryFolder folder;
    testsupport::PrivateXServer server(folder.path());
    ASSERT_TRUE(server.running());
    X11ScreenInventory inventory(server.name().c_str());
    EXPECT_TRUE(inventory.windows().empty());

    testsupport::ChildProcess windowManager({"jwm"}, {.environment = {"DISPLAY=" + server.name()}});
    ASSERT_TRUE(windowManager.ok());
    TestWindow window("Vorlane Late Manager", 40, 40, 200, 100, server.name().c_str());
    bool seen = false;
    for (int i = 0; i < 300 && !seen; ++i) {
        for (const auto& w : inventory.windows()) seen = seen || w.windowId == window.id();
        if (!seen) pause(50ms);
    }
    EXPECT_TRUE(seen);
}
