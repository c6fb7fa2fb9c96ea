#pragma once

// The rules of SegmentInteraction.h prepared once at the start of a drag, so that each change of the
// drag costs a few binary searches instead of a scan of the track: with ten thousand segments in a
// track a change stays far below a frame. Each index gives exactly what the plain scan gives for the
// same input, its tie choices included (the property tests hold them to it).

#include "Core/Uuid.h"
#include "Timeline/Editing/SegmentInteraction.h"

#include <cstddef>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

namespace vorlane {

// The snap targets of snapTargets() for a track's ranges without one segment, sorted by time. The
// playhead, which may move during the drag, is given with each question as the last target.
class SnapTargetIndex {
public:
    SnapTargetIndex() = default;
    SnapTargetIndex(std::span<const SegmentRange> ranges, const Uuid& excluding);

    // As snapEdge(edge, snapTargets(ranges, excluding, playhead), threshold).
    std::optional<double> snapEdge(double edge, double playhead, double threshold) const;
    // As snapOffset(start, end, snapTargets(ranges, excluding, playhead), threshold).
    std::optional<double> snapOffset(double start, double end, double playhead, double threshold) const;

private:
    struct Target {
        double time = 0;
        std::size_t position = 0;   // the first place of this time in the plain list
    };
    struct Nearest {
        double distance = 0;
        std::size_t position = 0;
        double time = 0;
    };
    std::optional<Nearest> nearest(double edge) const;

    std::vector<Target> m_targets;      // one per distinct finite time, ascending
    std::size_t m_playheadPosition = 0; // the playhead's place: after every range's two targets
};

// neighbourGap() for one segment of a track: the other ranges sorted by start once, with the running
// maximum of their midpoints, so the first range whose midpoint reaches the centre is a binary search.
class NeighbourGapIndex {
public:
    NeighbourGapIndex() = default;
    NeighbourGapIndex(std::span<const SegmentRange> ranges, const Uuid& excluding);

    NeighbourGap gap(double proposedStart, double length, double duration) const;

private:
    std::vector<SegmentRange> m_sorted;     // by start, equal starts in their stored order
    std::vector<double> m_midpointMax;      // running maximum of (start + end) / 2
};

// The nearest end at or before a time and the nearest start at or after a time among a set of ranges:
// editBounds() and allowableDeltaRange() by binary search.
class RangeBoundsIndex {
public:
    RangeBoundsIndex() = default;
    // The ranges whose identifiers are not in `excluded`.
    RangeBoundsIndex(std::span<const SegmentRange> ranges, const std::unordered_set<Uuid>& excluded);

    std::optional<double> greatestEndAtOrBefore(double time) const;
    std::optional<double> smallestStartAtOrAfter(double time) const;

    // As editBounds() for a segment whose identifier was excluded when the index was built.
    SegmentEditBounds editBounds(double currentStart, double currentEnd, double duration) const;
    // As allowableDeltaRange() for a member whose track's index this is, built without the group.
    DeltaRange deltaRange(double segmentStart, double segmentEnd, double duration) const;

private:
    std::vector<double> m_ends;     // ascending
    std::vector<double> m_starts;   // ascending
};

}  // namespace vorlane
