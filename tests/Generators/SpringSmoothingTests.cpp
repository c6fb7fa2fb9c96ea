#include "Generators/SmartGeneration/SmoothedMouseDataSource.h"
#include "Generators/SmartGeneration/SpringCursorSimulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vorlane {
namespace {

using Path = std::vector<RenderMousePosition>;

RenderMousePosition at(double t, double x, double y = 0, double v = 0) { return {t, {x, y}, v}; }

SpringCursorConfig fixedSpring(double damping, double response = 0.06) {
    SpringCursorConfig config;
    config.dampingRatio = damping;
    config.response = response;
    config.adaptiveResponse = false;
    return config;
}

// A step from 0 to 1 held for 1.5 s, sampled at 120 Hz.
Path step() {
    Path path{at(0, 0)};
    for (int k = 1; k <= 180; ++k) path.push_back(at(k / 120.0, 1));
    return path;
}

TEST(SpringCursorSimulator, ShortPathsAndRepeatedTimes) {
    EXPECT_EQ(SpringCursorSimulator::simulate({at(1, 0.3, 0.4, 2)}, SpringCursorConfig{}), Path{at(1, 0.3, 0.4, 2)});
    const Path out = SpringCursorSimulator::simulate({at(1, 0.3, 0.4, 2), at(1, 0.9, 0.9, 5)}, SpringCursorConfig{});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], at(1, 0.3, 0.4, 5));
}

TEST(SpringCursorSimulator, AdaptiveResponse) {
    const SpringCursorConfig config;   // 0.06 s, min scale 0.4, max speed 4
    EXPECT_DOUBLE_EQ(SpringCursorSimulator::responseAt(config, 0), 0.06);
    EXPECT_NEAR(SpringCursorSimulator::responseAt(config, 2), 0.042, 1e-12);
    EXPECT_NEAR(SpringCursorSimulator::responseAt(config, 4), 0.024, 1e-12);
    EXPECT_NEAR(SpringCursorSimulator::responseAt(config, 40), 0.024, 1e-12);
    SpringCursorConfig zeroSpeed = config;
    zeroSpeed.adaptiveMaxVelocity = 0;   // behaves as 0.001
    EXPECT_NEAR(SpringCursorSimulator::responseAt(zeroSpeed, 0.0005), 0.06 * (1 - 0.6 * 0.5), 1e-12);
    EXPECT_DOUBLE_EQ(SpringCursorSimulator::responseAt(fixedSpring(0.9), 40), 0.06);
}

TEST(SpringCursorSimulator, SettlesOnTheTargetAndOnlyUnderdampedSpringsOvershoot) {
    for (double damping : {0.5, 0.9, 1.0, 1.5}) {
        SCOPED_TRACE(damping);
        const Path out = SpringCursorSimulator::simulate(step(), fixedSpring(damping, 0.1));
        ASSERT_EQ(out.size(), 181u);
        double peak = 0;
        for (const auto& p : out) peak = std::max(peak, p.position.x);
        EXPECT_NEAR(out.back().position.x, 1, 1e-3);
        if (damping < 1) EXPECT_GT(peak, 1.0 + 1e-6);
        else EXPECT_LE(peak, 1.0 + 1e-12);
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].timestamp, step()[i].timestamp);
    }
}

// One step of the critically damped form with the decay rate ζω, from rest at `from` towards `goal`.
double criticalStep(double from, double goal, double zeta, double response, double dt) {
    const double lambda = zeta * 2 * std::numbers::pi / response;
    const double x0 = from - goal;
    return goal + std::exp(-lambda * dt) * (x0 + lambda * x0 * dt);
}

TEST(SpringCursorSimulator, OverdampedSpringsDecayAtZetaOmega) {
    const Path out = SpringCursorSimulator::simulate({at(0, 0), at(0.01, 1)}, fixedSpring(1.5, 0.1));
    EXPECT_NEAR(out[1].position.x, criticalStep(0, 1, 1.5, 0.1, 0.01), 1e-12);
    const Path zeroResponse = SpringCursorSimulator::simulate({at(0, 0), at(0.0002, 1)}, fixedSpring(1, 0));
    EXPECT_NEAR(zeroResponse[1].position.x, criticalStep(0, 1, 1, 0.001, 0.0002), 1e-12);
}

