#pragma once

// The preview's playback clock. Video time runs from an anchor (a video time and the host time it
// was taken at) at the playback rate: video = anchorVideo + rate × (now − anchorHost). Whoever
// drives the screen refresh calls handleDisplayLinkTick() once per refresh; the driver then asks
// its owner for the frame at the current video time, but only once the previous frame has been
// marked delivered, so a slow frame makes the next one jump ahead instead of piling up requests.
// A refresh that comes while the frame before is still in flight is not lost at once: when that
// frame is delivered less than a refresh period after it, the refresh's own frame is asked for
// then (shown late by less than a frame); later than that, it is skipped and the next refresh asks
// for its own time, so a machine that cannot keep up still drops frames rather than falling behind.
//
// Host time is CLOCK_MONOTONIC in nanoseconds unless a clock is injected (tests).

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace vorlane {

class DisplayLinkDriver {
public:
    using HostClock = std::function<int64_t()>;   // nanoseconds, never going backwards

    DisplayLinkDriver();   // CLOCK_MONOTONIC
    explicit DisplayLinkDriver(HostClock clock);
    DisplayLinkDriver(const DisplayLinkDriver&) = delete;
    DisplayLinkDriver& operator=(const DisplayLinkDriver&) = delete;

    // Called with the video time (seconds) of each delivered tick, on the ticking thread and
    // outside the driver's lock. Set before start().
    std::function<void(double)> onFrame;

    // Starts the clock at `videoTime` now and opens the gate. Does nothing while running (the
    // anchor stays). Main thread.
    void start(double videoTime, double frameRate);
    void stop();   // Main thread.
    bool isRunning() const;

    // Changing the rate while running re-anchors at now, so video time continues without a jump.
    // A rate that is not finite and above 0 is ignored. Main thread.
    void setRate(double rate);
    double rate() const;

    // Reopens the gate; the owner calls it once it has handled the frame of the last tick. When a
    // refresh came meanwhile, less than its period ago, its frame is asked for at once (onFrame runs
    // on the caller's thread, outside the lock).
    void markFrameDelivered();
    // Anchors at `videoTime` now and reopens the gate (a seek during playback).
    void resync(double videoTime);

    // One refresh of the display. Thread-safe (the ticking thread).
    void handleDisplayLinkTick();
    // The same for a refresh that fell `sinceRefresh` before now: the frame asked for is the one of
    // the refresh's own time, so a ticking thread that wakes a little late asks for the same frame as
    // one on time, and frames neither repeat nor skip with its wake-up jitter.
    void handleDisplayLinkTick(std::chrono::nanoseconds sinceRefresh);
    // The same, from a ticker that knows the refresh period: a refresh that finds the frame before
    // still in flight is kept for markFrameDelivered() (see above) instead of being skipped.
    void handleDisplayLinkTick(std::chrono::nanoseconds sinceRefresh, std::chrono::nanoseconds refreshPeriod);

    // Refreshes skipped because the frame before was delivered too late to show theirs (benchmarks).
    int64_t refreshesSkipped() const;
    // Refreshes whose frame was asked for late, on the delivery of the frame before (benchmarks).
    int64_t refreshesShownLate() const;

    // The video time the clock shows at host time `hostNs` (any time, also before the anchor).
    double videoTimeAt(int64_t hostNs) const;
    double currentVideoTime() const;

    // The anchor, for starting the audio against the same origin. Thread-safe.
    double playbackStartVideoTime() const;
    int64_t playbackStartHostTime() const;
    double videoFrameRate() const;

private:
    double videoTimeAtLocked(int64_t hostNs) const;

    HostClock m_clock;
    mutable std::mutex m_mutex;
    bool m_isRunning = false;
    int64_t m_anchorHostNs = 0;
    double m_anchorVideoTime = 0;
    double m_videoFrameRate = 60;
    bool m_previousFrameDelivered = true;
    double m_rate = 1.0;
    // A refresh that came while a frame was in flight: its host time and how long it may wait.
    struct WaitingRefresh {
        int64_t hostNs = 0;
        int64_t periodNs = 0;
    };
    std::optional<WaitingRefresh> m_waitingRefresh;
    int64_t m_refreshesSkipped = 0;
    int64_t m_refreshesShownLate = 0;
};

}  // namespace vorlane
