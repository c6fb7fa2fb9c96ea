#include "Timeline/Editing/SegmentInteractionController.h"

#include "Timeline/Timeline.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vorlane {

bool SegmentInteractionController::usable(const SegmentDragContext& context, double translation) {
    return isUsableScale(context.pixelsPerSecond) && std::isfinite(translation) && std::isfinite(context.duration);
}

// ---- move ---------------------------------------------------------------------------------------

void SegmentInteractionController::moveChanged(const Uuid& id, TrackType trackType, double start, double end,
                                               std::span<const SegmentRange> ranges, double translation,
                                               const SegmentDragContext& context) {
    if (!usable(context, translation)) return;
    if (!isInteracting(id, SegmentInteractionMode::move)) {
        if (!std::isfinite(start) || !std::isfinite(end)) return;
        beginMove(id, trackType, start, end, ranges, context);
    }
    const double delta = translation / context.pixelsPerSecond;
    if (m_active->companions.empty())
        previewSingleMove(delta, context);
    else
        previewGroupMove(delta, context);
}

void SegmentInteractionController::beginMove(const Uuid& id, TrackType trackType, double start, double end,
                                             std::span<const SegmentRange> ranges, const SegmentDragContext& context) {
    clear();
    m_active = SegmentInteraction{id, SegmentInteractionMode::move, start, end, start, end, {}};
    const SelectedSegmentIds* selection = context.selection;
    if (context.timeline && selection && selection->count >= 2 && selection->contains(id))
        m_active->companions = collectCompanions(*context.timeline, *selection, id);
    m_snapTargets = SnapTargetIndex(ranges, id);
    if (m_active->companions.empty()) {
        m_gaps = NeighbourGapIndex(ranges, id);
        return;
    }

    // The group may shift no further than its tightest member allows either way. The bounds of a type
    // come from the first track of that type, whichever track the member is on.
    std::unordered_set<Uuid> selectedIDs{id};
    for (std::size_t i = 0; i < m_active->companions.size(); ++i) {
        selectedIDs.insert(m_active->companions[i].id);
        m_companionIndex.try_emplace(m_active->companions[i].id, i);
    }
    std::map<TrackType, RangeBoundsIndex> bounds;
    auto shiftOf = [&](TrackType type, double memberStart, double memberEnd) {
        auto found = bounds.find(type);
        if (found == bounds.end()) {
            const std::vector<SegmentRange> ranges = segmentRangesForTrack(*context.timeline, type);
            found = bounds.emplace(type, RangeBoundsIndex(ranges, selectedIDs)).first;
        }
        return found->second.deltaRange(memberStart, memberEnd, context.duration);
    };
    m_groupShift = shiftOf(trackType, start, end);
    for (const CompanionSegment& member : m_active->companions) {
        const DeltaRange shift = shiftOf(member.trackType, member.initialStart, member.initialEnd);
        m_groupShift.min = std::max(m_groupShift.min, shift.min);
        m_groupShift.max = std::min(m_groupShift.max, shift.max);
    }
}

void SegmentInteractionController::previewSingleMove(double delta, const SegmentDragContext& context) {
    SegmentInteraction& drag = *m_active;
    const double length = drag.initialEnd - drag.initialStart;
    const double proposedStart = drag.initialStart + delta;
    const auto [lower, upper] = m_gaps.gap(proposedStart, length, context.duration);
    const double clampedStart =
        std::max(0.0, std::min(context.duration - length, std::max(lower, std::min(proposedStart, upper - length))));
    const double clampedEnd = clampedStart + length;

    double start = clampedStart;
    const double threshold = snapThresholdSeconds(context.pixelsPerSecond);
    if (const auto offset = m_snapTargets.snapOffset(clampedStart, clampedEnd, context.currentTime, threshold))
        start = std::max(lower, std::min(clampedStart + *offset, std::max(lower, upper - length)));
    // A gap narrower than the segment holds its start at the gap's start and lets its end reach into
    // the next neighbour: the editor refuses that range at the commit, and the block goes back.
    drag.previewStart = start;
    drag.previewEnd = start + length;
}

void SegmentInteractionController::previewGroupMove(double delta, const SegmentDragContext& context) {
    SegmentInteraction& drag = *m_active;
    const double length = drag.initialEnd - drag.initialStart;
    const double shift = std::max(m_groupShift.min, std::min(delta, m_groupShift.max));
    const double proposedStart = drag.initialStart + shift;
    const double proposedEnd = drag.initialEnd + shift;

    // Only the dragged segment's edges snap, and the snapped shift stays within the group's bounds.
    double start = proposedStart;
    const double threshold = snapThresholdSeconds(context.pixelsPerSecond);
    if (const auto offset = m_snapTargets.snapOffset(proposedStart, proposedEnd, context.currentTime, threshold)) {
        const double lowestStart = drag.initialStart + m_groupShift.min;
        const double highestEnd = drag.initialEnd + m_groupShift.max;
        start = std::max(lowestStart, std::min(proposedStart + *offset, std::max(lowestStart, highestEnd - length)));
    }
    drag.previewStart = start;
    drag.previewEnd = start + length;
    const double applied = drag.previewStart - drag.initialStart;
    for (CompanionSegment& member : drag.companions) {
        member.previewStart = member.initialStart + applied;
        member.previewEnd = member.initialEnd + applied;
    }
}

