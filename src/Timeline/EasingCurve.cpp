#include "Timeline/EasingCurve.h"

#include "Core/Json.h"

#include <cmath>
#include <numbers>

namespace vorlane {

namespace {

constexpr EnumName<EasingCurve::Kind> kKindNames[] = {
    {EasingCurve::Kind::linear, "linear"},       {EasingCurve::Kind::easeIn, "easeIn"},
    {EasingCurve::Kind::easeOut, "easeOut"},     {EasingCurve::Kind::easeInOut, "easeInOut"},
    {EasingCurve::Kind::cubicBezier, "cubicBezier"}, {EasingCurve::Kind::spring, "spring"},
};

// Position at `time` seconds of a spring that starts at rest at 0 and is pulled towards 1.
double springRawValue(double zeta, double omega, double time) {
    if (zeta >= 1) return 1 - (zeta * omega * time + 1) * std::exp(-zeta * omega * time);
    const double dampedOmega = omega * std::sqrt(1 - zeta * zeta);
    return 1 -
           ((zeta * omega / dampedOmega) * std::sin(dampedOmega * time) + std::cos(dampedOmega * time)) *
               std::exp(-zeta * omega * time);
}

double cubicBezierValue(const EasingCurve& c, double t) {
    auto x = [&](double s) { return 3 * (1 - s) * (1 - s) * s * c.p1x + 3 * (1 - s) * s * s * c.p2x + s * s * s; };
    auto y = [&](double s) { return 3 * (1 - s) * (1 - s) * s * c.p1y + 3 * (1 - s) * s * s * c.p2y + s * s * s; };
    auto dx = [&](double s) {
        return 3 * (1 - s) * (1 - s) * c.p1x + 6 * (1 - s) * s * (c.p2x - c.p1x) + 3 * s * s * (1 - c.p2x);
    };
    // Newton's method from s = t, at most ten steps, no bisection fallback: a curve that does not
    // converge gives y of the last step, which keeps stored projects rendering as they always did.
    double s = t;
    for (int step = 0; step < 10; ++step) {
        const double error = x(s) - t;
        if (std::fabs(error) < 0.0001) break;
        const double slope = dx(s);
        if (std::fabs(slope) < 0.0001) break;
        s -= error / slope;
    }
    return y(s);
}

double springValue(const EasingCurve& c, double t, double durationSeconds) {
    constexpr double kShortestResponse = 0.01;   // seconds; faster springs are treated as this one
    const double omega = c.response >= kShortestResponse ? 2 * std::numbers::pi / c.response
                                                         : 2 * std::numbers::pi / kShortestResponse;
    const double duration = std::max(durationSeconds, 0.001);
    const double value = springRawValue(c.dampingRatio, omega, t * duration);
    const double end = springRawValue(c.dampingRatio, omega, duration);
    // Normalised so that progress 1 lands exactly on 1; a spring that has barely moved by the end
    // cannot be normalised and falls back to linear.
    if (std::fabs(end) > 0.001) return value / end;
    return t;
}

std::size_t hashDouble(double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); }

}  // namespace

EasingCurve EasingCurve::cubicBezier(double p1x, double p1y, double p2x, double p2y) {
    EasingCurve curve{Kind::cubicBezier};
    curve.p1x = p1x;
    curve.p1y = p1y;
    curve.p2x = p2x;
    curve.p2y = p2y;
    return curve;
}

EasingCurve EasingCurve::spring(double dampingRatio, double response) {
    EasingCurve curve{Kind::spring};
    curve.dampingRatio = dampingRatio;
    curve.response = response;
    return curve;
}

double EasingCurve::applyUnclamped(double t, double durationSeconds) const {
    switch (kind) {
    case Kind::linear: return t;
    case Kind::easeIn: return t * t;
    case Kind::easeOut: return t * (2 - t);
    case Kind::easeInOut: return t < 0.5 ? 2 * t * t : t * (4 - 2 * t) - 1;
    case Kind::cubicBezier: return cubicBezierValue(*this, t);
    case Kind::spring: return springValue(*this, t, durationSeconds);
    }
    return t;
}

bool operator==(const EasingCurve& a, const EasingCurve& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case EasingCurve::Kind::cubicBezier:
        return a.p1x == b.p1x && a.p1y == b.p1y && a.p2x == b.p2x && a.p2y == b.p2y;
    case EasingCurve::Kind::spring: return a.dampingRatio == b.dampingRatio && a.response == b.response;
    default: return true;
    }
}

Json toJson(const EasingCurve& curve) {
    Json out{{"type", enumName(curve.kind, kKindNames)}};
    if (curve.kind == EasingCurve::Kind::cubicBezier) {
        out["p1x"] = curve.p1x;
        out["p1y"] = curve.p1y;
        out["p2x"] = curve.p2x;
        out["p2y"] = curve.p2y;
    } else if (curve.kind == EasingCurve::Kind::spring) {
        out["dampingRatio"] = curve.dampingRatio;
        out["response"] = curve.response;
    }
    return out;
}

EasingCurve readEasingCurve(const JsonReader& in) {
    const std::string type = in.string("type");
    const auto kind = enumFromName(type, kKindNames);
    if (!kind) return EasingCurve::linear();
    switch (*kind) {
    case EasingCurve::Kind::cubicBezier:
        return EasingCurve::cubicBezier(in.number("p1x"), in.number("p1y"), in.number("p2x"), in.number("p2y"));
    case EasingCurve::Kind::spring: return EasingCurve::spring(in.number("dampingRatio"), in.number("response"));
    default: return EasingCurve{*kind};
    }
}

}  // namespace vorlane

std::size_t std::hash<vorlane::EasingCurve>::operator()(const vorlane::EasingCurve& curve) const noexcept {
    using Kind = vorlane::EasingCurve::Kind;
    std::size_t h = static_cast<std::size_t>(curve.kind);
    auto feed = [&](double value) { h = h * 1000003u ^ vorlane::hashDouble(value); };
    if (curve.kind == Kind::cubicBezier) {
        feed(curve.p1x);
        feed(curve.p1y);
        feed(curve.p2x);
        feed(curve.p2y);
    } else if (curve.kind == Kind::spring) {
        feed(curve.dampingRatio);
        feed(curve.response);
    }
    return h;
}
