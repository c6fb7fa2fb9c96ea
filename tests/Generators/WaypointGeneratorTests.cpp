#include "Generators/ContinuousCamera/WaypointGenerator.h"

#include "CameraFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace vorlane {
namespace {

using namespace vorlane::testsupport;
using Urgency = WaypointUrgency;

constexpr Size kScreen{1920, 1080};

std::vector<CameraWaypoint> generate(const std::vector<IntentSpan>& spans, const EventTimeline* timeline = nullptr,
                                     const ContinuousCameraSettings& settings = {}) {
    return WaypointGenerator::generate(spans, kScreen, timeline, {}, settings);
}

CameraWaypoint waypoint(double time, double zoom, NormalizedPoint centre, UserIntent source,
                        Urgency urgency = Urgency::normal) {
    return {time, zoom, centre, urgency, source};
}

TEST(WaypointGenerator, NoSpansGiveNoWaypointsAndALoneIdleSpanOneWideOne) {
    EXPECT_TRUE(generate({}).empty());
    const auto waypoints = generate({span(0, 5, Intent::idle, {0.9, 0.9})});
    ASSERT_EQ(waypoints.size(), 1u);
    EXPECT_EQ(waypoints[0], (CameraWaypoint{0, 1.0, {0.5, 0.5}, Urgency::lazy, UserIntent::of(Intent::idle)}));
}

TEST(WaypointGenerator, ALateFirstSpanGetsAWideOpeningWaypoint) {
    EXPECT_EQ(generate({span(0.0005, 5, Intent::idle)}).size(), 1u);
    const auto late = generate({span(0.002, 5, Intent::idle)});
    ASSERT_EQ(late.size(), 2u);
    EXPECT_EQ(late[0].time, 0);
    EXPECT_EQ(late[0].urgency, Urgency::lazy);
    EXPECT_EQ(late[1].time, 0.002);
}

TEST(WaypointGenerator, EachIntentLeadsByItsUrgency) {
    ContinuousCameraSettings settings;
    const struct {
        UserIntent intent;
        double time;
        Urgency urgency;
        double zoom;   // the middle of the intent's range without a timeline
    } cases[] = {
        {typingIn(TypingContext::codeEditor), 10 - 0.16, Urgency::high, 2.25},
        {UserIntent::dragging(DragContext::resize), 10 - 0.08, Urgency::normal, 1.45},
        {UserIntent::of(Intent::clicking), 10 - 0.08, Urgency::normal, 2.0},
        {UserIntent::of(Intent::navigating), 10 - 0.08, Urgency::normal, 1.65},
        {UserIntent::of(Intent::scrolling), 10 - 0.08, Urgency::normal, 1.4},
        {UserIntent::of(Intent::reading), 10, Urgency::lazy, 1.15},
        {UserIntent::of(Intent::switching), 10 - 0.24, Urgency::immediate, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.intent.kind));
        const auto waypoints = generate({span(0, 10, Intent::idle), span(10, 12, c.intent, {0.5, 0.5})}, nullptr, settings);
        ASSERT_EQ(waypoints.size(), 2u);
        EXPECT_DOUBLE_EQ(waypoints[1].time, c.time);
        EXPECT_EQ(waypoints[1].urgency, c.urgency);
        EXPECT_DOUBLE_EQ(waypoints[1].targetZoom, c.zoom);
        EXPECT_EQ(waypoints[1].source, c.intent);
    }
}

TEST(WaypointGenerator, LeadTimesNeverReachBeforeTheStart) {
    // The click's waypoint would stand at −0.03 s: it stands at 0, where it meets the wide opening
    // waypoint and, being more urgent, replaces it.
    const auto waypoints = generate({span(0.05, 3, Intent::clicking)});
    ASSERT_EQ(waypoints.size(), 1u);
    EXPECT_EQ(waypoints[0].time, 0);
    EXPECT_EQ(waypoints[0].urgency, Urgency::normal);
    EXPECT_EQ(waypoints[0].source, UserIntent::of(Intent::clicking));
}

TEST(WaypointGenerator, IdleSpansRelaxTheShotBeforeThem) {
    ContinuousCameraSettings settings;
    settings.shot.idleZoomDecay = 0.5;
    // Clicking without a timeline frames at 2.0; the idle span keeps half of the zoom above 1 and its
    // own focus, clamped to the view at 1.5 ([1/3, 2/3]).
    const auto waypoints = generate({span(0, 2, Intent::clicking, {0.5, 0.5}), span(2, 6, Intent::idle, {0.9, 0.1})},
                                    nullptr, settings);
    ASSERT_EQ(waypoints.size(), 2u);
    EXPECT_DOUBLE_EQ(waypoints[0].targetZoom, 2.0);
    EXPECT_DOUBLE_EQ(waypoints[1].targetZoom, 1.5);
    EXPECT_NEAR(waypoints[1].targetCenter.x, 2.0 / 3, 1e-12);
    EXPECT_NEAR(waypoints[1].targetCenter.y, 1.0 / 3, 1e-12);
    EXPECT_EQ(waypoints[1].urgency, Urgency::lazy);
}

TEST(WaypointGenerator, WithATimelineTheShotPlannerFramesEachSpan) {
    const EventTimeline timeline({moveEvent(0.1, 0.3, 0.3, "org.kde.dolphin"), clickEvent(1.2, 0.4, 0.6)}, 5);
    const auto waypoints = generate({span(0, 1, Intent::idle), span(1, 3, Intent::clicking, {0.5, 0.5})}, &timeline);
    ASSERT_EQ(waypoints.size(), 2u);
    EXPECT_DOUBLE_EQ(waypoints[1].targetZoom, 1.5);   // one click: the range's lower end, not its middle
    EXPECT_EQ(waypoints[1].targetCenter, (NormalizedPoint{0.4, 0.6}));
}

