#include "Render/RenderContext.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

ImageSize RenderContext::outputPixels() const {
    const auto side = [](double v) {
        if (!std::isfinite(v)) return 1;
        return static_cast<int>(std::clamp(std::lround(v), 1L, static_cast<long>(Image::kMaxSide)));
    };
    return {side(outputSize.width), side(outputSize.height)};
}

RenderContext RenderContext::forPreview(Size sourceSize, double scale, std::optional<Size> canvasSize) {
    const Size base = canvasSize.value_or(sourceSize);
    const double longer = std::max(base.width, base.height);
    const double cap = longer <= 1 ? kPreviewLongSide : kPreviewLongSide / longer;
    RenderContext context;
    context.previewScale = std::min(scale, cap);
    context.outputSize = {base.width * context.previewScale, base.height * context.previewScale};
    context.sourceSize = sourceSize;
    context.isPreview = true;
    context.pool = std::make_shared<ImagePool>(kMinimumPooledFrames);
    return context;
}

RenderContext RenderContext::forExport(Size sourceSize, std::optional<Size> outputSize) {
    RenderContext context;
    context.outputSize = outputSize.value_or(sourceSize);
    context.sourceSize = sourceSize;
    context.isPreview = false;
    context.previewScale = 1;
    context.pool = std::make_shared<ImagePool>(kMinimumPooledFrames);
    return context;
}

}  // namespace vorlane
