#include "Render/Audio/AudioGain.h"

#include <algorithm>
#include <limits>

namespace vorlane::AudioGain {

namespace {

// Appends the stretch, or extends the last level when it has exactly the same gain and this stretch
// follows it without a gap. Gains are compared exactly: any difference keeps two levels apart.
void appendJoining(std::vector<Level>& out, TimeRange range, float gain) {
    if (!out.empty() && out.back().gain == gain && range.lower - out.back().range.upper < kJoinTolerance) {
        out.back().range.upper = range.upper;
        return;
    }
    out.push_back({range, gain});
}

}  // namespace

std::vector<Level> levels(std::span<const AudioSegment> segments, std::span<const TimeRange> cuts) {
    std::vector<const AudioSegment*> active;
    for (const auto& segment : segments)
        if (segment.endTime > segment.startTime && (segment.isMuted || segment.volume != 1.0f))
            active.push_back(&segment);

    std::vector<double> boundaries;
    boundaries.reserve(active.size() * 2 + cuts.size() * 2);
    for (const auto* segment : active) {
        boundaries.push_back(segment->startTime);
        boundaries.push_back(segment->endTime);
    }
    for (const auto& cut : cuts) {
        boundaries.push_back(cut.lower);
        boundaries.push_back(cut.upper);
    }
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());

    std::vector<Level> out;
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        const double a = boundaries[i];
        const double b = boundaries[i + 1];
        const double middle = (a + b) * 0.5;

        float gain = 1;
        const bool inCut = std::any_of(cuts.begin(), cuts.end(),
                                       [&](const TimeRange& cut) { return cut.lower <= middle && middle <= cut.upper; });
        if (inCut) {
            gain = 0;
        } else {
            for (auto it = active.rbegin(); it != active.rend(); ++it) {
                if ((*it)->startTime <= middle && middle < (*it)->endTime) {
                    gain = (*it)->isMuted ? 0.0f : (*it)->volume;
                    break;
                }
            }
        }
        // Gain 1 is the default and makes no level; the gap it leaves breaks a run of equal gains.
        if (gain == 1.0f) continue;
        appendJoining(out, {a, b}, gain);
    }
    return out;
}

std::vector<Level> outputLevels(std::span<const Level> levels, std::span<const TimeRange> keptRanges, double speed) {
    std::vector<Level> out;
    double offset = 0;   // output seconds (before speed) of the kept ranges already walked
    for (const auto& kept : keptRanges) {
        for (const auto& level : levels) {
            const double start = std::max(kept.lower, level.range.lower);
            const double end = std::min(kept.upper, level.range.upper);
            if (end > start)
                appendJoining(out, {(start - kept.lower + offset) / speed, (end - kept.lower + offset) / speed},
                              level.gain);
        }
        offset += kept.upper - kept.lower;
    }
    return out;
}

std::vector<Ramp> ramps(std::span<const Level> levels, float scale, double fade) {
    // Pieces cover time from 0 on without gaps: gain-1 fillers between the levels, and an open end.
    std::vector<Level> pieces;
    pieces.reserve(levels.size() * 2 + 1);
    double cursor = 0;
    for (const auto& level : levels) {
        if (level.range.lower > cursor) pieces.push_back({{cursor, level.range.lower}, 1.0f});
        pieces.push_back(level);
        cursor = level.range.upper;
    }
    pieces.push_back({{cursor, std::numeric_limits<double>::max()}, 1.0f});

    // What is left of each piece for its flat stretch once the fades have taken their share.
    std::vector<TimeRange> spans;
    spans.reserve(pieces.size());
    for (const auto& piece : pieces) spans.push_back(piece.range);

    std::vector<Ramp> out;
    for (std::size_t j = 0; j + 1 < pieces.size(); ++j) {
        const float g1 = pieces[j].gain;
        const float g2 = pieces[j + 1].gain;
        const double join = pieces[j].range.upper;
        if (g1 > g2) {
            // Falling: the fade ends at the join, inside the louder piece before it. A leading gain-1
            // piece has nothing before it to share with, so it may give its whole length.
            const double length = pieces[j].range.length();
            const double allowance = (j == 0 && g1 == 1.0f) ? length : length * 0.5;
            const double d = std::min(allowance, fade);
            if (d > 0) {
                out.push_back({{join - d, join}, g1 * scale, g2 * scale});
                spans[j].upper = join - d;
            }
        } else if (g1 < g2) {
            // Rising: the fade starts at the join, inside the louder piece after it.
            const double d = std::min(pieces[j + 1].range.length() * 0.5, fade);
            if (d > 0) {
                out.push_back({{join, join + d}, g1 * scale, g2 * scale});
                spans[j + 1].lower = join + d;
            }
        }
    }

    for (std::size_t j = 0; j < pieces.size(); ++j)
        if (pieces[j].gain != 1.0f && spans[j].upper > spans[j].lower)
            out.push_back({spans[j], pieces[j].gain * scale, pieces[j].gain * scale});

    std::stable_sort(out.begin(), out.end(),
                     [](const Ramp& a, const Ramp& b) { return a.range.lower < b.range.lower; });
    return out;
}

float Envelope::gainAt(double t) {
    if (t < m_lastTime) m_cursor = 0;
    m_lastTime = t;
    while (m_cursor < m_ramps.size() && std::min(m_ramps[m_cursor].range.upper, kRampHorizon) < t) ++m_cursor;
    if (m_cursor == m_ramps.size()) return m_base;
    const Ramp& r = m_ramps[m_cursor];
    if (r.range.lower > t) return m_base;
    const double upper = std::min(r.range.upper, kRampHorizon);
    if (upper <= r.range.lower) return r.to;
    return static_cast<float>(r.from + (r.to - r.from) * ((t - r.range.lower) / (upper - r.range.lower)));
}

}  // namespace vorlane::AudioGain
