#pragma once

// The picture operations of the program, in its own terms: everything the compositor, the overlays
// and the frame analysis do to pixels goes through here, so that the library doing the work (OpenCV
// core and imgproc, parallel in bands across the cores) stays inside Platform/Imaging.
//
// Conventions: pixel coordinates have their origin at the top-left corner of the picture and y
// growing downwards; pixel (i, j) covers the square [i, i + 1) × [j, j + 1), so its centre is
// (i + 0.5, j + 0.5). Colours are premultiplied. Every operation writes only inside the rectangle it
// is given, clipped to the destination, so that a layer many times larger than the output costs no
// more than the output. Functions that take scratch or write into a caller's buffer allocate nothing
// once their sizes have been seen (scratch lives per thread). Thread-safe as long as two threads do
// not write the same picture.

#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Planes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorlane {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    static PixelRect of(ImageSize size) { return {0, 0, size.width, size.height}; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    PixelRect intersected(const PixelRect& other) const;
    PixelRect expanded(int by) const { return {x - by, y - by, width + 2 * by, height + 2 * by}; }
    PixelRect moved(int dx, int dy) const { return {x + dx, y + dy, width, height}; }
    bool operator==(const PixelRect&) const = default;
};

// A rectangle in continuous pixel coordinates (top-left origin), with round corners of `radius`
// (limited to half the shorter side).
struct RoundedRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double radius = 0;

    // The pixels the shape touches at all.
    PixelRect touchedPixels() const;
    bool operator==(const RoundedRect&) const = default;
};

// Where a picture lands: destination = source × scale + offset, in continuous pixel coordinates. A
// negative scaleX mirrors the picture left to right.
struct ImagePlacement {
    double scaleX = 1;
    double scaleY = 1;
    double offsetX = 0;
    double offsetY = 0;
};

// A general affine map of continuous pixel coordinates: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct PixelAffine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// What a sampling operation sees beyond the source's edge.
enum class EdgeMode {
    transparent,   // nothing: transparent pixels
    extend,        // the edge pixels repeated outward
};

enum class BlendMode {
    replace,      // the destination's pixels become the drawn ones
    sourceOver,   // the drawn pixels are laid over the destination
};

