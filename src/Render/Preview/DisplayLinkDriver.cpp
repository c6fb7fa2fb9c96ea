#include "Render/Preview/DisplayLinkDriver.h"

#include "Core/HostTime.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorlane {

DisplayLinkDriver::DisplayLinkDriver() : DisplayLinkDriver(monotonicNowNs) {}

DisplayLinkDriver::DisplayLinkDriver(HostClock clock) : m_clock(std::move(clock)) {}

double DisplayLinkDriver::videoTimeAtLocked(int64_t hostNs) const {
    const double elapsed = static_cast<double>(hostNs - m_anchorHostNs) / 1e9;
    return m_anchorVideoTime + m_rate * elapsed;
}

void DisplayLinkDriver::start(double videoTime, double frameRate) {
    std::lock_guard lock(m_mutex);
    if (m_isRunning) return;
    m_anchorVideoTime = videoTime;
    m_anchorHostNs = m_clock();
    if (std::isfinite(frameRate) && frameRate > 0) m_videoFrameRate = frameRate;
    m_previousFrameDelivered = true;
    m_isRunning = true;
}

void DisplayLinkDriver::stop() {
    std::lock_guard lock(m_mutex);
    m_isRunning = false;
    m_waitingRefresh.reset();
}

bool DisplayLinkDriver::isRunning() const {
    std::lock_guard lock(m_mutex);
    return m_isRunning;
}

void DisplayLinkDriver::setRate(double rate) {
    if (!std::isfinite(rate) || rate <= 0) return;
    std::lock_guard lock(m_mutex);
    if (m_isRunning) {
        const int64_t now = m_clock();
        m_anchorVideoTime = videoTimeAtLocked(now);
        m_anchorHostNs = now;
    }
    m_rate = rate;
}

double DisplayLinkDriver::rate() const {
    std::lock_guard lock(m_mutex);
    return m_rate;
}

void DisplayLinkDriver::markFrameDelivered() {
    double videoTime = 0;
    {
        std::lock_guard lock(m_mutex);
        const std::optional<WaitingRefresh> waiting = std::exchange(m_waitingRefresh, std::nullopt);
        if (!m_isRunning || !waiting) {
            m_previousFrameDelivered = true;
            return;
        }
        if (m_clock() - waiting->hostNs >= waiting->periodNs) {
            ++m_refreshesSkipped;   // its own refresh has passed: the next refresh asks for its time
            m_previousFrameDelivered = true;
            return;
        }
        ++m_refreshesShownLate;
        videoTime = videoTimeAtLocked(waiting->hostNs);   // the gate stays closed for this frame
    }
    if (onFrame) onFrame(videoTime);
}

void DisplayLinkDriver::resync(double videoTime) {
    std::lock_guard lock(m_mutex);
    m_anchorVideoTime = videoTime;
    m_anchorHostNs = m_clock();
    m_previousFrameDelivered = true;
    m_waitingRefresh.reset();   // a refresh of the old anchor
}

void DisplayLinkDriver::handleDisplayLinkTick() { handleDisplayLinkTick(std::chrono::nanoseconds(0)); }

void DisplayLinkDriver::handleDisplayLinkTick(std::chrono::nanoseconds sinceRefresh) {
    handleDisplayLinkTick(sinceRefresh, std::chrono::nanoseconds(0));
}

void DisplayLinkDriver::handleDisplayLinkTick(std::chrono::nanoseconds sinceRefresh,
                                              std::chrono::nanoseconds refreshPeriod) {
    double videoTime = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_isRunning) return;
        const int64_t refreshNs = m_clock() - std::max<int64_t>(0, sinceRefresh.count());
        if (!m_previousFrameDelivered) {
            // A refresh waiting already lost its chance: this one replaces it.
            if (m_waitingRefresh) ++m_refreshesSkipped;
            if (refreshPeriod.count() > 0) m_waitingRefresh = WaitingRefresh{refreshNs, refreshPeriod.count()};
            else ++m_refreshesSkipped;
            return;
        }
        videoTime = videoTimeAtLocked(refreshNs);
        m_previousFrameDelivered = false;
    }
    if (onFrame) onFrame(videoTime);
}

int64_t DisplayLinkDriver::refreshesSkipped() const {
    std::lock_guard lock(m_mutex);
    return m_refreshesSkipped;
}

int64_t DisplayLinkDriver::refreshesShownLate() const {
    std::lock_guard lock(m_mutex);
    return m_refreshesShownLate;
}

double DisplayLinkDriver::videoTimeAt(int64_t hostNs) const {
    std::lock_guard lock(m_mutex);
    return videoTimeAtLocked(hostNs);
}

double DisplayLinkDriver::currentVideoTime() const {
    std::lock_guard lock(m_mutex);
    return videoTimeAtLocked(m_clock());
}

double DisplayLinkDriver::playbackStartVideoTime() const {
    std::lock_guard lock(m_mutex);
    return m_anchorVideoTime;
}

int64_t DisplayLinkDriver::playbackStartHostTime() const {
    std::lock_guard lock(m_mutex);
    return m_anchorHostNs;
}

double DisplayLinkDriver::videoFrameRate() const {
    std::lock_guard lock(m_mutex);
    return m_videoFrameRate;
}

}  // namespace vorlane
