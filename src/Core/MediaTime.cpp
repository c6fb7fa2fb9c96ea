#include "Core/MediaTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlane {

namespace {

// Doubles at or above 2^63 do not fit in int64 (the largest int64 itself is not a double).
constexpr double kInt64Limit = 9223372036854775808.0;

int64_t clampedToInt64(double ticks) {
    if (std::isnan(ticks)) return 0;
    if (ticks >= kInt64Limit) return std::numeric_limits<int64_t>::max();
    if (ticks < -kInt64Limit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(ticks);
}

int64_t clampedToInt64(__int128 value) {
    if (value > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (value < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

}  // namespace

MediaTime MediaTime::fromSeconds(double seconds, int32_t timescale) {
    return {clampedToInt64(std::round(seconds * timescale)), timescale};
}

MediaTime MediaTime::convertedTo(int32_t newTimescale) const {
    if (newTimescale == timescale) return *this;
    const __int128 scaled = static_cast<__int128>(value) * newTimescale;
    const __int128 half = timescale / 2;
    const __int128 rounded = scaled >= 0 ? (scaled + half) / timescale : (scaled - half) / timescale;
    return {clampedToInt64(rounded), newTimescale};
}

MediaTime operator+(const MediaTime& a, const MediaTime& b) {
    const int32_t scale = std::max(a.timescale, b.timescale);
    const MediaTime x = a.convertedTo(scale), y = b.convertedTo(scale);
    return {clampedToInt64(static_cast<__int128>(x.value) + y.value), scale};
}

MediaTime operator-(const MediaTime& a, const MediaTime& b) {
    const int32_t scale = std::max(a.timescale, b.timescale);
    const MediaTime x = a.convertedTo(scale), y = b.convertedTo(scale);
    return {clampedToInt64(static_cast<__int128>(x.value) - y.value), scale};
}

std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b) {
    const __int128 left = static_cast<__int128>(a.value) * b.timescale;
    const __int128 right = static_cast<__int128>(b.value) * a.timescale;
    if (left < right) return std::strong_ordering::less;
    if (left > right) return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

int64_t frameIndexAt(double seconds, double framesPerSecond) {
    if (!(seconds > 0) || !(framesPerSecond > 0)) return 0;
    return clampedToInt64(std::floor((seconds + kFrameBoundarySlackSeconds) * framesPerSecond));
}

double frameStartTime(int64_t index, double framesPerSecond) {
    return static_cast<double>(index) / framesPerSecond;
}

}  // namespace vorlane
