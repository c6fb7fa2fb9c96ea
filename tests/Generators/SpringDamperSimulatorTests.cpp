#include "Generators/ContinuousCamera/SpringDamperSimulator.h"

#include "CameraFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorlane {
namespace {

using namespace vorlane::testsupport;
using Urgency = WaypointUrgency;
using Reason = CameraSimulationError::Reason;

// The inputs of one simulation, empty apart from what a test sets.
struct CameraRun {
    std::vector<MousePositionData> pointer{testsupport::pointer(0, 0.5, 0.5)};
    std::vector<ClickEventData> clicks;
    std::vector<KeyboardEventData> keys;
    std::vector<DragEventData> drags;
    std::vector<CameraWaypoint> waypoints;
    std::vector<IntentSpan> spans;
    double duration = 1;
    ContinuousCameraSettings settings;

    std::vector<TimedTransform> simulate() const {
        return SpringDamperSimulator::simulate(pointer, clicks, keys, drags, waypoints, spans, duration, settings);
    }
};

CameraWaypoint waypoint(double time, double zoom, NormalizedPoint centre, Urgency urgency = Urgency::normal) {
    return {time, zoom, centre, urgency, UserIntent::of(Intent::clicking)};
}

TEST(SpringDamperSimulator, NothingToSimulateGivesNoSamples) {
    CameraRun noTime;
    noTime.duration = 0;
    EXPECT_TRUE(noTime.simulate().empty());
    CameraRun noPointer;
    noPointer.pointer.clear();
    EXPECT_TRUE(noPointer.simulate().empty());
}

TEST(SpringDamperSimulator, RefusesImpossibleRatesAndLengthsBeforeWorking) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double tickRate;
        double duration;
        Reason reason;
    } cases[] = {
        {0, 10, Reason::tickRate},    {-60, 10, Reason::tickRate}, {nan, 10, Reason::tickRate},
        {inf, 10, Reason::tickRate},  {60, inf, Reason::duration}, {60, nan, Reason::duration},
        {60, 1e12, Reason::sampleCount}, {1e300, 1e10, Reason::sampleCount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.tickRate) + " Hz, " + ::testing::PrintToString(c.duration) + " s");
        CameraRun run;
        run.settings.tickRate = c.tickRate;
        run.duration = c.duration;
        try {
            run.simulate();
            ADD_FAILURE() << "accepted";
        } catch (const CameraSimulationError& error) {
            EXPECT_EQ(error.reason(), c.reason);
            EXPECT_FALSE(error.userDescription().empty());
        }
    }
}

TEST(SpringDamperSimulator, OneSamplePerTickFromZeroToTheDuration) {
    CameraRun run;
    run.pointer = glide(0, 1, {0.2, 0.2}, {0.8, 0.7});
    const auto samples = run.simulate();
    ASSERT_EQ(samples.size(), 61u);
    EXPECT_EQ(samples.front().time, 0);
    EXPECT_NEAR(samples.back().time, 1.0, 1e-9);
    for (std::size_t i = 1; i < samples.size(); ++i) EXPECT_NEAR(samples[i].time - samples[i - 1].time, 1.0 / 60, 1e-12);
}

TEST(SpringDamperSimulator, WithoutWaypointsTheWholeFrameStaysInView) {
    CameraRun run;
    run.duration = 4;
    run.pointer = glide(0, 3, {0.1, 0.1}, {0.9, 0.8});
    run.clicks = {click(0.5, 0.2, 0.2)};
    for (const TimedTransform& sample : run.simulate()) {
        ASSERT_EQ(sample.transform.zoom, 1.0) << sample.time;
        ASSERT_EQ(sample.transform.center, (NormalizedPoint{0.5, 0.5})) << sample.time;
    }
}

