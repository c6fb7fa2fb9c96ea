#pragma once

// One rendering run: the size of the frames produced and of the recorded frames, whether it is the
// preview (frames at most 1920 pixels on the long side) or an export, and the pool the produced
// frames come from. Copies share the pool.

#include "Core/Geometry.h"
#include "Platform/Imaging/Image.h"

#include <memory>
#include <optional>

namespace vorlane {

struct RenderContext {
    static constexpr double kPreviewLongSide = 1920;
    static constexpr std::size_t kMinimumPooledFrames = 6;   // a frame encodes while the next renders

    Size outputSize;              // pixels of the produced frames (the preview's need not be whole)
    Size sourceSize;              // pixels of the recorded screen frames
    std::shared_ptr<ImagePool> pool;
    bool isPreview = false;
    double previewScale = 1;      // canvas pixels → preview pixels; 1 for export

    // The produced frames' whole-pixel size (at least 1 × 1).
    ImageSize outputPixels() const;

    // The canvas (or, without one, the source) scaled by the requested scale, capped so that the
    // longer side is at most 1920 pixels.
    static RenderContext forPreview(Size sourceSize, double scale, std::optional<Size> canvasSize);
    // The given output size, or the source size.
    static RenderContext forExport(Size sourceSize, std::optional<Size> outputSize);
};

}  // namespace vorlane
