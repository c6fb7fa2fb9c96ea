#pragma once

#include "Core/NormalizedPoint.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

// The centre a camera at `zoom` may look at without showing anything outside the frame: above 1
// each coordinate is clamped to [h, 1 − h] with the visible half-width h = 0.5 / zoom; at 1 or
// below (or for a zoom that is not a number) the whole frame shows and the centre is the frame's.
inline NormalizedPoint clampCenterToView(NormalizedPoint center, double zoom) {
    if (!(zoom > 1)) return {0.5, 0.5};
    const double h = 0.5 / zoom;
    return {std::clamp(center.x, h, 1 - h), std::clamp(center.y, h, 1 - h)};
}

inline double distanceBetween(NormalizedPoint a, NormalizedPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// max(low, min(value, high)): the limits of a planned zoom. Unlike std::clamp it stays defined when a
// hand-edited setting puts `low` above `high` (the result is then `low`).
inline double limitZoom(double value, double low, double high) { return std::max(low, std::min(value, high)); }

}  // namespace vorlane
