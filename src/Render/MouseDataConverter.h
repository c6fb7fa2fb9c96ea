#pragma once

// The pointer path and the button transitions the renderer draws the cursor and its click feedback
// from, made from a project's event-stream files: raw (every recorded sample) or resampled once per
// output frame and smoothed. Pure functions of their inputs and the files: callable from any thread
// (the preview and export engines call them from their own tasks). Nothing here throws: a project
// without recorded input, or whose metadata cannot be read, gives two empty lists.

#include "Models/MouseDataSource.h"
#include "Render/RenderMouseData.h"
#include "Timeline/SegmentTracks.h"
#include "Timeline/TransformValue.h"

#include <optional>
#include <vector>

namespace vorlane {

struct VorlaneProject;

struct RenderMouseData {
    std::vector<RenderMousePosition> positions;
    std::vector<RenderMouseButtonEvent> mouseButtonEvents;   // time order
    bool operator==(const RenderMouseData&) const = default;
};

namespace MouseDataConverter {

// Every position as it is (velocity 0), and the clicks sorted by time (stable) as presses and
// releases; a double click is a left press and a left release 0.05 s later.
RenderMouseData convertFromMouseDataSource(const MouseDataSource& source);

// The project's streams, found through its interop block and resolved inside the project's own
// package folder (the folder its stored video path was resolved from), never outside it.
RenderMouseData loadAndConvert(const VorlaneProject& project);

// The same with the positions resampled at max(60, frameRate) per second and smoothed: by the
// cursor spring (relative to the first continuous camera path) when `springConfig` is given, else by
// a Gaussian filter and idle stabilisation; then no two samples closer than half a frame.
RenderMouseData loadAndConvertWithInterpolation(const VorlaneProject& project, double frameRate,
                                                const std::optional<SpringCursorConfig>& springConfig);

// The smoothing step alone, on raw positions (fewer than two come back unchanged).
std::vector<RenderMousePosition> interpolatedPositions(std::vector<RenderMousePosition> raw, double frameRate,
                                                       const std::optional<SpringCursorConfig>& springConfig,
                                                       const std::vector<TimedTransform>& cameraTransforms);

}  // namespace MouseDataConverter
}  // namespace vorlane
