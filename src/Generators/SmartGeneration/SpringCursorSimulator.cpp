#include "Generators/SmartGeneration/SpringCursorSimulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorlane::SpringCursorSimulator {

namespace {

constexpr double kSameTime = 0.0001;      // s
constexpr double kRestingSpeed = 0.3;     // frame units per second
constexpr double kStillnessGain = 3;      // per second of rest
constexpr double kMaxStillness = 0.95;
// A cursor this close to a pointer that rests, and this slow, has settled: it stops on the pointer.
// While the pointer rests the spring's pull fades, so the cursor would otherwise creep for seconds
// over the last tenth of a pixel (5e-5 of a 1920-pixel frame is 0.1 pixel) by thousandths of a pixel a
// frame, and no two frames of a still screen would be alike.
constexpr double kSettledDistance = 5e-5;   // frame units
constexpr double kSettledSpeed = 1e-3;      // frame units per second

struct Vec {
    double x = 0;
    double y = 0;
    Vec operator+(Vec o) const { return {x + o.x, y + o.y}; }
    Vec operator-(Vec o) const { return {x - o.x, y - o.y}; }
    Vec operator*(double k) const { return {x * k, y * k}; }
    double length() const { return std::sqrt(x * x + y * y); }
};

Vec vec(NormalizedPoint p) { return {p.x, p.y}; }

}  // namespace

double responseAt(const SpringCursorConfig& config, double springSpeed) {
    if (!config.adaptiveResponse) return config.response;
    const double k = springSpeed / std::max(config.adaptiveMaxVelocity, 0.001);
    return config.response * (1 - (1 - config.adaptiveMinScale) * std::min(k, 1.0));
}

NormalizedPoint findCameraCenter(double time, const std::vector<TimedTransform>& transforms) {
    if (transforms.size() == 1) return transforms.front().transform.center;
    std::size_t lo = 0;
    std::size_t hi = transforms.size() == 2 ? 1 : transforms.size() - 1;
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (time < transforms[mid].time) hi = mid;
        else lo = mid;
    }
    const TimedTransform& a = transforms[lo];
    const TimedTransform& b = transforms[hi];
    const double span = b.time - a.time;
    if (span <= kSameTime) return a.transform.center;
    const double fraction = (time - a.time) / span;   // not limited: extends the line beyond the ends
    return {a.transform.center.x + fraction * (b.transform.center.x - a.transform.center.x),
            a.transform.center.y + fraction * (b.transform.center.y - a.transform.center.y)};
}

std::vector<RenderMousePosition> simulate(const std::vector<RenderMousePosition>& samples,
                                          const SpringCursorConfig& config,
                                          const std::vector<TimedTransform>& cameraTransforms) {
    if (samples.size() < 2) return samples;
    const bool hasCamera = !cameraTransforms.empty();
    auto cameraCenter = [&](double t) { return hasCamera ? vec(findCameraCenter(t, cameraTransforms)) : Vec{}; };
    const Vec startReference = hasCamera ? vec(cameraTransforms.front().transform.center) : Vec{};

    std::vector<RenderMousePosition> out(samples.size());
    out[0] = samples.front();
    Vec offset = vec(samples.front().position) - startReference;   // cursor relative to the camera
    Vec velocity;
    double stillness = 0;
    const double zeta = config.dampingRatio;

    for (std::size_t i = 1; i < samples.size(); ++i) {
        const RenderMousePosition& sample = samples[i];
        const double t = sample.timestamp;
        const double dt = t - samples[i - 1].timestamp;
        if (dt <= kSameTime) {
            const Vec at = cameraCenter(t) + offset;
            out[i] = {t, {at.x, at.y}, sample.velocity};
            continue;
        }
        const Vec center = cameraCenter(t);
        const Vec target = vec(sample.position) - center;

        const double speed = (target - offset).length() / dt;
        stillness = speed < kRestingSpeed ? std::min(stillness + kStillnessGain * dt, kMaxStillness) : 0;

        const double response = responseAt(config, velocity.length());
        // While the pointer rests, the target is pulled towards where the cursor already is (written
        // so that a cursor on the target stays exactly there).
        const Vec goal = target + (offset - target) * stillness;
        const double omega = 2 * std::numbers::pi / std::max(response, 0.001);
        const Vec x0 = offset - goal;

        Vec displacement;
        Vec newVelocity;
        if (zeta < 1) {
            const double omegaD = omega * std::sqrt(1 - zeta * zeta);
            const double decay = std::exp(-zeta * omega * dt);
            const Vec b = (velocity + x0 * (zeta * omega)) * (1 / omegaD);
            const double c = std::cos(omegaD * dt);
            const double s = std::sin(omegaD * dt);
            const Vec shape = x0 * c + b * s;
            displacement = shape * decay;
            newVelocity = (b * (omegaD * c) - x0 * (omegaD * s) - shape * (zeta * omega)) * decay;
        } else {
            const double lambda = zeta * omega;
            const double decay = std::exp(-lambda * dt);
            const Vec k = velocity + x0 * lambda;
            const Vec shape = x0 + k * dt;
            displacement = shape * decay;
            newVelocity = (k - shape * lambda) * decay;
        }
        offset = goal + displacement;
        velocity = newVelocity;
        if (stillness > 0 && (target - offset).length() < kSettledDistance && velocity.length() < kSettledSpeed) {
            offset = target;
            velocity = {};
        }
        const Vec at = center + offset;
        out[i] = {t, {at.x, at.y}, velocity.length()};
    }
    return out;
}

}  // namespace vorlane::SpringCursorSimulator
