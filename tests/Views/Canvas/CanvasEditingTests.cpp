#include "Render/CanvasComposition.h"
#include "Views/Preview/CanvasEditing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vorlane;
using namespace vorlane::CanvasEditing;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

void expectRect(const Rect& actual, const Rect& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.minX(), expected.minX(), tolerance);
    EXPECT_NEAR(actual.minY(), expected.minY(), tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

// The content of a padded 1600 × 900 output: the source scaled by 0.5 and moved in by (0.25, 0.2).
constexpr AffineTransform kPadded{0.5, 0, 0, 0.6, 0.25, 0.2};

}  // namespace

TEST(PreviewCanvasGeometry, TheCanvasKeepsTheOutputAspectInsideItsMargins) {
    RenderSettings portrait;
    portrait.canvasAspect = CanvasAspect::portrait;
    portrait.outputResolution = OutputResolution::fhd1080();
    const struct {
        const char* name;
        std::optional<Size> video;
        const RenderSettings* settings;
        Size area;
        Size canvas;
    } cases[] = {
        {"no video yet: 16:9", std::nullopt, nullptr, {848, 536}, {800, 450}},
        {"the video's own shape", Size{1000, 1000}, nullptr, {848, 536}, {500, 500}},
        {"the output's shape, not the video's", Size{1920, 1080}, &portrait, {848, 1036}, {562.5, 1000}},
        {"a video of no height: 16:9", Size{100, 0}, nullptr, {848, 536}, {800, 450}},
        {"a very flat video: at least 0.01", Size{1, 1000}, nullptr, {848, 1036}, {10, 1000}},
        {"narrower than 49: at most 1 wide", std::nullopt, nullptr, {48, 536}, {1, 1 / kDefaultAspect}},
        {"lower than 37: at most 1 high", std::nullopt, nullptr, {848, 36}, {kDefaultAspect, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Size size = canvasSize(c.area, canvasAspect(c.video, c.settings));
        EXPECT_NEAR(size.width, c.canvas.width, 1e-9);
        EXPECT_NEAR(size.height, c.canvas.height, 1e-9);
    }
}

TEST(PreviewTransport, TimeLabelsFrameStepsAndSpeedLabels) {
    const struct {
        double seconds;
        const char* text;
    } times[] = {{0, "0:00"},   {59.9, "0:59"},        {3725, "62:05"}, {-1, "0:00"},      {-0.5, "0:00"},
                 {kNaN, "--:--"}, {kInfinity, "--:--"}, {-kInfinity, "--:--"}, {1e300, "--:--"}, {600000, "10000:00"}};
    for (const auto& t : times) EXPECT_EQ(formatTime(t.seconds), t.text) << t.seconds;

    const struct {
        const char* name;
        double time, frames, fps, duration, expected;
    } steps[] = {
        {"next at 30 fps", 1, 1, 30, 10, 1 + 1.0 / 30},
        {"previous at 0 stays at 0", 0, -1, 30, 10, 0},
        {"next at the end stays at the end", 10, 1, 30, 10, 10},
        {"next from past the end lands on the end", 12, 1, 30, 10, 10},
        {"fps 0 steps a second", 3, 1, 0, 10, 4},
        {"fps 0.5 steps a second back", 3, -1, 0.5, 10, 2},
        {"no video yet: duration 0", 0, 1, 60, 0, 0},
    };
    for (const auto& s : steps) EXPECT_DOUBLE_EQ(frameStepTarget(s.time, s.frames, s.fps, s.duration), s.expected) << s.name;

    EXPECT_EQ(scrubRangeEnd(0), 0.001);
    EXPECT_EQ(scrubRangeEnd(12.5), 12.5);

    EXPECT_EQ(speedLabel(1.0), "1\u00d7");
    EXPECT_EQ(speedLabel(1.5), "1.5\u00d7");
    EXPECT_EQ(speedLabel(1.25), "1.25\u00d7");
    EXPECT_EQ(speedEntryTitle(1.0), "Normal");
    EXPECT_EQ(speedEntryTitle(2.0), "2\u00d7");
    EXPECT_EQ(speedEntryIndex(1.5), std::optional<std::size_t>(3));
    EXPECT_EQ(speedEntryIndex(1.25), std::nullopt);
}

TEST(RegionBoxGeometry, CanvasPointsAndBoxesGoThroughTheTransportTransformBothWays) {
    const Size canvas{800, 450};
    // The box at the content's top-left quarter.
    const Rect view = boxToView({{0, 0.5}, {0.5, 0.5}}, kPadded, canvas);
    expectRect(view, {{0.25 * 800, (1 - 0.8) * 450}, {0.25 * 800, 0.3 * 450}});
    const std::optional<Point> back = viewToSource({view.minX(), view.minY()}, kPadded, canvas);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->x, 0, 1e-12);
    EXPECT_NEAR(back->y, 1, 1e-12);
    EXPECT_FALSE(viewToSource({1, 1}, AffineTransform::scale(0, 1), canvas));
    EXPECT_FALSE(viewToSource({1, 1}, kPadded, {0, 450}));
}

TEST(RegionBoxGeometry, DrawingMovingAndResizing) {
    const Size canvas{800, 450};
    // Drawn in either direction: the same box.
    const std::optional<Rect> down = drawnBox({300, 100}, {500, 300}, kPadded, canvas);
    const std::optional<Rect> up = drawnBox({500, 300}, {300, 100}, kPadded, canvas);
    ASSERT_TRUE(down && up);
    EXPECT_EQ(*down, *up);
    expectRect(*down, {{(300.0 / 800 - 0.25) / 0.5, ((1 - 300.0 / 450) - 0.2) / 0.6}, {0.5, (200.0 / 450) / 0.6}});
    // A click-sized drag still gives the smallest box; nothing through a flat transform.
    expectRect(*drawnBox({300, 100}, {300, 100}, kPadded, canvas), {{0.25, ((1 - 100.0 / 450) - 0.2) / 0.6}, {0.01, 0.01}});
    EXPECT_FALSE(drawnBox({300, 100}, {500, 300}, AffineTransform::scale(1, 0), canvas));

    const Rect box{{0.6, 0.2}, {0.3, 0.2}};
    // Moved against an edge it stops there with its size.
    expectRect(movedBox(box, {0.5, -0.5}), {{0.7, 0}, {0.3, 0.2}});
    expectRect(movedBox(box, translationToSourceDelta(40, -54, kPadded, canvas)), {{0.7, 0.4}, {0.3, 0.2}});
    // A zero scale moves nothing.
    EXPECT_EQ(translationToSourceDelta(40, 40, AffineTransform::scale(0, 1), canvas), (Point{0, 0}));
    EXPECT_EQ(translationToSourceDelta(40, 40, kPadded, {0, 0}), (Point{0, 0}));

    const struct {
        const char* name;
        Corner corner;
        Point delta;
        Rect expected;
    } resizes[] = {
        {"top-left up and left grows, bottom-right fixed", Corner::topLeft, {-0.1, 0.1}, {{0.5, 0.2}, {0.4, 0.3}}},
        {"top-left past bottom-right flips", Corner::topLeft, {0.4, -0.3}, {{0.9, 0.1}, {0.1, 0.1}}},
        {"bottom-right down to nothing: 0.01", Corner::bottomRight, {-0.3, 0.2}, {{0.6, 0.4}, {0.01, 0.01}}},
        {"top-right beyond the frame is cut", Corner::topRight, {0.5, 0.5}, {{0.6, 0.2}, {0.4, 0.7}}},
        {"bottom-left", Corner::bottomLeft, {-0.1, -0.1}, {{0.5, 0.1}, {0.4, 0.3}}},
    };
    for (const auto& r : resizes) {
        SCOPED_TRACE(r.name);
        expectRect(resizedBox(box, r.corner, r.delta), r.expected);
    }
}

TEST(CameraWindowGeometry, MovingResizingAndStepsStayWithinTheRenderersLimits) {
    const Size canvas{800, 450};   // shorter side 450: margin 11.25, sizes 45…225
    WebcamSettings camera;
    camera.size = 0.2;             // 90 × 90
    camera.customCenter = NormalizedPoint{0.5, 0.5};
    const Rect start = cameraWindow(camera, canvas);
    expectRect(start, {{355, 180}, {90, 90}});

    // Far past the right and top edges: one margin inside, and the stored centre is that one.
    const WebcamSettings moved = movedCamera(camera, start, 5000, -5000, canvas);
    const Rect clamped = cameraWindow(moved, canvas);
    EXPECT_NEAR(clamped.maxX(), 800 - 11.25, 1e-9);
    EXPECT_NEAR(clamped.maxY(), 450 - 11.25, 1e-9);
    ASSERT_TRUE(moved.customCenter);
    EXPECT_NEAR(moved.customCenter->x, clamped.midX() / 800, 1e-12);
    EXPECT_NEAR(moved.customCenter->y, clamped.midY() / 450, 1e-12);

    // Resizing: straight down enlarges too; the on-screen top-left stays; 10 % and 50 % hold.
    const WebcamSettings down = resizedCamera(camera, start, 0, 20, canvas);
    const Rect grown = cameraWindow(down, canvas);
    EXPECT_NEAR(grown.size.width, 100, 1e-9);
    EXPECT_NEAR(grown.minX(), start.minX(), 1e-9);
    EXPECT_NEAR(grown.maxY(), start.maxY(), 1e-9);
    EXPECT_NEAR(resizedCamera(camera, start, 4000, 4000, canvas).size, 0.5, 1e-12);
    EXPECT_NEAR(resizedCamera(camera, start, -4000, -4000, canvas).size, 0.1, 1e-12);
    WebcamSettings rounded = camera;
    rounded.shape = WebcamShape::roundedRectangle;   // k = 0.75
    const Rect roundedStart = cameraWindow(rounded, canvas);
    EXPECT_NEAR(cameraWindow(resizedCamera(rounded, roundedStart, 20, 15, canvas), canvas).size.width, 110, 1e-9);

    // Accessibility steps.
    const WebcamSettings up = nudgedCamera(camera, 0, kCameraNudgeStep, canvas);
    EXPECT_NEAR(cameraWindow(up, canvas).midY() - start.midY(), 0.02 * 450, 1e-9);
    const WebcamSettings atTop = nudgedCamera(moved, 0, kCameraNudgeStep, canvas);
    expectRect(cameraWindow(atTop, canvas), clamped);
    const struct {
        double size, delta, expected;
    } steps[] = {{0.49, 0.02, 0.5}, {0.5, 0.02, 0.5}, {0.11, -0.02, 0.1}, {0.1, -0.02, 0.1}, {kNaN, 0.02, 0.24}};
    for (const auto& s : steps) {
        camera.size = s.size;
        EXPECT_NEAR(steppedCameraSize(camera, s.delta).size, s.expected, 1e-12) << s.size;
    }
}

TEST(CameraWindowGeometry, StoredCentresOutsideTheFrameOrNotFiniteAreDrawnInside) {
    const Size canvas{800, 450};
    for (const NormalizedPoint centre : {NormalizedPoint{-3, 7}, NormalizedPoint{kNaN, 0.5}, NormalizedPoint{kInfinity, -kInfinity}}) {
        WebcamSettings camera;
        camera.customCenter = centre;
        const Rect window = cameraWindow(camera, canvas);
        EXPECT_GE(window.minX(), 11.25 - 1e-9);
        EXPECT_GE(window.minY(), 11.25 - 1e-9);
        EXPECT_LE(window.maxX(), 800 - 11.25 + 1e-9);
        EXPECT_LE(window.maxY(), 450 - 11.25 + 1e-9);
    }
}

TEST(SplitLine, RatioSnapClampAndLabels) {
    const struct {
        double y, height, ratio;
    } cases[] = {
        {48, 100, 0.48},   {49, 100, 0.5},  {51.9, 100, 0.5}, {52, 100, 0.52}, {62, 100, 0.62},
        {0, 100, 0.3},     {-500, 100, 0.3}, {100, 100, 0.7}, {900, 100, 0.7},
        {0.6, 0.5, 0.6},   // a canvas below 1 point divides by 1
        {kNaN, 100, 0.5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(splitRatioAt(c.y, c.height), c.ratio) << c.y << " of " << c.height;
    // No drag gives a ratio strictly between 0.48 and 0.52 but 0.5.
    for (double y = 40; y <= 60; y += 0.01) {
        const double r = splitRatioAt(y, 100);
        EXPECT_TRUE(r == 0.5 || r <= 0.48 || r >= 0.52) << y;
    }
    EXPECT_EQ(splitLabel(0.5), "50/50");
    EXPECT_EQ(splitLabel(0.62), "62%");
    EXPECT_EQ(splitLabel(0.625), "63%");
    EXPECT_EQ(splitPercent(0.3), 30);
}
