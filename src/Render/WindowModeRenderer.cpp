#include "Render/WindowModeRenderer.h"

#include "Render/BackgroundImageLoader.h"
#include "Render/CanvasComposition.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorlane {

namespace {

uint8_t toByte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

Rgba8 premultiplied(const RgbaColor& c) {
    const double a = std::clamp(c.alpha, 0.0, 1.0);
    return {toByte(c.red * a), toByte(c.green * a), toByte(c.blue * a), toByte(a)};
}

double toLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double toEncoded(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

}  // namespace

// ---- backgrounds ------------------------------------------------------------------------------------------

void BackgroundRenderer::renderSolidColor(const RgbaColor& colour, Image& target) { target.fill(premultiplied(colour)); }

void BackgroundRenderer::renderGradient(const GradientStyle& gradient, Image& target) {
    if (target.empty()) return;
    if (gradient.colors.empty()) {
        target.fill({0, 0, 0, 255});
        return;
    }
    const RgbaColor& first = gradient.colors.front();
    const RgbaColor& last = gradient.colors.back();
    // The colours along the gradient, interpolated in linear light.
    constexpr int kSteps = 1024;
    std::array<Rgba8, kSteps + 1> table;
    const double from[3] = {toLinear(std::clamp(first.red, 0.0, 1.0)), toLinear(std::clamp(first.green, 0.0, 1.0)),
                            toLinear(std::clamp(first.blue, 0.0, 1.0))};
    const double to[3] = {toLinear(std::clamp(last.red, 0.0, 1.0)), toLinear(std::clamp(last.green, 0.0, 1.0)),
                          toLinear(std::clamp(last.blue, 0.0, 1.0))};
    for (int i = 0; i <= kSteps; ++i) {
        const double t = static_cast<double>(i) / kSteps;
        RgbaColor c{toEncoded(from[0] + (to[0] - from[0]) * t), toEncoded(from[1] + (to[1] - from[1]) * t),
                    toEncoded(from[2] + (to[2] - from[2]) * t), first.alpha + (last.alpha - first.alpha) * t};
        table[static_cast<std::size_t>(i)] = premultiplied(c);
    }
    const double w = target.width(), h = target.height();
    const double x0 = gradient.startPoint.x * w, y0 = gradient.startPoint.y * h;
    const double dx = gradient.endPoint.x * w - x0, dy = gradient.endPoint.y * h - y0;
    const double length2 = dx * dx + dy * dy;
    for (int y = 0; y < target.height(); ++y) {
        auto* row = reinterpret_cast<Rgba8*>(target.row(y));
        for (int x = 0; x < target.width(); ++x) {
            const double t = length2 > 0 ? ((x + 0.5 - x0) * dx + (y + 0.5 - y0) * dy) / length2 : 0.0;
            row[x] = table[static_cast<std::size_t>(std::lround(std::clamp(t, 0.0, 1.0) * kSteps))];
        }
    }
}

void BackgroundRenderer::renderImage(const Image& picture, Image& target) {
    if (target.empty()) return;
    if (picture.empty()) {
        target.fill({0, 0, 0, 255});
        return;
    }
    const double w = target.width(), h = target.height();
    const double scale = std::max(w / picture.width(), h / picture.height());
    imaging::drawPlaced(picture, {scale, scale, (w - picture.width() * scale) / 2, (h - picture.height() * scale) / 2},
                        target, PixelRect::of(target.size()), BlendMode::replace, EdgeMode::extend);
}

// ---- the window ---------------------------------------------------------------------------------------------

WindowPlacement WindowModeRenderer::placement(const TransformState& transform, Size sourceSize, ImageSize output,
                                              const RenderSettings& settings) {
    const double ow = output.width, oh = output.height;
    double inset = settings.windowInset > 0 ? settings.windowInset : 0.0;
    double w = sourceSize.width - 2 * inset, h = sourceSize.height - 2 * inset;
    if (!(w > 0) || !(h > 0)) {
        // An inset that leaves nothing is not applied.
        inset = 0;
        w = sourceSize.width;
        h = sourceSize.height;
    }
    const double padding = settings.padding;
    const Rect content = CanvasComposition::contentRect({w, h}, {ow, oh}, padding, settings.canvasContentMode);
    const double d = w > 0 ? content.size.width / w * transform.zoom : 0.0;

    WindowPlacement result;
    double left = 0, top = oh - h, scale = 1;
    if (w > 0 && h > 0 && ow > 2 * padding && oh > 2 * padding) {
        scale = d;
        left = ow / 2 - w * scale * transform.center.x;
        const double bottom = oh / 2 - h * scale * transform.center.y;
        top = oh - bottom - h * scale;
    }
    result.picture = {scale, scale, left - inset * scale, top - inset * scale};
    RoundedRect window{left, top, w * scale, h * scale, 0};
    if (settings.canvasContentMode == CanvasContentMode::fill) {
        const double q = std::min(std::min(ow, oh) / 2, std::max(padding, 0.0));
        const double x0 = std::max(window.left, q), y0 = std::max(window.top, q);
        const double x1 = std::min(window.left + window.width, ow - q), y1 = std::min(window.top + window.height, oh - q);
        window = {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0), 0};
    }
    window.radius = std::max(settings.cornerRadius * d, 0.0);
    result.window = window;
    result.scale = d;
    result.shadowRadius = settings.shadowRadius * d;
    result.shadowOffset = 10 * d;
    return result;
}