TEST(SpringCursorSimulator, ARestingPointerPullsTheTargetTowardsTheCursor) {
    // 0.01 in 0.05 s is 0.2 units a second, below the resting speed of 0.3: stillness 3 × 0.05 pulls
    // the target 15 % of the way back to the cursor. The next step is fast and resets it.
    const Path out = SpringCursorSimulator::simulate({at(0, 0), at(0.05, 0.01), at(0.1, 0.5)}, fixedSpring(1));
    EXPECT_NEAR(out[1].position.x, criticalStep(0, 0.01 * 0.85, 1, 0.06, 0.05), 1e-12);
    const Path moving = SpringCursorSimulator::simulate({at(0, 0), at(0.05, 0.02)}, fixedSpring(1));
    EXPECT_NEAR(moving[1].position.x, criticalStep(0, 0.02, 1, 0.06, 0.05), 1e-12);
}

TEST(SpringCursorSimulator, FollowsInTheCameraFrame) {
    const Path path = step();
    const Path alone = SpringCursorSimulator::simulate(path, SpringCursorConfig{});
    const Path oneSample = SpringCursorSimulator::simulate(path, SpringCursorConfig{}, {{0, {2, {0.3, 0.6}}}});
    for (std::size_t i = 0; i < path.size(); ++i) {
        EXPECT_NEAR(oneSample[i].position.x, alone[i].position.x, 1e-12);
        EXPECT_NEAR(oneSample[i].position.y, alone[i].position.y, 1e-12);
    }
    // A pointer that moves with the camera stays exactly on it: no lag behind the camera.
    const std::vector<TimedTransform> panning{{0, {2, {0.2, 0.5}}}, {1, {2, {0.8, 0.5}}}};
    Path riding;
    for (int k = 0; k <= 60; ++k) riding.push_back(at(k / 60.0, 0.2 + 0.6 * k / 60.0 + 0.1, 0.5));
    for (const auto& p : SpringCursorSimulator::simulate(riding, fixedSpring(0.9), panning))
        EXPECT_NEAR(p.position.x, 0.3 + 0.6 * p.timestamp, 1e-9);
}

TEST(SpringCursorSimulator, CameraCentreBetweenAndBeyondSamples) {
    const std::vector<TimedTransform> path{{1, {2, {0.2, 0.4}}}, {2, {2, {0.4, 0.4}}}, {4, {2, {0.4, 0.8}}}};
    const struct {
        double time;
        NormalizedPoint center;
    } cases[] = {{1.5, {0.3, 0.4}}, {3, {0.4, 0.6}}, {0, {0.0, 0.4}}, {5, {0.4, 1.0}}, {2, {0.4, 0.4}}};
    for (const auto& c : cases) {
        const NormalizedPoint center = SpringCursorSimulator::findCameraCenter(c.time, path);
        EXPECT_NEAR(center.x, c.center.x, 1e-12) << c.time;
        EXPECT_NEAR(center.y, c.center.y, 1e-12) << c.time;
    }
    const std::vector<TimedTransform> close{{1, {1, {0.1, 0.1}}}, {1.00005, {1, {0.9, 0.9}}}};
    EXPECT_EQ(SpringCursorSimulator::findCameraCenter(3, close), (NormalizedPoint{0.1, 0.1}));
}

// A recorded source made of plain lists.
struct ListSource final : MouseDataSource {
    double durationValue = 10;
    double frameRateValue = 30;
    std::vector<MousePositionData> positionList;
    std::vector<ClickEventData> clickList{{1, {0.5, 0.5}, ClickEventData::ClickType::leftDown, "app", std::nullopt}};
    std::vector<KeyboardEventData> keyList{{2, 4, KeyboardEventData::EventType::keyDown, {}, "h"}};
    std::vector<DragEventData> dragList{{1, 2, {0, 0}, {1, 1}, DragEventData::DragType::selection}};

