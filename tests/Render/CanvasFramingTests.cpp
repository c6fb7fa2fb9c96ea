#include "Render/CanvasComposition.h"
#include "Render/CanvasFraming.h"

#include <gtest/gtest.h>

using namespace vorlane;

namespace {

EvaluatedFrameState frame(double zoom, NormalizedPoint center, NormalizedPoint cursor = {0.5, 0.5},
                          bool cursorVisible = false) {
    EvaluatedFrameState state;
    state.transform.zoom = zoom;
    state.transform.center = center;
    state.cursor.position = cursor;
    state.cursor.visible = cursorVisible;
    return state;
}

RenderSettings canvas(CanvasContentMode mode, double padding = 0, double inset = 0) {
    RenderSettings settings;
    settings.canvasContentMode = mode;
    settings.padding = padding;
    settings.windowInset = inset;
    settings.webcam.isEnabled = false;
    return settings;
}

void expectMaps(const AffineTransform& map, Point from, Point to) {
    const Point mapped = map.apply(from);
    EXPECT_NEAR(mapped.x, to.x, 1e-9) << "from (" << from.x << ", " << from.y << ")";
    EXPECT_NEAR(mapped.y, to.y, 1e-9) << "from (" << from.x << ", " << from.y << ")";
}

}  // namespace

TEST(CanvasFraming, TrimsTheWindowInsetAndMovesTheCursorWithIt) {
    const auto framing = canvasFraming(frame(1, {0.5, 0.5}, {0, 1}), canvas(CanvasContentMode::fit, 0, 10),
                                       {1000, 800}, {1920, 1080});
    EXPECT_EQ(framing.sourceSize, (Size{980, 780}));
    EXPECT_NEAR(framing.cursor.x, -10.0 / 980, 1e-12);
    EXPECT_NEAR(framing.cursor.y, 790.0 / 780, 1e-12);

    // An inset that would leave no picture trims nothing, as the window-mode drawing does.
    const struct {
        double inset;
        Size trimmed;
    } cases[] = {{399, {202, 2}}, {400, {1000, 800}}, {600, {1000, 800}}, {1e9, {1000, 800}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inset);
        const auto huge = canvasFraming(frame(1, {0.5, 0.5}, {0.25, 0.75}), canvas(CanvasContentMode::fill, 0, c.inset),
                                        {1000, 800}, {1920, 1080});
        EXPECT_EQ(huge.sourceSize, c.trimmed);
        if (c.trimmed == Size{1000, 800}) {
            EXPECT_EQ(huge.cursor, (NormalizedPoint{0.25, 0.75}));
        }
    }
}

