#include "Render/Preview/DisplayLinkDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <vector>

using namespace vorlane;

namespace {

constexpr int64_t kSecond = 1'000'000'000;

// A driver on a hand-moved host clock that records every frame it asks for.
struct ClockFixture {
    int64_t now = 1000 * kSecond;
    std::vector<double> requested;
    DisplayLinkDriver driver{[this] { return now; }};
    ClockFixture() {
        driver.onFrame = [this](double videoTime) { requested.push_back(videoTime); };
    }
    void advance(double seconds) { now += static_cast<int64_t>(seconds * kSecond); }
    std::optional<double> tick() {
        const std::size_t before = requested.size();
        driver.handleDisplayLinkTick();
        if (requested.size() == before) return std::nullopt;
        return requested.back();
    }
};

}  // namespace

TEST(DisplayLinkDriver, VideoTimeRunsAtThePlaybackRateFromTheAnchor) {
    ClockFixture clock;
    clock.driver.setRate(2);
    clock.driver.start(10, 60);
    clock.advance(0.5);
    EXPECT_DOUBLE_EQ(clock.tick().value(), 11.0);
    EXPECT_EQ(clock.driver.playbackStartVideoTime(), 10);
    EXPECT_EQ(clock.driver.playbackStartHostTime(), 1000 * kSecond);
}

TEST(DisplayLinkDriver, ATickThatWakesLateAsksForItsRefreshsOwnTime) {
    ClockFixture clock;
    clock.driver.start(10, 60);
    clock.advance(1.0 / 60 + 0.004);   // the ticking thread woke 4 ms after the refresh
    clock.driver.handleDisplayLinkTick(std::chrono::milliseconds(4));
    ASSERT_EQ(clock.requested.size(), 1u);
    EXPECT_NEAR(clock.requested.back(), 10 + 1.0 / 60, 1e-9);
}

TEST(DisplayLinkDriver, RateChangeWhileRunningContinuesWithoutAJump) {
    ClockFixture clock;
    clock.driver.start(10, 60);
    clock.advance(2);   // video time 12 at rate 1
    clock.driver.setRate(2);
    EXPECT_DOUBLE_EQ(clock.driver.playbackStartVideoTime(), 12.0);
    clock.advance(0.25);
    EXPECT_DOUBLE_EQ(clock.tick().value(), 12.5);

    clock.driver.markFrameDelivered();
    clock.driver.setRate(0.5);   // 12.5 at the change
    clock.advance(1);
    EXPECT_DOUBLE_EQ(clock.tick().value(), 13.0);

    // A rate that is not finite and positive is ignored rather than stopping or reversing time.
    for (const double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) clock.driver.setRate(bad);
    EXPECT_EQ(clock.driver.rate(), 0.5);
}

TEST(DisplayLinkDriver, RateSetWhileStoppedAppliesFromTheNextStart) {
    ClockFixture clock;
    clock.driver.setRate(1.5);
    clock.advance(100);
    clock.driver.start(4, 30);
    clock.advance(2);
    EXPECT_DOUBLE_EQ(clock.tick().value(), 7.0);
    EXPECT_EQ(clock.driver.videoFrameRate(), 30);
}

TEST(DisplayLinkDriver, StartWhileRunningKeepsTheAnchor) {
    ClockFixture clock;
    clock.driver.start(5, 60);
    clock.advance(1);
    clock.driver.start(0, 24);
    EXPECT_EQ(clock.driver.playbackStartVideoTime(), 5);
    EXPECT_EQ(clock.driver.videoFrameRate(), 60);
    EXPECT_DOUBLE_EQ(clock.tick().value(), 6.0);
}

TEST(DisplayLinkDriver, GateAllowsOneFrameUntilDeliveredThenAsksForTheCurrentTime) {
    ClockFixture clock;
    EXPECT_FALSE(clock.tick()) << "a stopped clock never ticks";
    clock.driver.start(0, 60);
    EXPECT_DOUBLE_EQ(clock.tick().value(), 0.0);
    for (int i = 0; i < 5; ++i) {
        clock.advance(1.0 / 60);
        EXPECT_FALSE(clock.tick()) << "the previous frame is still in flight";
    }
    clock.advance(0.1);
    clock.driver.markFrameDelivered();
    EXPECT_NEAR(clock.tick().value(), 5.0 / 60 + 0.1, 1e-7) << "skips ahead instead of catching up";

    clock.driver.stop();
    clock.driver.markFrameDelivered();
    EXPECT_FALSE(clock.tick());
    EXPECT_FALSE(clock.driver.isRunning());
}

