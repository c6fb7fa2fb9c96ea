#pragma once

// Gain envelopes of one audio track: the user's per-segment volumes and mutes plus removed time
// ranges become a piecewise-constant gain, carried from source to output time, and finally a list of
// volume ramps (flat stretches and short linear fades) that the audio mix applies. Pure functions,
// callable from any thread; the preview player and the export mix-down build their envelopes here
// so that both sound the same.

#include "Timeline/Segments.h"
#include "Timeline/TimeRange.h"

#include <span>
#include <vector>

namespace vorlane::AudioGain {

// A stretch whose gain differs from 1. A level list is sorted, its ranges do not overlap, and every
// time it doesn't cover plays at gain 1.
struct Level {
    TimeRange range;   // seconds
    float gain = 1;
    bool operator==(const Level&) const = default;
};

// The volume moves linearly from `from` at range.lower to `to` at range.upper; flat when equal.
struct Ramp {
    TimeRange range;   // seconds
    float from = 1;
    float to = 1;
    bool operator==(const Ramp&) const = default;
};

// Two stretches join when the later starts less than this after the earlier ends.
inline constexpr double kJoinTolerance = 1e-9;   // seconds

// The levels of a track's segments on the source timeline. A cut silences whatever segment covers
// it; where active segments overlap the later one in the list wins. Neutral segments (unmuted at
// volume exactly 1) and empty ones play no part.
std::vector<Level> levels(std::span<const AudioSegment> segments, std::span<const TimeRange> cuts);

// Levels carried to the output timeline: each is clipped to the kept ranges (walked in the given
// order), shifted to where that range lands and divided by `speed` (> 0). A stretch that continues
// across a cut comes out as one level.
std::vector<Level> outputLevels(std::span<const Level> levels, std::span<const TimeRange> keptRanges, double speed);

// The ramps that play a level list with every gain multiplied by `scale`: a fade of at most `fade`
// seconds at each change of gain, always inside the louder neighbour so that a quieter stretch keeps
// its full length; flat ramps for every stretch whose gain is not 1. Sorted by start, fades ahead of
// flat stretches that start at the same time.
std::vector<Ramp> ramps(std::span<const Level> levels, float scale, double fade);

// No ramp reaches past this: both mixes end every ramp at the smaller of its upper bound and this.
inline constexpr double kRampHorizon = 86400;   // seconds

// The gain a ramp list gives at each moment, as the mixes apply it: `base` wherever no ramp lies.
// Cheapest when asked at increasing times (a cursor moves along the ramps); an earlier time, after a
// seek, starts the search again. Not thread-safe: one envelope per playing source.
class Envelope {
public:
    Envelope() = default;
    Envelope(std::vector<Ramp> ramps, float base) : m_ramps(std::move(ramps)), m_base(base) {}

    float gainAt(double seconds);
    bool isFlat() const { return m_ramps.empty(); }

private:
    std::vector<Ramp> m_ramps;
    float m_base = 1;
    std::size_t m_cursor = 0;
    double m_lastTime = 0;
};

}  // namespace vorlane::AudioGain
