#include "Render/Renderer.h"

#include "Platform/Imaging/ImageOps.h"
#include "Render/CanvasComposition.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {

constexpr double kCursorDesignHeight = 28;   // source pixels of a cursor at scale 1 and zoom 1

Size sizeOf(const Image& image) { return {static_cast<double>(image.width()), static_cast<double>(image.height())}; }
Size sizeOf(ImageSize size) { return {static_cast<double>(size.width), static_cast<double>(size.height)}; }

// Whole pixels of a rectangle given with the origin at the bottom left.
PixelRect pixelsOf(const Rect& r, double imageHeight) {
    const int x0 = static_cast<int>(std::lround(r.minX()));
    const int x1 = static_cast<int>(std::lround(r.maxX()));
    const int top = static_cast<int>(std::lround(imageHeight - r.maxY()));
    const int bottom = static_cast<int>(std::lround(imageHeight - r.minY()));
    return {x0, top, x1 - x0, bottom - top};
}

}  // namespace

Renderer::Renderer(RenderContext context, std::optional<MotionBlurSettings> motionBlur, bool isWindowMode,
                   std::optional<RenderSettings> settings)
    : m_context(std::move(context)), m_motionBlur(motionBlur), m_settings(std::move(settings)) {
    if (!m_context.pool) m_context.pool = std::make_shared<ImagePool>(RenderContext::kMinimumPooledFrames);
    m_isWindowMode = composesOnCanvas(isWindowMode, m_settings ? &*m_settings : nullptr);
    const ImageSize output = m_context.outputPixels();
    if (m_isWindowMode) {
        m_windowMode = std::make_unique<WindowModeRenderer>(m_context.isPreview);
        // A picture background is decoded here, once, rather than on the first frame.
        if (m_settings) m_windowMode->getOrCreateBackground(m_windowMode->backgroundStyle(*m_settings), output);
    }
    if (m_settings && WebcamGeometry::usesSplitLayout(m_settings->webcam, sizeOf(output))) {
        RenderContext screen = m_context;
        screen.outputSize = WebcamGeometry::screenFrame(m_settings->webcam, sizeOf(output)).size;
        screen.pool = std::make_shared<ImagePool>(2);
        m_splitScreen = std::make_unique<Renderer>(std::move(screen), m_motionBlur, true, splitScreenSettings(*m_settings));
    }
}

std::pair<double, double> Renderer::motionBlurOf(const TransformState& t, const MotionBlurSettings& settings) {
    double raw = 0, angle = 0;
    if (t.panVelocity > settings.panThreshold && t.panVelocity > 0.3 * t.zoomVelocity) {
        raw = (t.panVelocity - settings.panThreshold) * 30;
        angle = t.panDirection;
    } else if (t.zoomVelocity > settings.zoomThreshold) {
        raw = (t.zoomVelocity - settings.zoomThreshold) * 8;
    } else {
        return {0, 0};
    }
    const double radius = std::min(settings.intensity * raw, settings.maxRadius);
    if (!(radius > 2)) return {0, 0};
    return {radius, angle};
}

Image Renderer::render(const Image& sourceFrame, const EvaluatedFrameState& state, const Image* camera) {
    if (m_splitScreen && m_settings) return renderSplit(sourceFrame, state, camera);
    Image out = renderScreen(sourceFrame, state);
    if (!sourceFrame.empty()) drawOverlays(state, camera, out, m_overlaysDrawn);
    return out;
}

