#pragma once

// How a frame's camera lands on the output canvas, as pure geometry shared by the compositor, the
// preview and the canvas editors: the window inset is trimmed off the source, a filled canvas keeps
// its visible window inside the source and the cursor in its middle half, and the map from normalised
// source coordinates to normalised output coordinates (both with the origin at the bottom left) says
// where any source point is drawn. Callable from any thread.

#include "Core/Geometry.h"
#include "Render/AffineTransform.h"
#include "Render/EvaluatedFrameState.h"
#include "Project/RenderSettings.h"

namespace vorlane {

// The frame's camera adapted to the canvas.
struct CanvasFraming {
    TransformState transform;   // zoom at least 1, centre within 0…1, the state's velocities
    Size sourceSize;            // the source after the window inset is trimmed, pixels (the whole
                                // source when the inset would leave no picture)
    NormalizedPoint cursor;     // the cursor in the trimmed source
    bool operator==(const CanvasFraming&) const = default;
};

// What a compositor knows of one run: the recorded and produced frame sizes in pixels, whether the
// frame is composed on a canvas (background, padding, corners) and the look of the output.
struct CanvasGeometry {
    Size sourceSize;
    Size outputSize;
    bool isWindowMode = false;
    const RenderSettings* settings = nullptr;   // borrowed; null when the renderer has none
};

// True when frames are composed on a canvas: a window recording, or any canvas shape but the
// recording's own.
bool composesOnCanvas(bool isWindowRecording, const RenderSettings* settings);

// The settings of the compositor that draws the screen part of a split layout: no camera, the
// camera settings' screen content mode, and no padding, corners or shadow.
RenderSettings splitScreenSettings(const RenderSettings& settings);

CanvasFraming canvasFraming(const EvaluatedFrameState& state, const RenderSettings& settings, Size sourceSize,
                            Size outputSize);

// The crop of the source (pixels, origin bottom left) that a zoomed screen frame shows, held inside
// the source.
Rect screenCrop(const TransformState& transform, Size sourceSize);

// Normalised source coordinates → normalised output coordinates for one frame, agreeing with the
// compositor's drawing: the screen part of a split, the canvas of window mode, or the zoom crop of a
// screen recording. The identity for an output without a positive size.
AffineTransform sourceToOutputTransform(const EvaluatedFrameState& state, const CanvasGeometry& geometry);

}  // namespace vorlane
