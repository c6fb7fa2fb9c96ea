#pragma once

// The text overlays of a frame: keystroke pills (a dark translucent rounded box with the shortcut in
// white, centred on the keystroke's position) and the caption box (white centred text on a dark box
// standing 6 % of the frame height above the bottom). Each is rasterised once and reused: 32 pills
// by text for one frame size, least recently used out first, and the last caption box. Used by its
// renderer on one thread at a time (no locks).

#include "Core/Geometry.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/ImageOps.h"
#include "Render/EvaluatedFrameState.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vorlane {

class EffectCompositor {
public:
    static constexpr std::size_t kMaxKeystrokePillCacheSize = 32;

    // Lays every keystroke's pill over `frame` (whose size is the frame size) in list order; false
    // when nothing was drawn. `drawn`, when given, gets a rectangle around every pill laid.
    bool drawKeystrokeOverlay(const std::vector<ActiveKeystroke>& keystrokes, Image& frame, PixelRect* drawn = nullptr);
    // Lays the caption box over `frame`; false when no box can be drawn. `drawn`, when given, gets
    // the box's rectangle (empty when none was laid).
    bool drawCaptionOverlay(const ActiveCaption& caption, Image& frame, PixelRect* drawn = nullptr);

    // One pill at the origin: font size max(0.03 × frame width, 24), box = text + 0.8 × fs on each
    // side and 0.4 × fs above and below, corner radius 0.4 × fs.
    static Image pillImage(const std::string& text, Size frameSize);
    static double pillFontSize(Size frameSize);

    struct CaptionLayout {
        std::string text;   // the caption, or a shortened form ending in "…"
        double fontSize = 0;
        int lines = 0;
        bool operator==(const CaptionLayout&) const = default;
    };
    // The largest of seven sizes (1.00 … 0.70 × 0.045 × the shorter side) at which the caption takes
    // at most two lines of 0.8 × width − font size; at the smallest, the text cut at word (else
    // character) boundaries until it and "…" fit.
    static CaptionLayout captionLayout(const std::string& text, Size outputSize);
    static Image captionImage(const std::string& text, Size outputSize);
    // The caption cache's key: "<width>x<height>|<text>", sizes truncated to whole pixels.
    static std::string captionCacheKey(const std::string& text, Size outputSize);

    // For tests and diagnostics.
    std::size_t pillCacheSize() const { return m_pills.size(); }
    const std::vector<std::string>& pillAccessOrder() const { return m_pillAccessOrder; }
    Size pillCacheFrameSize() const { return m_pillFrameSize; }
    int captionRasterCount() const { return m_captionRasters; }

private:
    const Image* pillFor(const std::string& text, Size frameSize);

    std::vector<std::pair<std::string, Image>> m_pills;
    std::vector<std::string> m_pillAccessOrder;   // least recent first
    Size m_pillFrameSize{0, 0};

    struct CaptionEntry {
        int width = 0;
        int height = 0;
        std::string text;
        Image image;
    };
    CaptionEntry m_caption;
    bool m_hasCaption = false;
    int m_captionRasters = 0;
};

}  // namespace vorlane