Image Renderer::renderScreen(const Image& sourceFrame, const EvaluatedFrameState& state) {
    Image out = m_context.pool->acquire(m_context.outputPixels());
    if (sourceFrame.empty()) {
        out.clear();
        return out;
    }

    // Regions are treated on a copy of the source: the decoder's frame stays as it was.
    const Image* input = &sourceFrame;
    if (RegionRenderer::changesAnything(state.regions)) {
        if (m_treated.size() != sourceFrame.size()) m_treated = Image::allocate(sourceFrame.size());
        imaging::copy(sourceFrame, PixelRect::of(sourceFrame.size()), m_treated, 0, 0);
        m_regions.apply(state.regions, m_treated);
        input = &m_treated;
    }

    const Size source = sizeOf(*input);
    const Size output = sizeOf(out);
    const PixelRect all = PixelRect::of(out.size());
    if (m_isWindowMode && m_windowMode && m_settings) {
        const CanvasFraming framing = vorlane::canvasFraming(state, *m_settings, source, output);
        m_windowMode->render(*input, framing.transform, *m_settings, out);
    } else if (!state.transform.isIdentity()) {
        const Rect crop = screenCrop(state.transform, source);
        const double sx = output.width / crop.size.width;
        const double sy = output.height / crop.size.height;
        const double top = source.height - crop.maxY();
        imaging::drawPlaced(*input, {sx, sy, -crop.minX() * sx, -top * sy}, out, all, BlendMode::replace, EdgeMode::extend);
        if (m_motionBlur && m_motionBlur->enabled) {
            const auto [radius, angle] = motionBlurOf(state.transform, *m_motionBlur);
            if (radius > 0) imaging::motionBlur(out, all, radius, angle);
        }
    } else if (source == output) {
        imaging::copy(*input, all, out, 0, 0);
    } else {
        imaging::drawPlaced(*input, {output.width / source.width, output.height / source.height, 0, 0}, out, all,
                            BlendMode::replace, EdgeMode::extend);
    }
    return out;
}

void Renderer::drawOverlays(const EvaluatedFrameState& state, const Image* camera, Image& frame,
                            std::vector<PixelRect>& changed) {
    changed.clear();
    const PixelRect all = PixelRect::of(frame.size());
    auto add = [&](PixelRect drawn) {
        drawn = drawn.intersected(all);
        if (!drawn.isEmpty()) changed.push_back(drawn);
    };
    if (state.cursor.visible) add(drawCursor(state, frame));
    if (!state.keystrokes.empty()) {
        PixelRect pills;
        m_compositor.drawKeystrokeOverlay(state.keystrokes, frame, &pills);
        add(pills);
    }
    if (camera && !camera->empty() && m_settings) {
        CanvasComposition::overlay(*camera, frame, m_settings->webcam);
        if (m_settings->webcam.isEnabled) {
            const Rect window = WebcamGeometry::frame(m_settings->webcam, sizeOf(frame));
            const double top = frame.height() - window.maxY();
            add(RoundedRect{window.minX(), top, window.size.width, window.size.height, 0}.touchedPixels().expanded(2));
        }
    }
    if (state.caption) {
        PixelRect box;
        m_compositor.drawCaptionOverlay(*state.caption, frame, &box);
        add(box);
    }
}

bool Renderer::drawsSourceAsIs(const EvaluatedFrameState& state, ImageSize sourceSize) const {
    return !m_isWindowMode && composesInLayers() && state.transform.isIdentity() &&
           !RegionRenderer::changesAnything(state.regions) && sourceSize == m_context.outputPixels();
}

TransformState Renderer::screenTransform(const EvaluatedFrameState& state) const {
    if (m_isWindowMode && m_windowMode && m_settings)
        return vorlane::canvasFraming(state, *m_settings, m_context.sourceSize, sizeOf(m_context.outputPixels())).transform;
    return state.transform;
}

Image Renderer::renderSplit(const Image& sourceFrame, const EvaluatedFrameState& state, const Image* camera) {
    // The screen part is drawn by its own canvas compositor; keystrokes and regions go with it, the
    // caption comes last over the whole frame.
    m_splitState.time = state.time;
    m_splitState.transform = state.transform;
    m_splitState.cursor = state.cursor;
    m_splitState.keystrokes = state.keystrokes;
    m_splitState.regions = state.regions;
    m_splitState.caption.reset();
    Image screen = m_splitScreen->render(sourceFrame, m_splitState, nullptr);
    if (screen.empty()) return {};

    Image out = m_context.pool->acquire(m_context.outputPixels());
    out.clear();
    const Size output = sizeOf(out);
    const Rect cameraRect = WebcamGeometry::cameraFrame(m_settings->webcam, output);
    imaging::fill(out, pixelsOf(cameraRect, output.height), {0, 0, 0, 255});
    if (camera && !camera->empty() && cameraRect.size.width > 0 && cameraRect.size.height > 0)
        CanvasComposition::fillCamera(*camera, cameraRect, m_settings->webcam.mirrored, out);
    const PixelRect screenPixels = pixelsOf(WebcamGeometry::screenFrame(m_settings->webcam, output), output.height);
    imaging::copy(screen, {0, 0, screenPixels.width, screenPixels.height}, out, screenPixels.x, screenPixels.y);
    if (state.caption) m_compositor.drawCaptionOverlay(*state.caption, out);
    return out;
}

