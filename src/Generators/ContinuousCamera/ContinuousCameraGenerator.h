#pragma once

#include "Core/Geometry.h"
#include "Core/Uuid.h"
#include "Generators/ContinuousCamera/ContinuousCameraSettings.h"
#include "Generators/RecordedEvents.h"
#include "Models/MouseRecording.h"
#include "Generators/SmartGeneration/GeneratedTimeline.h"
#include "Models/FrameAnalysis.h"
#include "Models/RecordedTake.h"
#include "Timeline/SegmentTracks.h"

#include <span>
#include <vector>

namespace vorlane {

// The continuous-mode pipeline of smart generation: smooths the pointer path, merges the input into
// one event timeline, classifies what the user was doing, turns that into waypoints, simulates the
// spring-damped camera over them, applies the zoom intensity and packs the samples into one
// continuous camera segment; the cursor and keystroke tracks come from their emitters. Pure apart
// from new identifiers and one localized track name; runs inside the caller's generation task.
namespace ContinuousCameraGenerator {

// `screenBounds` is the pixel size of the screen recording; `frameAnalysis` may be empty. The result
// carries no cursor speeds and no spring configuration. Throws CameraSimulationError for a tick rate
// that is not a finite positive number or an impossible recording length, and PointerPathError for a
// frame rate no pointer path can be resampled at.
// Throws GenerationError rather than return a value that is not finite.
GeneratedTimeline generate(const MouseDataSource& source, const std::vector<UIStateSample>& uiStateSamples,
                           std::span<const FrameAnalysis> frameAnalysis, Size screenBounds,
                           const ContinuousCameraSettings& settings, const UuidSource& newId = randomUuidSource());

// The same from a recorded take, reading its smoothed path and UI states (a take without recorded
// input gives tracks without events).
GeneratedTimeline generate(const RecordedTake& take, std::span<const FrameAnalysis> frameAnalysis, Size screenBounds,
                           const ContinuousCameraSettings& settings, const UuidSource& newId = randomUuidSource());

// The steps after the simulation, exposed for checking each rule alone.

// Scales every zoom above 1 by the intensity, keeping each centre within the view; an intensity
// within 0.001 of 1 leaves the samples as they are.
std::vector<TimedTransform> applyZoomIntensity(std::vector<TimedTransform> samples, double intensity);

// A track named "Zoom" (localized) with one continuous segment holding every sample, from the first
// sample's time to the last one's (to `duration` when the last is at 0, and at least 1 ms long);
// no segment without samples.
CameraTrack createDisplayTrack(std::vector<TimedTransform> samples, double duration,
                               const UuidSource& newId = randomUuidSource());

}  // namespace ContinuousCameraGenerator
}  // namespace vorlane
