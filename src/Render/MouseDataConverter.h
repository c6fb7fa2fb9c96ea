#pragma once

// The pointer path and the button transitions the renderer draws the cursor and its click feedback
// from, made from a recorded take (Models/RecordedTake.h, read once per open project): raw (every
// recorded sample) or smoothed for the output's frame rate. Pure functions of their inputs: callable
// from any thread (the preview and export engines call them from their own tasks).

#include "Models/MouseDataSource.h"
#include "Models/RecordedTake.h"
#include "Render/RenderMouseData.h"
#include "Timeline/SegmentTracks.h"
#include "Timeline/Timeline.h"
#include "Timeline/TransformValue.h"

#include <optional>
#include <vector>

namespace vorlane {

struct RenderMouseData {
    std::vector<RenderMousePosition> positions;
    std::vector<RenderMouseButtonEvent> mouseButtonEvents;   // time order
    bool operator==(const RenderMouseData&) const = default;
};

namespace MouseDataConverter {

// Every position as it is (velocity 0), and the clicks sorted by time (stable) as presses and
// releases; a double click is a left press and a left release 0.05 s later.
RenderMouseData convertFromMouseDataSource(const MouseDataSource& source);

// The take's raw path and button transitions (both empty without recorded input).
RenderMouseData convert(const RecordedTake& take);

// The same with the positions smoothed for an output at `frameRate` by the one smoothing function:
// by the cursor spring, relative to the first continuous camera path of `timeline`, when
// `springConfig` is given, else by the Gaussian smoothing, which the take already holds when it was
// made for the same sample rate. Throws PointerPathError when the path cannot be smoothed.
RenderMouseData convertWithInterpolation(const RecordedTake& take, const Timeline& timeline, double frameRate,
                                         const std::optional<SpringCursorConfig>& springConfig);

// The smoothing step alone, on raw positions (fewer than two come back unchanged).
std::vector<RenderMousePosition> interpolatedPositions(std::vector<RenderMousePosition> raw, double frameRate,
                                                       const std::optional<SpringCursorConfig>& springConfig,
                                                       const std::vector<TimedTransform>& cameraTransforms);

// The samples of the first continuous camera segment of the timeline's camera track; empty if none.
std::vector<TimedTransform> firstContinuousCameraPath(const Timeline& timeline);

}  // namespace MouseDataConverter
}  // namespace vorlane