TEST(DisplayLinkDriver, ARefreshMissedByAHairIsShownLateAndOneMissedByMoreIsSkipped) {
    constexpr double kPeriod = 1.0 / 60;
    const auto period = std::chrono::nanoseconds(kSecond / 60);
    const struct {
        const char* name;
        int refreshesInFlight;   // refreshes that tick while frame 0 is in flight
        double deliveredAfter;   // seconds after the last of them that frame 0 is delivered
        std::optional<double> askedOnDelivery;
        int64_t skipped;
    } cases[] = {
        {"delivered 2 ms after the refresh it held up", 1, 0.002, kPeriod, 0},
        {"delivered just inside the refresh period", 1, kPeriod - 0.0005, kPeriod, 0},
        {"delivered after the next refresh was due", 1, kPeriod + 0.0005, std::nullopt, 1},
        {"two refreshes held up: the older is lost", 2, 0.002, 2 * kPeriod, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClockFixture clock;
        clock.driver.start(0, 60);
        clock.driver.handleDisplayLinkTick(std::chrono::nanoseconds(0), period);
        ASSERT_EQ(clock.requested.size(), 1u);
        for (int i = 0; i < c.refreshesInFlight; ++i) {
            clock.advance(kPeriod);
            clock.driver.handleDisplayLinkTick(std::chrono::nanoseconds(0), period);
        }
        ASSERT_EQ(clock.requested.size(), 1u) << "the gate stays closed while frame 0 is in flight";
        clock.advance(c.deliveredAfter);
        clock.driver.markFrameDelivered();
        EXPECT_EQ(clock.driver.refreshesSkipped(), c.skipped);
        EXPECT_EQ(clock.driver.refreshesShownLate(), c.askedOnDelivery ? 1 : 0);
        if (c.askedOnDelivery) {
            ASSERT_EQ(clock.requested.size(), 2u);
            EXPECT_NEAR(clock.requested.back(), *c.askedOnDelivery, 1e-8) << "the held-up refresh's own time, not now";
            EXPECT_FALSE(clock.tick()) << "that frame is in flight now";
        } else {
            EXPECT_EQ(clock.requested.size(), 1u);
            EXPECT_TRUE(clock.tick()) << "the gate is open for the next refresh";
        }
    }
}

TEST(DisplayLinkDriver, ARefreshHeldUpBeforeASeekOrAStopIsNotShownAfterIt) {
    const auto period = std::chrono::nanoseconds(kSecond / 60);
    for (const bool seek : {true, false}) {
        SCOPED_TRACE(seek ? "seek" : "stop");
        ClockFixture clock;
        clock.driver.start(0, 60);
        clock.driver.handleDisplayLinkTick(std::chrono::nanoseconds(0), period);
        clock.advance(1.0 / 60);
        clock.driver.handleDisplayLinkTick(std::chrono::nanoseconds(0), period);
        if (seek) {
            clock.driver.resync(30);
        } else {
            clock.driver.stop();
        }
        clock.advance(0.001);
        clock.driver.markFrameDelivered();
        EXPECT_EQ(clock.requested.size(), 1u);
        if (seek) {
            EXPECT_NEAR(clock.tick().value(), 30.001, 1e-9);
        }
    }
}

TEST(DisplayLinkDriver, ResyncReanchorsAndReopensTheGate) {
    ClockFixture clock;
    clock.driver.setRate(2);
    clock.driver.start(1, 60);
    ASSERT_TRUE(clock.tick());
    clock.advance(3);
    clock.driver.resync(20);
    EXPECT_DOUBLE_EQ(clock.tick().value(), 20.0);
    clock.driver.markFrameDelivered();
    clock.advance(0.5);
    EXPECT_DOUBLE_EQ(clock.tick().value(), 21.0);
}

TEST(DisplayLinkDriver, RealClockIsMonotonic) {
    DisplayLinkDriver driver;
    driver.start(0, 60);
    const double first = driver.currentVideoTime();
    const double second = driver.currentVideoTime();
    EXPECT_GE(first, 0.0);
    EXPECT_GE(second, first);
}
