#pragma once

#include "Core/JsonFwd.h"

#include <cstddef>
#include <functional>

namespace vorlane {

// An easing curve, evaluated at a progress without clamping either the progress or the result.
// Only the parameters of the curve's own kind take part in equality, hashing and JSON.
struct EasingCurve {
    // Declaration order is the hash order.
    enum class Kind { linear, easeIn, easeOut, easeInOut, cubicBezier, spring };

    Kind kind = Kind::linear;
    // cubicBezier: the two inner control points of a curve from (0, 0) to (1, 1).
    double p1x = 0;
    double p1y = 0;
    double p2x = 0;
    double p2y = 0;
    // spring: damping ratio (1 = critically damped, below 1 overshoots) and response, seconds (the
    // period of the undamped oscillation).
    double dampingRatio = 0;
    double response = 0;

    static EasingCurve linear() { return {}; }
    static EasingCurve easeIn() { return {Kind::easeIn}; }
    static EasingCurve easeOut() { return {Kind::easeOut}; }
    static EasingCurve easeInOut() { return {Kind::easeInOut}; }
    static EasingCurve cubicBezier(double p1x, double p1y, double p2x, double p2y);
    static EasingCurve spring(double dampingRatio, double response);

    // `progress` is nominally 0…1 but extrapolates outside it; `durationSeconds` is read by spring
    // only (its time scale). A spring may overshoot 1 on the way; the caller bounds the progress.
    double applyUnclamped(double progress, double durationSeconds) const;

    friend bool operator==(const EasingCurve& a, const EasingCurve& b);
};

// JSON form: {"type": "linear" | "easeIn" | "easeOut" | "easeInOut" | "cubicBezier" | "spring", plus
// "p1x", "p1y", "p2x", "p2y" for cubicBezier or "dampingRatio", "response" for spring}. An unknown
// type name reads as linear (older and newer files stay readable); a missing parameter fails.
Json toJson(const EasingCurve& curve);
EasingCurve readEasingCurve(const JsonReader& in);

}  // namespace vorlane

template <> struct std::hash<vorlane::EasingCurve> {
    std::size_t operator()(const vorlane::EasingCurve& curve) const noexcept;
};
