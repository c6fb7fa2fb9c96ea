#pragma once

#include "Core/HostTime.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace vorlane {

// The single time base of one take. Every source stamps what it captures with recorded time: the
// nanoseconds since the first screen frame, with every paused stretch cut out and nothing after the
// stop. One clock per take, shared by the capture engine, its writers and the input-event recorder;
// it is never reset.
//
// Thread-safe: every operation holds one mutex for its whole run (the capture queues, the writers and
// the main thread call it at once). Operations never call each other while holding it.
class RecordingClock {
public:
    RecordingClock() = default;
    RecordingClock(const RecordingClock&) = delete;
    RecordingClock& operator=(const RecordingClock&) = delete;

    // The host time of the first screen frame becomes recorded time zero; only the first call counts.
    // A pause opened before it is moved to begin at the epoch.
    void start(HostTime hostTime);
    void pause(HostTime hostTime);
    void resume(HostTime hostTime);
    // A second stop is ignored; a pause in progress stays open.
    void stop(HostTime hostTime);

    // Recorded nanoseconds of a host time, or nothing when the host time is before the epoch, in a
    // pause, at or after the stop, or not numeric: the caller then drops what it was stamping.
    std::optional<int64_t> recordedTimeNs(HostTime hostTime) const;
    // Recorded nanoseconds reached by a host time, capped at the stop; inside a pause, the time
    // reached when it began. Zero before the epoch or for a non-numeric time.
    int64_t recordedDurationNs(HostTime hostTime) const;
    // The host time of the first screen frame, once there was one.
    std::optional<int64_t> epochNs() const;
    // The parts of [start, start + duration) that are recorded time, in host time and in order.
    std::vector<HostTimeRange> activeRanges(HostTime rangeStart, HostTime rangeDuration) const;

private:
    int64_t elapsedLocked(int64_t hostNs, int64_t epochNs) const;

    mutable std::mutex m_mutex;
    std::optional<int64_t> m_epochNs;
    std::vector<HostTimeRange> m_pauses;   // closed pauses, in the order they happened
    std::optional<int64_t> m_openPauseNs;
    std::optional<int64_t> m_stoppedAtNs;
};

}  // namespace vorlane
