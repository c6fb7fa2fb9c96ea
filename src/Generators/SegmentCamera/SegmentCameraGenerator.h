#pragma once

#include "Core/Geometry.h"
#include "Core/Uuid.h"
#include "Generators/ContinuousCamera/ContinuousCameraSettings.h"
#include "Generators/RecordedEvents.h"
#include "Models/MouseRecording.h"
#include "Generators/SegmentCamera/SegmentSpringConfig.h"
#include "Generators/SmartGeneration/GeneratedTimeline.h"
#include "Models/FrameAnalysis.h"
#include "Models/RecordedTake.h"
#include "Timeline/Segments.h"

#include <span>
#include <unordered_map>
#include <vector>

namespace vorlane {

// Segment-based smart generation: an editable camera track of manual segments instead of one sampled
// path, re-sampled with springs at render time. Runs inside the caller's generation task; pure apart
// from new identifiers.
namespace SegmentCameraGenerator {

// Smooths the pointer path as continuous mode does, classifies the take, makes and merges scenes,
// plans their shots and builds the segments. The result's camera track is named "Camera (Segment)",
// its cursor speeds hold one entry per segment and its spring configuration comes from the settings.
// Throws PointerPathError for a frame rate no pointer path can be resampled at, and GenerationError
// rather than return a value that is not finite.
GeneratedTimeline generate(const MouseDataSource& source, const std::vector<UIStateSample>& uiStateSamples,
                           std::span<const FrameAnalysis> frameAnalysis, Size screenBounds,
                           const ContinuousCameraSettings& settings, const UuidSource& newId = randomUuidSource());

// The same from a recorded take, reading its smoothed path and UI states (a take without recorded
// input gives tracks without events).
GeneratedTimeline generate(const RecordedTake& take, std::span<const FrameAnalysis> frameAnalysis, Size screenBounds,
                           const ContinuousCameraSettings& settings, const UuidSource& newId = randomUuidSource());

// The pointer speed as each segment begins, in frame units per second: the straight distance between
// the first and the last pointer sample of its first 0.3 s over their time apart; 0 with fewer than
// two samples there or when they are at most 1 ms apart. `mouseData` is the smoothed source.
std::unordered_map<Uuid, double> cursorSpeeds(const std::vector<CameraSegment>& segments,
                                              const MouseDataSource& mouseData);

// The spring configuration of a run: the settings' four spring fields, tick rate and zoom limits.
SegmentSpringSimulator::Config springConfig(const ContinuousCameraSettings& settings);

}  // namespace SegmentCameraGenerator
}  // namespace vorlane
