#pragma once

// The frame composed on a canvas: the recorded picture, trimmed by the window inset, scaled into
// the canvas inside its padding and zoomed by the camera, with rounded corners and a soft drop
// shadow, over a background of a solid colour, a gradient or a picture. The background is made
// once per style and output size (a picture is decoded once per style) and reused; the shadow is
// drawn onto a copy of it whenever the window's geometry changes, and only the window with its
// corners is drawn per frame. Used by its renderer on one thread at a time.

#include "Core/Geometry.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/ImageOps.h"
#include "Project/BackgroundStyle.h"
#include "Project/RenderSettings.h"
#include "Render/EvaluatedFrameState.h"

#include <optional>

namespace vorlane {

// The grey shown where the background is switched off: 0.16 in red, green and blue, opaque.
namespace TransparentBackgroundFallback {
inline constexpr RgbaColor kColor{0.16, 0.16, 0.16, 1};
}

namespace BackgroundRenderer {
// Each fills all of `target` (premultiplied).
void renderSolidColor(const RgbaColor& colour, Image& target);
// A linear gradient from the first colour at the start point to the last at the end point (unit
// points, y downwards), interpolated in linear light; black for an empty list.
void renderGradient(const GradientStyle& gradient, Image& target);
// `picture` scaled uniformly to cover the target and centred, the excess cropped evenly; black
// when there is no picture.
void renderImage(const Image& picture, Image& target);
}  // namespace BackgroundRenderer

// Where the window lands on the canvas, in output pixels with the origin at the top left.
struct WindowPlacement {
    ImagePlacement picture;      // the whole source frame onto the canvas
    RoundedRect window;          // the trimmed picture's shape (fill mode: cut to the padded canvas)
    double scale = 0;            // D: output pixels per source pixel, with the zoom
    double shadowRadius = 0;     // output pixels
    double shadowOffset = 0;     // output pixels downwards
};

class WindowModeRenderer {
public:
    explicit WindowModeRenderer(bool isPreview) : m_isPreview(isPreview) {}

    // The placement of a `sourceSize` frame for the framed camera `transform`.
    static WindowPlacement placement(const TransformState& transform, Size sourceSize, ImageSize output,
                                     const RenderSettings& settings);

    // Draws the whole of `out` (the canvas of the output size).
    void render(const Image& sourceFrame, const TransformState& transform, const RenderSettings& settings, Image& out);

    // The background style the frame is drawn over: the settings' style when enabled, otherwise the
    // fallback grey, except in export on the source aspect, where it is transparent.
    BackgroundStyle backgroundStyle(const RenderSettings& settings) const;
    // The background of `style` at `size`, remade only when either differs from the last call.
    const Image& getOrCreateBackground(const BackgroundStyle& style, ImageSize size);
    int backgroundRenders() const { return m_backgroundRenders; }
    // How often the background and shadow were drawn again as one layer.
    int frameLayerRenders() const { return m_layerRenders; }
    int pictureDecodes() const { return m_pictureDecodes; }

private:
    // What the background-and-shadow layer was drawn for; the background by its render count.
    struct FrameLayerKey {
        RoundedRect window;
        double shadowRadius = 0, shadowOffset = 0;
        float shadowOpacity = 0;
        int backgroundRender = 0;
        bool operator==(const FrameLayerKey&) const = default;
    };
    // The background with the window's shadow on it (the background alone without a shadow).
    const Image& frameLayer(const BackgroundStyle& style, ImageSize size, const WindowPlacement& place,
                            float shadowOpacity);

    bool m_isPreview;
    Image m_layer;
    std::optional<FrameLayerKey> m_layerKey;
    int m_layerRenders = 0;
    Image m_background;
    std::optional<BackgroundStyle> m_backgroundStyle;
    ImageSize m_backgroundSize;
    std::optional<BackgroundImage> m_pictureSource;   // the picture decoded last
    Image m_picture;
    int m_backgroundRenders = 0;
    int m_pictureDecodes = 0;
};

}  // namespace vorlane
