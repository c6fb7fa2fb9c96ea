#include "Analysis/FrameMeasures.h"


#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace vorlane {

namespace {

constexpr int kHashSide = 32;       // the hash reads the DCT of a 32 × 32 reduction
constexpr int kHashBlock = 8;       // … its 8 × 8 lowest frequencies, without the mean
constexpr int kHashBits = kHashBlock * kHashBlock - 1;
constexpr int kSaliencySide = 64;   // the spectral residual is taken at 64 × 64
// The floor under the log amplitude, as a share of the mean amplitude of the non-constant bins.
constexpr double kAmplitudeFloorShare = 0.03;
// A salient region belongs to what stands out when it holds at least this share of the saliency
// of the strongest region.
constexpr double kRegionShare = 0.2;

}  // namespace

GrayPicture GrayPicture::from(const Image& picture, int maxSide) {
    return {imaging::grayReduced(picture, maxSide)};
}

uint64_t perceptualHash(const GrayPicture& picture) {
    GrayImage small(kHashSide, kHashSide);
    imaging::resize(picture.pixels, small);
    FloatImage values;
    imaging::toFloat(small, values);
    FloatImage frequencies;
    imaging::discreteCosineTransform(values, frequencies);

    std::array<float, kHashBits> low{};
    int n = 0;
    for (int y = 0; y < kHashBlock; ++y) {
        for (int x = 0; x < kHashBlock; ++x) {
            if (x == 0 && y == 0) continue;   // the mean brightness says nothing about structure
            low[n++] = frequencies.at(x, y);
        }
    }
    std::array<float, kHashBits> sorted = low;
    std::nth_element(sorted.begin(), sorted.begin() + kHashBits / 2, sorted.end());
    const float median = sorted[kHashBits / 2];
    uint64_t hash = 0;
    for (int i = 0; i < kHashBits; ++i) {
        if (low[i] > median) hash |= uint64_t{1} << i;
    }
    return hash;
}

double hashDistance(uint64_t a, uint64_t b) {
    return static_cast<double>(std::popcount(a ^ b)) / kHashBits;
}

double frameDifference(const Image& current, const Image& previous) {
    if (current.empty() || previous.empty()) return 0;
    if (current.size() != previous.size()) {
        Image scaled = Image::allocate(previous.size());
        imaging::resize(current, scaled);
        return imaging::meanAbsoluteDifference(scaled, previous);
    }
    return imaging::meanAbsoluteDifference(current, previous);
}

MotionAverage averageMotion(const FlowFieldView& flow) {
    if (!flow.data || flow.width <= 0 || flow.height <= 0) return {};
    const int shorter = std::min(flow.width, flow.height);
    const int step = shorter < 50 ? 1 : shorter / 50;
    const auto sampleAt = [&](int x, int y) {
        const float* p = flow.data + static_cast<std::size_t>(y) * flow.floatsPerRow + 2 * static_cast<std::size_t>(x);
        return std::pair<float, float>{p[0], p[1]};
    };

    double sumX = 0, sumY = 0;
    long count = 0;
    for (int y = 0; y < flow.height; y += step) {
        for (int x = 0; x < flow.width; x += step) {
            const auto [dx, dy] = sampleAt(x, y);
            if (std::isnan(dx) || std::isnan(dy)) continue;
            sumX += dx;
            sumY += dy;
            ++count;
        }
    }
    if (count == 0) return {};
    MotionAverage average{sumX / count, sumY / count, 0};
    if (std::hypot(average.dx, average.dy) > 1.0) {
        long along = 0;
        for (int y = 0; y < flow.height; y += step) {
            for (int x = 0; x < flow.width; x += step) {
                const auto [dx, dy] = sampleAt(x, y);
                if (dx * average.dx + dy * average.dy > 0) ++along;   // false for a non-number
            }
        }
        average.coherence = static_cast<double>(along) / count;
    }
    return average;
}

bool isScrollingMotion(double dx, double dy, double coherence, double motionThreshold, double coherenceThreshold) {
    return std::hypot(dx, dy) > motionThreshold && coherence > coherenceThreshold;
}

FlowFieldView DenseFlow::compute(const GrayPicture& previous, const GrayPicture& current) {
    const VectorField& field = m_flow.compute(previous.pixels, current.pixels);
    return {field.row(0), field.width(), field.height(), field.stride() / sizeof(float)};
}

