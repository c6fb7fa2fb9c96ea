#pragma once

// Premultiplied 8-bit RGBA into the planar limited-range YUV layouts the export's encoders take,
// with the stream's matrix given explicitly. Written for the export's one conversion (same size,
// full-range RGB to limited-range YUV), where swscale's general path costs about 16 ms a 1080p
// frame on one core and this about a tenth of that; chroma is the mean of the pixels it covers.

#include <cstdint>

namespace vorlane {

class Image;

enum class YuvLayout {
    yuv420p,      // 8-bit, chroma halved both ways (H.264, HEVC)
    yuv422p10,    // 10-bit little-endian, chroma halved across (ProRes 422)
    yuva444p10,   // 10-bit little-endian, full chroma and alpha, colour un-premultiplied (ProRes 4444)
};

// The luma weights of R and B: BT.709 (0.2126, 0.0722) or BT.2020 (0.2627, 0.0593).
struct YuvMatrix {
    double kr = 0.2126;
    double kb = 0.0722;
};

// Converts the top-left width × height pixels of `rgba` (even sizes for the halved chroma layouts)
// into the planes (Y, U, V and, for yuva444p10, A). Thread-safe: several frames may be converted at
// once.
void convertRgbaToYuv(const Image& rgba, int width, int height, YuvLayout layout, YuvMatrix matrix,
                      uint8_t* const planes[4], const int linesizes[4]);
// Converts only the width × height pixels at (x, y) into the same places of the planes, leaving the
// rest of them as they are: each sample comes out as the whole-picture conversion makes it, given a
// rectangle on the chroma grid (even x, y, width and height for yuv420p; even x and width for
// yuv422p10).
void convertRgbaToYuv(const Image& rgba, int x, int y, int width, int height, YuvLayout layout, YuvMatrix matrix,
                      uint8_t* const planes[4], const int linesizes[4]);

}  // namespace vorlane
