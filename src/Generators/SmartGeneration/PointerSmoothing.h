#pragma once

// The one smoothing of a recorded pointer path, for generation and rendering alike.

#include "Models/RenderMousePosition.h"
#include "Timeline/SegmentTracks.h"
#include "Timeline/TransformValue.h"

#include <optional>
#include <vector>

namespace vorlane {

// Samples per second of the smoothed path generation reads: the take's frame rate, so that the path
// lies on the take's frame grid; 60 for a rate that is not a finite positive number.
double generationSampleRate(double frameRate);
// Samples per second of the path the renderer draws for an output at `frameRate`: at least 60, more
// for faster rates; 60 for a rate that is not a finite positive number.
double pointerPathSampleRate(double frameRate);

// `raw` (time order) resampled `samplesPerSecond` times a second (60 when that is not a finite
// positive number) and smoothed: by the cursor spring (relative to `cameraTransforms`, the first
// continuous camera path) when `springConfig` is given, else by a Gaussian filter (radius 3),
// Catmull-Rom at `tension` and idle stabilisation; then no two samples closer than half a sample
// interval. Fewer than two samples come back unchanged. Throws PointerPathError when the path cannot
// be resampled (a span that would need billions of samples).
std::vector<RenderMousePosition> smoothPointerPath(const std::vector<RenderMousePosition>& raw, double samplesPerSecond,
                                                   const std::optional<SpringCursorConfig>& springConfig = std::nullopt,
                                                   const std::vector<TimedTransform>& cameraTransforms = {},
                                                   double tension = 0.2);

}  // namespace vorlane