    double duration() const override { return durationValue; }
    double frameRate() const override { return frameRateValue; }
    const std::vector<MousePositionData>& positions() const override { return positionList; }
    const std::vector<ClickEventData>& clicks() const override { return clickList; }
    const std::vector<KeyboardEventData>& keyboardEvents() const override { return keyList; }
    const std::vector<DragEventData>& dragEvents() const override { return dragList; }
};

UIElementInfo element(const char* role) { return {role, std::nullopt, {}, std::nullopt, false, std::nullopt}; }

TEST(SmoothedMouseDataSource, PassesShortPathsAndEveryOtherListThrough) {
    ListSource source;
    source.positionList = {{0.5, {0.1, 0.2}, "app", element("AXButton")}};
    const SmoothedMouseDataSource smoothed(source, std::nullopt, 0.2);
    EXPECT_EQ(smoothed.positions(), source.positionList);
    EXPECT_EQ(smoothed.clicks(), source.clickList);
    EXPECT_EQ(smoothed.keyboardEvents(), source.keyList);
    EXPECT_EQ(smoothed.dragEvents(), source.dragList);
    EXPECT_EQ(smoothed.duration(), 10);
    EXPECT_EQ(smoothed.frameRate(), 30);
}

// Generation reads the path on the take's own frame grid (the renderer samples at least 60 times a
// second for itself; see MouseDataConverter).
TEST(SmoothedMouseDataSource, ResamplesOnTheTakesFrameGridAndKeepsTheNearestElement) {
    ListSource source;
    source.positionList = {{0, {0.1, 0.1}, "first", element("AXButton")}, {1, {0.9, 0.9}, "second", element("AXCell")}};
    const double nan = std::nan(""), infinity = std::numeric_limits<double>::infinity();
    const struct {
        double frameRate;
        double samplesPerSecond;   // 60 for a rate that is not a positive number
    } cases[] = {{24, 24}, {25, 25}, {30, 30}, {60, 60}, {120, 120}, {0, 60}, {-5, 60}, {nan, 60}, {infinity, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameRate);
        source.frameRateValue = c.frameRate;
        const SmoothedMouseDataSource smoothed(source, std::nullopt, 0.2);
        const auto& positions = smoothed.positions();
        ASSERT_EQ(positions.size(), static_cast<std::size_t>(c.samplesPerSecond) + 1);
        for (std::size_t k = 0; k < positions.size(); ++k)
            EXPECT_NEAR(positions[k].time, static_cast<double>(k) / c.samplesPerSecond, 1e-9) << k;
        const std::size_t half = positions.size() / 2;
        EXPECT_EQ(positions[half - 1].appBundleID, "first");
        EXPECT_EQ(positions[half + 1].appBundleID, "second");
        EXPECT_EQ(positions.back().elementInfo, element("AXCell"));
    }
    // Exactly halfway in time between two recorded samples: the earlier one's element.
    source.frameRateValue = 60;
    EXPECT_EQ(SmoothedMouseDataSource(source, std::nullopt, 0.2).positions()[30].appBundleID, "first");
}

TEST(SmoothedMouseDataSource, SpringSettingsRunTheCursorSpring) {
    ListSource source;
    source.frameRateValue = 60;
    source.positionList = {{0, {0.1, 0.1}, std::nullopt, std::nullopt}, {0.5, {0.9, 0.1}, std::nullopt, std::nullopt},
                           {1, {0.9, 0.1}, std::nullopt, std::nullopt}};
    const SmoothedMouseDataSource sprung(source, SpringCursorConfig{}, 0.2);
    const SmoothedMouseDataSource filtered(source, std::nullopt, 0.2);
    ASSERT_EQ(sprung.positions().size(), 61u);
    EXPECT_EQ(sprung.positions().front().position, (NormalizedPoint{0.1, 0.1}));
    // The spring lags behind the resampled path while the pointer crosses.
    EXPECT_LT(sprung.positions()[15].position.x, filtered.positions()[15].position.x);
    EXPECT_NEAR(sprung.positions().back().position.x, 0.9, 0.01);
}

}  // namespace
}  // namespace vorlane
