#pragma once

// The cursor the finished video shows: seven vector drawings (arrow, pointing hand, I-beam,
// crosshair, open and closed hand, arrow with a context menu), rasterised at whole-pixel heights and
// kept, the 64 most recently used, per renderer. Used by its renderer on one thread at a time (no
// locks).

#include "Core/Geometry.h"
#include "Platform/Imaging/Image.h"
#include "Timeline/CursorStyle.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace vorlane {

class CursorImageProvider {
public:
    static constexpr std::size_t kMaxCacheSize = 64;

    struct CacheKey {
        CursorStyle style = CursorStyle::arrow;
        int rasterPixelHeight = 8;
        bool operator==(const CacheKey&) const = default;
    };

    // The raster height a wanted cursor height is drawn at: the next whole pixel, at least 8 (8 for a
    // height that is not finite).
    static int rasterHeight(double pixelHeight);
    // The drawing's grid in design units, and its hotspot as a fraction of the image (x from the
    // left, y from the top).
    static Size designSize(CursorStyle style);
    static Point hotspot(CursorStyle style);

    // The cursor image for `style` rasterised at rasterHeight(pixelHeight) pixels, or null when it
    // cannot be drawn. The pointer stays valid until the next call.
    const Image* cursorImage(CursorStyle style, double pixelHeight);

    // A fresh raster exactly `height` pixels tall and ceil(design width × height / design height)
    // wide; empty when it cannot be drawn.
    static Image rasterize(CursorStyle style, int height);

    std::size_t cacheSize() const { return m_entries.size(); }
    const std::vector<CacheKey>& accessOrder() const { return m_accessOrder; }   // least recent first

private:
    std::vector<std::pair<CacheKey, Image>> m_entries;
    std::vector<CacheKey> m_accessOrder;
};

}  // namespace vorlane
