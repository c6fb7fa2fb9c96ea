#include "Core/MediaTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace vorlane;

TEST(MediaTime, ComparesAcrossTimescales) {
    EXPECT_EQ((MediaTime{1, 2}), (MediaTime{300, 600}));
    EXPECT_LT((MediaTime{1, 3}), (MediaTime{334, 1000}));
    EXPECT_EQ((MediaTime{1001, 30000}.convertedTo(600)), (MediaTime{20, 600}));
    EXPECT_EQ(MediaTime::fromSeconds(1.5, 90000).value, 135000);
    EXPECT_EQ(MediaTime::fromSeconds(1.5), (MediaTime{3, 2}));
    EXPECT_EQ((MediaTime{1, 30} + MediaTime{1, 1}).timescale, 30);
    EXPECT_EQ((MediaTime{1, 2} - MediaTime{1, 1'000'000'000}), (MediaTime{499'999'999, 1'000'000'000}));
    EXPECT_EQ(MediaTime::fromSeconds(std::nan("")).value, 0);
    EXPECT_EQ(MediaTime::fromSeconds(1e300).value, INT64_MAX);   // clamped, not undefined
}

TEST(FrameIndex, OneRoundingRuleForEveryCaller) {
    const struct {
        double seconds, fps;
        int64_t index;
    } cases[] = {
        {0, 30, 0},           {-1, 30, 0},       {1.0 / 30, 30, 1}, {0.0333, 30, 0},
        {10 * (1.0 / 30), 30, 10},                 // summed durations land on their frame
        {1.0, 29.97, 29},     {2.5, 60, 150},    {1, 0, 0},
        {1.0 - 5e-7, 60, 60},                      // within the slack below a boundary: on it
        {1.0 - 2e-6, 60, 59},                      // beyond it: still the frame before
        {0.5 - 5e-7, 90000, 45000},                // the same rule with a stream's ticks as frames
        {std::nan(""), 30, 0},    {1e300, 30, INT64_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(frameIndexAt(c.seconds, c.fps), c.index) << c.seconds << " @ " << c.fps;
    EXPECT_DOUBLE_EQ(frameStartTime(150, 60), 2.5);
}
