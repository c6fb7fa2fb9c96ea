#pragma once

// The frame compositor: one output frame from a recorded screen frame, the evaluated state of its
// time and, when there is one, the camera picture of that time. Regions are treated on the source;
// then the screen is zoomed (and motion-blurred while the camera moves fast) or, on a canvas,
// placed as a window on its background; the cursor, keystroke pills, the camera window and the
// caption are laid over in that order. The preview and the export use this same class, so that
// what the user sees while editing is what the file holds.
//
// A renderer is not re-entrant: `render` and `createPixelBuffer` run on one thread at a time (the
// caches behind them have no locks). Give each caller that renders concurrently its own renderer.
// `sourceToOutputTransform` touches no cache and may be called from any thread.

#include "Models/CaptureMeta.h"
#include "Platform/Imaging/Image.h"
#include "Project/MotionBlurSettings.h"
#include "Project/OutputOptions.h"
#include "Project/RenderSettings.h"
#include "Render/AffineTransform.h"
#include "Render/CanvasFraming.h"
#include "Render/CursorImageProvider.h"
#include "Render/EffectCompositor.h"
#include "Render/EvaluatedFrameState.h"
#include "Render/RegionRenderer.h"
#include "Render/RenderContext.h"
#include "Render/WindowModeRenderer.h"

#include <memory>
#include <optional>
#include <vector>

namespace vorlane {

class Renderer {
public:
    Renderer(RenderContext context, std::optional<MotionBlurSettings> motionBlur, bool isWindowMode,
             std::optional<RenderSettings> settings);

    // The composited frame at the context's output size, from the context's pool; empty only when a
    // split layout's screen part cannot be drawn. `camera` may be null or empty.
    Image render(const Image& sourceFrame, const EvaluatedFrameState& state, const Image* camera = nullptr);

    // `render` in two steps, for callers that keep the screen layer while only the overlays change
    // (the export, for a pointer moving over a still screen): render(source, state, camera) equals,
    // pixel for pixel, renderScreen(source, state) with drawOverlays(state, camera, ·) on it, where
    // composesInLayers() and the source is not empty.
    //
    // The screen layer: the source with its regions, zoomed, or placed on its canvas. It is drawn
    // from the source, the state's regions and screenTransform(state) alone.
    Image renderScreen(const Image& sourceFrame, const EvaluatedFrameState& state);
    // Lays the cursor, the keystroke pills, the camera window and the caption over `frame`; `changed`
    // gets rectangles (one per overlay drawn, inside the frame, they may overlap) holding every
    // pixel it may have changed, and keeps its room from call to call.
    void drawOverlays(const EvaluatedFrameState& state, const Image* camera, Image& frame,
                      std::vector<PixelRect>& changed);
    // False for a split layout, which is composed in one piece.
    bool composesInLayers() const { return !(m_splitScreen && m_settings); }
    // Whether the screen layer of `state` is a source of `sourceSize` exactly as it is: no canvas,
    // no camera move, no region that changes anything, and the output the source's size. Such a
    // frame is the source with drawOverlays on it. Touches no cache: any thread.
    bool drawsSourceAsIs(const EvaluatedFrameState& state, ImageSize sourceSize) const;
    // The camera the screen layer is drawn with: the state's, or on a canvas its framing (which on a
    // filled canvas follows the cursor). Touches no cache: any thread.
    TransformState screenTransform(const EvaluatedFrameState& state) const;

    // The frame in the export's colour space: sRGB pixels for automatic, sRGB and BT.709; primaries
    // converted in linear light for Display P3 and BT.2020. Works in place on a frame nobody else
    // holds.
    static void convertForOutput(Image& frame, OutputColorSpace colorSpace);
    // The export's frame: `frame` (from `render`) in the chosen colour space.
    static Image createPixelBuffer(Image frame, OutputColorSpace colorSpace) {
        convertForOutput(frame, colorSpace);
        return frame;
    }

    AffineTransform sourceToOutputTransform(const EvaluatedFrameState& state) const;
    CanvasFraming canvasFraming(const EvaluatedFrameState& state) const;

    // The cursor's hotspot in output pixels (origin bottom left) and its drawn height, as `render`
    // draws it.
    struct CursorPlacement {
        Point position;
        double pixelHeight = 0;
    };
    CursorPlacement cursorPlacement(const EvaluatedFrameState& state) const;
    // The motion blur radius (output pixels) and angle of a frame's camera move; radius 0 for none.
    static std::pair<double, double> motionBlurOf(const TransformState& transform, const MotionBlurSettings& settings);

    const RenderContext& context() const { return m_context; }
    bool isWindowMode() const { return m_isWindowMode; }
    const std::optional<RenderSettings>& settings() const { return m_settings; }
    CursorImageProvider& cursorImages() { return m_cursors; }
    EffectCompositor& compositor() { return m_compositor; }
    WindowModeRenderer* windowModeRenderer() { return m_windowMode.get(); }

private:
    PixelRect drawCursor(const EvaluatedFrameState& state, Image& frame);   // the pixels it may have changed
    Image renderSplit(const Image& sourceFrame, const EvaluatedFrameState& state, const Image* camera);

    RenderContext m_context;
    std::optional<MotionBlurSettings> m_motionBlur;
    bool m_isWindowMode = false;
    std::optional<RenderSettings> m_settings;
    EffectCompositor m_compositor;
    CursorImageProvider m_cursors;
    RegionRenderer m_regions;
    std::unique_ptr<WindowModeRenderer> m_windowMode;
    std::unique_ptr<Renderer> m_splitScreen;
    Image m_treated;   // the source after its regions, reused frame to frame
    EvaluatedFrameState m_splitState;
    std::vector<PixelRect> m_overlaysDrawn;   // render's, unread
};

namespace RenderPipelineFactory {

// A window recording (no display) is always composed on a canvas.
inline bool isWindowRecording(const CaptureMeta& capture) { return !capture.displayID.has_value(); }

// The preview's renderer: frames at most 1920 pixels on the long side; the padding is scaled with
// the frame, so that the preview shows what the export holds.
std::unique_ptr<Renderer> createPreviewRenderer(const RenderSettings& settings, const CaptureMeta& capture,
                                                Size sourceSize, double scale);
// An export's renderer at `outputSize` (the settings' output size when none), the padding kept in
// proportion to the canvas. Its frames come from `pool` when given: the renderers of one export
// share one, sized by the frames the export keeps in flight.
std::unique_ptr<Renderer> createExportRenderer(const RenderSettings& settings, const CaptureMeta& capture,
                                               Size sourceSize, std::optional<Size> outputSize,
                                               std::shared_ptr<ImagePool> pool = nullptr);

}  // namespace RenderPipelineFactory

}  // namespace vorlane
