#include "Generators/SegmentCamera/SegmentSpringSimulator.h"

#include "Generators/ContinuousCamera/DampedSpringStep.h"

#include "CameraFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace vorlane {
namespace {

using namespace vorlane::testsupport;
namespace Springs = SegmentSpringSimulator;
using Reason = CameraSimulationError::Reason;

CameraSegment manual(double start, double end, TransformValue from, TransformValue to) {
    return {Uuid::random(), start, end, CameraSegmentKind::manual(from, to)};
}

const std::vector<TimedTransform>& samplesOf(const CameraSegment& segment) {
    return segment.kind.asContinuous()->transforms;
}

// One spring step from rest at `offset` from the target, as the shared spring primitive computes it.
double stepFromRest(double offset, double response, double damping, double dt = 1.0 / 60) {
    double x = offset, v = 0;
    DampedSpringStep(response, damping, dt).advance(x, v);
    return x;
}

TEST(SegmentSpringSimulator, EverySegmentBecomesASampledPathOverItsOwnTime) {
    EXPECT_TRUE(Springs::simulate({}, {}, {}).empty());

    const CameraSegment move = manual(2, 3, {1.5, {0.4, 0.5}}, {2, {0.5, 0.5}});
    const auto result = Springs::simulate({move}, {}, {});
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].id, move.id);
    EXPECT_EQ(result[0].startTime, 2);
    EXPECT_EQ(result[0].endTime, 3);
    const auto& samples = samplesOf(result[0]);
    ASSERT_EQ(samples.size(), 61u);
    EXPECT_EQ(samples.front(), (TimedTransform{2, {1.5, {0.4, 0.5}}}));
    EXPECT_NEAR(samples.back().time, 3, 1e-9);
    EXPECT_LE(samples.back().time, 3);
    for (std::size_t i = 1; i < samples.size(); ++i) ASSERT_GT(samples[i].time, samples[i - 1].time);
}

TEST(SegmentSpringSimulator, ResponsesFollowTheSegmentLengthAndThePointerSpeed) {
    const TransformValue from{2.0, {0.45, 0.5}};
    const TransformValue to{2.5, {0.4, 0.55}};
    const struct {
        double length;
        std::optional<double> speed;
        double positionResponse;
        double centreResponse;
        double zoomResponse;
    } cases[] = {
        {5, std::nullopt, 0.35, 2.0, 2.25},    // 0.4 × 5 and 0.45 × 5
        {0.2, std::nullopt, 0.35, 0.35, 0.55}, // the configured responses
        {5, 0.3, 0.35, 2.0, 2.25},             // a slow pointer changes nothing
        {5, 0.55, 0.35, 1.5, 1.6875},          // three quarters
        {5, 1.2, 0.35, 1.0, 1.125},            // half
        {0.2, 1.2, 0.35, 0.175, 0.275},
        {0.2, 1.2, 0.2, 0.15, 0.275},          // never quicker than 0.15 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.length) + " s at " + ::testing::PrintToString(c.speed));
        const CameraSegment segment = manual(0, c.length, from, to);
        std::unordered_map<Uuid, double> speeds;
        if (c.speed) speeds[segment.id] = *c.speed;
        Springs::Config config;
        config.positionResponse = c.positionResponse;
        const auto result = Springs::simulate({segment}, config, speeds);
        const auto& samples = samplesOf(result[0]);
        ASSERT_GE(samples.size(), 2u);
        const TransformValue& first = samples[1].transform;
        EXPECT_NEAR(first.zoom, 2.5 + stepFromRest(-0.5, c.zoomResponse, 0.9), 1e-12);
        EXPECT_NEAR(first.center.x, 0.4 + stepFromRest(0.05, c.centreResponse, 0.9), 1e-12);
        EXPECT_NEAR(first.center.y, 0.55 + stepFromRest(-0.05, c.centreResponse, 0.9), 1e-12);
    }
}

