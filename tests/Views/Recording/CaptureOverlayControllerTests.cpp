#include "Views/Recording/CaptureOverlayController.h"

#include "DesignSystem/AnimationTokens.h"
#include "DesignSystem/Appearance.h"
#include "Views/Recording/SelectionOverlayWindows.h"
#include "support/ScriptedDesktop.h"
#include "support/WidgetApplication.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace vorlane;

namespace {

PickableDisplay display(uint32_t id, Rect frame) {
    PickableDisplay d;
    d.displayId = id;
    d.frame = frame;
    return d;
}

PickableWindow window(uint32_t id, Rect frame) {
    PickableWindow w;
    w.windowId = id;
    w.frame = frame;
    return w;
}

struct Overlays {
    Overlays() {
        testsupport::widgetApplication();
        desktop->frontFirst = {window(7, {{100, 100}, {300, 200}}), window(8, {{500, 100}, {300, 300}})};
        controller.onScreenHovered = [this](std::optional<PickableDisplay> d) { screens.push_back(d ? d->displayId : 0); };
        controller.onWindowHovered = [this](std::optional<PickableWindow> w) { windows.push_back(w ? w->windowId : 0); };
        controller.ignoresPointer = [this](Point p) { return panel.contains(p); };
    }
    std::shared_ptr<testsupport::ScriptedDesktop> desktop = std::make_shared<testsupport::ScriptedDesktop>();
    CaptureOverlayController controller{desktop};
    Rect panel{{0, 0}, {50, 50}};   // the flow's own panel
    std::vector<uint32_t> screens;
    std::vector<uint32_t> windows;
    std::vector<PickableDisplay> displays{display(1, {{0, 0}, {400, 600}}), display(2, {{400, 0}, {400, 600}})};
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

TEST(CaptureOverlayController, TheDimmingMovesToTheNewScreenOverAQuickFade) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "motion reduced" : "animated");
        AppearanceState::instance().setReduceMotion(reduced);
        Overlays o;
        o.controller.activate(CaptureMode::entireScreen, o.displays, {});
        const SelectionOverlayWindow* first = o.controller.overlayOf(1);
        const SelectionOverlayWindow* second = o.controller.overlayOf(2);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(second->dimming(), SelectionOverlayWindow::kDimmedOpacity) << "dimmed from the start";
        EXPECT_FALSE(second->isFading());

        o.controller.pointerMoved({100, 100});
        // Till the fade ends (on a busy machine its last tick may come late).
        EXPECT_TRUE(QTest::qWaitFor([&] { return !first->isFading(); }, AnimationTokens::quick().durationMs + 2000));
        EXPECT_EQ(first->dimming(), 0);
        o.controller.pointerMoved({500, 300});   // onto the second screen
        if (!reduced) {
            EXPECT_TRUE(second->isFading() && first->isFading());
            EXPECT_EQ(second->dimming(), SelectionOverlayWindow::kDimmedOpacity) << "not cleared at once";
            EXPECT_EQ(first->dimming(), 0) << "not dimmed at once";
            EXPECT_TRUE(QTest::qWaitFor([&] { return !first->isFading() && !second->isFading(); },
                                        AnimationTokens::quick().durationMs + 2000));
        }
        EXPECT_FALSE(second->isFading());
        EXPECT_EQ(second->dimming(), 0) << "the hovered screen is clear";
        EXPECT_EQ(first->dimming(), SelectionOverlayWindow::kDimmedOpacity) << "the one left is dimmed";
        o.controller.deactivate();
    }
    AppearanceState::instance().setReduceMotion(false);
}

TEST(RecordOverlayButton, GrowsInThenGrowsAndGlowsWhileHoveredAndShrinksWhilePressed) {
    testsupport::widgetApplication();
    int clicks = 0;
    RecordOverlayButton button(true, [&] { ++clicks; });
    QCursor::setPos(0, 0);
    button.move(400, 400);   // away from the pointer until the test brings it
    button.show();
    EXPECT_LT(button.appearance(), 0.5) << "it grows in from half its size";
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.appearance() == 1; }, AnimationTokens::springy().durationMs + 500));
    EXPECT_EQ(button.drawnScale(), 1);
    auto glowAt = [&](QPoint p) {
        const QColor c = button.grab().toImage().pixelColor(p);
        return std::pair{c.alpha(), c.red() - c.green()};
    };
    const QPoint beside(3, RecordOverlayButton::kSize / 2);   // outside the disc, inside the glow
    const QPoint below(RecordOverlayButton::kSize / 2, RecordOverlayButton::kSize - 6);
    EXPECT_GT(glowAt(below).first, 0) << "the shadow falls below the disc";
    EXPECT_LT(glowAt(beside).second, 20) << "no red glow before the pointer comes";

    QEnterEvent enter(QPointF(36, 36), QPointF(36, 36), QPointF(36, 36));
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHovered());
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.pointerScale() == RecordOverlayButton::kHoverScale; },
                                AnimationTokens::quick().durationMs + 300));
    EXPECT_EQ(button.glow(), 1);
    EXPECT_GT(glowAt(beside).second, 40) << "a red glow around it while hovered";

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(36, 36));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.pointerScale() == RecordOverlayButton::kPressedScale; }, 500));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(36, 36));
    EXPECT_EQ(clicks, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.pointerScale() == RecordOverlayButton::kHoverScale; }, 500));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.pointerScale() == 1 && button.glow() == 0; }, 500));
}
