#include "Models/MousePositionInterpolator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace vorlane {
namespace {

namespace MPI = MousePositionInterpolator;
using Path = std::vector<RenderMousePosition>;

RenderMousePosition at(double t, double x, double y = 0, double v = 0) { return {t, {x, y}, v}; }

TEST(CatmullRomResample, StepsEachSegmentFromItsFirstSample) {
    const Path raw{at(2, 0.1, 0.2, 7), at(3, 0.7, 0.5, 9)};
    const Path path = MPI::catmullRomResample(raw, 1.0 / 60, 0.2);
    ASSERT_EQ(path.size(), 61u);
    EXPECT_EQ(path.front().timestamp, 2);   // u = 0 is the first sample's time and position
    EXPECT_EQ(path.front().position, raw.front().position);
    EXPECT_EQ(path.back(), raw.back());     // appended unchanged, velocity included
    double s = 0;
    for (int k = 0; k < 60; ++k, s += 1.0 / 60) EXPECT_DOUBLE_EQ(path[static_cast<std::size_t>(k)].timestamp, 2 + s);
    EXPECT_LT(path[59].timestamp, 3);

    // With tension 0.5, two samples mirror into equal tangents: the curve is the straight line at constant speed.
    const Path line = MPI::catmullRomResample(raw, 0.25, 0.5);
    ASSERT_EQ(line.size(), 5u);
    for (int k = 0; k < 4; ++k) {
        const auto& p = line[static_cast<std::size_t>(k)];
        EXPECT_NEAR(p.position.x, 0.1 + 0.6 * k / 4, 1e-12);
        EXPECT_NEAR(p.position.y, 0.2 + 0.3 * k / 4, 1e-12);
        EXPECT_NEAR(p.velocity, std::hypot(0.6, 0.3), 1e-12);
    }
}

TEST(CatmullRomResample, FollowsTheHermiteCurveBetweenInnerSamples) {
    const Path raw{at(0, 0), at(1, 1), at(2, 3), at(3, 2)};
    const Path path = MPI::catmullRomResample(raw, 0.5, 0.2);
    ASSERT_EQ(path.size(), 7u);
    // Middle segment at u = 0.5: h00 = h01 = 0.5, h10 = 0.125, h11 = −0.125, m1 = 0.2 × (3 − 0), m2 = 0.2 × (2 − 1).
    EXPECT_NEAR(path[3].position.x, 0.5 * 1 + 0.125 * 0.6 + 0.5 * 3 - 0.125 * 0.2, 1e-12);
    // Its speed there: h00' = h01' with opposite signs (±1.5), h10' = h11' = −0.25.
    EXPECT_NEAR(path[3].velocity, std::fabs(-1.5 * 1 - 0.25 * 0.6 + 1.5 * 3 - 0.25 * 0.2), 1e-12);
}

TEST(CatmullRomResample, CloseSamplesAreCopiedAndDeduplicationDropsThem) {
    const Path raw{at(1, 0.1), at(1.0005, 0.2)};
    const Path path = MPI::catmullRomResample(raw, 1.0 / 60, 0.2);
    EXPECT_EQ(path, raw);
    EXPECT_EQ(MPI::deduplicateByTimestamp(path, 0.5 / 60), Path{raw.front()});
}

TEST(CatmullRomResample, RefusesFrameDurationsItCouldNeverFinish) {
    const Path raw{at(0, 0), at(1, 1)};
    for (double d : {0.0, -1.0 / 60, std::nan(""), HUGE_VAL, 1e-300})
        EXPECT_THROW(MPI::catmullRomResample(raw, d, 0.2), PointerPathError) << d;
    EXPECT_TRUE(MPI::catmullRomResample({}, 1.0 / 60, 0.2).empty());
    EXPECT_EQ(MPI::catmullRomResample({at(5, 1)}, 1.0 / 60, 0.2), Path{at(5, 1)});
}

TEST(ReflectedPoint, MirrorsBeyondTheEnds) {
    const Path path{at(1, 0.2, 0.3, 4), at(2, 0.5, 0.1, 5), at(3, 0.6, 0.9, 6)};
    EXPECT_EQ(MPI::reflectedPoint(path, 1), path[1]);
    const auto before = MPI::reflectedPoint(path, -1);
    EXPECT_EQ(before.timestamp, 1);
    EXPECT_EQ(before.velocity, 4);
    EXPECT_NEAR(before.position.x, -0.1, 1e-12);
    EXPECT_NEAR(before.position.y, 0.5, 1e-12);
    const auto after = MPI::reflectedPoint(path, 3);
    EXPECT_EQ(after.timestamp, 3);
    EXPECT_NEAR(after.position.x, 0.7, 1e-12);
    EXPECT_NEAR(after.position.y, 1.7, 1e-12);
    EXPECT_EQ(MPI::reflectedPoint({at(1, 0.4)}, -1), at(1, 0.4));
    EXPECT_EQ(MPI::reflectedPoint({at(1, 0.4)}, 1), at(1, 0.4));
}

TEST(GaussianSmooth, KernelAndEdges) {
    const auto kernel = MPI::gaussianKernel(3);
    const double expected[] = {0.036633, 0.111281, 0.216745, 0.270682, 0.216745, 0.111281, 0.036633};
    ASSERT_EQ(kernel.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_NEAR(kernel[i], expected[i], 1e-6);

    Path six;
    for (int i = 0; i < 6; ++i) six.push_back(at(i, i % 2, 0, 3));
    EXPECT_EQ(MPI::gaussianSmooth(six, 3), six);

    Path seven = six;
    seven.push_back(at(6, 0, 0, 3));
    const Path smoothed = MPI::gaussianSmooth(seven, 3);
    // Sample 0 repeats itself beyond the start: weights at offsets −3…0 fall on x = 0, then 1, 0, 1.
    EXPECT_NEAR(smoothed[0].position.x, kernel[4] * 1 + kernel[6] * 1, 1e-12);
    EXPECT_NEAR(smoothed[3].position.x, kernel[1] + kernel[3] + kernel[5], 1e-12);
    EXPECT_EQ(smoothed[3].timestamp, 3);
    EXPECT_EQ(smoothed[3].velocity, 3);
}

TEST(StabilizeIdlePositions, HoldsARestingPointerAndReleasesItSmoothly) {
    // Moves right 0.01 per frame for 5 frames, rests for 40 frames, then moves on.
    Path raw;
    double x = 0;
    for (int k = 0; k <= 80; ++k) {
        if (k <= 5 || k > 45) x = 0.01 * (k <= 5 ? k : k - 40);
        raw.push_back(at(k / 60.0, x));
    }
    const Path held = MPI::stabilizeIdlePositions(raw, 0.001, 8);
    const double step = std::exp(-8.0 / 60);
    for (int k = 0; k <= 45; ++k) EXPECT_NEAR(held[static_cast<std::size_t>(k)].position.x, raw[static_cast<std::size_t>(k)].position.x, 1e-12) << k;

    // Moving again: the pull towards the anchor at 0.05 fades by e^(−8/60) a frame until it drops below 0.01.
    auto pull = [&](int k) {
        const double p = raw[static_cast<std::size_t>(k)].position.x;
        return (p - held[static_cast<std::size_t>(k)].position.x) / (p - 0.05);
    };
    double rested = 0;   // the blend reached at the end of the rest: 1 − e^(−8 × 40/60)
    for (int k = 0; k < 40; ++k) rested += (1 - rested) * (1 - step);
    EXPECT_NEAR(pull(46), rested * step, 1e-9);
    EXPECT_NEAR(pull(47), rested * step * step, 1e-9);
    int released = 46;
    while (rested * std::pow(step, released - 45) >= 0.01) ++released;
    EXPECT_NEAR(pull(released - 1), rested * std::pow(step, released - 46), 1e-9);
    for (int k = released; k <= 80; ++k) EXPECT_EQ(held[static_cast<std::size_t>(k)], raw[static_cast<std::size_t>(k)]) << k;
    EXPECT_NEAR(held[46].velocity, 0, 1e-12);   // raw velocities are 0 and stay scaled

    EXPECT_EQ(MPI::stabilizeIdlePositions({at(0, 1)}, 0.001, 8), Path{at(0, 1)});
}

TEST(StabilizeIdlePositions, BlendGrowsTowardsOneWhileResting) {
    // A pointer that stops dead drifts back onto its anchor as the blend grows 0.125, 0.234, 0.330 …
    Path raw{at(0, 0), at(1 / 60.0, 0.5), at(2 / 60.0, 0.5), at(3 / 60.0, 0.5000001), at(4 / 60.0, 0.5000002)};
    raw[3].velocity = raw[4].velocity = 1;
    const Path held = MPI::stabilizeIdlePositions(raw, 0.001, 8);
    const double b1 = 1 - std::exp(-8.0 / 60);
    const double b2 = b1 + (1 - b1) * b1;
    const double b3 = b2 + (1 - b2) * b1;
    EXPECT_NEAR(b1, 0.125, 0.001);
    EXPECT_NEAR(b2, 0.234, 0.001);
    EXPECT_NEAR(b3, 0.330, 0.001);
    EXPECT_NEAR(held[3].position.x, 0.5000001 + b2 * (0.5 - 0.5000001), 1e-15);
    EXPECT_NEAR(held[3].velocity, 1 - b2, 1e-12);
    EXPECT_NEAR(held[4].velocity, 1 - b3, 1e-12);
}

TEST(DeduplicateByTimestamp, KeepsSamplesAtLeastTheIntervalApart) {
    Path every5ms, every4ms;
    for (int i = 0; i < 12; ++i) {
        every5ms.push_back(at(i * 0.005, i));
        every4ms.push_back(at(i * 0.004, i));
    }
    std::vector<double> kept;
    for (const auto& p : MPI::deduplicateByTimestamp(every5ms, 1.0 / 120)) kept.push_back(p.position.x);
    EXPECT_THAT(kept, ::testing::ElementsAre(0, 2, 4, 6, 8, 10));
    kept.clear();
    for (const auto& p : MPI::deduplicateByTimestamp(every4ms, 1.0 / 120)) kept.push_back(p.position.x);
    EXPECT_THAT(kept, ::testing::ElementsAre(0, 3, 6, 9));

    // Sorted first, ties in their given order.
    const Path shuffled{at(0.5, 1), at(0.1, 2), at(0.1, 3), at(-0.99, 4), at(-1.5, 5)};
    kept.clear();
    for (const auto& p : MPI::deduplicateByTimestamp(shuffled, 0.01)) kept.push_back(p.position.x);
    EXPECT_THAT(kept, ::testing::ElementsAre(4, 2, 1));
}

}  // namespace
}  // namespace vorlane