TEST(SegmentSpringSimulator, AHoldStaysPutAndCutsTheMomentumItInherits) {
    const TransformValue framed{2.0, {0.4, 0.5}};
    const auto still = Springs::simulate({manual(0, 1, framed, framed), manual(1, 2, framed, framed)}, {}, {});
    for (const CameraSegment& segment : still)
        for (const TimedTransform& sample : samplesOf(segment)) ASSERT_EQ(sample.transform, framed) << sample.time;

    // A quick zoom-in, then the same final view held (manual) or chased (a continuous segment, which
    // keeps its momentum). The first step of each is linear in the carried velocity, so the hold's
    // step shows which share of the velocity survived.
    const CameraSegment zoomIn = manual(0, 0.3, {1.0, {0.5, 0.5}}, framed);
    const CameraSegment hold = manual(0.3, 1.8, framed, framed);
    CameraSegment chase = hold;
    chase.kind = CameraSegmentKind::continuous({{0.3, {1.2, {0.5, 0.5}}}, {1.8, framed}});
    const auto held = Springs::simulate({zoomIn, hold}, {}, {});
    const auto chased = Springs::simulate({zoomIn, chase}, {}, {});

    const double offset = samplesOf(held[1])[0].transform.zoom - 2.0;   // where the zoom-in left it
    const double response = 0.45 * 1.5;
    const auto stepWith = [&](double velocity) {
        double x = offset, v = velocity;
        DampedSpringStep(response, 0.9, 1.0 / 60).advance(x, v);
        return x;
    };
    const double chasedStep = samplesOf(chased[1])[1].transform.zoom - 2.0;
    const double carried = (chasedStep - stepWith(0)) / (stepWith(1) - stepWith(0));
    ASSERT_GT(carried, 0.1);   // the zoom-in really was still moving
    EXPECT_NEAR(samplesOf(held[1])[1].transform.zoom - 2.0, stepWith(0.3 * carried), 1e-12);
}

TEST(SegmentSpringSimulator, ContinuousSegmentsAreChasedToTheirLastSample) {
    CameraSegment path{Uuid::random(), 0, 4,
                       CameraSegmentKind::continuous({{0, {1.2, {0.5, 0.5}}}, {2, {2.6, {0.9, 0.1}}}, {4, {2.0, {0.3, 0.6}}}})};
    CameraSegment empty{Uuid::random(), 4, 8, CameraSegmentKind::continuous({})};
    const auto result = Springs::simulate({path, empty}, {}, {});
    const auto& first = samplesOf(result[0]);
    EXPECT_EQ(first.front().transform, (TransformValue{1.2, {0.5, 0.5}}));
    EXPECT_NEAR(first.back().transform.zoom, 2.0, 0.05);
    EXPECT_NEAR(first.back().transform.center.x, 0.3, 0.05);
    const auto& second = samplesOf(result[1]);
    EXPECT_NEAR(second.back().transform.zoom, 1.0, 0.01);   // an empty path aims at the whole frame
    EXPECT_NEAR(second.back().transform.center.x, 0.5, 0.01);

    // A track that opens on an empty path starts from the whole frame.
    EXPECT_EQ(samplesOf(Springs::simulate({empty}, {}, {})[0]).front().transform, TransformValue{});
}

TEST(SegmentSpringSimulator, ZoomStaysWithinTheLimitsAndTheViewInsideTheFrame) {
    Springs::Config config;   // 1.0 … 2.8
    const auto result = Springs::simulate({manual(0, 1, {1, {0.5, 0.5}}, {4.0, {0.95, 0.02}}),
                                           manual(1, 1.5, {4.0, {0.95, 0.02}}, {1.0, {0.1, 0.9}}),
                                           manual(1.5, 3, {1.0, {0.1, 0.9}}, {2.8, {0.0, 1.0}})},
                                          config, {});
    for (const CameraSegment& segment : result) {
        for (const TimedTransform& sample : samplesOf(segment)) {
            const TransformValue& v = sample.transform;
            ASSERT_GE(v.zoom, 1.0);
            ASSERT_LE(v.zoom, 2.8);
            const double h = v.zoom > 1 ? 0.5 / v.zoom : 0.5;
            ASSERT_GE(v.center.x, h - 1e-12);
            ASSERT_LE(v.center.x, 1 - h + 1e-12);
            ASSERT_GE(v.center.y, h - 1e-12);
            ASSERT_LE(v.center.y, 1 - h + 1e-12);
        }
    }
}