TEST(SpringDamperSimulator, TheCameraHoldsTheOpeningViewUntilTheUserFirstActs) {
    // Zoomed in from the start, with the pointer far off to one side.
    CameraRun run;
    run.duration = 4;
    run.pointer = {pointer(0, 0.9, 0.9)};
    run.waypoints = {waypoint(0, 2.0, {0.5, 0.5})};

    for (const TimedTransform& sample : run.simulate()) ASSERT_EQ(sample.transform.center, (NormalizedPoint{0.5, 0.5}));

    run.clicks = {click(2.0, 0.9, 0.9)};
    const auto samples = run.simulate();
    for (const TimedTransform& sample : samples) {
        if (sample.time < 2.0 - 1e-9) {
            ASSERT_EQ(sample.transform.center, (NormalizedPoint{0.5, 0.5})) << sample.time;
        }
    }
    EXPECT_GT(samples.back().transform.center.x, 0.6);   // following the pointer once released

    // Without the start-up hold the camera opens on the pointer.
    CameraRun open = run;
    open.clicks.clear();
    open.settings.startup.enabled = false;
    EXPECT_NEAR(open.simulate().front().transform.center.x, 0.75, 1e-12);   // the pointer, within the view at 2
}

TEST(SpringDamperSimulator, StartUpEndsAtTheFirstAction) {
    using Flags = KeyboardEventData::ModifierFlags;
    EXPECT_EQ(StartupCameraPolicy::earliestKeyboardTime({keyDown(1, 0, "s", Flags{Flags::command}),
                                                         keyUp(1.5, 0), keyDown(3, 0, "a", Flags{Flags::shift}),
                                                         keyDown(2, 0, "a", Flags{Flags::option})}),
              3.0);
    EXPECT_EQ(StartupCameraPolicy::earliestTypingTime({span(0, 1, Intent::idle), span(4, 5, typingIn()),
                                                       span(2, 3, typingIn(TypingContext::terminal))}),
              2.0);
    EXPECT_FALSE(StartupCameraPolicy::earliestTypingTime({span(0, 1, Intent::clicking)}));

    const StartupCameraSettings startup;   // 0.08 within 0.35 s counts, jitter up to 0.02
    const struct {
        std::vector<MousePositionData> path;
        std::optional<double> expected;
    } cases[] = {
        {{}, std::nullopt},
        {{pointer(1, 0.5, 0.5), pointer(1.2, 0.55, 0.5), pointer(1.3, 0.6, 0.5)}, 1.3},
        {{pointer(1, 0.5, 0.5), pointer(1.2, 0.55, 0.5), pointer(1.4, 0.7, 0.5)}, std::nullopt},   // too late
        {{pointer(1, 0.5, 0.5), pointer(1.1, 0.51, 0.5)}, std::nullopt},                           // jitter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.size());
        EXPECT_EQ(StartupCameraPolicy::earliestDeliberateMotionTime(c.path, startup), c.expected);
    }
}

TEST(SpringDamperSimulator, AnImmediateWaypointCutsTheZoom) {
    CameraRun run;
    run.duration = 2;
    run.waypoints = {waypoint(0, 1.0, {0.5, 0.5}, Urgency::lazy), waypoint(1.0, 2.5, {0.5, 0.5}, Urgency::immediate),
                     waypoint(1.5, 9.0, {0.5, 0.5}, Urgency::immediate)};
    const auto samples = run.simulate();
    const auto at = [&](double time) {
        return std::find_if(samples.begin(), samples.end(), [&](const auto& s) { return s.time + 1.0 / 120 >= time; });
    };
    EXPECT_LT(std::prev(at(1.0))->transform.zoom, 1.01);
    EXPECT_EQ(at(1.0)->transform.zoom, 2.5);
    EXPECT_EQ(at(1.5)->transform.zoom, 2.8);   // cut, then held within the zoom limits
}

TEST(SpringDamperSimulator, AZoomChangeSteersTheCentreTowardsTheWaypoint) {
    // The user clicks where the waypoint looks, so once the zoom settles the camera follows from there.
    CameraRun run;
    run.duration = 3;
    run.pointer = {pointer(0, 0.3, 0.7)};
    run.clicks = {click(0.2, 0.3, 0.7)};
    run.waypoints = {waypoint(0, 1.0, {0.5, 0.5}, Urgency::lazy), waypoint(0.5, 2.0, {0.3, 0.7})};
    const auto samples = run.simulate();
    const TimedTransform& last = samples.back();
    EXPECT_NEAR(last.transform.zoom, 2.0, 0.02);
    EXPECT_NEAR(last.transform.center.x, 0.3, 0.02);
    EXPECT_NEAR(last.transform.center.y, 0.7, 0.02);
    for (const TimedTransform& sample : samples) {
        ASSERT_GE(sample.transform.zoom, 1.0);
        ASSERT_LE(sample.transform.zoom, 2.8);
    }
}

