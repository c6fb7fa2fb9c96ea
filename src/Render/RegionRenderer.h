#pragma once

// Region effects on the recorded screen, before zoom and framing. Mask regions hide what lies inside
// their boxes: a flat fill with the mean colour of a 6-pixel ring around the box (`blend`), a
// Gaussian blur (`blur`) or cells of the mean colour lightly blurred (`pixelate`). Highlight regions
// treat everything outside their boxes: a black veil (`dim`) or a blur (`blurOutside`), faded by the
// region's opacity. Regions apply in list order, each to the result of the ones before.
//
// The renderer owns one RegionRenderer for the scratch it keeps between frames; it is used on one
// thread at a time.

#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/ImageOps.h"
#include "Render/EvaluatedFrameState.h"

#include <vector>

namespace vorlane {

class RegionRenderer {
public:
    // True when `regions` would change a frame at all (a region with opacity above 0 and a box).
    static bool changesAnything(const std::vector<ActiveRegion>& regions);

    // Treats `frame` in place.
    void apply(const std::vector<ActiveRegion>& regions, Image& frame);

    // A normalised box (origin bottom left) in pixels of a picture of `size`, top-left origin.
    static RoundedRect pixelBox(const Rect& box, ImageSize size, double radius = 0);

private:
    void applyMask(const ActiveRegion& region, Image& frame);
    void applyHighlight(const ActiveRegion& region, Image& frame);
    Image& layer(std::size_t index, PixelRect area);

    std::vector<Image> m_layers;   // one treated piece per box of a mask region
    Image m_pixelated;
    Image m_effect;
    GrayImage m_holes;
};

}  // namespace vorlane
