#include "Render/FrameEvaluator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace vorlane;

namespace {

constexpr double kTolerance = 1e-9;

// Builds an evaluator from the tracks and pointer data a test sets up.
struct Scene {
    std::vector<AnySegmentTrack> tracks;
    std::vector<RenderMousePosition> raw;
    std::vector<RenderMousePosition> smoothed;
    std::vector<RenderMouseButtonEvent> buttons;
    double frameRate = 30;
    bool windowMode = false;
    std::shared_ptr<const SpringSimulationCache> springCache;

    Scene& camera(std::vector<CameraSegment> segments, bool enabled = true) {
        tracks.push_back(AnySegmentTrack::camera(CameraTrack{Uuid::random(), "Camera", enabled, std::move(segments)}));
        return *this;
    }
    Scene& cursor(std::vector<CursorSegment> segments, double scale = 2.5, bool smooth = true, bool enabled = true) {
        tracks.push_back(AnySegmentTrack::cursor(
            CursorTrackV2{Uuid::random(), "Cursor", enabled, smooth, {}, scale, std::move(segments)}));
        return *this;
    }
    Scene& keystrokes(std::vector<KeystrokeSegment> segments) {
        tracks.push_back(AnySegmentTrack::keystroke(KeystrokeTrackV2{Uuid::random(), "Keys", true, std::move(segments)}));
        return *this;
    }
    Scene& regions(TrackType kind, std::vector<RegionSegment> segments, bool enabled = true) {
        RegionTrack track{Uuid::random(), "Regions", enabled, std::move(segments), kind};
        tracks.push_back(kind == TrackType::mask ? AnySegmentTrack::mask(std::move(track))
                                                 : AnySegmentTrack::highlight(std::move(track)));
        return *this;
    }
    Scene& captions(std::vector<CaptionSegment> segments, CaptionLanguage language = CaptionLanguage::english) {
        tracks.push_back(AnySegmentTrack::captions(
            CaptionTrack{Uuid::random(), "Captions", true, language, std::move(segments)}));
        return *this;
    }

    std::unique_ptr<FrameEvaluator> build() const {
        return std::make_unique<FrameEvaluator>(
            Timeline(tracks, 60), std::make_shared<const std::vector<RenderMousePosition>>(raw),
            std::make_shared<const std::vector<RenderMousePosition>>(smoothed),
            std::make_shared<const std::vector<RenderMouseButtonEvent>>(buttons), frameRate, 2.0, Size{3840, 2160},
            windowMode, springCache);
    }
};

CameraSegment continuous(double start, double end, std::vector<TimedTransform> samples) {
    return {Uuid::random(), start, end, CameraSegmentKind::continuous(std::move(samples))};
}
CameraSegment manual(double start, double end, TransformValue from, TransformValue to) {
    return {Uuid::random(), start, end, CameraSegmentKind::manual(from, to)};
}
RegionSegment region(double start, double end, RegionStyle style) {
    return {Uuid::random(), start, end, {Rect{{0.1, 0.2}, {0.3, 0.4}}}, style, 0.7};
}
KeystrokeSegment keystroke(std::string text, double start, double end, double fadeIn = 0, double fadeOut = 0) {
    return {Uuid::random(), start, end, std::move(text), {0.5, 0.95}, fadeIn, fadeOut};
}
CaptionSegment caption(double start, double end, std::string english, std::string hinglish = "namaste") {
    return {Uuid::random(), start, end, std::move(hinglish), std::move(english)};
}
RenderMousePosition sample(double time, double x, double y) { return {time, {x, y}, 0}; }

void expectTransform(const TransformState& actual, const TransformState& expected) {
    EXPECT_NEAR(actual.zoom, expected.zoom, kTolerance);
    EXPECT_NEAR(actual.center.x, expected.center.x, kTolerance);
    EXPECT_NEAR(actual.center.y, expected.center.y, kTolerance);
    EXPECT_NEAR(actual.zoomVelocity, expected.zoomVelocity, kTolerance);
    EXPECT_NEAR(actual.panVelocity, expected.panVelocity, kTolerance);
    EXPECT_NEAR(actual.panDirection, expected.panDirection, kTolerance);
}

}  // namespace

// ---- the frame as a whole ------------------------------------------------------------------------

