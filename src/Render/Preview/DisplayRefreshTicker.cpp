#include "Render/Preview/DisplayRefreshTicker.h"

#include "Platform/Process/ThreadPriority.h"
#include "Render/Preview/DisplayLinkDriver.h"

#include <chrono>
#include <cmath>
#include <pthread.h>

namespace vorlane {

DisplayRefreshTicker::DisplayRefreshTicker(DisplayLinkDriver& driver) : m_driver(driver) {}

DisplayRefreshTicker::~DisplayRefreshTicker() { stop(); }

void DisplayRefreshTicker::setRefreshRate(double hz) {
    if (std::isfinite(hz) && hz >= 1 && hz <= 1000) m_refreshRate.store(hz);
}

void DisplayRefreshTicker::start() {
    if (m_thread.joinable()) return;
    m_thread = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
    pthread_setname_np(m_thread.native_handle(), "vorlane-display");
}

void DisplayRefreshTicker::stop() {
    if (!m_thread.joinable()) return;
    m_thread.request_stop();
    m_wake.notify_all();
    m_thread.join();
    m_thread = std::jthread();
}

void DisplayRefreshTicker::run(std::stop_token stop) {
    using Clock = std::chrono::steady_clock;   // CLOCK_MONOTONIC on Linux
    // A tick is a few microseconds of work, but one that wakes a refresh late on a busy machine
    // loses that refresh.
    process::makeCurrentThreadTimeCritical();
    auto deadline = Clock::now();
    while (!stop.stop_requested()) {
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1.0 / m_refreshRate.load()));
        deadline += period;
        const auto now = Clock::now();
        if (deadline < now) {
            // Late by one refresh or more: skip the missed ones and wait for the next.
            const auto missed = (now - deadline) / period + 1;
            deadline += missed * period;
            m_refreshesMissed += missed;
        }
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_until(lock, stop, deadline, [] { return false; });
        }
        if (stop.stop_requested()) return;
        m_driver.handleDisplayLinkTick(Clock::now() - deadline, period);
    }
}

}  // namespace vorlane
