#include "Take/Recording/RecordingClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vorlane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kS = 1'000'000'000;

HostTime at(double seconds) { return HostTime::fromNanoseconds(static_cast<int64_t>(seconds * 1000) * kMs); }
std::optional<int64_t> ns(double seconds) { return static_cast<int64_t>(seconds * 1000) * kMs; }
HostTimeRange range(double from, double to) { return {static_cast<int64_t>(from * kS), static_cast<int64_t>(to * kS)}; }

struct RecordedTimeCase {
    double host;
    std::optional<int64_t> expected;
};

void expectRecordedTimes(const RecordingClock& clock, std::initializer_list<RecordedTimeCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "host " << c.host);
        EXPECT_EQ(clock.recordedTimeNs(at(c.host)), c.expected);
    }
}

TEST(RecordingClock, BeforeTheFirstFrameNothingIsRecorded) {
    RecordingClock clock;
    clock.pause(at(3));
    clock.resume(at(4));
    EXPECT_EQ(clock.recordedTimeNs(at(5)), std::nullopt);
    EXPECT_EQ(clock.recordedDurationNs(at(5)), 0);
    EXPECT_THAT(clock.activeRanges(at(0), at(10)), IsEmpty());

    // The pause that opened and closed before the epoch left nothing behind.
    clock.start(at(10));
    expectRecordedTimes(clock, {{3.5, std::nullopt}, {12, ns(2)}});
}

TEST(RecordingClock, RecordedTimeAcrossPausesAndTheStop) {
    RecordingClock clock;
    clock.start(at(10));
    clock.start(at(11));   // only the first start counts
    clock.pause(at(12));
    clock.pause(at(13));     // ignored: a pause is open
    clock.resume(at(11.5));  // ignored: before the open pause began
    EXPECT_EQ(clock.recordedTimeNs(at(14)), std::nullopt);
    clock.resume(at(15));
    clock.stop(at(20));

    expectRecordedTimes(clock, {
        {9.999, std::nullopt}, {10, ns(0)}, {11.5, ns(1.5)},
        {12, std::nullopt}, {13, std::nullopt}, {14.999, std::nullopt},
        {15, ns(2)}, {16, ns(3)}, {19.9, ns(6.9)}, {20, std::nullopt}, {25, std::nullopt},
    });
    EXPECT_EQ(clock.recordedDurationNs(at(13)), 2 * kS);
    EXPECT_EQ(clock.recordedDurationNs(at(25)), 7 * kS);

    // Nothing changes after the stop.
    clock.pause(at(21));
    clock.resume(at(22));
    clock.stop(at(30));
    EXPECT_EQ(clock.recordedDurationNs(at(40)), 7 * kS);
    EXPECT_EQ(clock.recordedTimeNs(at(19.9)), ns(6.9));
}

TEST(RecordingClock, StopWithoutPausesAndStopWhilePaused) {
    RecordingClock plain;
    plain.start(at(10));
    plain.stop(at(20));
    expectRecordedTimes(plain, {{19.9, ns(9.9)}, {20, std::nullopt}});
    EXPECT_EQ(plain.recordedDurationNs(at(25)), 10 * kS);

    RecordingClock paused;
    paused.start(at(10));
    paused.pause(at(14));
    paused.stop(at(18));
    EXPECT_EQ(paused.recordedDurationNs(at(30)), 4 * kS);
    EXPECT_EQ(paused.recordedDurationNs(at(16)), 4 * kS);
    paused.resume(at(19));   // ignored after the stop: the pause stays open
    EXPECT_EQ(paused.recordedTimeNs(at(17)), std::nullopt);
}

TEST(RecordingClock, PauseOpenedBeforeTheEpochBeginsAtIt) {
    RecordingClock clock;
    clock.pause(at(8));
    clock.start(at(10));
    EXPECT_EQ(clock.recordedTimeNs(at(10.5)), std::nullopt);
    clock.resume(at(11));
    expectRecordedTimes(clock, {{11.5, ns(0.5)}, {10.9, std::nullopt}});
}

TEST(RecordingClock, PauseBeforeTheEpochOrBeforeTheLastPauseEndsIsIgnored) {
    RecordingClock clock;
    clock.start(at(10));
    clock.pause(at(9));
    EXPECT_EQ(clock.recordedTimeNs(at(11)), ns(1));
    clock.pause(at(12));
    clock.resume(at(15));
    clock.pause(at(14));   // before the end of the stored pause
    EXPECT_EQ(clock.recordedTimeNs(at(16)), ns(3));
}