TEST(CanvasFraming, AFilledCanvasKeepsTheCursorAndTheWindowInside) {
    // Output and source of one shape, zoom 2: a quarter of the width on each side of the centre is visible.
    const struct { const char* name; CanvasContentMode mode; double centerX; double cursorX; bool visible; double expected; } cases[] = {
        {"the cursor within the middle half pulls nothing", CanvasContentMode::fill, 0.5, 0.6, true, 0.5},
        {"a cursor at 0.8 pulls the centre to within 0.125 of it", CanvasContentMode::fill, 0.5, 0.8, true, 0.675},
        {"a cursor at 0.9 would pull it to 0.775; the source edge holds it at 0.75", CanvasContentMode::fill, 0.5, 0.9,
         true, 0.75},
        {"a hidden cursor pulls nothing", CanvasContentMode::fill, 0.5, 0.9, false, 0.5},
        {"the edge holds even without a cursor", CanvasContentMode::fill, 0.1, 0.5, false, 0.25},
        {"fit leaves the centre as evaluated", CanvasContentMode::fit, 0.1, 0.9, true, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto framing = canvasFraming(frame(2, {c.centerX, 0.5}, {c.cursorX, 0.5}, c.visible), canvas(c.mode),
                                           {1920, 1080}, {1280, 720});
        EXPECT_NEAR(framing.transform.center.x, c.expected, 1e-12);
        EXPECT_EQ(framing.transform.zoom, 2);
    }
}

TEST(CanvasFraming, KeepsTheStatesMotionAndNeverZoomsOut) {
    auto state = frame(0.5, {1.3, -0.2});
    state.transform.panVelocity = 0.4;
    state.transform.panDirection = 1.2;
    const auto framing = canvasFraming(state, canvas(CanvasContentMode::fit), {1000, 800}, {1000, 800});
    EXPECT_EQ(framing.transform, (TransformState{1, {1, 0}, 0, 0.4, 1.2}));
}

TEST(SourceToOutputTransform, ScreenRecordings) {
    const Size size{1920, 1080};
    const struct { const char* name; double zoom; NormalizedPoint center; Point from, to; } cases[] = {
        {"identity maps every point to itself", 1, {0.5, 0.5}, {0.3, 0.7}, {0.3, 0.7}},
        {"zoom 2 centred: a quarter maps to the corner", 2, {0.5, 0.5}, {0.25, 0.25}, {0, 0}},
        {"zoom 2 centred: three quarters map to the far corner", 2, {0.5, 0.5}, {0.75, 0.75}, {1, 1}},
        {"a crop held at the left edge", 2, {0.1, 0.5}, {0, 0.25}, {0, 0}},
        {"a crop held at the right edge", 2, {0.95, 0.5}, {1, 0.75}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectMaps(sourceToOutputTransform(frame(c.zoom, c.center), {size, size, false, nullptr}), c.from, c.to);
    }
    // An identity camera onto a smaller output is still the identity in normalised units.
    EXPECT_EQ(sourceToOutputTransform(frame(1, {0.5, 0.5}), {size, {1280, 720}, false, nullptr}),
              AffineTransform::identity());
}

TEST(SourceToOutputTransform, NoOutputNoMap) {
    const RenderSettings settings = canvas(CanvasContentMode::fit, 40);
    for (const Size output : {Size{0, 0}, Size{1920, 0}, Size{-5, 1080}}) {
        EXPECT_EQ(sourceToOutputTransform(frame(2, {0.3, 0.3}), {{1920, 1080}, output, true, &settings}),
                  AffineTransform::identity());
    }
}

TEST(SourceToOutputTransform, WindowRecordingsOnTheCanvas) {
    const struct {
        const char* name;
        RenderSettings settings;
        Size source, output;
        double zoom;
        NormalizedPoint center;
        std::vector<std::pair<Point, Point>> points;
    } cases[] = {
        {"fit: a wide source letterboxed on a square canvas", canvas(CanvasContentMode::fit), {1000, 500}, {1000, 1000},
         1, {0.5, 0.5}, {{{0, 0}, {0, 0.25}}, {{1, 1}, {1, 0.75}}}},
        {"fit with padding", canvas(CanvasContentMode::fit, 100), {1000, 500}, {1000, 1000}, 1, {0.5, 0.5},
         {{{0, 0}, {0.1, 0.3}}, {{1, 1}, {0.9, 0.7}}}},
        {"fit zoomed twice", canvas(CanvasContentMode::fit), {1000, 500}, {1000, 1000}, 2, {0.5, 0.5},
         {{{0.25, 0.25}, {0, 0.25}}, {{0.5, 0.5}, {0.5, 0.5}}}},
        {"fill: the source covers the canvas", canvas(CanvasContentMode::fill), {1000, 500}, {1000, 1000}, 1, {0.5, 0.5},
         {{{0.25, 0}, {0, 0}}, {{0.75, 1}, {1, 1}}}},
        {"an inset of 10 trims the edges first", canvas(CanvasContentMode::fit, 0, 10), {1020, 520}, {1000, 500}, 1,
         {0.5, 0.5}, {{{10.0 / 1020, 10.0 / 520}, {0, 0}}, {{1010.0 / 1020, 510.0 / 520}, {1, 1}}}},
        {"an inset past half the frame trims nothing", canvas(CanvasContentMode::fit, 0, 1e6), {1000, 500},
         {1000, 1000}, 1, {0.5, 0.5}, {{{0, 0}, {0, 0.25}}, {{1, 1}, {1, 0.75}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto map = sourceToOutputTransform(frame(c.zoom, c.center), {c.source, c.output, true, &c.settings});
        for (const auto& [from, to] : c.points) expectMaps(map, from, to);
    }
}

TEST(SourceToOutputTransform, ASplitLayoutMapsIntoTheScreenPartOnly) {
    RenderSettings settings = canvas(CanvasContentMode::fit, 60);
    settings.webcam.isEnabled = true;
    settings.webcam.layout = WebcamLayout::splitTopBottom;
    settings.webcam.cameraFirst = true;
    settings.webcam.splitRatio = 0.5;
    settings.webcam.screenContentMode = CanvasContentMode::fill;
    const Size output{1080, 1920};
    const Size source{1920, 1080};
    ASSERT_TRUE(WebcamGeometry::usesSplitLayout(settings.webcam, output));

    const auto map = sourceToOutputTransform(frame(1, {0.5, 0.5}), {source, output, false, &settings});
    // The screen part is the bottom half, 1080 × 960, filled (padding dropped): the source is drawn
    // 1080 / 1920 × 16/9 wide, centred, so only its middle shows.
    const double drawnWidth = 960.0 * 1920 / 1080;   // height 960 covers the part; width follows
    const double left = (1080 - drawnWidth) / 2;
    expectMaps(map, {0, 0}, {left / 1080, 0});
    expectMaps(map, {1, 1}, {(left + drawnWidth) / 1080, 0.5});
    expectMaps(map, {0.5, 0.5}, {0.5, 0.25});

    // With the camera below, the screen takes the top half instead.
    settings.webcam.cameraFirst = false;
    expectMaps(sourceToOutputTransform(frame(1, {0.5, 0.5}), {source, output, false, &settings}), {0.5, 0.5}, {0.5, 0.75});
}

TEST(CanvasFraming, ComposesOnACanvasForWindowsAndShapedCanvases) {
    RenderSettings settings;
    EXPECT_FALSE(composesOnCanvas(false, nullptr));
    EXPECT_FALSE(composesOnCanvas(false, &settings));
    EXPECT_TRUE(composesOnCanvas(true, nullptr));
    settings.canvasAspect = CanvasAspect::portrait;
    EXPECT_TRUE(composesOnCanvas(false, &settings));
}
