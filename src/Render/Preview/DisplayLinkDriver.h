#pragma once

// The preview's playback clock. Video time runs from an anchor (a video time and the host time it
// was taken at) at the playback rate: video = anchorVideo + rate × (now − anchorHost). Whoever
// drives the screen refresh calls handleDisplayLinkTick() once per refresh; the driver then asks
// its owner for the frame at the current video time, but only once the previous frame has been
// marked delivered, so a slow frame makes the next one jump ahead instead of piling up requests.
//
// Host time is CLOCK_MONOTONIC in nanoseconds unless a clock is injected (tests).

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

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

    // Reopens the gate; the owner calls it once it has handled the frame of the last tick.
    void markFrameDelivered();
    // Anchors at `videoTime` now and reopens the gate (a seek during playback).
    void resync(double videoTime);

    // One refresh of the display. Thread-safe (the ticking thread).
    void handleDisplayLinkTick();
    // The same for a refresh that fell `sinceRefresh` before now: the frame asked for is the one of
    // the refresh's own time, so a ticking thread that wakes a little late asks for the same frame as
    // one on time, and frames neither repeat nor skip with its wake-up jitter.
    void handleDisplayLinkTick(std::chrono::nanoseconds sinceRefresh);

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
};

}  // namespace vorlane