std::optional<Point> saliencyCenter(const GrayPicture& picture) {
    GrayImage small(kSaliencySide, kSaliencySide);
    imaging::resize(picture.pixels, small);
    FloatImage image;
    imaging::toFloat(small, image, 1.0 / 255);
    if (imaging::meanAndDeviation(image).deviation < 1e-3) return std::nullopt;   // a flat picture has nothing to look at

    // Spectral residual: the log amplitude spectrum minus its local average keeps what is
    // unexpected in the picture; back in space, its energy marks where the eye goes.
    FloatImage amplitude, phase;
    imaging::amplitudeAndPhase(image, amplitude, phase);
    // Hard-edged rectangles, most of what a screen shows, leave whole rows of bins (nearly) empty.
    // A floor far below the spectrum makes them deep pits in the log amplitude, and their rims
    // then rule the residual: the floor follows the spectrum's own level instead.
    double amplitudeSum = 0;
    for (int y = 0; y < kSaliencySide; ++y)
        for (int x = 0; x < kSaliencySide; ++x) amplitudeSum += amplitude.row(y)[x];
    const double constantBin = amplitude.row(0)[0];
    const double meanAmplitude = (amplitudeSum - constantBin) / (kSaliencySide * kSaliencySide - 1);
    const float floor = static_cast<float>(kAmplitudeFloorShare * meanAmplitude);
    FloatImage logAmplitude(kSaliencySide, kSaliencySide);
    for (int y = 0; y < kSaliencySide; ++y)
        for (int x = 0; x < kSaliencySide; ++x) logAmplitude.row(y)[x] = std::log(amplitude.row(y)[x] + floor);
    FloatImage averaged(kSaliencySide, kSaliencySide);
    for (int y = 0; y < kSaliencySide; ++y)
        std::copy_n(logAmplitude.row(y), kSaliencySide, averaged.row(y));
    imaging::boxBlur3(averaged);
    FloatImage residual(kSaliencySide, kSaliencySide);
    for (int y = 0; y < kSaliencySide; ++y)
        for (int x = 0; x < kSaliencySide; ++x)
            residual.row(y)[x] = std::exp(logAmplitude.row(y)[x] - averaged.row(y)[x]);
    FloatImage saliency;
    imaging::inverseMagnitude(residual, phase, saliency);
    for (int y = 0; y < kSaliencySide; ++y)
        for (int x = 0; x < kSaliencySide; ++x) saliency.row(y)[x] *= saliency.row(y)[x];
    imaging::gaussianBlur(saliency, 2.5);

    double peak = 0;
    double total = 0;
    for (int y = 0; y < kSaliencySide; ++y)
        for (int x = 0; x < kSaliencySide; ++x) {
            peak = std::max(peak, static_cast<double>(saliency.row(y)[x]));
        }
    if (!(peak > 0) || !std::isfinite(peak)) return std::nullopt;
    for (int y = 0; y < kSaliencySide; ++y)
        for (int x = 0; x < kSaliencySide; ++x) {
            saliency.row(y)[x] = static_cast<float>(saliency.row(y)[x] / peak);
            total += saliency.row(y)[x];
        }
    const double threshold = 3 * total / (kSaliencySide * kSaliencySide);
    if (threshold >= 1) return std::nullopt;   // evenly spread: nothing stands out

    GrayImage salient(kSaliencySide, kSaliencySide);
    for (int y = 0; y < kSaliencySide; ++y)
        for (int x = 0; x < kSaliencySide; ++x) salient.row(y)[x] = saliency.row(y)[x] > threshold ? 255 : 0;
    LabelImage labels;
    const std::vector<imaging::ComponentStats> regions = imaging::connectedComponents(salient, labels);
    const int count = static_cast<int>(regions.size());
    if (count <= 1) return std::nullopt;
    // A region's confidence is the saliency it holds. One object can show as several regions (the
    // residual marks a rectangle's corners more than its inside), so every region close enough in
    // strength to the strongest joins it, and the centre is that of their common bounding box.
    std::vector<double> mass(static_cast<std::size_t>(count), 0.0);
    for (int y = 0; y < labels.height(); ++y) {
        const int32_t* label = labels.row(y);
        const float* value = saliency.row(y);
        for (int x = 0; x < labels.width(); ++x) mass[static_cast<std::size_t>(label[x])] += value[x];
    }
    const double strongest = *std::max_element(mass.begin() + 1, mass.end());
    int left = kSaliencySide, top = kSaliencySide, right = 0, bottom = 0;
    for (int i = 1; i < count; ++i) {
        if (mass[static_cast<std::size_t>(i)] < kRegionShare * strongest) continue;
        const imaging::ComponentStats& region = regions[static_cast<std::size_t>(i)];
        left = std::min(left, region.left);
        top = std::min(top, region.top);
        right = std::max(right, region.left + region.width);
        bottom = std::max(bottom, region.top + region.height);
    }
    return Point{(left + right) / 2.0 / kSaliencySide, (top + bottom) / 2.0 / kSaliencySide};
}

}  // namespace vorlane
