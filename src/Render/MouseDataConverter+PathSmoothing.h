#pragma once

// The path operations of the converter, kept in a translation unit of their own: they work on the
// recorded-input layer's sample type, which shares its name with the renderer's.

#include "Timeline/SegmentTracks.h"
#include "Timeline/TransformValue.h"

#include <optional>
#include <vector>

namespace vorlane::MouseDataConverter::detail {

struct PathSample {
    double timestamp = 0;   // s
    double x = 0;           // frame units, y up
    double y = 0;
    double velocity = 0;    // frame units per second
};

// Resampled every `frameDuration` seconds and smoothed as MouseDataConverter describes. Never throws:
// a path the resampler refuses comes back unchanged.
std::vector<PathSample> smoothedPath(const std::vector<PathSample>& raw, double frameDuration,
                                     const std::optional<SpringCursorConfig>& springConfig,
                                     const std::vector<TimedTransform>& cameraTransforms);

}  // namespace vorlane::MouseDataConverter::detail