void SegmentInteractionController::moveEnded(const Uuid& id, TrackType trackType) {
    const bool hadCompanions = m_active && !m_active->companions.empty();
    commitInteraction(id);
    if (!hadCompanions && m_callbacks.onSegmentSelect) m_callbacks.onSegmentSelect(trackType, id);
}

// ---- resize -------------------------------------------------------------------------------------

void SegmentInteractionController::resizeChanged(const Uuid& id, TrackType /*trackType*/, double start, double end,
                                                 SegmentInteractionMode mode, std::span<const SegmentRange> ranges,
                                                 double translation, const SegmentDragContext& context) {
    if (mode == SegmentInteractionMode::move || !usable(context, translation)) return;
    if (!isInteracting(id, mode)) {
        if (!std::isfinite(start) || !std::isfinite(end)) return;
        beginResize(id, mode, start, end, ranges, context);
    }
    previewResize(translation / context.pixelsPerSecond, context);
}

void SegmentInteractionController::beginResize(const Uuid& id, SegmentInteractionMode mode, double start, double end,
                                               std::span<const SegmentRange> ranges, const SegmentDragContext& context) {
    clear();
    m_active = SegmentInteraction{id, mode, start, end, start, end, {}};
    m_snapTargets = SnapTargetIndex(ranges, id);
    m_editBounds = RangeBoundsIndex(ranges, {id}).editBounds(start, end, context.duration);
}

void SegmentInteractionController::previewResize(double delta, const SegmentDragContext& context) {
    SegmentInteraction& drag = *m_active;
    const double threshold = snapThresholdSeconds(context.pixelsPerSecond);
    // The moved edge stays 0.05 s from the other; a target beyond the limits is pulled back to them.
    const double latestStart = drag.initialEnd - TimelineMetrics::minSegmentDuration;
    const double earliestEnd = drag.initialStart + TimelineMetrics::minSegmentDuration;
    if (drag.mode == SegmentInteractionMode::resizeStart) {
        const double proposed = std::max(m_editBounds.minStart, std::min(drag.initialStart + delta, latestStart));
        const double snapped = m_snapTargets.snapEdge(proposed, context.currentTime, threshold).value_or(proposed);
        drag.previewStart = std::max(m_editBounds.minStart, std::min(snapped, latestStart));
        drag.previewEnd = drag.initialEnd;
    } else {
        const double proposed = std::min(m_editBounds.maxEnd, std::max(earliestEnd, drag.initialEnd + delta));
        const double snapped = m_snapTargets.snapEdge(proposed, context.currentTime, threshold).value_or(proposed);
        drag.previewEnd = std::min(m_editBounds.maxEnd, std::max(earliestEnd, snapped));
        drag.previewStart = drag.initialStart;
    }
}

void SegmentInteractionController::resizeEnded(const Uuid& id, TrackType trackType) {
    commitInteraction(id);
    if (m_callbacks.onSegmentSelect) m_callbacks.onSegmentSelect(trackType, id);
}

// ---- commit and state ---------------------------------------------------------------------------

void SegmentInteractionController::commitInteraction(const Uuid& id) {
    if (!m_active || m_active->id != id) return;
    // Cleared before the editor hears of it, so that whatever the editor does in turn sees no drag.
    const SegmentInteraction drag = std::move(*m_active);
    clear();
    if (!drag.companions.empty()) {
        if (!m_callbacks.onBatchSegmentTimeRangeChange) return;
        std::vector<SegmentTimeRangeChange> changes;
        changes.reserve(drag.companions.size() + 1);
        changes.push_back({drag.id, drag.previewStart, drag.previewEnd});
        for (const CompanionSegment& member : drag.companions)
            changes.push_back({member.id, member.previewStart, member.previewEnd});
        m_callbacks.onBatchSegmentTimeRangeChange(changes);
    } else if (m_callbacks.onSegmentTimeRangeChange) {
        m_callbacks.onSegmentTimeRangeChange(drag.id, drag.previewStart, drag.previewEnd);
    }
}

void SegmentInteractionController::cancel() { clear(); }

void SegmentInteractionController::clear() {
    m_active.reset();
    m_snapTargets = {};
    m_gaps = {};
    m_editBounds = {};
    m_groupShift = {};
    m_companionIndex.clear();
}

bool SegmentInteractionController::isInteracting(const Uuid& id, SegmentInteractionMode mode) const {
    return m_active && m_active->id == id && m_active->mode == mode;
}

const CompanionSegment* SegmentInteractionController::companion(const Uuid& id) const {
    const auto found = m_companionIndex.find(id);
    return found == m_companionIndex.end() ? nullptr : &m_active->companions[found->second];
}

double SegmentInteractionController::segmentDisplayStart(const Uuid& id, double fallback) const {
    if (!m_active) return fallback;
    if (m_active->id == id) return m_active->previewStart;
    const CompanionSegment* member = companion(id);
    return member ? member->previewStart : fallback;
}

double SegmentInteractionController::segmentDisplayEnd(const Uuid& id, double fallback) const {
    if (!m_active) return fallback;
    if (m_active->id == id) return m_active->previewEnd;
    const CompanionSegment* member = companion(id);
    return member ? member->previewEnd : fallback;
}

}  // namespace vorlane
