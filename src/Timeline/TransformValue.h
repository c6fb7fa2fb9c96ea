#pragma once

#include "Core/JsonFwd.h"
#include "Core/NormalizedPoint.h"

#include <concepts>

namespace vorlane {

namespace json {
class TextWriter;
}

// A value that can be blended a fraction of the way towards another of its kind.
template <class T>
concept Interpolatable = requires(const T& a, const T& b, double fraction) {
    { a.interpolated(b, fraction) } -> std::convertible_to<T>;
};

// A camera view: magnification (1 = the whole frame, 2 = twice enlarged) centred on a point of the
// source frame in normalised units.
struct TransformValue {
    double zoom = 1;
    NormalizedPoint center{0.5, 0.5};

    // Zoom and centre each blended linearly; `fraction` is not clamped.
    TransformValue interpolated(const TransformValue& to, double fraction) const;

    bool operator==(const TransformValue&) const = default;
};
static_assert(Interpolatable<TransformValue>);

// One sample of a continuous camera path. Paths are kept sorted by time: the renderer halves them.
struct TimedTransform {
    double time = 0;   // seconds of source time
    TransformValue transform;
    bool operator==(const TimedTransform&) const = default;
};

// {"zoom": number, "center": {"x", "y"}} and {"time": number, "transform": {...}}; all required.
Json toJson(const TransformValue& value);
TransformValue readTransformValue(const JsonReader& in);
Json toJson(const TimedTransform& value);
TimedTransform readTimedTransform(const JsonReader& in);
// The text of toJson(value), written straight out: camera paths hold tens of thousands of samples.
void writeJson(json::TextWriter& out, const TimedTransform& value);

}  // namespace vorlane
