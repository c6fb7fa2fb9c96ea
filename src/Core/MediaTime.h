#pragma once

#include <compare>
#include <cstdint>

namespace vorlane {

// A media timestamp as a rational number of seconds: value / timescale. Model times are plain
// double seconds; this type is what the media layer takes and gives at its edges (frame times,
// read requests, durations), so that a stream's own ticks reach the caller without rounding.
struct MediaTime {
    // The timescale of times made from model seconds: nanoseconds, fine enough that no frame
    // boundary of any real stream moves when a double time is turned into a MediaTime.
    static constexpr int32_t kNanosecondTimescale = 1'000'000'000;

    int64_t value = 0;
    int32_t timescale = 1;   // ticks per second, above 0

    // Rounded to the nearest tick; NaN gives 0 and times beyond the range of int64 ticks are
    // clamped to it.
    static MediaTime fromSeconds(double seconds, int32_t timescale);
    static MediaTime fromSeconds(double seconds) { return fromSeconds(seconds, kNanosecondTimescale); }
    double seconds() const { return static_cast<double>(value) / timescale; }
    // The same instant in another timescale, rounded to the nearest tick (half away from zero).
    MediaTime convertedTo(int32_t newTimescale) const;

    // Sums and differences in the finer of the two timescales (the other operand rounded to it).
    friend MediaTime operator+(const MediaTime& a, const MediaTime& b);
    friend MediaTime operator-(const MediaTime& a, const MediaTime& b);

    friend bool operator==(const MediaTime& a, const MediaTime& b) { return (a <=> b) == 0; }
    friend std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b);
};

// The one rule that turns a time into a frame index, used by the media readers, the timeline's
// output frames, export and preview: frame i covers [i / fps, (i + 1) / fps), and a time less than
// kFrameBoundarySlackSeconds before a boundary counts as on it, so that a time computed as a sum
// of frame durations (or stored in a timescale coarser than the stream's) finds the frame it
// names. frameIndexAt(1.0 - 5e-7, 60) is 60. Negative times, NaN and a rate not above 0 give 0;
// indexes beyond int64 are clamped.
inline constexpr double kFrameBoundarySlackSeconds = 1e-6;
int64_t frameIndexAt(double seconds, double framesPerSecond);
// The start time of frame `index`, seconds.
double frameStartTime(int64_t index, double framesPerSecond);

}  // namespace vorlane
