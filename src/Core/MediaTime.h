#pragma once

#include <compare>
#include <cstdint>

namespace vorlane {

// A media timestamp as a rational number of seconds: value / timescale. Model times are plain
// double seconds; this type is what readers, writers and encoders exchange.
struct MediaTime {
    int64_t value = 0;
    int32_t timescale = 1;

    static MediaTime fromSeconds(double seconds, int32_t timescale);
    double seconds() const { return static_cast<double>(value) / timescale; }
    // The same instant in another timescale, rounded to the nearest tick (half away from zero).
    MediaTime convertedTo(int32_t newTimescale) const;

    friend bool operator==(const MediaTime& a, const MediaTime& b) { return (a <=> b) == 0; }
    friend std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b);
};

// The one rule that turns a time into a frame index, used by every cut, split and export: frame i
// covers [i / fps, (i + 1) / fps). A time within a microsecond below a frame boundary counts as that
// boundary, so that sums of frame durations land on the frame they name. Negative times give 0.
int64_t frameIndexAt(double seconds, double framesPerSecond);
// The start time of frame `index`.
double frameStartTime(int64_t index, double framesPerSecond);

}  // namespace vorlane