TEST(FrameEvaluator, AFrameWithoutEnabledTracksShowsTheSourceAsItIs) {
    Scene scene;
    scene.smoothed = {sample(0, 0.2, 0.2), sample(1, 0.8, 0.8)};
    scene.buttons = {{0.5, true, ClickType::left}};
    scene.camera({continuous(0, 10, {{0, {2, {0.3, 0.3}}}})}, /*enabled=*/false);
    scene.cursor({}, 2.5, true, /*enabled=*/false);
    scene.regions(TrackType::mask, {region(0, 10, RegionStyle::blur)}, /*enabled=*/false);
    for (const Scene& s : {Scene{}, scene}) {
        const auto state = s.build()->evaluate(1.0);
        EXPECT_EQ(state.time, 1.0);
        EXPECT_TRUE(state.transform.isIdentity());
        EXPECT_EQ(state.cursor, CursorState::hidden());
        EXPECT_FALSE(state.cursor.visible);
        EXPECT_TRUE(state.keystrokes.empty());
        EXPECT_TRUE(state.regions.empty());
        EXPECT_FALSE(state.caption.has_value());
    }
}

TEST(FrameEvaluator, ListsHighlightRegionsBeforeMaskRegions) {
    Scene scene;
    scene.regions(TrackType::mask, {region(0, 5, RegionStyle::pixelate)});
    scene.regions(TrackType::highlight, {region(0, 5, RegionStyle::dim)});
    const auto state = scene.build()->evaluate(2);
    ASSERT_EQ(state.regions.size(), 2u);
    EXPECT_EQ(state.regions[0].style, RegionStyle::dim);
    EXPECT_EQ(state.regions[1].style, RegionStyle::pixelate);
    EXPECT_EQ(state.regions[1].boxes, (std::vector<Rect>{Rect{{0.1, 0.2}, {0.3, 0.4}}}));
    EXPECT_EQ(state.regions[1].strength, 0.7);
}

TEST(TransformState, AMovingCameraIsNotTheIdentityEvenUnzoomed) {
    TransformState moving;
    moving.panVelocity = 0.1;
    EXPECT_TRUE(TransformState().isIdentity());
    EXPECT_FALSE(moving.isIdentity());
}

// ---- camera ----------------------------------------------------------------------------------