TEST(SegmentSpringSimulator, RefusesImpossibleRatesAndTimesBeforeWorking) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TransformValue v;
    const struct {
        double tickRate;
        double start;
        double end;
        Reason reason;
    } cases[] = {
        {0, 0, 1, Reason::tickRate},          {nan, 0, 1, Reason::tickRate},     {-1, 0, 1, Reason::tickRate},
        {60, 0, nan, Reason::duration},       {60, -inf, 1, Reason::duration},   {60, 1e300, 1e300 + 1, Reason::duration},
        {60, 0, 1e9, Reason::sampleCount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.tickRate) + " Hz over " + ::testing::PrintToString(c.start) + "…" +
                     ::testing::PrintToString(c.end));
        Springs::Config config;
        config.tickRate = c.tickRate;
        try {
            Springs::simulate({manual(c.start, c.end, v, v)}, config, {});
            ADD_FAILURE() << "accepted";
        } catch (const CameraSimulationError& error) {
            EXPECT_EQ(error.reason(), c.reason);
        }
    }
    // Even an empty track refuses a rate that could never make a sample.
    Springs::Config zero;
    zero.tickRate = 0;
    EXPECT_THROW(Springs::simulate({}, zero, {}), CameraSimulationError);
}

// An edit replays from the segment it touched: the answer is the one a replay from scratch gives (to
// well below a pixel), while far fewer segments are simulated again.
TEST(SegmentSpringSimulator, AReplayAfterAnEditMatchesOneFromScratch) {
    std::vector<CameraSegment> track;
    for (int i = 0; i < 200; ++i)
        track.push_back(manual(i * 2.0, i * 2.0 + 1.5, {1.2 + 0.005 * (i % 7), {0.4, 0.45}},
                               {1.8 + 0.01 * (i % 5), {0.3 + 0.002 * (i % 11), 0.6}}));
    const Springs::Config config;
    Springs::Replay first = Springs::replay(track, config, nullptr);
    EXPECT_EQ(first.replayed.size(), track.size());

    const struct {
        const char* edit;
        std::function<void(std::vector<CameraSegment>&)> apply;
        std::size_t mostReplayed;
    } cases[] = {
        {"a zoom in the middle", [](auto& t) { t[100].kind = CameraSegmentKind::manual({1.2, {0.4, 0.45}}, {2.5, {0.7, 0.3}}); }, 40},
        {"the first segment", [](auto& t) { t[0].endTime = 1.0; }, 40},
        {"the last one removed", [](auto& t) { t.pop_back(); }, 1},
        {"one inserted", [](auto& t) { t.insert(t.begin() + 150, manual(299.6, 299.9, {1, {0.5, 0.5}}, {2, {0.5, 0.5}})); }, 60},
        {"nothing", [](auto&) {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        Springs::Replay previous = Springs::replay(track, config, nullptr);
        std::vector<CameraSegment> edited = track;
        c.apply(edited);
        const Springs::Replay again = Springs::replay(edited, config, &previous);
        const auto scratch = Springs::simulate(edited, config, {});
        EXPECT_LE(again.replayed.size(), c.mostReplayed);
        ASSERT_EQ(again.simulated.size(), scratch.size());
        for (std::size_t i = 0; i < scratch.size(); ++i) {
            ASSERT_EQ(again.simulated[i].id, scratch[i].id);
            const auto& a = samplesOf(again.simulated[i]);
            const auto& b = samplesOf(scratch[i]);
            ASSERT_EQ(a.size(), b.size()) << i;
            for (std::size_t k = 0; k < a.size(); ++k) {
                ASSERT_NEAR(a[k].transform.zoom, b[k].transform.zoom, 1e-9) << i << " " << k;
                ASSERT_NEAR(a[k].transform.center.x, b[k].transform.center.x, 1e-9) << i << " " << k;
                ASSERT_NEAR(a[k].transform.center.y, b[k].transform.center.y, 1e-9) << i << " " << k;
            }
        }
    }

    // Other springs replay everything.
    Springs::Config stiffer = config;
    stiffer.zoomResponse = 0.3;
    EXPECT_EQ(Springs::replay(track, stiffer, &first).replayed.size(), track.size());
}

}  // namespace
}  // namespace vorlane
