#pragma once

#include <cstdint>

namespace vorlane {

// The host clock of the whole program: CLOCK_MONOTONIC in nanoseconds. Capture stamps, X server
// event times, the sound devices' timing and the preview's display clock are all read on it.
// Thread-safe.
int64_t monotonicNowNs();

// A time on the host clock, or one of the non-numeric values that a failed conversion from another
// clock (an audio device, a server timestamp) gives. Operations of the recording clock ignore
// non-numeric times.
struct HostTime {
    enum class Kind : uint8_t { numeric, invalid, indefinite, positiveInfinity, negativeInfinity };

    int64_t nanoseconds = 0;   // meaningful only when numeric
    Kind kind = Kind::invalid;

    static constexpr HostTime fromNanoseconds(int64_t ns) { return {ns, Kind::numeric}; }
    static constexpr HostTime invalid() { return {0, Kind::invalid}; }
    static constexpr HostTime indefinite() { return {0, Kind::indefinite}; }
    static constexpr HostTime positiveInfinity() { return {0, Kind::positiveInfinity}; }
    static constexpr HostTime negativeInfinity() { return {0, Kind::negativeInfinity}; }
    // The host clock now. Thread-safe.
    static HostTime now() { return fromNanoseconds(monotonicNowNs()); }

    constexpr bool isNumeric() const { return kind == Kind::numeric; }
    bool operator==(const HostTime&) const = default;
};

// A stretch of host time, [startNs, endNs).
struct HostTimeRange {
    int64_t startNs = 0;
    int64_t endNs = 0;
    int64_t durationNs() const { return endNs - startNs; }
    bool operator==(const HostTimeRange&) const = default;
};

}  // namespace vorlane