TEST(FrameEvaluatorCamera, ContinuousPaths) {
    const TimedTransform a{1, {2, {0.3, 0.4}}};
    const TimedTransform b{2, {3, {0.6, 0.8}}};
    const std::vector<TimedTransform> two = {a, b};
    const double pan = std::hypot(0.3, 0.4);   // 0.5 per second between a and b
    const struct {
        const char* name;
        std::vector<TimedTransform> samples;
        double t;
        TransformState expected;
    } cases[] = {
        {"one sample: its values, no motion", {a}, 0.2, {2, {0.3, 0.4}, 0, 0, 0}},
        {"one sample, later", {a}, 4.5, {2, {0.3, 0.4}, 0, 0, 0}},
        {"before the first: velocities toward the second", two, 0.5, {2, {0.3, 0.4}, 1, pan, std::atan2(0.4, 0.3)}},
        {"after the last: velocities toward the one before", two, 3, {3, {0.6, 0.8}, 1, pan, std::atan2(-0.4, -0.3)}},
        {"halfway", two, 1.5, {2.5, {0.45, 0.6}, 1, pan, std::atan2(0.4, 0.3)}},
        {"two samples at one time", {{1, {2, {0.3, 0.4}}}, {1, {3, {0.6, 0.8}}}}, 0.5, {2, {0.3, 0.4}, 0, 0, 0}},
        {"a crop stays inside the source", {{0, {2, {0.9, 0.1}}}}, 1, {2, {0.75, 0.25}, 0, 0, 0}},
        {"zoom below 1 counts as 1", {{0, {0.5, {0.2, 0.5}}}}, 1, {1, {0.2, 0.5}, 0, 0, 0}},
        {"centre beyond the frame is clamped", {{0, {1, {1.4, -0.2}}}}, 1, {1, {1, 0}, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.camera({continuous(0, 10, c.samples)});
        expectTransform(scene.build()->evaluateTransform(c.t), c.expected);
    }
}

TEST(FrameEvaluatorCamera, NoSegmentMeansNoZoom) {
    Scene scene;
    scene.camera({continuous(0, 1, {{0, {2, {0.5, 0.5}}}}), continuous(2, 3, {{2, {2, {0.5, 0.5}}}}),
                  continuous(4, 5, {})});
    const auto evaluator = scene.build();
    EXPECT_EQ(evaluator->evaluateTransform(0.5).zoom, 2);
    EXPECT_TRUE(evaluator->evaluateTransform(1.5).isIdentity());    // between segments
    EXPECT_TRUE(evaluator->evaluateTransform(1.0).isIdentity());    // a segment ends before its end time
    EXPECT_TRUE(evaluator->evaluateTransform(4.5).isIdentity());    // a path without samples
    EXPECT_TRUE(evaluator->evaluateTransform(-1).isIdentity());
}

TEST(FrameEvaluatorCamera, TheFirstSegmentInTrackOrderWins) {
    Scene scene;
    scene.camera({continuous(2, 6, {{0, {3, {0.5, 0.5}}}}), continuous(0, 4, {{0, {2, {0.5, 0.5}}}})});
    const auto evaluator = scene.build();
    EXPECT_EQ(evaluator->evaluateTransform(1).zoom, 2);
    EXPECT_EQ(evaluator->evaluateTransform(3).zoom, 3);
    EXPECT_EQ(evaluator->evaluateTransform(5).zoom, 3);
}

TEST(FrameEvaluatorCamera, ManualEase) {
    const TransformValue from{1, {0.5, 0.5}};
    const TransformValue to{2, {0.9, 0.9}};
    const double move = std::hypot(0.4, 0.4);
    const double up = std::atan2(0.4, 0.4);
    const struct {
        const char* name;
        double start, end, t;
        bool windowMode;
        TransformState expected;
    } cases[] = {
        // p = 0.5: ease 0.5, slope 2.
        {"halfway: the crop holds the centre", 0, 2, 1, false, {1.5, {2.0 / 3, 2.0 / 3}, 1.0, move, up}},
        {"a quarter in", 0, 2, 0.5, false, {1.125, {0.55, 0.55}, 0.5, move * 0.5, up}},
        {"three quarters in: the crop holds the centre", 0, 2, 1.5, false,
         {1.875, {1 - 0.5 / 1.875, 1 - 0.5 / 1.875}, 0.5, move * 0.5, up}},
        {"near the end the centre is held at 0.75", 0, 2, 1.999999, false, {2, {0.75, 0.75}, 0, 0, up}},
        // Window mode: the zoomed content moves linearly, (z0·c0 + e·(z1·c1 − z0·c0)) / zoom.
        {"window mode is not held inside the crop", 0, 2, 1.5, true,
         {1.875, {(0.5 + 0.875 * (1.8 - 0.5)) / 1.875, (0.5 + 0.875 * (1.8 - 0.5)) / 1.875}, 0.5, move * 0.5, up}},
        {"a segment shorter than 1 ms eases over 1 ms", 1, 1.0002, 1.0001, false,
         {1.02, {0.508, 0.508}, 0.4 / 0.001, move * 0.4 / 0.001, up}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.windowMode = c.windowMode;
        scene.camera({manual(c.start, c.end, from, to)});
        const auto state = scene.build()->evaluateTransform(c.t);
        if (std::string(c.name).starts_with("near the end")) {
            EXPECT_NEAR(state.zoom, 2, 1e-6);
            EXPECT_NEAR(state.center.x, 0.75, 1e-6);
            EXPECT_LE(state.center.x, 0.75);
        } else {
            expectTransform(state, c.expected);
        }
    }
}

TEST(FrameEvaluatorCamera, ManualSegmentsFollowTheSpringCacheWhenItHoldsTheirPath) {
    const auto segment = manual(0, 2, {1, {0.5, 0.5}}, {2, {0.6, 0.6}});
    auto cache = std::make_shared<SpringSimulationCache>();
    Scene scene;
    scene.camera({segment});
    scene.springCache = cache;
    const auto evaluator = scene.build();
    const auto eased = evaluator->evaluateTransform(1);
    EXPECT_NEAR(eased.zoom, 1.5, kTolerance);

    // The editor publishes a simulated path: every later evaluation reads it.
    const CameraSegment simulated{segment.id, 0, 2, CameraSegmentKind::continuous({{0, {1.2, {0.5, 0.5}}}, {2, {1.6, {0.5, 0.5}}}})};
    cache->populate(std::vector{segment}, std::vector{simulated});
    EXPECT_TRUE(cache->isValid());
    EXPECT_NEAR(evaluator->evaluateTransform(1).zoom, 1.4, kTolerance);

    // An empty cached path falls back to the ease; so does an emptied cache.
    const CameraSegment emptyPath{segment.id, 0, 2, CameraSegmentKind::continuous({})};
    cache->populate(std::vector{segment}, std::vector{emptyPath});
    EXPECT_NEAR(evaluator->evaluateTransform(1).zoom, 1.5, kTolerance);
    cache->invalidate();
    EXPECT_FALSE(cache->isValid());
    EXPECT_NEAR(evaluator->evaluateTransform(1).zoom, 1.5, kTolerance);
}

TEST(SpringSimulationCache, KeepsTheSimulatedPathsOfManualSegmentsOnly) {
    const auto manualSegment = manual(0, 1, {1, {0.5, 0.5}}, {2, {0.5, 0.5}});
    const auto continuousSegment = continuous(1, 2, {{1, {2, {0.5, 0.5}}}});
    const std::vector<TimedTransform> path = {{0, {1.1, {0.5, 0.5}}}, {1, {1.9, {0.5, 0.5}}}};
    const std::vector<TimedTransform> other = {{1, {1.5, {0.5, 0.5}}}};
    SpringSimulationCache cache;
    EXPECT_FALSE(cache.isValid());
    cache.populate(std::vector{manualSegment, continuousSegment},
                   std::vector{CameraSegment{manualSegment.id, 0, 1, CameraSegmentKind::continuous(path)},
                               CameraSegment{continuousSegment.id, 1, 2, CameraSegmentKind::continuous(other)},
                               CameraSegment{Uuid::random(), 2, 3, CameraSegmentKind::continuous(other)}});
    EXPECT_EQ(cache.transforms(manualSegment.id), path);
    EXPECT_EQ(cache.transforms(continuousSegment.id), std::nullopt);
    EXPECT_EQ(cache.snapshot()->paths.size(), 1u);
}

// ---- cursor ----------------------------------------------------------------------------------

TEST(FrameEvaluatorCursor, StyleScaleAndVisibilityComeFromTheTrack) {
    CursorSegment hidden{Uuid::random(), 2, 4, CursorStyle::iBeam, false};
    hidden.scale = 9;   // a segment's own scale does not enter
    CursorSegment pointer{Uuid::random(), 5, 6, CursorStyle::pointer, true};
    const struct { const char* name; double trackScale; double t; CursorStyle style; bool visible; double scale; } cases[] = {
        {"between segments: a visible arrow", 2.5, 1, CursorStyle::arrow, true, 2.5},
        {"inside a hidden segment", 2.5, 3, CursorStyle::iBeam, false, 2.5},
        {"inside a pointer segment", 1.5, 5.5, CursorStyle::pointer, true, 1.5},
        {"a tiny track scale counts as 0.5", 0.3, 1, CursorStyle::arrow, true, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.cursor({hidden, pointer}, c.trackScale);
        const auto state = scene.build()->evaluateCursor(c.t);
        EXPECT_EQ(state.style, c.style);
        EXPECT_EQ(state.visible, c.visible);
        EXPECT_EQ(state.scale, c.scale);
        EXPECT_EQ(state.clickScaleModifier, 1);
        EXPECT_FALSE(state.isClicking);
    }
}

TEST(FrameEvaluatorCursor, FollowsACardinalSplineThroughTheSamples) {
    Scene scene;
    scene.cursor({});
    scene.smoothed = {sample(0, 0, 0.5), sample(1, 0.1, 0.5), sample(2, 0.4, 0.5), sample(3, 0.9, 0.5),
                      sample(4, 0.7, 0.5)};
    const auto evaluator = scene.build();
    const struct { double t; double x; } cases[] = {
        {0, 0}, {1, 0.1}, {2, 0.4}, {3, 0.9},   // at each sample's time but the last: the sample
        {1.5, 0.24},   // 0.1 + 0.5·0.2·0.4 + 0.25·0.58 + 0.125·(−0.36), tangents 0.2 × the chord
        {3.5, 0.9}, {4, 0.9}, {99, 0.9},       // from the second-to-last sample on, it rests there
        {-5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(evaluator->evaluateCursor(c.t).position.x, c.x, kTolerance);
    }
}

TEST(FrameEvaluatorCursor, ChoosesAndReadsThePointerPath) {
    const std::vector<RenderMousePosition> raw = {sample(0, 0.1, 0.1), sample(1, 0.3, 0.3)};
    const std::vector<RenderMousePosition> smoothed = {sample(0, 0.6, 0.6), sample(1, 0.8, 0.8)};
    const struct {
        const char* name;
        std::optional<bool> smoothTrack;   // none: no cursor track at all
        std::vector<RenderMousePosition> raw, smoothed;
        double t;
        NormalizedPoint expected;
    } cases[] = {
        {"smooth cursor on", true, raw, smoothed, 0, {0.6, 0.6}},
        {"smooth cursor off", false, raw, smoothed, 0, {0.1, 0.1}},
        {"no cursor track reads the smoothed path", std::nullopt, raw, smoothed, 0, {0.6, 0.6}},
        {"one sample pins the cursor", true, {}, {sample(5, 0.2, 0.7)}, 100, {0.2, 0.7}},
        {"no samples: the centre", true, {}, {}, 3, {0.5, 0.5}},
        {"two samples span the whole time", true, {}, {sample(0, 0, 0), sample(2, 1, 1)}, 1, {0.5, 0.5}},
        {"three samples: one piece over the whole time", true, {}, {sample(0, 0, 0), sample(1, 0.4, 0.4), sample(2, 1, 1)},
         2, {0.4, 0.4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        if (c.smoothTrack) scene.cursor({}, 2.5, *c.smoothTrack);
        scene.raw = c.raw;
        scene.smoothed = c.smoothed;
        const auto position = scene.build()->interpolateMousePosition(c.t);
        EXPECT_NEAR(position.x, c.expected.x, kTolerance);
        EXPECT_NEAR(position.y, c.expected.y, kTolerance);
    }
}

TEST(FrameEvaluatorCursor, APointerOutsideTheCaptureIsDrawnAtTheEdge) {
    Scene scene;
    scene.cursor({});
    scene.smoothed = {sample(0, -0.3, 1.6)};
    EXPECT_EQ(scene.build()->evaluateCursor(0).position, (NormalizedPoint{0, 1}));
}

TEST(FrameEvaluatorCursor, ClickStateAndScaleWithTheBuiltInFeedback) {
    Scene scene;
    scene.cursor({});
    scene.buttons = {{1.0, true, ClickType::left},  {1.5, false, ClickType::left}, {3.0, true, ClickType::right},
                     {3.05, true, ClickType::left}, {3.5, false, ClickType::left}, {3.6, false, ClickType::right},
                     {5.0, true, ClickType::left},  {5.04, false, ClickType::left}};
    const auto evaluator = scene.build();
    const auto spring = EasingCurve::spring(0.92, 0.25);
    const struct { const char* name; double t; bool clicking; std::optional<ClickType> type; double scale; } cases[] = {
        {"before any press", 0.5, false, std::nullopt, 1},
        {"pressed", 1.0, true, ClickType::left, 1},
        {"0.05 s after the press: eased halfway", 1.05, true, ClickType::left, 1 - 0.25 * 0.75},
        {"from 0.1 s the full press scale", 1.1, true, ClickType::left, 0.75},
        {"held", 1.4, true, ClickType::left, 0.75},
        {"springing back after the release", 1.6, false, std::nullopt,
         0.75 + 0.25 * spring.applyUnclamped(0.4, 0.25)},
        {"0.25 s after the release: full size", 1.75, false, std::nullopt, 1},
        {"right held alone", 3.02, true, ClickType::right, 1 - 0.25 * (1 - 0.8 * 0.8)},
        {"both held: left is reported", 3.3, true, ClickType::left, 0.75},
        {"a short click springs back from the press scale", 5.1, false, std::nullopt,
         0.75 + 0.25 * spring.applyUnclamped(0.24, 0.25)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto state = evaluator->evaluateCursor(c.t);
        EXPECT_EQ(state.isClicking, c.clicking);
        EXPECT_EQ(state.clickType, c.type);
        EXPECT_NEAR(state.clickScaleModifier, c.scale, 1e-9);
    }
}

TEST(FrameEvaluatorCursor, ClickFeedbackOfTheActiveSegment) {
    CursorSegment instant{Uuid::random(), 0, 10};
    instant.clickFeedback.mouseDownDuration = 0;
    instant.clickFeedback.mouseDownScale = 0.5;
    CursorSegment tiny{Uuid::random(), 10, 20};
    tiny.clickFeedback.mouseDownScale = 0.02;
    Scene scene;
    scene.cursor({instant, tiny});
    scene.buttons = {{1.0, true, ClickType::left}};
    const auto evaluator = scene.build();
    EXPECT_EQ(evaluator->evaluateCursor(1.0).clickScaleModifier, 0.5);   // no ease with a zero duration
    EXPECT_EQ(evaluator->evaluateCursor(12).clickScaleModifier, 0.1);    // 0.02, but never below 0.1
}

TEST(FrameEvaluatorCursor, TheStrongerButtonEffectWins) {
    Scene scene;
    scene.cursor({});
    scene.buttons = {{1.0, true, ClickType::left}, {1.5, false, ClickType::left}, {1.6, true, ClickType::right},
                     {2.0, false, ClickType::right}};
    const auto evaluator = scene.build();
    const ClickFeedbackConfig config;
    const double left = evaluator->computeScaleForButton(ClickType::left, 1.62, config);
    const double right = evaluator->computeScaleForButton(ClickType::right, 1.62, config);
    ASSERT_LT(std::abs(left - 1), std::abs(right - 1));
    EXPECT_EQ(evaluator->computeClickScaleModifier(1.62), right);
    // A release of a button never pressed leaves it at full size.
    Scene releaseOnly;
    releaseOnly.cursor({});
    releaseOnly.buttons = {{1.0, false, ClickType::right}};
    EXPECT_EQ(releaseOnly.build()->evaluateCursor(1.1).clickScaleModifier, 1);
}

// ---- keystrokes, regions, captions -----------------------------------------------------------

TEST(FrameEvaluatorOverlays, KeystrokeFadesAndProgress) {
    const struct { const char* name; KeystrokeSegment segment; double t; double opacity; double progress; } cases[] = {
        {"a fade-in longer than the segment never completes", keystroke("⌘C", 1, 1.3, 0.5, 0.2), 1.29, 0.58, 0.29 / 0.3},
        {"no fades: fully shown at the start", keystroke("⌘V", 1, 2), 1, 1, 0},
        {"no fades: fully shown to the end", keystroke("⌘V", 1, 2), 1.999, 1, 0.999},
        {"fading in", keystroke("A", 0, 2, 0.2, 0.4), 0.05, 0.25, 0.025},
        {"fading out", keystroke("A", 0, 2, 0.2, 0.4), 1.9, 0.25, 0.95},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.keystrokes({c.segment});
        const auto keys = scene.build()->evaluateKeystrokes(c.t);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].displayText, c.segment.displayText);
        EXPECT_EQ(keys[0].position, (NormalizedPoint{0.5, 0.95}));
        EXPECT_NEAR(keys[0].opacity, c.opacity, 1e-9);
        EXPECT_NEAR(keys[0].progress, c.progress, 1e-9);
    }
}

TEST(FrameEvaluatorOverlays, OverlappingKeystrokesAllShowInTrackOrder) {
    Scene scene;
    scene.keystrokes({keystroke("second", 1, 3), keystroke("first", 0, 2), keystroke("later", 2.5, 4)});
    const auto keys = scene.build()->evaluateKeystrokes(1.5);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].displayText, "second");
    EXPECT_EQ(keys[1].displayText, "first");
}

TEST(FrameEvaluatorOverlays, RegionLeadInAndFades) {
    const double lead = 1.0 / 30;
    const struct { const char* name; TrackType kind; RegionSegment segment; double t; std::optional<double> opacity; } cases[] = {
        {"a mask shows one recorded frame early", TrackType::mask, region(2, 3, RegionStyle::blur), 2 - lead, 1.0},
        {"but no earlier", TrackType::mask, region(2, 3, RegionStyle::blur), 2 - lead - 1e-6, std::nullopt},
        {"a dimming mask is invisible in its lead-in frame", TrackType::mask, region(2, 3, RegionStyle::dim), 2 - lead, 0.0},
        {"a highlight has no lead-in", TrackType::highlight, region(2, 3, RegionStyle::dim), 2 - lead, std::nullopt},
        {"a 1 s dim region is half faded in after 0.125 s", TrackType::highlight, region(2, 3, RegionStyle::dim), 2.125, 0.5},
        {"and half faded out 0.125 s before its end", TrackType::highlight, region(2, 3, RegionStyle::blurOutside), 2.875, 0.5},
        {"a 2 s dim region fades over 0.3 s", TrackType::highlight, region(2, 4, RegionStyle::dim), 2.15, 0.5},
        {"and is fully shown after 0.3 s", TrackType::highlight, region(2, 4, RegionStyle::dim), 2.3, 1.0},
        {"blend, blur and pixelate never fade", TrackType::highlight, region(2, 4, RegionStyle::blend), 2.01, 1.0},
        {"a region ends before its end time", TrackType::mask, region(2, 3, RegionStyle::blur), 3, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.frameRate = 30;
        scene.regions(c.kind, {c.segment});
        const auto regions = scene.build()->evaluate(c.t).regions;
        ASSERT_EQ(regions.size(), c.opacity ? 1u : 0u);
        if (c.opacity) {
            EXPECT_NEAR(regions[0].opacity, *c.opacity, 1e-9);
        }
    }
}

TEST(FrameEvaluatorOverlays, CaptionFades) {
    const struct { const char* name; double start, end, t; double opacity; } cases[] = {
        {"0.2 s: halfway into the fade-in", 0, 0.2, 0.05, 0.5},
        {"0.2 s: no plateau at its middle", 0, 0.2, 0.1, 1},
        {"0.2 s: halfway out", 0, 0.2, 0.15, 0.5},
        {"2 s: fades in over 0.12 s", 0, 2, 0.06, 0.5},
        {"2 s: fully shown", 0, 2, 1, 1},
        {"2 s: fades out over 0.12 s", 0, 2, 1.97, 0.25},
        {"at its start", 5, 7, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.captions({caption(c.start, c.end, "Hello")});
        const auto shown = scene.build()->evaluateCaption(c.t);
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->text, "Hello");
        EXPECT_NEAR(shown->opacity, c.opacity, 1e-9);
    }
}

TEST(FrameEvaluatorOverlays, CaptionTextFollowsTheLanguageAndIsTrimmed) {
    const std::vector<CaptionSegment> segments = {caption(0, 2, " \n Hello\u00A0there\t\u3000", "\u2003Namaste dosto \n"),
                                                  caption(3, 5, "   ", "   "), caption(4, 6, "hidden", "hidden")};
    Scene english;
    english.captions(segments, CaptionLanguage::english);
    Scene hinglish;
    hinglish.captions(segments, CaptionLanguage::hinglish);
    EXPECT_EQ(english.build()->evaluateCaption(1)->text, "Hello\u00A0there");
    EXPECT_EQ(hinglish.build()->evaluateCaption(1)->text, "Namaste dosto");
    // Blank text hides the caption for the whole segment, even where another one overlaps it.
    EXPECT_FALSE(english.build()->evaluateCaption(4.5).has_value());
    EXPECT_EQ(english.build()->evaluateCaption(5.5)->text, "hidden");
    EXPECT_FALSE(english.build()->evaluateCaption(2.5).has_value());
}

TEST(FrameEvaluatorCamera, EvaluationsReadOneSnapshotWhileTheEditorRepublishesTheCache) {
    const auto segment = manual(0, 2, {1, {0.5, 0.5}}, {2, {0.5, 0.5}});
    auto cache = std::make_shared<SpringSimulationCache>();
    Scene scene;
    scene.camera({segment});
    scene.springCache = cache;
    const auto evaluator = scene.build();
    const CameraSegment low{segment.id, 0, 2, CameraSegmentKind::continuous({{0, {1.25, {0.5, 0.5}}}})};
    const CameraSegment high{segment.id, 0, 2, CameraSegmentKind::continuous({{0, {1.75, {0.5, 0.5}}}})};

    std::atomic<bool> done = false;
    std::thread reader([&] {
        while (!done) {
            const double zoom = evaluator->evaluate(1).transform.zoom;
            ASSERT_TRUE(zoom == 1.5 || zoom == 1.25 || zoom == 1.75) << zoom;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        cache->populate(std::vector{segment}, std::vector{i % 2 ? low : high});
        if (i % 7 == 0) cache->invalidate();
    }
    done = true;
    reader.join();
}