namespace imaging {

// While one lives, the operations called on the thread that made it work on that thread alone
// rather than in bands across the cores: for callers that keep every core busy with threads of
// their own (an export's composers), where splitting each picture again only adds hand-offs.
class SingleThreadedScope {
public:
    SingleThreadedScope();
    ~SingleThreadedScope();
    SingleThreadedScope(const SingleThreadedScope&) = delete;
    SingleThreadedScope& operator=(const SingleThreadedScope&) = delete;
};

// ---- filling and copying ----------------------------------------------------------------------------

void fill(Image& destination, PixelRect area, Rgba8 colour);
// Copies `from` of `source` to (toX, toY) of `destination`, clipped to both pictures.
void copy(const Image& source, PixelRect from, Image& destination, int toX, int toY);
// Every pixel (all four channels) of `area` multiplied by `factor` (0…1): fades a premultiplied
// picture.
void scale(Image& picture, PixelRect area, double factor);

// ---- placing and warping ----------------------------------------------------------------------------

// Draws `source` placed by `placement` into the pixels of `clip` (clipped to the destination),
// bilinear, sampling at the destination pixel centres. A strong reduction (below half size) is
// averaged down first, so that it does not alias. With EdgeMode::extend every pixel of `clip` gets
// source content; with EdgeMode::transparent the picture's edges are soft over one pixel.
void drawPlaced(const Image& source, const ImagePlacement& placement, Image& destination, PixelRect clip,
                BlendMode blend, EdgeMode edge);

// The general form: destination pixels inside `clip` sampled (bilinear) from `source` through the
// inverse of `sourceToDestination`; replaces them.
void warpAffine(const Image& source, const PixelAffine& sourceToDestination, Image& destination, PixelRect clip,
                EdgeMode edge);
void warpAffine(const GrayImage& source, const PixelAffine& sourceToDestination, GrayImage& destination,
                EdgeMode edge);

// Scales the whole of `source` to the size of `destination` by area averaging (for reductions) or
// bilinear interpolation (for enlargements).
void resize(const Image& source, Image& destination);
void resize(const GrayImage& source, GrayImage& destination);

// ---- blending ------------------------------------------------------------------------------------------

// Lays `layer` over `destination` with its top-left corner at (x, y), multiplied by `opacity`.
void composite(const Image& layer, Image& destination, int x, int y, double opacity = 1);
// Lays `layer` (placed at (x, y)) over `destination` through `mask` (same size as `layer`):
// destination = layer·m + destination·(1 − layer alpha·m).
void compositeThroughMask(const Image& layer, const GrayImage& mask, Image& destination, int x, int y);
// Lays `layer` (the size of `destination`) over it at `opacity`, except inside `holes` (a mask of
// the same size, 255 = untouched): the outside treatment of a highlight.
void compositeOutside(const Image& layer, const GrayImage& holes, double opacity, Image& destination);
// Lays `layer` (placed at (x, y)) over `destination`, cut to `shape` (anti-aliased at its edge);
// only the pixels the shape touches are visited.
void compositeInShape(const Image& layer, int x, int y, const RoundedRect& shape, Image& destination);
// `source` placed by `placement` (bilinear, edges extended) and laid over `destination` cut to
// `shape`, inside `clip`: a picture with rounded corners in one pass. With `beneath` (a picture of
// the destination's size) the pixels of `clip` start as its pixels rather than the destination's,
// so that the destination need not be filled first (each pixel is written once).
void drawPlacedInShape(const Image& source, const ImagePlacement& placement, const RoundedRect& shape,
                       Image& destination, PixelRect clip, const Image* beneath = nullptr);
// Inside `area`: picture = picture·m + other·(1 − m), `other` and `mask` covering the same pixels
// as `picture` (same sizes). With `mask` 255 the picture is kept, with 0 it becomes `other`.
void blendWithMask(Image& picture, const Image& other, const GrayImage& mask, PixelRect area);
// A colour laid over `area` (premultiplied, the colour's own alpha), optionally only where
// `mask` (the size of the picture) is below 255, in proportion: the veil of a dim.
void veil(Image& picture, PixelRect area, Rgba8 colour, const GrayImage* holes = nullptr);

// ---- masks --------------------------------------------------------------------------------------------

// Coverage of `shape` (255 inside, anti-aliased over one pixel at its edge) written into `mask`,
// whose pixel (0, 0) lies at (originX, originY) of the shape's coordinates: combined with what the
// mask holds by taking the larger value when `accumulate`, replacing it otherwise.
void drawShapeCoverage(GrayImage& mask, const RoundedRect& shape, int originX, int originY, bool accumulate);

// A soft black shadow of `shape` moved down by `offsetY`, Gaussian with `sigma`, at `opacity`, laid
// over `destination` inside `clip`. Pixels inside `skip` (a rectangle the caller covers with opaque
// pixels afterwards) are left alone. The cost does not grow with sigma.
void drawShadow(Image& destination, const RoundedRect& shape, double sigma, double opacity, double offsetY,
                PixelRect clip, PixelRect skip = {});

// ---- filters ------------------------------------------------------------------------------------------

// `out` (resized to `area`) = the Gaussian blur of `source` at the pixels of `area`, the source's
// edge pixels repeated outward. Large sigmas are worked on a reduced copy, so the cost does not grow
// with sigma. `area` may reach past the source.
void gaussianBlur(const Image& source, PixelRect area, double sigma, Image& out);
void gaussianBlur(GrayImage& picture, double sigma);
void gaussianBlur(FloatImage& picture, double sigma);
// A 3 × 3 box average with edge pixels repeated.
void boxBlur3(FloatImage& picture);

// `out` (resized to `area`) = `source` cut into square cells of side `cell` on a grid through
// (anchorX, anchorY), each cell filled with the mean of the source pixels in it (edge pixels
// repeated beyond the source).
void pixelate(const Image& source, PixelRect area, double cell, double anchorX, double anchorY, Image& out);

// Averages every pixel with the pixels along a line of `radius` on either side of it at
// `angleRadians` (0 = along x, counter-clockwise with y upwards), edge pixels repeated: the blur of
// a fast camera move. Only the pixels of `area` change.
void motionBlur(Image& picture, PixelRect area, double radius, double angleRadians);

// ---- measures -----------------------------------------------------------------------------------------

// The sums of the four channels over `area` (clipped to the picture).
std::array<double, 4> channelSums(const Image& picture, PixelRect area);
// The mean colour of `area` without the pixels of `hole` (both clipped), or none when nothing is
// left.
std::optional<std::array<double, 4>> meanColour(const Image& picture, PixelRect area, PixelRect hole = {});

// Mean absolute difference of the colour channels (alpha ignored) of two pictures of one size, 0…1.
double meanAbsoluteDifference(const Image& a, const Image& b);

// ---- grey pictures and frequency measures --------------------------------------------------------------

// `picture` reduced by area averaging so that its longer side is at most `maxSide` (no reduction
// for maxSide ≤ 0), then made grey with BT.709 luma weights from its colour channels.
GrayImage grayReduced(const Image& picture, int maxSide);
// Values × `scale` as floats.
void toFloat(const GrayImage& picture, FloatImage& out, double scale = 1);
// The 2-D discrete cosine transform (type II, orthonormal) of a plane with even sides.
void discreteCosineTransform(const FloatImage& picture, FloatImage& out);

struct MeanAndDeviation {
    double mean = 0;
    double deviation = 0;
};
MeanAndDeviation meanAndDeviation(const FloatImage& picture);

// The amplitude and phase spectrum of a plane (2-D DFT), and back: the magnitude of the inverse
// transform of amplitude·e^(i·phase), scaled by 1 / pixel count.
void amplitudeAndPhase(const FloatImage& picture, FloatImage& amplitude, FloatImage& phase);
void inverseMagnitude(const FloatImage& amplitude, const FloatImage& phase, FloatImage& out);

struct ComponentStats {
    int left = 0, top = 0, width = 0, height = 0, area = 0;
};
// Connected regions (8-neighbour) of the non-zero pixels of `mask`: `labels` gets 0 for the
// background and 1…n for the regions, and the result lists the background first, then region 1…n.
std::vector<ComponentStats> connectedComponents(const GrayImage& mask, LabelImage& labels);

// ---- colour spaces ------------------------------------------------------------------------------------

// Straight-alpha copy of premultiplied pixels into the caller's RGBA rows (`outStride` bytes apart), for
// encoders that take straight colour. Opaque and fully transparent pixels are copied as they are.
void unpremultiplyInto(const Image& source, uint8_t* out, std::size_t outStride);

// Converts pixels to another RGB space with the BT.709 transfer curve, the one every exported
// stream is tagged with (so a player that follows the tags undoes exactly this): each colour is
// decoded to linear light, multiplied by `linearMatrix` (row-major 3 × 3), clamped and encoded
// again. Premultiplied pixels are unpremultiplied around the conversion.
void convertPrimaries(Image& picture, const std::array<double, 9>& linearMatrix);

}  // namespace imaging

// Dense optical flow between two grey pictures of one size: DIS at its fast preset, started from
// the whole picture's shift found by phase correlation on reduced copies (a scroll moves a page
// further between samples than DIS's coarsest level can follow). Keeps its buffers; not
// thread-safe.
class OpticalFlow {
public:
    OpticalFlow();
    ~OpticalFlow();
    OpticalFlow(const OpticalFlow&) = delete;
    OpticalFlow& operator=(const OpticalFlow&) = delete;

    // Where each pixel of `previous` moved to in `current`, in pixels; valid until the next call.
    const VectorField& compute(const GrayImage& previous, const GrayImage& current);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
