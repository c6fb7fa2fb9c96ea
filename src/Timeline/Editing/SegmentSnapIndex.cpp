#include "Timeline/Editing/SegmentSnapIndex.h"

#include "Timeline/Editing/TimelineMetrics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace vorlane {

// ---- snap targets -------------------------------------------------------------------------------

SnapTargetIndex::SnapTargetIndex(std::span<const SegmentRange> ranges, const Uuid& excluding) {
    std::size_t position = 0;
    m_targets.reserve(ranges.size() * 2);
    for (const SegmentRange& range : ranges) {
        if (range.id == excluding) continue;
        // A time that is not finite never lies within the threshold, but it keeps its place in the
        // list, so the positions of the others stay those of the plain list.
        if (std::isfinite(range.start)) m_targets.push_back({range.start, position});
        if (std::isfinite(range.end)) m_targets.push_back({range.end, position + 1});
        position += 2;
    }
    m_playheadPosition = position;
    std::ranges::sort(m_targets, [](const Target& a, const Target& b) {
        return std::tie(a.time, a.position) < std::tie(b.time, b.position);
    });
    // Equal times answer with their first place in the list: keep one of each.
    const auto repeats = std::ranges::unique(m_targets, [](const Target& a, const Target& b) { return a.time == b.time; });
    m_targets.erase(repeats.begin(), repeats.end());
}

std::optional<SnapTargetIndex::Nearest> SnapTargetIndex::nearest(double edge) const {
    if (m_targets.empty()) return std::nullopt;
    const auto above = std::ranges::lower_bound(m_targets, edge, {}, &Target::time);
    std::optional<Nearest> best;
    auto consider = [&](const Target& target) {
        const double distance = std::abs(target.time - edge);
        if (!best || distance < best->distance || (distance == best->distance && target.position < best->position))
            best = Nearest{distance, target.position, target.time};
    };
    // Distances grow away from the edge on each side, but two distinct times can round to the same
    // distance: walk each side while the distance stays that of its nearest time.
    if (above != m_targets.end()) {
        const double distance = std::abs(above->time - edge);
        for (auto it = above; it != m_targets.end() && std::abs(it->time - edge) == distance; ++it) consider(*it);
    }
    if (above != m_targets.begin()) {
        const double distance = std::abs(std::prev(above)->time - edge);
        for (auto it = above; it != m_targets.begin();) {
            --it;
            if (std::abs(it->time - edge) != distance) break;
            consider(*it);
        }
    }
    return best;
}

std::optional<double> SnapTargetIndex::snapEdge(double edge, double playhead, double threshold) const {
    std::optional<Nearest> best = nearest(edge);
    const double playheadDistance = std::abs(playhead - edge);
    if (!best || playheadDistance < best->distance) best = Nearest{playheadDistance, m_playheadPosition, playhead};
    if (!(best->distance <= threshold)) return std::nullopt;
    return best->time;
}

std::optional<double> SnapTargetIndex::snapOffset(double start, double end, double playhead, double threshold) const {
    // The plain scan meets (target, start edge) before (target, end edge) and earlier targets before
    // later ones, and keeps the first of equal distances: the winner is the least (distance, place,
    // edge) of all candidates.
    struct Candidate {
        double distance;
        std::size_t position;
        int edge;   // 0 start, 1 end
        double offset;
    };
    std::optional<Candidate> best;
    auto consider = [&](Candidate candidate) {
        if (!best || std::tie(candidate.distance, candidate.position, candidate.edge) <
                         std::tie(best->distance, best->position, best->edge))
            best = candidate;
    };
    if (const auto n = nearest(start)) consider({n->distance, n->position, 0, n->time - start});
    if (const auto n = nearest(end)) consider({n->distance, n->position, 1, n->time - end});
    consider({std::abs(playhead - start), m_playheadPosition, 0, playhead - start});
    consider({std::abs(playhead - end), m_playheadPosition, 1, playhead - end});
    if (!(best->distance <= threshold)) return std::nullopt;
    return best->offset;
}

// ---- neighbour gap ------------------------------------------------------------------------------

NeighbourGapIndex::NeighbourGapIndex(std::span<const SegmentRange> ranges, const Uuid& excluding) {
    m_sorted.reserve(ranges.size());
    for (const SegmentRange& range : ranges)
        if (range.id != excluding && std::isfinite(range.start) && std::isfinite(range.end)) m_sorted.push_back(range);
    std::ranges::stable_sort(m_sorted, {}, &SegmentRange::start);
    m_midpointMax.reserve(m_sorted.size());
    double running = -std::numeric_limits<double>::infinity();
    for (const SegmentRange& range : m_sorted) {
        running = std::max(running, (range.start + range.end) / 2);
        m_midpointMax.push_back(running);
    }
}

NeighbourGap NeighbourGapIndex::gap(double proposedStart, double length, double duration) const {
    const double centre = proposedStart + length / 2;
    // The running maximum first reaches the centre exactly where a midpoint itself first does.
    const auto reached = std::ranges::lower_bound(m_midpointMax, centre);
    if (reached == m_midpointMax.end()) return {m_sorted.empty() ? 0.0 : m_sorted.back().end, duration};
    const auto i = static_cast<std::size_t>(reached - m_midpointMax.begin());
    return {i == 0 ? 0.0 : m_sorted[i - 1].end, m_sorted[i].start};
}

// ---- bounds -------------------------------------------------------------------------------------

RangeBoundsIndex::RangeBoundsIndex(std::span<const SegmentRange> ranges, const std::unordered_set<Uuid>& excluded) {
    m_ends.reserve(ranges.size());
    m_starts.reserve(ranges.size());
    for (const SegmentRange& range : ranges) {
        if (excluded.contains(range.id) || !std::isfinite(range.start) || !std::isfinite(range.end)) continue;
        m_ends.push_back(range.end);
        m_starts.push_back(range.start);
    }
    std::ranges::sort(m_ends);
    std::ranges::sort(m_starts);
}

std::optional<double> RangeBoundsIndex::greatestEndAtOrBefore(double time) const {
    const auto after = std::ranges::upper_bound(m_ends, time);
    if (after == m_ends.begin()) return std::nullopt;
    return *std::prev(after);
}

std::optional<double> RangeBoundsIndex::smallestStartAtOrAfter(double time) const {
    const auto found = std::ranges::lower_bound(m_starts, time);
    if (found == m_starts.end()) return std::nullopt;
    return *found;
}

SegmentEditBounds RangeBoundsIndex::editBounds(double currentStart, double currentEnd, double duration) const {
    SegmentEditBounds bounds;
    bounds.minStart = greatestEndAtOrBefore(currentStart).value_or(0.0);
    bounds.maxEnd = std::max(smallestStartAtOrAfter(currentEnd).value_or(duration),
                             bounds.minStart + TimelineMetrics::minSegmentDuration);
    return bounds;
}

DeltaRange RangeBoundsIndex::deltaRange(double segmentStart, double segmentEnd, double duration) const {
    return {greatestEndAtOrBefore(segmentStart).value_or(0.0) - segmentStart,
            smallestStartAtOrAfter(segmentEnd).value_or(duration) - segmentEnd};
}

}  // namespace vorlane
