#include "Render/CanvasFraming.h"

#include "Render/CanvasComposition.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {

bool isFinitePositive(Size size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
}

// Normalised output coordinates of a source whose (0, 0) lands on output pixel g and (1, 1) on q.
AffineTransform outputMap(Point g, Point q, Size output) {
    return {(q.x - g.x) / output.width, 0, 0, (q.y - g.y) / output.height, g.x / output.width, g.y / output.height};
}

// The source pixels trimmed off every edge: the window inset when it leaves a picture, else none
// (the window-mode drawing keeps the whole frame then, and the framing must agree with it).
double appliedInset(const RenderSettings& settings, Size sourceSize) {
    const double inset = settings.windowInset;
    if (!(inset > 0) || !std::isfinite(inset)) return 0;
    if (!(sourceSize.width - 2 * inset > 0) || !(sourceSize.height - 2 * inset > 0)) return 0;
    return inset;
}

}  // namespace

bool composesOnCanvas(bool isWindowRecording, const RenderSettings* settings) {
    return isWindowRecording || (settings && settings->canvasAspect != CanvasAspect::source);
}

RenderSettings splitScreenSettings(const RenderSettings& settings) {
    RenderSettings screen = settings;
    screen.webcam.isEnabled = false;
    screen.canvasContentMode = settings.webcam.screenContentMode;
    screen.padding = 0;
    screen.cornerRadius = 0;
    screen.shadowOpacity = 0;
    return screen;
}

CanvasFraming canvasFraming(const EvaluatedFrameState& state, const RenderSettings& settings, Size sourceSize,
                            Size outputSize) {
    Size size = sourceSize;
    NormalizedPoint cursor = state.cursor.position;
    const double inset = appliedInset(settings, sourceSize);
    if (inset > 0) {
        // The inset trims that many source pixels off every edge; the cursor moves into the trimmed frame.
        size = {sourceSize.width - 2 * inset, sourceSize.height - 2 * inset};
        cursor = {(cursor.x * sourceSize.width - inset) / size.width, (cursor.y * sourceSize.height - inset) / size.height};
    }

    const double zoom = std::max(state.transform.zoom, 1.0);
    NormalizedPoint center = state.transform.center;
    if (settings.canvasContentMode == CanvasContentMode::fill && isFinitePositive(outputSize) && isFinitePositive(size)) {
        const double padding = std::isfinite(settings.padding) && settings.padding >= 0
                                   ? std::min(settings.padding, std::min(outputSize.width, outputSize.height) / 2)
                                   : 0.0;
        const double areaWidth = outputSize.width - 2 * padding;
        const double areaHeight = outputSize.height - 2 * padding;
        const double fill = std::max(areaWidth / size.width, areaHeight / size.height);
        // Half of the share of the trimmed source visible along each axis.
        const double hx = std::min(areaWidth / (2 * size.width * fill * zoom), 0.5);
        const double hy = std::min(areaHeight / (2 * size.height * fill * zoom), 0.5);
        if (state.cursor.visible) {
            // The cursor stays in the middle half of what is visible.
            center.x = std::clamp(center.x, cursor.x - hx / 2, cursor.x + hx / 2);
            center.y = std::clamp(center.y, cursor.y - hy / 2, cursor.y + hy / 2);
        }
        // And the visible window stays inside the source.
        center.x = std::clamp(center.x, hx, 1 - hx);
        center.y = std::clamp(center.y, hy, 1 - hy);
    }

    TransformState transform = state.transform;
    transform.zoom = zoom;
    transform.center = {std::clamp(center.x, 0.0, 1.0), std::clamp(center.y, 0.0, 1.0)};
    return {transform, size, cursor};
}

Rect screenCrop(const TransformState& transform, Size sourceSize) {
    const Size crop{sourceSize.width / transform.zoom, sourceSize.height / transform.zoom};
    const double x = std::clamp(transform.center.x * sourceSize.width - crop.width / 2, 0.0,
                                std::max(sourceSize.width - crop.width, 0.0));
    const double y = std::clamp(transform.center.y * sourceSize.height - crop.height / 2, 0.0,
                                std::max(sourceSize.height - crop.height, 0.0));
    return {{x, y}, crop};
}

AffineTransform sourceToOutputTransform(const EvaluatedFrameState& state, const CanvasGeometry& geometry) {
    const Size source = geometry.sourceSize;
    const Size output = geometry.outputSize;
    if (!(output.width > 0 && output.height > 0)) return AffineTransform::identity();

    if (geometry.settings && WebcamGeometry::usesSplitLayout(geometry.settings->webcam, output)) {
        // The screen part is drawn by its own canvas compositor into its rectangle of the output.
        const Rect part = WebcamGeometry::screenFrame(geometry.settings->webcam, output);
        const RenderSettings screenSettings = splitScreenSettings(*geometry.settings);
        const AffineTransform inPart = sourceToOutputTransform(state, {source, part.size, true, &screenSettings});
        return inPart.then(AffineTransform::scale(part.size.width / output.width, part.size.height / output.height))
            .then(AffineTransform::translation(part.minX() / output.width, part.minY() / output.height));
    }

    if (geometry.isWindowMode && geometry.settings) {
        const RenderSettings& settings = *geometry.settings;
        const CanvasFraming framing = canvasFraming(state, settings, source, output);
        const Size trimmed = framing.sourceSize;
        const double inset = appliedInset(settings, source);
        // Full source → trimmed source.
        const AffineTransform trim{source.width / trimmed.width, 0, 0, source.height / trimmed.height,
                                   -inset / trimmed.width, -inset / trimmed.height};
        Size drawn{0, 0};
        if (trimmed.width > 0 && trimmed.height > 0) {
            const Rect content = CanvasComposition::contentRect(trimmed, output, settings.padding, settings.canvasContentMode);
            const double k = content.size.width / trimmed.width * framing.transform.zoom;
            drawn = {k * trimmed.width, k * trimmed.height};
        }
        const Point g{output.width / 2 - drawn.width * framing.transform.center.x,
                      output.height / 2 - drawn.height * framing.transform.center.y};
        const Point q{g.x + drawn.width, g.y + drawn.height};
        return trim.then(outputMap(g, q, output));
    }

    if (state.transform.isIdentity()) {
        // Scaled to the output as it is: a normalised point stays where it was.
        return AffineTransform::identity();
    }
    const Rect crop = screenCrop(state.transform, source);
    auto pixel = [&](Point u) {
        return Point{(u.x * source.width - crop.minX()) * output.width / crop.size.width,
                     (u.y * source.height - crop.minY()) * output.height / crop.size.height};
    };
    return outputMap(pixel({0, 0}), pixel({1, 1}), output);
}

}  // namespace vorlane
