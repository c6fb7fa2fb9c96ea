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
    std::lock_guard lock(m_mutex);
    m_previousFrameDelivered = true;
}

void DisplayLinkDriver::resync(double videoTime) {
    std::lock_guard lock(m_mutex);
    m_anchorVideoTime = videoTime;
    m_anchorHostNs = m_clock();
    m_previousFrameDelivered = true;
}

void DisplayLinkDriver::handleDisplayLinkTick() { handleDisplayLinkTick(std::chrono::nanoseconds(0)); }

void DisplayLinkDriver::handleDisplayLinkTick(std::chrono::nanoseconds sinceRefresh) {
    double videoTime = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_isRunning || !m_previousFrameDelivered) return;
        videoTime = videoTimeAtLocked(m_clock() - std::max<int64_t>(0, sinceRefresh.count()));
        m_previousFrameDelivered = false;
    }
    if (onFrame) onFrame(videoTime);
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