TEST(SpringDamperSimulator, TheDeadZoneStartsAndStopsWithHysteresis) {
    // Zoom 2: half-width 0.25, safe zone 0.1875, margin 0.028125.
    const DeadZoneSettings deadZone;
    const struct {
        double offset;
        bool wasActive;
        bool active;
    } cases[] = {
        {0.2, false, false}, {0.22, false, true}, {0.16, true, true}, {0.159, true, false}, {0.0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        const auto step =
            SpringDamperSimulator::deadZoneTarget({0.5, 0.5}, 2.0, {0.5 + c.offset, 0.5}, false, c.wasActive, deadZone);
        EXPECT_EQ(step.active, c.active);
        if (!c.active) {
            EXPECT_EQ(step.target, (NormalizedPoint{0.5, 0.5}));
        }
    }

    // Well past the band: 0.55 of the zone back from the pointer; inside the band: faded in.
    const auto far = SpringDamperSimulator::deadZoneTarget({0.5, 0.5}, 2.0, {0.8, 0.5}, false, false, deadZone);
    EXPECT_NEAR(far.target.x, 0.8 - 0.55 * 0.1875, 1e-12);
    EXPECT_EQ(far.target.y, 0.5);
    const auto band = SpringDamperSimulator::deadZoneTarget({0.5, 0.5}, 2.0, {0.72, 0.5}, false, false, deadZone);
    const double g = (0.22 - 0.1875) / 0.0625;
    EXPECT_NEAR(band.target.x, 0.5 + (0.72 - 0.55 * 0.1875 - 0.5) * g * g * (3 - 2 * g), 1e-12);

    // Typing narrows the zone and aims closer to the pointer; the whole frame has no dead zone.
    const auto typing = SpringDamperSimulator::deadZoneTarget({0.4, 0.5}, 2.0, {0.7, 0.5}, true, false, deadZone);
    EXPECT_NEAR(typing.target.x, 0.7 - 0.2 * 0.15, 1e-12);
    EXPECT_FALSE(SpringDamperSimulator::deadZoneTarget({0.5, 0.5}, 1.0005, {0.95, 0.5}, false, true, deadZone).active);
}

TEST(SpringDamperSimulator, TheFollowSpringIsQuickerWhenTheNextActionIsNear) {
    const std::vector<IntentSpan> spans{span(0, 1, Intent::clicking), span(1, 2, Intent::idle),
                                        span(2, 3, Intent::reading), span(3, 4, typingIn())};
    EXPECT_EQ(AdaptiveResponse::findNextActionTime(0, spans), 3.0);   // passive spans and the present skipped
    EXPECT_EQ(AdaptiveResponse::findNextActionTime(3, spans), std::nullopt);

    const DeadZoneSettings deadZone;   // 0.2 s at or before 0.5, 0.5 s at or after 2.0
    const struct {
        std::optional<double> next;
        double response;
    } cases[] = {{std::nullopt, 0.5}, {0.3, 0.2}, {0.5, 0.2}, {1.0, 0.3}, {2.0, 0.5}, {30, 0.5}};
    for (const auto& c : cases) EXPECT_NEAR(AdaptiveResponse::followResponse(c.next, deadZone), c.response, 1e-12);
}

TEST(SpringDamperSimulator, TheBoundaryPullsTheViewBackIntoTheFrame) {
    // The pointer runs into a corner at zoom 2.5 and then stops: the view may overshoot the valid range by
    // at most 0.03 and settles inside it.
    CameraRun run;
    run.duration = 6;
    run.settings.startup.enabled = false;
    run.pointer = glide(0, 1, {0.5, 0.5}, {1.0, 0.0});
    run.waypoints = {waypoint(0, 2.5, {0.5, 0.5})};
    const auto samples = run.simulate();
    for (const TimedTransform& sample : samples) {
        const double h = 0.5 / sample.transform.zoom;
        ASSERT_GE(sample.transform.center.x, h - 0.03 - 1e-12) << sample.time;
        ASSERT_LE(sample.transform.center.x, 1 - h + 0.03 + 1e-12) << sample.time;
    }
    EXPECT_NEAR(samples.back().transform.center.x, 0.8, 1e-3);
    EXPECT_NEAR(samples.back().transform.center.y, 0.2, 1e-3);
}

}  // namespace
}  // namespace vorlane
