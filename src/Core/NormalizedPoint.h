#pragma once

#include "Core/JsonFwd.h"

#include <cstddef>
#include <functional>

namespace vorlane {

// A position on the captured frame as fractions of its width and height: x from the left edge,
// y from the bottom edge (y points up). Not clamped: a pointer outside the captured area gives values
// below 0 or above 1, and they are carried as they are.
struct NormalizedPoint {
    double x = 0;
    double y = 0;
    bool operator==(const NormalizedPoint&) const = default;
};

// JSON form: {"x": number, "y": number}, both required, any finite numbers.
Json toJson(const NormalizedPoint& point);
NormalizedPoint readNormalizedPoint(const JsonReader& in);

}  // namespace vorlane

template <> struct std::hash<vorlane::NormalizedPoint> {
    std::size_t operator()(const vorlane::NormalizedPoint& p) const noexcept {
        // +0.0 folds onto -0.0's hash because they compare equal.
        const std::size_t hx = std::hash<double>{}(p.x == 0 ? 0.0 : p.x);
        const std::size_t hy = std::hash<double>{}(p.y == 0 ? 0.0 : p.y);
        return hx * 1000003u ^ hy;
    }
};
