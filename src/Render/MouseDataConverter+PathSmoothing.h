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

// The caller's samples, read and written in place, so that a long path is copied once on the way in
// and once on the way out.
class PathSamples {
public:
    virtual ~PathSamples() = default;
    virtual std::size_t size() const = 0;
    virtual PathSample at(std::size_t index) const = 0;
    virtual void assign(std::size_t count) = 0;                    // count samples, to be set next
    virtual void set(std::size_t index, const PathSample& sample) = 0;
};

// Replaces `path` by itself resampled every `frameDuration` seconds and smoothed as
// MouseDataConverter describes. Never throws: a path the resampler refuses is left as it was.
void smoothPath(PathSamples& path, double frameDuration, const std::optional<SpringCursorConfig>& springConfig,
                const std::vector<TimedTransform>& cameraTransforms);

}  // namespace vorlane::MouseDataConverter::detail
