#pragma once

// The move and resize drags of the timeline's segment blocks: the drag in progress, its preview on
// every change and its single commit at the end. Nothing is written to the timeline during a drag:
// the blocks draw the preview (segmentDisplayStart/End), and the end hands the result to the editor
// through one callback call. Snap targets, limits and a group's bounds are prepared once, when the
// drag's first change creates the interaction; each further change costs a few binary searches.
//
// Main thread (the view's event handling); a plain object with no locking.

#include "Core/Uuid.h"
#include "Timeline/Editing/SegmentInteraction.h"
#include "Timeline/Editing/SegmentSnapIndex.h"
#include "Timeline/Editing/TimelineMetrics.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace vorlane {

class Timeline;

// What a drag hands to the editor. Any of them may be absent: its call is then skipped.
struct SegmentEditCallbacks {
    // One segment's new range; the editor answers whether it took it (it refuses a range that overlaps
    // another segment of the track). The answer changes nothing here.
    std::function<bool(const Uuid& id, double start, double end)> onSegmentTimeRangeChange;
    // A group's new ranges, the dragged segment first, in one undo step.
    std::function<void(const std::vector<SegmentTimeRangeChange>& changes)> onBatchSegmentTimeRangeChange;
    std::function<void(TrackType trackType, const Uuid& id)> onSegmentSelect;
};

// What the view knows at each change of a drag.
struct SegmentDragContext {
    double duration = 0;   // the video's length the pane lays out
    double pixelsPerSecond = TimelineMetrics::initialPixelsPerSecond;
    double currentTime = 0;   // the playhead, the last snap target
    // Read only when a move starts on a selected segment, to gather the rest of the selection.
    const Timeline* timeline = nullptr;
    const SelectedSegmentIds* selection = nullptr;
};

class SegmentInteractionController {
public:
    explicit SegmentInteractionController(SegmentEditCallbacks callbacks = {}) : m_callbacks(std::move(callbacks)) {}

    void setCallbacks(SegmentEditCallbacks callbacks) { m_callbacks = std::move(callbacks); }

    // A change of a body drag: `translation` is the pointer's horizontal travel in points since the
    // press; `start`, `end` the segment's stored range and `ranges` its track's stored ranges (read
    // when this change starts the interaction). A move of a selected segment while two or more are
    // selected carries the other selected segments along; an unselected segment always moves alone.
    // A single move may jump a neighbour once its centre passes the neighbour's midpoint; a group
    // stops at its members' nearest unselected neighbours. A change with a zoom that is not usable or
    // a value that is not finite is ignored.
    void moveChanged(const Uuid& id, TrackType trackType, double start, double end, std::span<const SegmentRange> ranges,
                     double translation, const SegmentDragContext& context);
    // Commits; after a single move the segment becomes the selected one, after a group move the
    // selection stays.
    void moveEnded(const Uuid& id, TrackType trackType);

    // A change of an end zone's drag (mode resizeStart or resizeEnd). The moved edge stops 0.05 s short
    // of the other and at the nearest neighbour's edge (0 and the duration without one).
    void resizeChanged(const Uuid& id, TrackType trackType, double start, double end, SegmentInteractionMode mode,
                       std::span<const SegmentRange> ranges, double translation, const SegmentDragContext& context);
    // Commits, then selects the segment (also after a press without movement).
    void resizeEnded(const Uuid& id, TrackType trackType);

    // Hands the preview of the interaction of this segment to the editor (one call, also when nothing
    // moved) and clears it. Nothing when there is no interaction or it is another segment's.
    void commitInteraction(const Uuid& id);
    // The drag was taken away (the grab was lost, the view hidden): no commit, no preview left.
    void cancel();

    const std::optional<SegmentInteraction>& activeInteraction() const { return m_active; }
    bool isInteracting(const Uuid& id, SegmentInteractionMode mode) const;
    // Where a block is drawn: the preview of the dragged segment or of a companion, else `fallback`.
    double segmentDisplayStart(const Uuid& id, double fallback) const;
    double segmentDisplayEnd(const Uuid& id, double fallback) const;

private:
    static bool usable(const SegmentDragContext& context, double translation);
    void beginMove(const Uuid& id, TrackType trackType, double start, double end, std::span<const SegmentRange> ranges,
                   const SegmentDragContext& context);
    void beginResize(const Uuid& id, SegmentInteractionMode mode, double start, double end,
                     std::span<const SegmentRange> ranges, const SegmentDragContext& context);
    void previewSingleMove(double delta, const SegmentDragContext& context);
    void previewGroupMove(double delta, const SegmentDragContext& context);
    void previewResize(double delta, const SegmentDragContext& context);
    const CompanionSegment* companion(const Uuid& id) const;
    void clear();

    SegmentEditCallbacks m_callbacks;
    std::optional<SegmentInteraction> m_active;

    // Prepared when the interaction starts, fixed for the rest of the drag.
    SnapTargetIndex m_snapTargets;
    NeighbourGapIndex m_gaps;                 // single moves
    SegmentEditBounds m_editBounds;           // resizes
    DeltaRange m_groupShift;                  // group moves: what the tightest member allows
    std::unordered_map<Uuid, std::size_t> m_companionIndex;   // first companion of each identifier
};

}  // namespace vorlane
