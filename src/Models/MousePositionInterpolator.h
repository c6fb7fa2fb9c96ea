#pragma once

#include "Core/VorlaneError.h"
#include "Models/RenderMousePosition.h"

#include <vector>

namespace vorlane {

// A path operation asked for something it cannot do (a frame duration of zero would never finish).
class PointerPathError : public VorlaneError {
public:
    using VorlaneError::VorlaneError;
};

// The path operations that turn recorded pointer samples into the paths the renderer and the
// generators read. Pure functions: callable from any thread.
namespace MousePositionInterpolator {

// Cubic Hermite resampling between each pair of neighbours with tangents tension × (P[i+1] − P[i−1])
// (a tension of 0.5 is a classic Catmull-Rom spline). Each segment starts at its first sample and
// steps by `frameDurationSeconds` up to, not including, its second; pairs at most 1 ms apart copy
// their first sample; the last input sample ends the path. Velocities are the curve's speed.
// Throws PointerPathError unless the frame duration is finite and positive, and when the path would need
// more than two billion samples; an empty input gives an empty path.
std::vector<RenderMousePosition> catmullRomResample(const std::vector<RenderMousePosition>& points,
                                                    double frameDurationSeconds, double tension);

// The sample at `index`, or beyond the ends the second sample mirrored through the first (the
// second-to-last through the last), with the end sample's time and velocity. `points` must not be empty.
RenderMousePosition reflectedPoint(const std::vector<RenderMousePosition>& points, long index);

// Gaussian filter of the positions over 2 × radius + 1 samples (σ = radius / 2), the end samples
// repeated beyond the ends; times and velocities unchanged. A path of at most 2 × radius samples, or
// a radius below 1, is returned unchanged.
std::vector<RenderMousePosition> gaussianSmooth(const std::vector<RenderMousePosition>& points, int radius);
std::vector<double> gaussianKernel(int radius);   // the 2 × radius + 1 weights, summing to 1; radius ≥ 1

// Holds the cursor still while the pointer rests (slower than `threshold` frame units per second)
// and releases it smoothly when it moves again; `decayRatePerSecond` is the rate of both blends.
std::vector<RenderMousePosition> stabilizeIdlePositions(const std::vector<RenderMousePosition>& points,
                                                        double threshold, double decayRatePerSecond);

// Sorted by time (stable), keeping a sample only when it is at least `minIntervalSeconds` after the
// last one kept (the first is measured from −1 s).
std::vector<RenderMousePosition> deduplicateByTimestamp(std::vector<RenderMousePosition> points,
                                                        double minIntervalSeconds);

}  // namespace MousePositionInterpolator
}  // namespace vorlane