TEST(RecordingClock, ActiveRanges) {
    RecordingClock clock;
    clock.start(at(10));
    clock.pause(at(13));
    clock.resume(at(15));
    clock.stop(at(20));
    EXPECT_THAT(clock.activeRanges(at(11), at(10)), ElementsAre(range(11, 13), range(15, 20)));
    EXPECT_THAT(clock.activeRanges(at(13.5), at(1)), IsEmpty());   // wholly inside the pause
    EXPECT_THAT(clock.activeRanges(at(5), at(4)), IsEmpty());      // wholly before the epoch
    EXPECT_THAT(clock.activeRanges(at(11), at(0)), IsEmpty());     // zero duration
    EXPECT_THAT(clock.activeRanges(at(8), at(4)), ElementsAre(range(10, 12)));

    RecordingClock open;
    open.start(at(10));
    open.pause(at(13));
    EXPECT_THAT(open.activeRanges(at(11), at(10)), ElementsAre(range(11, 13)));
    // The open pause counts for that call only.
    open.resume(at(16));
    EXPECT_THAT(open.activeRanges(at(11), at(10)), ElementsAre(range(11, 13), range(16, 21)));
}

TEST(RecordingClock, NonNumericHostTimesAreIgnored) {
    const HostTime odd[] = {HostTime::invalid(), HostTime::indefinite(), HostTime::positiveInfinity(),
                            HostTime::negativeInfinity()};
    for (const HostTime bad : odd) {
        SCOPED_TRACE(static_cast<int>(bad.kind));
        RecordingClock clock;
        clock.start(bad);
        EXPECT_EQ(clock.recordedTimeNs(at(10)), std::nullopt);
        clock.start(at(10));
        clock.pause(bad);
        EXPECT_EQ(clock.recordedTimeNs(at(12)), ns(2));
        clock.pause(at(12));
        clock.resume(bad);
        EXPECT_EQ(clock.recordedTimeNs(at(13)), std::nullopt);
        clock.resume(at(13));
        clock.stop(bad);
        EXPECT_EQ(clock.recordedTimeNs(at(100)), ns(89));
        EXPECT_EQ(clock.recordedTimeNs(bad), std::nullopt);
        EXPECT_EQ(clock.recordedDurationNs(bad), 0);
        EXPECT_THAT(clock.activeRanges(bad, at(1)), IsEmpty());
        EXPECT_THAT(clock.activeRanges(at(11), bad), IsEmpty());
    }
}

TEST(RecordingClock, StopBeforeTheFirstFrameRecordsNothing) {
    RecordingClock clock;
    clock.stop(at(5));
    clock.start(at(10));
    EXPECT_EQ(clock.recordedTimeNs(at(11)), std::nullopt);
    EXPECT_EQ(clock.recordedDurationNs(at(11)), 0);
    EXPECT_THAT(clock.activeRanges(at(10), at(5)), IsEmpty());
}

// Sources stamp from capture queues while the main thread pauses and resumes: every answer must
// come from one consistent state. Run under ThreadSanitizer as well.
TEST(RecordingClock, ConcurrentSourcesSeeAConsistentClock) {
    RecordingClock clock;
    const int64_t epoch = 1000 * kS;
    clock.start(HostTime::fromNanoseconds(epoch));
    std::atomic<bool> failed{false};
    std::atomic<int64_t> controlHost{epoch};

    auto source = [&](int seed) {
        for (int i = 0; i < 5000; ++i) {
            const int64_t now = controlHost.load(std::memory_order_relaxed) + (i % 7) * kMs + seed;
            const auto recorded = clock.recordedTimeNs(HostTime::fromNanoseconds(now));
            if (recorded && (*recorded < 0 || *recorded > now - epoch)) failed = true;
            const int64_t duration = clock.recordedDurationNs(HostTime::fromNanoseconds(epoch + 1000 * kS));
            if (duration < 0 || duration > 1000 * kS) failed = true;
            for (const auto& r : clock.activeRanges(HostTime::fromNanoseconds(epoch), HostTime::fromNanoseconds(kS)))
                if (r.endNs <= r.startNs) failed = true;
        }
    };
    std::thread a(source, 1), b(source, 2), c(source, 3);
    std::thread control([&] {
        for (int i = 0; i < 2000; ++i) {
            const int64_t t = controlHost.fetch_add(10 * kMs) + 5 * kMs;
            clock.pause(HostTime::fromNanoseconds(t));
            clock.resume(HostTime::fromNanoseconds(t + 2 * kMs));
        }
        clock.stop(HostTime::fromNanoseconds(controlHost.load()));
    });
    a.join();
    b.join();
    c.join();
    control.join();
    EXPECT_FALSE(failed);
    // Each cycle of 10 ms loses 2 ms to its pause.
    EXPECT_EQ(clock.recordedDurationNs(HostTime::fromNanoseconds(epoch + 1000 * kS)), 2000 * 8 * kMs);
}

}  // namespace
}  // namespace vorlane