Renderer::CursorPlacement Renderer::cursorPlacement(const EvaluatedFrameState& state) const {
    const Size source = m_context.sourceSize;
    const Size output = sizeOf(m_context.outputPixels());
    Point position;
    double k = 0;
    if (m_isWindowMode && m_settings) {
        const CanvasFraming framing = vorlane::canvasFraming(state, *m_settings, source, output);
        const Size trimmed = framing.sourceSize;
        Size drawn{0, 0};
        if (trimmed.width > 0 && trimmed.height > 0) {
            const Rect content = CanvasComposition::contentRect(trimmed, output, m_settings->padding,
                                                                m_settings->canvasContentMode);
            k = content.size.width / trimmed.width;
            drawn = {k * framing.transform.zoom * trimmed.width, k * framing.transform.zoom * trimmed.height};
        }
        position = {output.width / 2 - drawn.width * framing.transform.center.x + drawn.width * framing.cursor.x,
                    output.height / 2 - drawn.height * framing.transform.center.y + drawn.height * framing.cursor.y};
    } else {
        const NormalizedPoint p = state.cursor.position;
        if (state.transform.isIdentity()) {
            position = {p.x * output.width, p.y * output.height};
        } else {
            const Rect crop = screenCrop(state.transform, source);
            position = {(p.x * source.width - crop.minX()) * output.width / crop.size.width,
                        (p.y * source.height - crop.minY()) * output.height / crop.size.height};
        }
        k = source.height > 0 ? output.height / source.height : 0;
    }
    const double zoom = state.transform.zoom;
    double modifier = state.cursor.clickScaleModifier;
    if (modifier < 1) modifier = std::max(1 - std::sqrt(std::max(zoom, 1.0)) * (1 - modifier), 0.1);
    return {position, k * zoom * state.cursor.scale * modifier * kCursorDesignHeight};
}

PixelRect Renderer::drawCursor(const EvaluatedFrameState& state, Image& frame) {
    const CursorPlacement placement = cursorPlacement(state);
    const Image* image = m_cursors.cursorImage(state.cursor.style, placement.pixelHeight);
    if (!image || image->empty()) return {};
    double s = std::isfinite(placement.pixelHeight) && image->height() > 0 ? placement.pixelHeight / image->height() : 1;
    if (std::fabs(s - 1) <= 1e-4) s = 1;
    const double w = image->width() * s;
    const double h = image->height() * s;
    const Point hot = CursorImageProvider::hotspot(state.cursor.style);
    const double left = placement.position.x - w * hot.x;
    const double top = frame.height() - placement.position.y - h * hot.y;
    imaging::drawPlaced(*image, {s, s, left, top}, frame, PixelRect::of(frame.size()), BlendMode::sourceOver,
                        EdgeMode::transparent);
    // The picture's pixels with their soft edge, as the placing touches them, and one more for safety.
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(w) || !std::isfinite(h)) return PixelRect::of(frame.size());
    return RoundedRect{std::min(left, left + w) - 1, std::min(top, top + h) - 1, std::fabs(w) + 2, std::fabs(h) + 2, 0}
        .touchedPixels()
        .expanded(1)
        .intersected(PixelRect::of(frame.size()));
}

void Renderer::convertForOutput(Image& frame, OutputColorSpace colorSpace) {
    // sRGB (BT.709 primaries) in linear light to the target primaries, both with the D65 white.
    static constexpr std::array<double, 9> kToDisplayP3{0.822462, 0.177538, 0.0, 0.033194, 0.966806, 0.0,
                                                        0.017083, 0.072397, 0.910520};
    static constexpr std::array<double, 9> kToBT2020{0.627404, 0.329283, 0.043313, 0.069097, 0.919540, 0.011362,
                                                     0.016391, 0.088013, 0.895595};
    switch (colorSpace) {
    case OutputColorSpace::automatic:
    case OutputColorSpace::sRGB:
    case OutputColorSpace::bt709: return;
    case OutputColorSpace::displayP3: imaging::convertPrimaries(frame, kToDisplayP3); return;
    case OutputColorSpace::bt2020: imaging::convertPrimaries(frame, kToBT2020); return;
    }
}

