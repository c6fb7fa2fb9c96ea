#include "Models/MousePositionInterpolator.h"

#include "Platform/Memory/MemoryAdvice.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vorlane::MousePositionInterpolator {

namespace {

constexpr double kSameTime = 0.001;   // s: neighbours this close are not interpolated
// A path that would need more samples than this was asked for with a frame duration it can never
// finish (about 64 GB of samples).
constexpr double kMaxResampledSamples = 2e9;

using Vec = NormalizedPoint;
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double k, Vec p) { return {k * p.x, k * p.y}; }
double length(Vec p) { return std::sqrt(p.x * p.x + p.y * p.y); }

}  // namespace

RenderMousePosition reflectedPoint(const std::vector<RenderMousePosition>& points, long index) {
    const long n = static_cast<long>(points.size());
    if (index >= 0 && index < n) return points[static_cast<std::size_t>(index)];
    if (index < 0) {
        RenderMousePosition out = points.front();
        if (n > 1) out.position = 2.0 * points[0].position - points[1].position;
        return out;
    }
    RenderMousePosition out = points.back();
    if (n > 1) out.position = 2.0 * points[n - 1].position - points[n - 2].position;
    return out;
}

std::vector<RenderMousePosition> catmullRomResample(const std::vector<RenderMousePosition>& points,
                                                    double frameDurationSeconds, double tension) {
    const double d = frameDurationSeconds;
    if (!std::isfinite(d) || d <= 0)
        throw PointerPathError("Cannot resample a pointer path every " + std::to_string(d) + " s");
    std::vector<RenderMousePosition> out;
    if (points.empty()) return out;
    const double span = points.back().timestamp - points.front().timestamp;
    if (std::isfinite(span) && span > 0) {
        if (span / d > kMaxResampledSamples)
            throw PointerPathError("Cannot resample a pointer path of " + std::to_string(span) + " s every " +
                                   std::to_string(d) + " s");
        out.reserve(static_cast<std::size_t>(span / d) + points.size() + 1);
        adviseHugePages(out.data(), out.capacity() * sizeof(RenderMousePosition));
    }

    const long n = static_cast<long>(points.size());
    for (long i = 0; i + 1 < n; ++i) {
        const RenderMousePosition& p1 = points[static_cast<std::size_t>(i)];
        const RenderMousePosition& p2 = points[static_cast<std::size_t>(i + 1)];
        const double delta = p2.timestamp - p1.timestamp;
        if (!(delta > kSameTime) || !std::isfinite(delta)) {
            out.push_back(p1);
            continue;
        }
        const Vec p0 = reflectedPoint(points, i - 1).position;
        const Vec p3 = reflectedPoint(points, i + 2).position;
        const Vec a = p1.position;
        const Vec b = p2.position;
        const Vec m1 = tension * (b - p0);
        const Vec m2 = tension * (p3 - a);
        // The Hermite form as a cubic in u, so each sample costs a few multiply-adds.
        const Vec c0 = a;
        const Vec c1 = m1;
        const Vec c2 = -3.0 * a - 2.0 * m1 + 3.0 * b - 1.0 * m2;
        const Vec c3 = 2.0 * a + m1 - 2.0 * b + m2;
        for (double s = 0;;) {
            const double u = s / delta;
            const Vec position{c0.x + u * (c1.x + u * (c2.x + u * c3.x)), c0.y + u * (c1.y + u * (c2.y + u * c3.y))};
            const Vec slope{c1.x + u * (2 * c2.x + 3 * u * c3.x), c1.y + u * (2 * c2.y + 3 * u * c3.y)};
            out.push_back({p1.timestamp + s, position, length(slope) / delta});
            const double next = s + d;
            if (!(next < delta) || next == s) break;   // next == s: a step too small to advance
            s = next;
        }
    }
    out.push_back(points.back());
    return out;
}

std::vector<double> gaussianKernel(int radius) {
    const double sigma = 0.5 * radius;
    std::vector<double> weights(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0;
    for (int j = 0; j <= 2 * radius; ++j) {
        const double offset = j - radius;
        weights[static_cast<std::size_t>(j)] = std::exp(-(offset * offset) / (2 * sigma * sigma));
        sum += weights[static_cast<std::size_t>(j)];
    }
    for (double& w : weights) w /= sum;
    return weights;
}

std::vector<RenderMousePosition> gaussianSmooth(const std::vector<RenderMousePosition>& points, int radius) {
    const long n = static_cast<long>(points.size());
    if (radius < 1 || 2L * radius >= n) return points;
    const std::vector<double> weights = gaussianKernel(radius);
    std::vector<RenderMousePosition> out = points;
    for (long i = 0; i < n; ++i) {
        Vec sum;
        double weightSum = 0;
        for (long j = -radius; j <= radius; ++j) {
            const double w = weights[static_cast<std::size_t>(j + radius)];
            const Vec& p = points[static_cast<std::size_t>(std::clamp(i + j, 0L, n - 1))].position;
            sum = sum + w * p;
            weightSum += w;
        }
        out[static_cast<std::size_t>(i)].position = (1 / weightSum) * sum;
    }
    return out;
}

std::vector<RenderMousePosition> stabilizeIdlePositions(const std::vector<RenderMousePosition>& points,
                                                        double threshold, double decayRatePerSecond) {
    if (points.size() < 2) return points;
    std::vector<RenderMousePosition> r = points;
    Vec anchor;
    bool hasAnchor = false;
    double blend = 0;
    auto adjust = [&](RenderMousePosition& sample) {
        sample.position = sample.position + blend * (anchor - sample.position);
        sample.velocity *= 1 - blend;
    };
    for (std::size_t i = 0; i < r.size(); ++i) {
        const double dt = i > 0 ? r[i].timestamp - r[i - 1].timestamp : 0;
        const double speed = i > 0 && dt > kSameTime ? length(r[i].position - r[i - 1].position) / dt : 0;
        if (speed < threshold) {
            if (!hasAnchor) {
                anchor = r[i].position;
                hasAnchor = true;
            }
            blend = std::min(blend + (1 - blend) * (1 - std::exp(-decayRatePerSecond * dt)), 1.0);
            if (blend > 0.001) adjust(r[i]);
        } else {
            blend *= std::exp(-decayRatePerSecond * dt);
            if (blend < 0.01) {
                hasAnchor = false;
                blend = 0;
            } else if (hasAnchor) {
                adjust(r[i]);
            }
        }
    }
    return r;
}

std::vector<RenderMousePosition> deduplicateByTimestamp(std::vector<RenderMousePosition> points,
                                                        double minIntervalSeconds) {
    std::stable_sort(points.begin(), points.end(),
                     [](const RenderMousePosition& a, const RenderMousePosition& b) { return a.timestamp < b.timestamp; });
    std::size_t kept = 0;
    double lastKept = -1;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].timestamp - lastKept >= minIntervalSeconds) {
            lastKept = points[i].timestamp;
            points[kept++] = points[i];
        }
    }
    points.resize(kept);
    return points;
}

}  // namespace vorlane::MousePositionInterpolator
