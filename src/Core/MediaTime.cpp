#include "Core/MediaTime.h"

#include <cmath>

namespace vorlane {

MediaTime MediaTime::fromSeconds(double seconds, int32_t timescale) {
    return {static_cast<int64_t>(std::llround(seconds * timescale)), timescale};
}

MediaTime MediaTime::convertedTo(int32_t newTimescale) const {
    if (newTimescale == timescale) return *this;
    const __int128 scaled = static_cast<__int128>(value) * newTimescale;
    const __int128 half = timescale / 2;
    const __int128 rounded = scaled >= 0 ? (scaled + half) / timescale : (scaled - half) / timescale;
    return {static_cast<int64_t>(rounded), newTimescale};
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
    return static_cast<int64_t>(std::floor(seconds * framesPerSecond + 1e-6));
}

double frameStartTime(int64_t index, double framesPerSecond) {
    return static_cast<double>(index) / framesPerSecond;
}

}  // namespace vorlane
