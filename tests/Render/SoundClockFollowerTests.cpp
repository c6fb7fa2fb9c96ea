// When the preview's sound moves to follow the picture's clock, from the device's timing reports
// alone: a table of reports, one per 10 ms chunk, and the move the last one makes.

#include "Render/Preview/SoundClockFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace vorlane::soundclock {
namespace {

constexpr int kRate = 48000;
constexpr int64_t kMs = 1'000'000;
constexpr int64_t kAnchorNs = 5'000 * kMs;
const SoundClockFollower::Clock kClock{10.0, kAnchorNs, 1.0};

// The device's report before chunk `i`: 10 ms of host time and 480 frames a chunk, 100 ms written
// ahead, except that the device reports itself `strayMs` further behind (it will play the chunk
// that much later, so the clock is that much further on by then).
PlaybackPosition report(int i, double strayMs) {
    const int64_t written = 4800 + 480 * static_cast<int64_t>(i);
    return {kAnchorNs + 10 * kMs * i, written - 4800 - std::llround(strayMs * kRate / 1000), written};
}

// Where a sound that follows the clock exactly plays chunk `i`: heard 100 ms after it is written.
double onTime(int i) { return 10.0 + 0.01 * i + 0.1; }

TEST(SoundClockFollower, MovesAtOnceForANewStartOrRateAndOnlyForALastingStrayOtherwise) {
    struct Case {
        std::string name;
        std::vector<double> straysMs;      // one report a chunk
        bool sounding = true;              // at the last chunk
        double soundRate = 1;
        std::optional<double> moveByMs;    // at the last chunk, from the on-time position
    };
    const std::vector<Case> cases{
        {"nothing sounds yet: starts where the clock will be", {0.4}, false, 1, 0.4},
        {"a first clock that the sound meets within 1 ms stays", {0.4}, true, 1, std::nullopt},
        {"a first clock that the sound misses by 2 ms is met", {2.0}, true, 1, 2.0},
        {"the sound plays at another rate than the clock", {0, 0, 0}, true, 1.5, 0},
        {"small strays never move it", {0, 0.5, 1, 2, 2.5, 0.5, 2, 1, 2.9, 1}, true, 1, std::nullopt},
        {"a lasting stray waits for a full window", {0, 5, 5, 5, 5, 5, 5}, true, 1, std::nullopt},
        {"a lasting stray moves it by what it is", {0, 5, 5, 5, 5, 5, 5, 5}, true, 1, 5.0},
        {"so does one the other way", {0, -6, -6, -6, -6, -6, -6, -6}, true, 1, -6.0},
        {"one odd report moves nothing", {0, 0, 0, 0, 30, 30, 30, 0}, true, 1, std::nullopt},
        {"a shift of the device wins the window", {0, 0, 0, 8, 8, 8, 8, 8}, true, 1, 8.0},
        {"a jump of the device is met at once", {0, 0, 0, 1800}, true, 1, 1800.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundClockFollower follower(kRate);
        std::optional<double> move;
        for (std::size_t i = 0; i < c.straysMs.size(); ++i) {
            const bool last = i + 1 == c.straysMs.size();
            const int chunk = static_cast<int>(i);
            move = follower.follow(report(chunk, c.straysMs[i]), kClock, onTime(chunk), last ? c.sounding : true,
                                   last ? c.soundRate : 1.0);
            if (!last && i > 0) {
                ASSERT_FALSE(move) << "moved at chunk " << i;
            }
        }
        ASSERT_EQ(move.has_value(), c.moveByMs.has_value());
        if (move) {
            EXPECT_NEAR((*move - onTime(static_cast<int>(c.straysMs.size()) - 1)) * 1000, *c.moveByMs, 0.03);
        }
    }
}

TEST(SoundClockFollower, ASeekOrAPauseMakesTheNextClockANewStart) {
    SoundClockFollower follower(kRate);
    ASSERT_TRUE(follower.follow(report(0, 0), kClock, onTime(0), false, 1));   // the start
    EXPECT_FALSE(follower.follow(report(1, 2), kClock, onTime(1), true, 1));   // 2 ms off the same clock

    // Paused and played again from the same anchor: met at once although it strays by only 2 ms.
    follower.reset();
    EXPECT_TRUE(follower.follow(report(2, 2), kClock, onTime(2), true, 1));

    // A seek to 40 s while playing: the new anchor is met at once.
    const SoundClockFollower::Clock seeked{40.0, kAnchorNs + 30 * kMs, 1.0};
    const auto toSeek = follower.follow(report(3, 0), seeked, onTime(3), true, 1);
    ASSERT_TRUE(toSeek);
    EXPECT_NEAR(*toSeek, 40.0 + 0.1, 1e-4);
}

TEST(SoundClockFollower, ADeviceStillBeforeItsFirstFramePlaysTheChunkThatMuchLater) {
    // A new stream on a sink that still drains a long latency: 1.5 s before it reaches frame 0.
    const SoundClockFollower follower(kRate);
    const PlaybackPosition draining{kAnchorNs, -72000, 0};
    EXPECT_NEAR(follower.expectedSourceTime(draining, kClock), 11.5, 1e-9);
    const PlaybackPosition late{kAnchorNs, 5280, 4800};   // played past what was written: an underflow
    EXPECT_NEAR(follower.expectedSourceTime(late, kClock), 10.0 - 0.01, 1e-9);
}

}  // namespace
}  // namespace vorlane::soundclock
