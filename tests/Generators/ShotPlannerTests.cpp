#include "Generators/SmartGeneration/Planning/ShotPlanner.h"

#include "CameraFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vorlane {
namespace {

using namespace vorlane::testsupport;
using ChangeKind = UIStateSample::ContextChange::Kind;

constexpr Size kScreen{1920, 1080};

ShotPlan planOne(const CameraScene& planned, std::vector<UnifiedEvent> events,
                 std::vector<FrameAnalysis> analysis = {}, const ShotSettings& settings = {}) {
    const EventTimeline timeline(std::move(events), 10);
    const auto plans = ShotPlanner::plan({planned}, kScreen, timeline, analysis, settings);
    EXPECT_EQ(plans.size(), 1u);
    return plans.front();
}

TEST(ShotPlanner, ASingleClickFramesAtTheLowerEndOfTheClickingRange) {
    const ShotPlan plan = planOne(scene(1, 2, Intent::clicking), {moveEvent(1.1, 0.2, 0.2), clickEvent(1.5, 0.4, 0.6)});
    EXPECT_DOUBLE_EQ(plan.idealZoom, 1.5);
    EXPECT_EQ(plan.zoomSource, ZoomSource::singleEvent);
    EXPECT_EQ(plan.shotType, (ShotType{ShotType::Kind::medium, 1.5}));
    EXPECT_EQ(plan.idealCenter, (NormalizedPoint{0.4, 0.6}));   // the click, not the pointer sample
    EXPECT_FALSE(plan.inherited);
}

TEST(ShotPlanner, AnElementIsFramedToFillTheTargetShareOfTheView) {
    // Extent max(0.2, 0.1) + 2 × 0.08 = 0.36; 0.7 / 0.36 ≈ 1.944, inside the clicking range.
    const ShotPlan plan =
        planOne(scene(1, 2, Intent::clicking, {elementRegion(1, {{0.3, 0.3}, {0.2, 0.1}})}), {clickEvent(1.5, 0.4, 0.35)});
    EXPECT_NEAR(plan.idealZoom, 0.7 / 0.36, 1e-12);
    EXPECT_EQ(plan.zoomSource, ZoomSource::element);

    // Recorded in screen pixels, the same element normalises to the same zoom.
    const ShotPlan pixels = planOne(scene(1, 2, Intent::clicking, {elementRegion(1, {{576, 324}, {384, 108}})}),
                                    {clickEvent(1.5, 0.4, 0.35)});
    EXPECT_NEAR(pixels.idealZoom, 0.7 / 0.36, 1e-12);
}

TEST(ShotPlanner, AnElementThatDoesNotNormaliseFallsThroughWithoutAskingTheUIState) {
    const UIElementInfo visible = element("AXTextArea", std::nullopt, {{0.1, 0.1}, {0.2, 0.2}});
    const std::vector<UnifiedEvent> events{uiStateEvent(1.2, 0.3, 0.3, visible), clickEvent(1.5, 0.4, 0.4)};

    // Far outside the screen: the element cannot be placed, and the UI-state element is passed over.
    const ShotPlan lost = planOne(scene(1, 2, Intent::clicking, {elementRegion(1, {{50000, 50000}, {10, 10}})}), events);
    EXPECT_EQ(lost.zoomSource, ZoomSource::singleEvent);
    EXPECT_DOUBLE_EQ(lost.idealZoom, 1.5);

    // Without any element region the UI-state element decides: extent 0.36 again.
    const ShotPlan fromState = planOne(scene(1, 2, Intent::clicking), events);
    EXPECT_EQ(fromState.zoomSource, ZoomSource::element);
    EXPECT_NEAR(fromState.idealZoom, 0.7 / 0.36, 1e-12);
}

TEST(ShotPlanner, ActivityIsFramedByItsPaddedBoundingBox) {
    // Drag ends at 0.3 and 0.5: box 0.2 + 2 × 0.08 = 0.36 wide, clamped into the dragging range 1.3…1.6.
    const ShotPlan drag = planOne(scene(1, 3, UserIntent::dragging(DragContext::move)),
                                  {moveEvent(1.0, 0.9, 0.9), dragEvent(1.1, 0.3, 0.5, true), dragEvent(2.0, 0.5, 0.5, false)});
    EXPECT_EQ(drag.zoomSource, ZoomSource::activityBBox);
    EXPECT_DOUBLE_EQ(drag.idealZoom, 1.6);
    EXPECT_NEAR(drag.idealCenter.x, 0.4, 1e-12);

    // No events: the middle of the range; points too close together count as none.
    EXPECT_EQ(planOne(scene(1, 2, Intent::scrolling), {}).zoomSource, ZoomSource::intentMidpoint);
    EXPECT_DOUBLE_EQ(planOne(scene(1, 2, Intent::scrolling), {}).idealZoom, 1.4);
    const ShotPlan still = planOne(scene(1, 2, Intent::navigating), {clickEvent(1.1, 0.5, 0.5), clickEvent(1.2, 0.5, 0.5)});
    EXPECT_EQ(still.zoomSource, ZoomSource::activityBBox);   // padding alone gives extent 0.16
}

TEST(ShotPlanner, AnInterfaceChangeAfterTheClickAdjustsTheZoom) {
    CameraScene modal = scene(1, 2, Intent::clicking, {elementRegion(1, {{0.3, 0.3}, {0.2, 0.1}})});
    modal.contextChange = change(ChangeKind::modalOpened);
    EXPECT_DOUBLE_EQ(planOne(modal, {clickEvent(1.5, 0.4, 0.35)}).idealZoom, 1.5);

    // 1.944 × max(1/√4, 0.5) = 0.972, clamped up to the range's lower end.
    CameraScene expanded = modal;
    expanded.contextChange = change(ChangeKind::expansion, 4);
    EXPECT_DOUBLE_EQ(planOne(expanded, {clickEvent(1.5, 0.4, 0.35)}).idealZoom, 1.5);

    // With a wider range the halved zoom shows.
    ShotSettings wide;
    wide.clickingZoomRange = {0.5, 3};
    wide.minZoom = 0.5;
    const ShotPlan halved = planOne(expanded, {clickEvent(1.5, 0.4, 0.35)}, {}, wide);
    EXPECT_NEAR(halved.idealZoom, 0.7 / 0.36 / 2, 1e-12);
    EXPECT_EQ(halved.zoomSource, ZoomSource::element);

    CameraScene shrunk = modal;
    shrunk.contextChange = change(ChangeKind::contraction, 0.1);
    EXPECT_NEAR(planOne(shrunk, {clickEvent(1.5, 0.4, 0.35)}).idealZoom, 0.7 / 0.36, 1e-12);
}

TEST(ShotPlanner, TheSalientSpotNearestTheSceneMiddlePullsTheCentre) {
    FrameAnalysis far{.time = 0, .saliencyCenter = Point{0.1, 0.1}};
    FrameAnalysis near{.time = 1.4, .saliencyCenter = Point{0.8, 0.2}};   // top-left origin: y 0.2 is 0.8 up
    FrameAnalysis nearest{.time = 1.5};                                     // no saliency: not a candidate
    const ShotPlan plan = planOne(scene(1, 2, Intent::clicking), {clickEvent(1.5, 0.4, 0.4)}, {far, near, nearest});
    EXPECT_DOUBLE_EQ(plan.idealZoom, 1.5);
    EXPECT_NEAR(plan.idealCenter.x, 0.52, 1e-12);
    EXPECT_NEAR(plan.idealCenter.y, 0.52, 1e-12);

    // A scene with an element keeps the plain activity centre.
    const ShotPlan withElement = planOne(scene(1, 2, Intent::clicking, {elementRegion(1, {{0.3, 0.3}, {0.2, 0.1}})}),
                                         {clickEvent(1.5, 0.4, 0.4)}, {far, near});
    EXPECT_NEAR(withElement.idealCenter.x, 0.4, 1e-12);
}

TEST(ShotPlanner, TypingLooksAtTheCaretAndKeepsTheElementInView) {
    // A caret in screen pixels (x 960 of 1920) becomes x 0.5.
    const Rect caret{{960, 540}, {4, 20}};
    const ShotPlan plan = planOne(scene(1, 3, typingIn()),
                                  {keyEvent(1.1, 0.2, 0.2), uiStateEvent(1.2, 0.2, 0.2, std::nullopt, caret)});
    EXPECT_NEAR(plan.idealCenter.x, (960 + 2) / 1920.0, 1e-12);
    EXPECT_NEAR(plan.idealCenter.y, (540 + 10) / 1080.0, 1e-12);
    EXPECT_DOUBLE_EQ(plan.idealZoom, 2.8);   // two events at one spot: the text-field range's top

    // A caret already in frame units is not divided; one that cannot be placed gives the first event.
    const ShotPlan normalised = planOne(scene(1, 3, typingIn()), {uiStateEvent(1.2, 0.2, 0.2, std::nullopt, Rect{{0.6, 0.4}, {0, 0.02}})});
    EXPECT_NEAR(normalised.idealCenter.x, 0.6, 1e-12);
    const ShotPlan lost = planOne(scene(1, 3, typingIn()),
                                  {keyEvent(1.1, 0.3, 0.45), uiStateEvent(1.2, 0.2, 0.2, std::nullopt, Rect{{-9000, 0}, {2, 2}})});
    EXPECT_EQ(lost.idealCenter, (NormalizedPoint{0.3, 0.45}));

    // No events: the last cursor region, moved so that the padded element stays in view.
    const CameraScene quiet = scene(1, 3, typingIn(), {cursorRegion(1, {0.9, 0.5}), elementRegion(1, {{0.2, 0.45}, {0.1, 0.1}})});
    const ShotPlan constrained = planOne(quiet, {});
    // The element decides the zoom (0.7 / 0.26); the padded element starts at 0.12, so the view's
    // left edge may go no further right than that.
    const double zoom = 0.7 / 0.26;
    EXPECT_NEAR(constrained.idealZoom, zoom, 1e-12);
    EXPECT_NEAR(constrained.idealCenter.x, 0.12 + 0.5 / zoom, 1e-12);
    EXPECT_NEAR(constrained.idealCenter.y, 0.5, 1e-12);
}

TEST(ShotPlanner, ConstrainingACentreToShowAnElement) {
    const struct {
        NormalizedPoint desired;
        Rect element;
        double zoom;
        NormalizedPoint expected;
    } cases[] = {
        {{0.9, 0.5}, {{0.2, 0.45}, {0.1, 0.1}}, 2.5, {0.32, 0.5}},     // pulled left until the element shows
        {{0.25, 0.5}, {{0.2, 0.45}, {0.1, 0.1}}, 2.5, {0.25, 0.5}},    // already shows it
        {{0.9, 0.9}, {{0.1, 0.1}, {0.8, 0.8}}, 2.0, {0.5, 0.5}},       // larger than the view: its middle
        {{0.9, 0.9}, {{0.1, 0.1}, {0.1, 0.1}}, 1.0, {0.9, 0.9}},       // the whole frame shows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        const NormalizedPoint got = ShotPlanner::constrainCenterToShowElement(c.desired, c.element, c.zoom, 0.08);
        EXPECT_NEAR(got.x, c.expected.x, 1e-12);
        EXPECT_NEAR(got.y, c.expected.y, 1e-12);
    }
}

TEST(ShotPlanner, NormalisingFrames) {
    const struct {
        Rect frame;
        Size screen;
        std::optional<Rect> expected;
    } cases[] = {
        {{{0.2, 0.3}, {0.1, 0.1}}, {1920, 1080}, Rect{{0.2, 0.3}, {0.1, 0.1}}},
        {{{-0.1, -0.1}, {1.2, 1.2}}, {1920, 1080}, Rect{{-0.1, -0.1}, {1.2, 1.2}}},
        {{{960, 540}, {192, 108}}, {1920, 1080}, Rect{{0.5, 0.5}, {0.1, 0.1}}},
        {{{960, 540}, {192, 108}}, {0, 1080}, std::nullopt},
        {{{3000, 540}, {10, 10}}, {1920, 1080}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame.origin.x);
        EXPECT_EQ(ShotPlanner::normalizeFrame(c.frame, c.screen), c.expected);
    }
}

TEST(ShotPlanner, IdleScenesInheritARelaxedCopyOfTheShotBefore) {
    ShotSettings settings;
    settings.idleZoomDecay = 0.5;
    std::vector<ShotPlan> plans{shotPlan(scene(0, 1, Intent::idle), 1, {0.5, 0.5}, ZoomSource::intentMidpoint),
                                shotPlan(scene(1, 2, Intent::clicking), 2.0, {0.3, 0.6}, ZoomSource::element),
                                shotPlan(scene(2, 3, Intent::idle), 1, {0.5, 0.5}, ZoomSource::intentMidpoint),
                                shotPlan(scene(3, 4, Intent::idle), 1, {0.5, 0.5}, ZoomSource::intentMidpoint)};
    const ShotPlan opening = plans[0];
    ShotPlanner::resolveIdleScenes(plans, settings);
    EXPECT_EQ(plans[0], opening);
    for (std::size_t i : {2u, 3u}) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(plans[i].idealZoom, 1.5);
        EXPECT_EQ(plans[i].idealCenter, (NormalizedPoint{0.3, 0.6}));
        EXPECT_EQ(plans[i].zoomSource, ZoomSource::element);
        EXPECT_EQ(plans[i].shotType, (ShotType{ShotType::Kind::medium, 1.5}));
        EXPECT_TRUE(plans[i].inherited);
    }
}

TEST(ShotPlanner, ALoneIdleSceneIsAWideShot) {
    const EventTimeline timeline({moveEvent(0.5, 0.9, 0.1)}, 2);
    const auto plans = ShotPlanner::plan({scene(0, 2, Intent::idle)}, kScreen, timeline, {}, ShotSettings{});
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].shotType.kind, ShotType::Kind::wide);
    EXPECT_EQ(plans[0].idealZoom, 1);
    EXPECT_EQ(plans[0].idealCenter, (NormalizedPoint{0.5, 0.5}));
    EXPECT_FALSE(plans[0].inherited);
}

}  // namespace
}  // namespace vorlane
