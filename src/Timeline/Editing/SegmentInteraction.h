#pragma once

// Moving and resizing segments on the timeline: the drag in progress and the rules it follows, as
// plain scans over a track's ranges. These functions are the rules as stated; the drag itself runs on
// indexes prepared once at its start (SegmentSnapIndex.h), which give the same results, ties included.
//
// Times are source seconds. Ranges whose start or end is not finite take no part in any rule (stored
// timelines hold none: their reader refuses such numbers).

#include "Core/Uuid.h"
#include "Timeline/TrackType.h"

#include <cstddef>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

namespace vorlane {

class AnySegmentTrack;
class Timeline;

enum class SegmentInteractionMode { move, resizeStart, resizeEnd };

// One segment's stored range.
struct SegmentRange {
    Uuid id;
    double start = 0;
    double end = 0;
    bool operator==(const SegmentRange&) const = default;
};

// How far a resize may go: the start not below minStart, the end not beyond maxEnd.
struct SegmentEditBounds {
    double minStart = 0;
    double maxEnd = 0;
    bool operator==(const SegmentEditBounds&) const = default;
};

// Another selected segment moving with the dragged one.
struct CompanionSegment {
    Uuid id;
    TrackType trackType = TrackType::transform;
    double initialStart = 0;   // stored range when the drag began
    double initialEnd = 0;
    double previewStart = 0;   // the range it would have if released now
    double previewEnd = 0;
    bool operator==(const CompanionSegment&) const = default;
};

// The drag in progress: nothing is written to the timeline until it ends.
struct SegmentInteraction {
    Uuid id;
    SegmentInteractionMode mode = SegmentInteractionMode::move;
    double initialStart = 0;
    double initialEnd = 0;
    double previewStart = 0;
    double previewEnd = 0;
    std::vector<CompanionSegment> companions;   // empty for a single move and for every resize
    bool operator==(const SegmentInteraction&) const = default;
};

// One entry of a commit: a segment and its new range.
struct SegmentTimeRangeChange {
    Uuid id;
    double start = 0;
    double end = 0;
    bool operator==(const SegmentTimeRangeChange&) const = default;
};

// The editor's selection as these rules read it: its identifiers, and how many elements it has (an
// identifier selected under two track types counts twice, as it does in the editor).
struct SelectedSegmentIds {
    std::unordered_set<Uuid> ids;
    std::size_t count = 0;

    bool contains(const Uuid& id) const { return ids.contains(id); }
    void insert(const Uuid& id) {
        ids.insert(id);
        ++count;
    }
};

// ---- a track's ranges ---------------------------------------------------------------------------

// The track type a row and its segments report: a region track's own kind, else the track's case.
TrackType segmentTrackType(const AnySegmentTrack& track);
// A track's segments as ranges, in its stored order.
std::vector<SegmentRange> segmentRanges(const AnySegmentTrack& track);
// The ranges of the first track of a type: camera for transform, the first audio track whichever its
// source, the first region track of that kind for mask and highlight. Empty for cuts, captions or a
// type without a track.
std::vector<SegmentRange> segmentRangesForTrack(const Timeline& timeline, TrackType type);

// ---- snapping -----------------------------------------------------------------------------------

// The snapping distance in seconds: 8 pt at this zoom.
double snapThresholdSeconds(double pixelsPerSecond);

// For every range without the excluded identifier, in list order, its start then its end; then, last,
// the playhead.
std::vector<double> snapTargets(std::span<const SegmentRange> ranges, const Uuid& excluding, double playhead);

// One edge (a resize): the target nearest the edge within the threshold (at most counts); on equal
// distances the earlier target. Nothing when none is that near.
std::optional<double> snapEdge(double edge, std::span<const double> targets, double threshold);

// Two edges (a move): for each target in order, the offset target − start, then target − end; the
// smallest within the threshold wins, and only a strictly smaller one replaces it, so on a tie the
// earlier target wins and, for one target, the start edge. The offset moves both edges.
std::optional<double> snapOffset(double start, double end, std::span<const double> targets, double threshold);

// ---- limits -------------------------------------------------------------------------------------

// minStart: the greatest end of the other ranges at or before the current start (0 without one);
// maxEnd: the smallest start at or after the current end (the duration without one), but at least
// minStart + 0.05 s. Ranges overlapping the segment take part in neither.
SegmentEditBounds editBounds(std::span<const SegmentRange> ranges, const Uuid& excluding, double currentStart,
                             double currentEnd, double duration);

// The gap a moved segment lands in. The other ranges sorted by start (equal starts keep their order);
// the first whose midpoint is at or after the segment's centre is the next neighbour: upper = its start,
// lower = the end of the range before it (0 for the first). Without one: upper = duration, lower = the
// end of the last range (0 without ranges). So a segment jumps a neighbour once its centre passes the
// neighbour's midpoint.
struct NeighbourGap {
    double lower = 0;
    double upper = 0;
    bool operator==(const NeighbourGap&) const = default;
};
NeighbourGap neighbourGap(std::span<const SegmentRange> ranges, const Uuid& excluding, double proposedStart,
                          double length, double duration);

// ---- moving a group -----------------------------------------------------------------------------

// The selected segments of camera, cursor, keystroke, audio, mask and highlight tracks other than the
// excluded one, in track order and then stored order. Cuts and captions never come along.
std::vector<CompanionSegment> collectCompanions(const Timeline& timeline, const SelectedSegmentIds& selection,
                                                const Uuid& excluding);

// How far one member of a group may shift, (min ≤ 0, max ≥ 0) in normal data: to the nearest end at
// or before its start and the nearest start at or after its end among the unselected ranges of the
// first track of its type, 0 and the duration without them. The first track of the type is used even
// for a member of a second track of that type, as the editor has always done.
struct DeltaRange {
    double min = 0;
    double max = 0;
    bool operator==(const DeltaRange&) const = default;
};
DeltaRange allowableDeltaRange(const Timeline& timeline, double duration, double segmentStart, double segmentEnd,
                               TrackType trackType, const std::unordered_set<Uuid>& selectedIDs);

}  // namespace vorlane