BackgroundStyle WindowModeRenderer::backgroundStyle(const RenderSettings& settings) const {
    if (settings.backgroundEnabled) return settings.backgroundStyle;
    if (!m_isPreview && settings.canvasAspect == CanvasAspect::source) return BackgroundStyle::solid({0, 0, 0, 0});
    return BackgroundStyle::solid(TransparentBackgroundFallback::kColor);
}

const Image& WindowModeRenderer::getOrCreateBackground(const BackgroundStyle& style, ImageSize size) {
    if (!m_background.empty() && m_backgroundStyle && *m_backgroundStyle == style && m_backgroundSize == size)
        return m_background;
    if (m_background.size() != size) m_background = Image::allocate(size);
    if (const RgbaColor* colour = style.solidColor()) {
        BackgroundRenderer::renderSolidColor(*colour, m_background);
    } else if (const GradientStyle* gradient = style.gradientStyle()) {
        BackgroundRenderer::renderGradient(*gradient, m_background);
    } else if (const BackgroundImage* file = style.imageFile()) {
        if (!m_pictureSource || !(*m_pictureSource == *file)) {
            m_picture = loadBackgroundImage(*file);
            m_pictureSource = *file;
            ++m_pictureDecodes;
        }
        BackgroundRenderer::renderImage(m_picture, m_background);
    }
    m_backgroundStyle = style;
    m_backgroundSize = size;
    ++m_backgroundRenders;
    return m_background;
}

const Image& WindowModeRenderer::frameLayer(const BackgroundStyle& style, ImageSize size, const WindowPlacement& place,
                                            float shadowOpacity) {
    const Image& background = getOrCreateBackground(style, size);
    const bool shadowed = place.shadowRadius > 0 && shadowOpacity > 0;
    if (!shadowed) return background;
    const RoundedRect& window = place.window;
    // The window covers its inside with opaque pixels afterwards: the shadow skips it.
    const double edge = std::max(window.radius, 1.0) + 1;
    const PixelRect inside{static_cast<int>(std::ceil(window.left + edge)), static_cast<int>(std::ceil(window.top + edge)),
                           static_cast<int>(std::floor(window.width - 2 * edge)),
                           static_cast<int>(std::floor(window.height - 2 * edge))};
    const PixelRect all = PixelRect::of(size);
    // A window over the whole canvas (zoomed in) leaves no pixel for its shadow.
    if (inside.intersected(all) == all) return background;
    const FrameLayerKey key{place.window, place.shadowRadius, place.shadowOffset, shadowOpacity, m_backgroundRenders};
    if (m_layerKey && *m_layerKey == key && m_layer.size() == size) return m_layer;
    if (m_layer.size() != size) m_layer = Image::allocate(size);
    imaging::copy(background, all, m_layer, 0, 0);
    imaging::drawShadow(m_layer, window, place.shadowRadius, shadowOpacity, place.shadowOffset, all, inside);
    m_layerKey = key;
    ++m_layerRenders;
    return m_layer;
}

void WindowModeRenderer::render(const Image& sourceFrame, const TransformState& transform,
                                const RenderSettings& settings, Image& out) {
    if (out.empty()) return;
    const PixelRect all = PixelRect::of(out.size());
    const BackgroundStyle style = backgroundStyle(settings);
    if (sourceFrame.empty()) {
        imaging::copy(getOrCreateBackground(style, out.size()), all, out, 0, 0);
        return;
    }
    const Size source{static_cast<double>(sourceFrame.width()), static_cast<double>(sourceFrame.height())};
    const WindowPlacement place = placement(transform, source, out.size(), settings);
    const RoundedRect& window = place.window;
    if (!(window.width > 0) || !(window.height > 0)) {
        imaging::copy(getOrCreateBackground(style, out.size()), all, out, 0, 0);
        return;
    }
    // Background and shadow are one layer, made again only when the window moves or changes size;
    // the picture is laid over it as it is copied.
    imaging::drawPlacedInShape(sourceFrame, place.picture, window, out, all,
                               &frameLayer(style, out.size(), place, settings.shadowOpacity));
}

}  // namespace vorlane