TEST(WaypointGenerator, SwitchingTakesTheSwitchingZoomWithinTheLimitsWithoutThePlanner) {
    ContinuousCameraSettings settings;
    settings.shot.switchingZoom = 5;
    const EventTimeline timeline({clickEvent(1.2, 0.3, 0.7)}, 5);
    const auto waypoints =
        generate({span(0, 1, Intent::idle), span(1, 3, Intent::switching, {0.95, 0.05})}, &timeline, settings);
    ASSERT_EQ(waypoints.size(), 2u);
    EXPECT_DOUBLE_EQ(waypoints[1].targetZoom, 2.8);
    const double h = 0.5 / 2.8;
    EXPECT_EQ(waypoints[1].targetCenter, (NormalizedPoint{1 - h, h}));
}

TEST(WaypointGenerator, SimultaneousWaypointsCollapseToTheMostUrgent) {
    const UserIntent click = UserIntent::of(Intent::clicking);
    const auto merged = WaypointGenerator::sortAndCoalesce(
        {waypoint(1.00005, 2.0, {0.5, 0.5}, click, Urgency::high), waypoint(1.0, 1.5, {0.5, 0.5}, click, Urgency::normal)});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].urgency, Urgency::high);

    // Equally urgent: the later in time order survives; 0.1 ms apart is no longer one moment.
    const auto tie = WaypointGenerator::sortAndCoalesce(
        {waypoint(2.00005, 1.8, {0.5, 0.5}, click), waypoint(2.0, 1.6, {0.5, 0.5}, click), waypoint(0.5, 1, {0.5, 0.5}, click),
         waypoint(0.50011, 1.2, {0.5, 0.5}, click)});
    ASSERT_EQ(tie.size(), 3u);
    EXPECT_EQ(tie[0].time, 0.5);
    EXPECT_EQ(tie[1].time, 0.50011);
    EXPECT_EQ(tie[2].targetZoom, 1.8);
}

TEST(WaypointGenerator, APassiveDipBetweenTwoSimilarShotsIsDroppedOrSoftened) {
    const UserIntent typing = typingIn();
    const UserIntent idle = UserIntent::of(Intent::idle);
    std::vector<CameraWaypoint> close{waypoint(0, 2.0, {0.40, 0.5}, typing), waypoint(0.5, 1.0, {0.5, 0.5}, idle),
                                      waypoint(1.0, 2.1, {0.45, 0.5}, typing)};
    WaypointGenerator::optimizeZoomTransitions(close);
    ASSERT_EQ(close.size(), 2u);
    EXPECT_EQ(close[1].time, 1.0);

    std::vector<CameraWaypoint> apart{waypoint(0, 2.0, {0.40, 0.5}, typing), waypoint(0.5, 1.0, {0.5, 0.5}, idle),
                                      waypoint(2.0, 2.1, {0.70, 0.5}, typing)};
    WaypointGenerator::optimizeZoomTransitions(apart);
    ASSERT_EQ(apart.size(), 3u);
    EXPECT_DOUBLE_EQ(apart[1].targetZoom, 1.4);
    EXPECT_EQ(apart[1].targetCenter, (NormalizedPoint{0.5, 0.5}));
}

// The rule read literally: a window of three walks the list and steps back after each removal.
void optimizeLiterally(std::vector<CameraWaypoint>& w) {
    const auto active = [](const UserIntent& i) {
        return i.kind != Intent::reading && i.kind != Intent::switching && i.kind != Intent::idle;
    };
    std::size_t i = 0;
    while (w.size() >= 3 && i + 2 < w.size()) {
        if (active(w[i].source) && active(w[i + 2].source) && !active(w[i + 1].source) &&
            std::abs(w[i].targetZoom - w[i + 2].targetZoom) < 0.3) {
            const double d = std::hypot(w[i].targetCenter.x - w[i + 2].targetCenter.x,
                                        w[i].targetCenter.y - w[i + 2].targetCenter.y);
            if (d < 0.15 || (d < 0.35 && w[i + 2].time - w[i].time < 1.5)) {
                w.erase(w.begin() + static_cast<long>(i) + 1);
                i = i > 0 ? i - 1 : 0;
                continue;
            }
            w[i + 1].targetZoom = std::max(1.0, 0.7 * w[i].targetZoom);
        }
        ++i;
    }
}

TEST(WaypointGenerator, TheOnePassOptimisationMatchesTheRuleReadLiterally) {
    std::mt19937 random(7);
    const UserIntent kinds[] = {typingIn(), UserIntent::of(Intent::clicking), UserIntent::of(Intent::idle),
                                UserIntent::of(Intent::reading), UserIntent::of(Intent::switching)};
    for (int round = 0; round < 300; ++round) {
        std::vector<CameraWaypoint> list;
        double t = 0;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            t += std::uniform_real_distribution<double>(0.05, 1.2)(random);
            const double zoom = std::uniform_real_distribution<double>(1.0, 2.2)(random);
            const NormalizedPoint c{std::uniform_real_distribution<double>(0.3, 0.7)(random),
                                    std::uniform_real_distribution<double>(0.3, 0.7)(random)};
            list.push_back(waypoint(t, zoom, c, kinds[random() % 5]));
        }
        std::vector<CameraWaypoint> expected = list;
        optimizeLiterally(expected);
        WaypointGenerator::optimizeZoomTransitions(list);
        ASSERT_EQ(list, expected) << "round " << round;
    }
}

}  // namespace
}  // namespace vorlane
