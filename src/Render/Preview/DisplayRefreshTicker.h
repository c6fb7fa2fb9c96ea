#pragma once

// Ticks a DisplayLinkDriver once per refresh of the screen the preview is shown on, from a thread
// of its own (the display link's thread): deadlines on CLOCK_MONOTONIC one refresh period apart,
// so ticks neither drift nor bunch up after a late one (a missed refresh is skipped, not made up).
// Each tick asks for the frame of its refresh's own time, however late the thread wakes for it, and
// gives the driver the refresh period (a refresh that finds the frame before still in flight may
// then be shown a little late instead of skipped). The thread asks for real-time priority where the
// system allows it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vorlane {

class DisplayLinkDriver;

class DisplayRefreshTicker {
public:
    static constexpr double kDefaultRefreshRate = 60;

    explicit DisplayRefreshTicker(DisplayLinkDriver& driver);
    ~DisplayRefreshTicker();   // stops
    DisplayRefreshTicker(const DisplayRefreshTicker&) = delete;
    DisplayRefreshTicker& operator=(const DisplayRefreshTicker&) = delete;

    // Refreshes per second of the screen (QScreen::refreshRate); a rate that is not finite or not
    // within 1…1000 is ignored. Takes effect from the next tick. Any thread.
    void setRefreshRate(double hz);
    double refreshRate() const { return m_refreshRate.load(); }

    // Main thread. start() while running does nothing; stop() returns once no tick runs.
    void start();
    void stop();
    bool isRunning() const { return m_thread.joinable(); }
    // Refreshes the thread woke too late for (more than a period after them), since construction.
    int64_t refreshesMissed() const { return m_refreshesMissed.load(); }

private:
    void run(std::stop_token stop);

    DisplayLinkDriver& m_driver;
    std::atomic<double> m_refreshRate{kDefaultRefreshRate};
    std::atomic<int64_t> m_refreshesMissed{0};
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::jthread m_thread;
};

}  // namespace vorlane
