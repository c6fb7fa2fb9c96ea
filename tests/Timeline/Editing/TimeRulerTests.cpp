#include "Timeline/Editing/TimeRuler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace vorlane;
using ::testing::ElementsAre;

namespace {

std::vector<std::string> labels(const RulerTicks& ticks, double duration) {
    std::vector<std::string> out;
    for (const RulerMajorTick& tick : ticks.majors) out.push_back(formatRulerTime(tick.time, duration));
    return out;
}

std::vector<double> majorXs(const RulerTicks& ticks) {
    std::vector<double> out;
    for (const RulerMajorTick& tick : ticks.majors) out.push_back(tick.x);
    return out;
}

}  // namespace

TEST(RulerIntervals, MajorTicksAtLeastFiftyPointsApart) {
    const struct { double zoom; RulerTickIntervals intervals; } cases[] = {
        {2000, {0.1, 0.02}}, {500, {0.1, 0.02}},  {499.9, {0.5, 0.1}}, {100, {0.5, 0.1}}, {99.9, {1, 0.2}},
        {50, {1, 0.2}},      {49.9, {2, 0.5}},    {25, {2, 0.5}},      {24.9, {5, 1}},    {10, {5, 1}},
        {9.9, {10, 2}},      {5, {10, 2}},        {4.99, {30, 5}},     {5.0 / 3, {30, 5}}, {1.66, {60, 10}},
        {5.0 / 6, {60, 10}}, {0.83, {300, 60}},   {1.0 / 6, {300, 60}}, {0.1, {300, 60}},  // below 1/6: the last pair
        {0, {300, 60}},      {std::numeric_limits<double>::quiet_NaN(), {300, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        EXPECT_EQ(rulerTickIntervals(c.zoom), c.intervals);
    }
}

TEST(RulerTicks, FiftyPointsPerSecondLabelsEverySecondWithFourMinorTicksBetween) {
    const RulerTicks ticks = rulerTicks(50, 0, 0, 200);
    EXPECT_THAT(majorXs(ticks), ElementsAre(0, 50, 100, 150, 200));
    EXPECT_THAT(labels(ticks, 30), ElementsAre("0.0", "1.0", "2.0", "3.0", "4.0"));
    ASSERT_EQ(ticks.minorXs.size(), 16u);
    using ::testing::DoubleEq;
    EXPECT_THAT(std::vector(ticks.minorXs.begin(), ticks.minorXs.begin() + 5),
                ElementsAre(DoubleEq(10), DoubleEq(20), DoubleEq(30), DoubleEq(40), DoubleEq(60)));
}

TEST(RulerTicks, TwoThousandPointsPerSecondLabelsEveryTenthAndNoMinorTickLandsOnAMajor) {
    const RulerTicks ticks = rulerTicks(2000, 0, 0, 2000);
    EXPECT_THAT(labels(ticks, 30),
                ElementsAre("0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"));
    // Every 0.02 s, four between two majors: 15 × 0.02 leaves a remainder a hair below 0.1 after 0.1,
    // and is still left to the major tick at 0.3.
    EXPECT_EQ(ticks.minorXs.size(), 40u);
    for (const double minor : ticks.minorXs) {
        SCOPED_TRACE(minor);
        EXPECT_GT(std::abs(std::remainder(minor, 200.0)), 1.0);
    }
}

TEST(RulerTicks, APaintedStretchGetsExactlyTheTicksOfThatStretch) {
    // Three hours at 2,000 pt/s: a stretch deep inside is computed alone and equals the same stretch
    // cut out of a wider computation.
    const double offset = 10'000.0 * 2000;
    const RulerTicks wide = rulerTicks(2000, offset, 0, 1600);
    const RulerTicks part = rulerTicks(2000, offset, 400, 800);
    std::vector<double> expectedMinors;
    for (double x : wide.minorXs)
        if (x >= 400 && x <= 800) expectedMinors.push_back(x);
    std::vector<double> expectedMajors;
    for (const RulerMajorTick& tick : wide.majors)
        if (tick.x >= 400 && tick.x <= 800) expectedMajors.push_back(tick.x);
    EXPECT_EQ(part.minorXs, expectedMinors);
    EXPECT_EQ(majorXs(part), expectedMajors);
    EXPECT_GE(part.majors.size(), 2u);
    EXPECT_EQ(formatRulerTime(wide.majors.front().time, 3 * 3600), "166:40.0");

    EXPECT_TRUE(rulerTicks(0, 0, 0, 100).majors.empty());
    EXPECT_TRUE(rulerTicks(50, std::numeric_limits<double>::infinity(), 0, 100).majors.empty());
}

TEST(RulerLabels, TheRulersDurationChoosesTheForm) {
    const struct { double time; double duration; const char* label; } cases[] = {
        {65, 75, "1:05.0"},
        {12.5, 59, "12.5"},
        {70, 59, "10.0"},       // a short ruler zoomed far out: seconds modulo 60
        {0, 60, "0:00.0"},
        {59.96, 59, "0.0"},     // rounds to 60.0 s, which wraps
        {3599.96, 3600, "60:00.0"},
        {0.25, 10, "0.3"},      // to the nearest tenth, halves away from zero
        {std::numeric_limits<double>::quiet_NaN(), 10, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(formatRulerTime(c.time, c.duration), c.label);
    }
}

TEST(RulerSeek, APressSeeksWithinTheTimeline) {
    const struct { double x; double offset; double zoom; double duration; std::optional<double> time; } cases[] = {
        {100, 0, 50, 30, 2},
        {100, 50, 50, 30, 3},
        {-20, 0, 50, 30, 0},        // left of 0
        {5000, 0, 50, 30, 30},      // past the end
        {100, 0, 50, -1, 0},
        {100, 0, 50, std::numeric_limits<double>::quiet_NaN(), 0},
        {100, 0, 0, 30, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), 0, 50, 30, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(rulerSeekTime(c.x, c.offset, c.zoom, c.duration), c.time);
    }
}

TEST(RulerPlayhead, TheLineShowsOnlyInsideWhileTheMarkerIsAlwaysPlaced) {
    EXPECT_EQ(playheadLineLeft(2, 50, 0, 400), 99.25);
    EXPECT_EQ(playheadLineLeft(0, 50, 0, 400), -0.75);
    EXPECT_EQ(playheadLineLeft(8, 50, 0, 400), 399.25);
    EXPECT_FALSE(playheadLineLeft(9, 50, 0, 400));
    EXPECT_FALSE(playheadLineLeft(1, 50, 100, 400));
    EXPECT_EQ(playheadMarkerLeft(9, 50, 0), 445);
    EXPECT_EQ(playheadMarkerLeft(1, 50, 100), -55);
}
