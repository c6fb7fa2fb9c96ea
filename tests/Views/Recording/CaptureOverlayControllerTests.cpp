#include "Views/Recording/CaptureOverlayController.h"

#include "support/ScriptedDesktop.h"
#include "support/WidgetApplication.h"

#include <gtest/gtest.h>

using namespace vorlane;

namespace {

DisplayInfo display(uint32_t id, Rect frame) {
    DisplayInfo d;
    d.displayId = id;
    d.frame = d.pixelFrame = frame;
    return d;
}

WindowInfo window(uint32_t id, Rect frame) {
    WindowInfo w;
    w.windowId = id;
    w.frame = frame;
    return w;
}

struct Overlays {
    Overlays() {
        testsupport::widgetApplication();
        desktop->frontFirst = {window(7, {{100, 100}, {300, 200}}), window(8, {{500, 100}, {300, 300}})};
        controller.onScreenHovered = [this](std::optional<DisplayInfo> d) { screens.push_back(d ? d->displayId : 0); };
        controller.onWindowHovered = [this](std::optional<WindowInfo> w) { windows.push_back(w ? w->windowId : 0); };
        controller.ignoresPointer = [this](Point p) { return panel.contains(p); };
    }
    std::shared_ptr<testsupport::ScriptedDesktop> desktop = std::make_shared<testsupport::ScriptedDesktop>();
    CaptureOverlayController controller{desktop};
    Rect panel{{0, 0}, {50, 50}};   // the flow's own panel
    std::vector<uint32_t> screens;
    std::vector<uint32_t> windows;
    std::vector<DisplayInfo> displays{display(1, {{0, 0}, {400, 600}}), display(2, {{400, 0}, {400, 600}})};
};

}  // namespace

TEST(CaptureOverlayController, WindowModeFollowsThePointerUntilAClickChooses) {
    Overlays o;
    o.controller.activate(CaptureMode::window, o.displays, {window(7, {{100, 100}, {300, 200}})});
    EXPECT_EQ(o.controller.overlayCount(), 2u) << "one picker per monitor";

    o.controller.pointerMoved({150, 150});
    EXPECT_EQ(o.controller.hoverFrame(), (Rect{{100, 100}, {300, 200}}));
    o.controller.pointerMoved({20, 20});   // over the flow's own panel: nothing changes
    EXPECT_EQ(o.controller.hoverFrame(), (Rect{{100, 100}, {300, 200}}));
    o.controller.pointerMoved({60, 500});   // the bare desktop
    EXPECT_FALSE(o.controller.hoverFrame());

    o.controller.clicked({60, 500});   // a click on no window: nothing chosen, nothing reported
    EXPECT_FALSE(o.controller.chosenFrame());
    EXPECT_TRUE(o.windows.empty());

    o.controller.clicked({150, 150});
    EXPECT_EQ(o.controller.chosenFrame(), (Rect{{100, 100}, {300, 200}}));
    EXPECT_FALSE(o.controller.hoverFrame());
    ASSERT_TRUE(o.controller.recordButtonFrame());
    EXPECT_EQ(o.controller.recordButtonFrame()->midX(), 250);
    o.controller.pointerMoved({600, 200});   // the choice stays where it is
    EXPECT_EQ(o.controller.chosenFrame(), (Rect{{100, 100}, {300, 200}}));

    // A window that is not in the shareable list is reported as none: its record button confirms nothing.
    o.controller.clicked({600, 200});
    EXPECT_EQ(o.controller.chosenFrame(), (Rect{{500, 100}, {300, 300}}));
    EXPECT_EQ(o.windows, (std::vector<uint32_t>{7, 0}));

    o.controller.deactivate();
    EXPECT_EQ(o.controller.overlayCount(), 0u);
    EXPECT_FALSE(o.controller.chosenFrame());
    EXPECT_FALSE(o.controller.recordButtonFrame());
}

TEST(CaptureOverlayController, ScreenModeReportsEachNewScreenOnce) {
    Overlays o;
    o.controller.activate(CaptureMode::entireScreen, o.displays, {});
    o.controller.pointerMoved({100, 100});
    o.controller.pointerMoved({200, 300});
    o.controller.pointerMoved({500, 300});
    o.controller.pointerMoved({20, 20});   // own panel on screen 1: ignored
    EXPECT_EQ(o.screens, (std::vector<uint32_t>{1, 2}));
    ASSERT_TRUE(o.controller.recordButtonFrame());
    EXPECT_EQ(o.controller.recordButtonFrame()->midX(), 600);

    // Switching the mode drops the record button and builds pickers; the same mode again changes nothing.
    o.controller.setMode(CaptureMode::window);
    EXPECT_FALSE(o.controller.recordButtonFrame());
    EXPECT_EQ(o.controller.currentMode(), CaptureMode::window);
    o.controller.setMode(CaptureMode::window);
    EXPECT_EQ(o.controller.overlayCount(), 2u);
}

TEST(CaptureOverlayController, WithoutACompositingManagerNothingIsDimmed) {
    Overlays o;
    o.desktop->composited = false;
    o.controller.activate(CaptureMode::entireScreen, o.displays, {});
    EXPECT_EQ(o.controller.overlayCount(), 0u) << "no dimming windows";
    o.controller.pointerMoved({500, 300});
    EXPECT_EQ(o.screens, (std::vector<uint32_t>{2}));
    EXPECT_TRUE(o.controller.recordButtonFrame()) << "the record button still shows";
    o.controller.deactivate();
}
