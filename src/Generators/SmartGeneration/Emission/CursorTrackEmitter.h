#pragma once

#include "Core/Uuid.h"
#include "Timeline/SegmentTracks.h"

namespace vorlane {

// The cursor part of a generation run's settings.
struct CursorEmissionSettings {
    double cursorScale = 2.0;   // size factor written into the generated track
    bool operator==(const CursorEmissionSettings&) const = default;
};

// Makes the generated cursor track: one smoothed arrow segment over the whole take.
namespace CursorTrackEmitter {

// A track named "Cursor (Smart V2)" with spring smoothing on. A positive duration gives one arrow
// segment 0…duration at scale 2.5 with the standard click animation and the track's scale from the
// settings; zero or a negative duration gives no segment and the track scale 2.5.
// Pure; identifiers come from `newId`.
CursorTrackV2 makeTrack(double durationSeconds, const CursorEmissionSettings& settings,
                        const UuidSource& newId = randomUuidSource());

}  // namespace CursorTrackEmitter
}  // namespace vorlane
