#include "Take/Recording/RecordingClock.h"

#include <algorithm>
#include <limits>

namespace vorlane {

void RecordingClock::start(HostTime hostTime) {
    std::lock_guard lock(m_mutex);
    if (m_epochNs || m_stoppedAtNs || !hostTime.isNumeric()) return;
    m_epochNs = hostTime.nanoseconds;
    if (m_openPauseNs) m_openPauseNs = std::max(*m_openPauseNs, hostTime.nanoseconds);
}

void RecordingClock::pause(HostTime hostTime) {
    std::lock_guard lock(m_mutex);
    if (!hostTime.isNumeric() || m_stoppedAtNs || m_openPauseNs) return;
    const int64_t h = hostTime.nanoseconds;
    if (m_epochNs) {
        const int64_t earliest = m_pauses.empty() ? *m_epochNs : m_pauses.back().endNs;
        if (h < *m_epochNs || h < earliest) return;
    }
    m_openPauseNs = h;
}

void RecordingClock::resume(HostTime hostTime) {
    std::lock_guard lock(m_mutex);
    if (m_stoppedAtNs || !m_openPauseNs || !hostTime.isNumeric() || hostTime.nanoseconds < *m_openPauseNs) return;
    // A pause that opened and closed before the first frame leaves no trace.
    if (m_epochNs) m_pauses.push_back({*m_openPauseNs, hostTime.nanoseconds});
    m_openPauseNs.reset();
}

void RecordingClock::stop(HostTime hostTime) {
    std::lock_guard lock(m_mutex);
    if (m_stoppedAtNs || !hostTime.isNumeric()) return;
    m_stoppedAtNs = m_epochNs ? std::max(hostTime.nanoseconds, *m_epochNs) : hostTime.nanoseconds;
}

std::optional<int64_t> RecordingClock::recordedTimeNs(HostTime hostTime) const {
    std::lock_guard lock(m_mutex);
    if (!m_epochNs || !hostTime.isNumeric()) return std::nullopt;
    const int64_t h = hostTime.nanoseconds;
    if (h < *m_epochNs) return std::nullopt;
    if (m_stoppedAtNs && h >= *m_stoppedAtNs) return std::nullopt;
    if (m_openPauseNs && h >= *m_openPauseNs) return std::nullopt;
    for (const auto& pause : m_pauses)
        if (h >= pause.startNs && h < pause.endNs) return std::nullopt;
    return elapsedLocked(h, *m_epochNs);
}

int64_t RecordingClock::recordedDurationNs(HostTime hostTime) const {
    std::lock_guard lock(m_mutex);
    if (!m_epochNs || !hostTime.isNumeric()) return 0;
    const int64_t at = m_stoppedAtNs ? std::min(hostTime.nanoseconds, *m_stoppedAtNs) : hostTime.nanoseconds;
    return elapsedLocked(at, *m_epochNs);
}

std::optional<int64_t> RecordingClock::epochNs() const {
    std::lock_guard lock(m_mutex);
    return m_epochNs;
}

std::vector<HostTimeRange> RecordingClock::activeRanges(HostTime rangeStart, HostTime rangeDuration) const {
    std::vector<HostTimeRange> out;
    std::lock_guard lock(m_mutex);
    if (!m_epochNs || !rangeStart.isNumeric() || !rangeDuration.isNumeric() || rangeDuration.nanoseconds <= 0)
        return out;
    int64_t rangeEnd = 0;
    if (__builtin_add_overflow(rangeStart.nanoseconds, rangeDuration.nanoseconds, &rangeEnd))
        rangeEnd = std::numeric_limits<int64_t>::max();
    const int64_t end = m_stoppedAtNs ? std::min(rangeEnd, *m_stoppedAtNs) : rangeEnd;
    const int64_t start = std::max(rangeStart.nanoseconds, *m_epochNs);
    if (end <= start) return out;

    int64_t cursor = start;
    auto walk = [&](const HostTimeRange& pause) {
        if (pause.endNs <= cursor || pause.startNs >= end) return;
        if (pause.startNs > cursor) out.push_back({cursor, std::min(pause.startNs, end)});
        cursor = std::max(cursor, pause.endNs);
    };
    for (const auto& pause : m_pauses) walk(pause);
    // The pause in progress counts up to the end of the asked range, for this call only.
    if (m_openPauseNs && end > *m_openPauseNs) walk({*m_openPauseNs, end});
    if (end > cursor) out.push_back({cursor, end});
    return out;
}

int64_t RecordingClock::elapsedLocked(int64_t hostNs, int64_t epochNs) const {
    if (hostNs <= epochNs) return 0;
    int64_t elapsed = hostNs - epochNs;
    for (const auto& pause : m_pauses)
        if (pause.startNs < hostNs) elapsed -= std::min(pause.endNs, hostNs) - pause.startNs;
    if (m_openPauseNs && hostNs > *m_openPauseNs) elapsed -= hostNs - *m_openPauseNs;
    return std::max<int64_t>(elapsed, 0);
}

}  // namespace vorlane
