#pragma once

#include "Core/Uuid.h"
#include "Core/VorlaneError.h"
#include "Generators/SegmentCamera/SegmentSpringConfig.h"
#include "Timeline/SegmentTracks.h"

#include <optional>
#include <unordered_map>

namespace vorlane {

// What one smart-generation run hands to the editor: the generated camera, cursor and keystroke
// tracks, and what the render-time spring replay of a segment camera needs. Made in the generation
// task and moved to the main thread; only values, never stored.
struct GeneratedTimeline {
    CameraTrack cameraTrack;
    CursorTrackV2 cursorTrack;
    KeystrokeTrackV2 keystrokeTrack;
    // Pointer speed at the start of each camera segment, normalised frame units per second; empty in
    // continuous mode.
    std::unordered_map<Uuid, double> cursorSpeeds;
    // Absent in continuous mode; the editor then uses its own default.
    std::optional<SegmentSpringSimulator::Config> springConfig;

    bool operator==(const GeneratedTimeline&) const = default;
};

// A generation produced a number that is not finite (from recorded input no camera can follow); the
// result is refused, never stored, so the project keeps what it had and stays saveable.
class GenerationError : public VorlaneError {
public:
    explicit GenerationError(std::string logText);
};

// The last step of every generation: throws GenerationError naming the first value that is NaN or
// infinite in the tracks, the cursor speeds or the spring configuration.
void requireFiniteValues(const GeneratedTimeline& result);

}  // namespace vorlane
