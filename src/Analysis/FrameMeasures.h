#pragma once

// The measures the frame analysis takes of one sampled picture or a pair of them. Pure functions
// (DenseFlow aside, which keeps scratch buffers); they stand in for the desktop's vision requests.

#include "Core/Geometry.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/ImageOps.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace vorlane {

// A grey copy of a picture at the size the flow, hash and saliency measures work on.
struct GrayPicture {
    GrayImage pixels;

    // `picture` reduced (area average) so that its longer side is at most `maxSide` pixels, then
    // made grey with BT.709 luma weights.
    static GrayPicture from(const Image& picture, int maxSide);
    int width() const { return pixels.width(); }
    int height() const { return pixels.height(); }
};

// A perceptual hash of the picture's coarse structure: the signs of 63 low-frequency DCT
// coefficients of a 32 × 32 reduction against their median.
uint64_t perceptualHash(const GrayPicture& picture);
// The share of the hash bits that differ, 0 (alike) to 1.
double hashDistance(uint64_t a, uint64_t b);

// Mean absolute difference of the colour channels (alpha ignored), 0 to 1. Pictures of different
// sizes are compared after the current one is scaled to the previous one's size.
double frameDifference(const Image& current, const Image& previous);

// A dense flow field: two floats (horizontal, vertical displacement) per pixel.
struct FlowFieldView {
    const float* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t floatsPerRow = 0;   // at least 2 × width
};

struct MotionAverage {
    double dx = 0;
    double dy = 0;
    double coherence = 0;   // share of samples pointing along the mean, 0 to 1
    bool operator==(const MotionAverage&) const = default;
};

// The mean displacement over a grid of about fifty samples along the shorter side (every pixel
// below 50), skipping samples with a non-number component; the coherence is the share of samples
// whose dot product with the mean is positive, taken only when the mean is longer than 1.
MotionAverage averageMotion(const FlowFieldView& flow);

// Motion counts as scrolling when it is longer than `motionThreshold` and, only then, more
// coherent than `coherenceThreshold` (both strict).
bool isScrollingMotion(double dx, double dy, double coherence, double motionThreshold, double coherenceThreshold);

// Dense optical flow between two grey pictures of the same size (DIS). Not thread-safe.
class DenseFlow {
public:
    DenseFlow() = default;
    DenseFlow(const DenseFlow&) = delete;
    DenseFlow& operator=(const DenseFlow&) = delete;

    // Where each pixel of `previous` moved to in `current`, in pixels of these pictures. The view
    // stays valid until the next call.
    FlowFieldView compute(const GrayPicture& previous, const GrayPicture& current);

private:
    OpticalFlow m_flow;
};

// The centre of what stands out in the picture, from a spectral-residual saliency map: the middle
// of the box around the strongest salient region and those of comparable strength (the corners of
// one window show as separate regions), normalised 0 to 1, origin at the top left. Absent for a flat picture or when nothing stands out.
std::optional<Point> saliencyCenter(const GrayPicture& picture);

}  // namespace vorlane
