#pragma once

#include "Core/NormalizedPoint.h"
#include "Models/RenderMousePosition.h"
#include "Timeline/SegmentTracks.h"
#include "Timeline/TransformValue.h"

#include <vector>

namespace vorlane {

// The damped-spring cursor: a virtual cursor pulled towards each pointer sample by a spring whose
// response shortens as it moves faster, held still while the pointer rests. With a camera path it
// works in the camera's moving frame, so the cursor follows the camera without lagging behind it.
// Pure functions: callable from any thread.
namespace SpringCursorSimulator {

// One output sample per input sample, same times and order; velocities in frame units per second.
// `cameraTransforms` is in ascending time; empty means no camera (the frame's origin as reference).
std::vector<RenderMousePosition> simulate(const std::vector<RenderMousePosition>& samples,
                                          const SpringCursorConfig& config,
                                          const std::vector<TimedTransform>& cameraTransforms = {});

// The spring's response in seconds at a spring speed (frame units per second): with adaptive response,
// shortened linearly down to response × adaptiveMinScale at adaptiveMaxVelocity and above.
double responseAt(const SpringCursorConfig& config, double springSpeed);

// The camera centre at `time`, interpolated linearly between the two samples around it (found by
// halving) and extended along the first or last two beyond the ends; the earlier centre when those
// two are at most 0.1 ms apart. `transforms` must not be empty.
NormalizedPoint findCameraCenter(double time, const std::vector<TimedTransform>& transforms);

}  // namespace SpringCursorSimulator
}  // namespace vorlane
