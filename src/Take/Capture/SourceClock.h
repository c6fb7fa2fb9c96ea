#pragma once

#include "Core/MediaTime.h"
#include "Take/Recording/RecordingClock.h"

namespace vorlane {

// The clock a capture source stamps its buffers on, and the way from it to the host clock.
class SourceClock {
public:
    virtual ~SourceClock() = default;
    // The host time of a source time; a non-numeric HostTime when it cannot be converted.
    virtual HostTime hostTime(MediaTime sourceTime) const = 0;
};

// Sources that already stamp on the host clock (CLOCK_MONOTONIC nanoseconds): X11 frames and the
// PulseAudio streams, whose times are worked out from sample counts and the stream's latency.
class HostClockSource final : public SourceClock {
public:
    HostTime hostTime(MediaTime sourceTime) const override {
        if (sourceTime.timescale <= 0) return HostTime::invalid();
        return HostTime::fromNanoseconds(sourceTime.convertedTo(1'000'000'000).value);
    }
};

// The host clock as a source clock: it holds nothing, so one constant serves every source.
inline const HostClockSource kHostClockSource{};

}  // namespace vorlane
