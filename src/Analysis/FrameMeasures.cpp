#include "Analysis/FrameMeasures.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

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
// A phase-correlation peak above this is a shift of the whole picture, not chance.
constexpr double kShiftResponse = 0.1;
constexpr int kShiftSide = 256;     // pixels of the longer side the whole-picture shift is found at

}  // namespace

GrayPicture GrayPicture::from(const Image& picture, int maxSide) {
    const cv::Mat source = picture.mat();
    cv::Mat reduced = source;
    const int longer = std::max(source.cols, source.rows);
    if (maxSide > 0 && longer > maxSide) {
        const double scale = static_cast<double>(maxSide) / longer;
        const cv::Size size(std::max(1, static_cast<int>(std::lround(source.cols * scale))),
                            std::max(1, static_cast<int>(std::lround(source.rows * scale))));
        cv::resize(source, reduced, size, 0, 0, cv::INTER_AREA);
    }
    // Rec. 709 luma from the (opaque) RGB channels; cvtColor's own weights are Rec. 601.
    GrayPicture gray;
    cv::transform(reduced, gray.pixels, cv::Matx14f(0.2126f, 0.7152f, 0.0722f, 0.0f));
    return gray;
}

uint64_t perceptualHash(const GrayPicture& picture) {
    cv::Mat small;
    cv::resize(picture.pixels, small, cv::Size(kHashSide, kHashSide), 0, 0, cv::INTER_AREA);
    cv::Mat values;
    small.convertTo(values, CV_32F);
    cv::Mat frequencies;
    cv::dct(values, frequencies);

    std::array<float, kHashBits> low{};
    int n = 0;
    for (int y = 0; y < kHashBlock; ++y) {
        for (int x = 0; x < kHashBlock; ++x) {
            if (x == 0 && y == 0) continue;   // the mean brightness says nothing about structure
            low[n++] = frequencies.at<float>(y, x);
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
    cv::Mat a = current.mat();
    const cv::Mat b = previous.mat();
    if (a.size() != b.size()) {
        cv::Mat scaled;
        cv::resize(a, scaled, b.size(), 0, 0, cv::INTER_AREA);
        a = scaled;
    }
    // Opaque pictures: the alpha channels are equal and add nothing to the L1 sum.
    const double sum = cv::norm(a, b, cv::NORM_L1);
    const double channels = static_cast<double>(b.total()) * 3 * 255;
    return channels > 0 ? sum / channels : 0;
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

struct DenseFlow::State {
    // The fast preset: the analysis wants the mean motion, not the finest field.
    cv::Ptr<cv::DISOpticalFlow> flow = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_FAST);
    cv::Mat field;   // CV_32FC2
    cv::Mat window;  // Hann window for the phase correlation, of the reduced copies' size
    cv::Mat small, previous, current;   // reduced copies for the phase correlation
    cv::Mat shifted;                    // the previous picture moved by the whole-picture shift
};

DenseFlow::DenseFlow() : m_state(std::make_unique<State>()) {}
DenseFlow::~DenseFlow() = default;

FlowFieldView DenseFlow::compute(const GrayPicture& previous, const GrayPicture& current) {
    State& s = *m_state;
    // Samples lie a second apart, and a scroll moves the page further than DIS's coarsest level
    // can follow. The whole picture's shift, found by phase correlation on reduced copies, is taken
    // out first: DIS measures what is left, and the shift is added back.
    const double scale = std::min(1.0, static_cast<double>(kShiftSide) / std::max(previous.width(), previous.height()));
    const cv::Size reduced(std::max(1, static_cast<int>(std::lround(previous.width() * scale))),
                           std::max(1, static_cast<int>(std::lround(previous.height() * scale))));
    cv::resize(previous.pixels, s.small, reduced, 0, 0, cv::INTER_AREA);
    s.small.convertTo(s.previous, CV_32F);
    cv::resize(current.pixels, s.small, reduced, 0, 0, cv::INTER_AREA);
    s.small.convertTo(s.current, CV_32F);
    if (s.window.size() != reduced) cv::createHanningWindow(s.window, reduced, CV_32F);
    double response = 0;
    cv::Point2d shift = cv::phaseCorrelate(s.previous, s.current, s.window, &response);
    shift.x *= static_cast<double>(previous.width()) / reduced.width;
    shift.y *= static_cast<double>(previous.height()) / reduced.height;
    const bool useShift = response > kShiftResponse && std::hypot(shift.x, shift.y) >= 1.0;

    const cv::Mat* start = &previous.pixels;
    if (useShift) {
        const cv::Matx23d move(1, 0, shift.x, 0, 1, shift.y);
        cv::warpAffine(previous.pixels, s.shifted, move, previous.pixels.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        start = &s.shifted;
    }
    // DIS takes a field of the right size as its starting point: start each pair from rest.
    s.field.create(previous.pixels.size(), CV_32FC2);
    s.field.setTo(cv::Scalar(0, 0));
    s.flow->calc(*start, current.pixels, s.field);
    if (useShift) s.field += cv::Scalar(shift.x, shift.y);
    return {s.field.ptr<float>(0), s.field.cols, s.field.rows, s.field.step1()};
}

std::optional<Point> saliencyCenter(const GrayPicture& picture) {
    cv::Mat small;
    cv::resize(picture.pixels, small, cv::Size(kSaliencySide, kSaliencySide), 0, 0, cv::INTER_AREA);
    cv::Mat image;
    small.convertTo(image, CV_32F, 1.0 / 255);
    cv::Scalar mean, deviation;
    cv::meanStdDev(image, mean, deviation);
    if (deviation[0] < 1e-3) return std::nullopt;   // a flat picture has nothing to look at

    // Spectral residual: the log amplitude spectrum minus its local average keeps what is
    // unexpected in the picture; back in space, its energy marks where the eye goes.
    cv::Mat spectrum;
    cv::dft(image, spectrum, cv::DFT_COMPLEX_OUTPUT);
    cv::Mat parts[2];
    cv::split(spectrum, parts);
    cv::Mat amplitude, phase;
    cv::cartToPolar(parts[0], parts[1], amplitude, phase);
    cv::Mat logAmplitude;
    cv::log(cv::max(amplitude, 1e-9), logAmplitude);
    cv::Mat averaged;
    cv::blur(logAmplitude, averaged, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    cv::Mat residual;
    cv::exp(logAmplitude - averaged, residual);
    cv::polarToCart(residual, phase, parts[0], parts[1]);
    cv::merge(parts, 2, spectrum);
    cv::Mat back;
    cv::idft(spectrum, back, cv::DFT_COMPLEX_OUTPUT | cv::DFT_SCALE);
    cv::split(back, parts);
    cv::Mat saliency;
    cv::magnitude(parts[0], parts[1], saliency);
    saliency = saliency.mul(saliency);
    cv::GaussianBlur(saliency, saliency, cv::Size(0, 0), 2.5);

    double peak = 0;
    cv::minMaxLoc(saliency, nullptr, &peak);
    if (!(peak > 0) || !std::isfinite(peak)) return std::nullopt;
    saliency /= peak;
    const double threshold = 3 * cv::mean(saliency)[0];
    if (threshold >= 1) return std::nullopt;   // evenly spread: nothing stands out

    cv::Mat salient = saliency > threshold;
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(salient, labels, stats, centroids, 8, CV_32S);
    if (count <= 1) return std::nullopt;
    // A region's confidence is the saliency it holds; the first of equals wins.
    std::vector<double> mass(static_cast<std::size_t>(count), 0.0);
    for (int y = 0; y < labels.rows; ++y) {
        const int* label = labels.ptr<int>(y);
        const float* value = saliency.ptr<float>(y);
        for (int x = 0; x < labels.cols; ++x) mass[static_cast<std::size_t>(label[x])] += value[x];
    }
    int best = 1;
    for (int i = 2; i < count; ++i) {
        if (mass[static_cast<std::size_t>(i)] > mass[static_cast<std::size_t>(best)]) best = i;
    }
    const double left = stats.at<int>(best, cv::CC_STAT_LEFT);
    const double top = stats.at<int>(best, cv::CC_STAT_TOP);
    const double width = stats.at<int>(best, cv::CC_STAT_WIDTH);
    const double height = stats.at<int>(best, cv::CC_STAT_HEIGHT);
    return Point{(left + width / 2) / kSaliencySide, (top + height / 2) / kSaliencySide};
}

}  // namespace vorlane