AffineTransform Renderer::sourceToOutputTransform(const EvaluatedFrameState& state) const {
    return vorlane::sourceToOutputTransform(state, {m_context.sourceSize, sizeOf(m_context.outputPixels()), m_isWindowMode,
                                                    m_settings ? &*m_settings : nullptr});
}

CanvasFraming Renderer::canvasFraming(const EvaluatedFrameState& state) const {
    const RenderSettings settings = m_settings.value_or(RenderSettings{});
    return vorlane::canvasFraming(state, settings, m_context.sourceSize, sizeOf(m_context.outputPixels()));
}

// ---- factory -------------------------------------------------------------------------------------------

namespace {

// The padding shrinks with the frame, as corners and shadow do, so the preview shows the export. The
// preview's frame has whole-pixel sides, so its shape can be up to half a pixel a side off the
// export's scaled down (a canvas of 391.5 rows is drawn on 392). Fitted with the padding merely
// scaled, the content would grow or shrink with that rounding and every edge would sit a fraction
// of a pixel off the export's; the padding of the side that decides the content's size takes up
// the rounding instead, so the content is the export's, scaled.
double previewPadding(const RenderSettings& settings, Size sourceSize, Size canvas, const RenderContext& context) {
    const double s = context.previewScale;
    const double p = settings.padding;
    const double scaled = p * s;
    const Size pixels = sizeOf(context.outputPixels());
    double w = sourceSize.width - 2 * std::max(settings.windowInset, 0.0);
    double h = sourceSize.height - 2 * std::max(settings.windowInset, 0.0);
    if (!(w > 0) || !(h > 0)) {
        w = sourceSize.width;
        h = sourceSize.height;
    }
    if (!(p > 0) || !(w > 0) || !(h > 0) || !(2 * p < std::min(canvas.width, canvas.height))) return scaled;
    const double sx = (canvas.width - 2 * p) / w;
    const double sy = (canvas.height - 2 * p) / h;
    const bool fit = settings.canvasContentMode == CanvasContentMode::fit;
    const bool byWidth = fit ? sx <= sy : sx >= sy;
    const double taken = byWidth ? (pixels.width - s * (canvas.width - 2 * p)) / 2
                                 : (pixels.height - s * (canvas.height - 2 * p)) / 2;
    return std::isfinite(taken) && taken > 0 ? taken : scaled;
}

}  // namespace

std::unique_ptr<Renderer> RenderPipelineFactory::createPreviewRenderer(const RenderSettings& settings,
                                                                       const CaptureMeta& capture, Size sourceSize,
                                                                       double scale) {
    const Size canvas = settings.outputSize(sourceSize);
    RenderContext context = RenderContext::forPreview(sourceSize, scale, canvas);
    RenderSettings scaled = settings;
    scaled.padding = previewPadding(settings, sourceSize, canvas, context);
    return std::make_unique<Renderer>(std::move(context), settings.motionBlur, isWindowRecording(capture),
                                      std::move(scaled));
}

std::unique_ptr<Renderer> RenderPipelineFactory::createExportRenderer(const RenderSettings& settings,
                                                                      const CaptureMeta& capture, Size sourceSize,
                                                                      std::optional<Size> outputSize,
                                                                      std::shared_ptr<ImagePool> pool) {
    const Size nominal = settings.outputSize(sourceSize);
    const Size output = outputSize.value_or(nominal);
    RenderContext context = RenderContext::forExport(sourceSize, output);
    if (pool) context.pool = std::move(pool);
    RenderSettings scaled = settings;
    if (nominal.width > 0) scaled.padding = settings.padding * output.width / nominal.width;
    return std::make_unique<Renderer>(std::move(context), settings.motionBlur, isWindowRecording(capture),
                                      std::move(scaled));
}

}  // namespace vorlane
