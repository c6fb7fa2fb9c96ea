#include "ViewModels/EditorModel.h"

#include "Timeline/SegmentEdits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlane {

// The maths of each edit is SegmentEdits' on a copy of the timeline (copies share their tracks);
// here the copy becomes the project's, between the undo snapshot and the preview's refresh.

std::optional<std::pair<double, double>> EditorModel::segmentTimeRange(const Uuid& id) const {
    return SegmentEdits::timeRange(m_project.timeline, id);
}

// ---- adding ----------------------------------------------------------------------------------------

void EditorModel::addSegment(TrackType kind, double seconds) {
    if (editsBlocked()) return;
    Timeline edited = m_project.timeline;
    const SegmentAddResult result = SegmentEdits::add(edited, kind, seconds, m_project.media.duration);
    if (!result.added) {
        // A camera add inside a manual zoom selects that zoom instead.
        if (result.selected) setSelection(SegmentSelection::just(*result.selected, kind));
        return;
    }
    saveUndoSnapshot();
    changeProject([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    if (result.selected) setSelection(SegmentSelection::just(*result.selected, kind));
    markUnsaved();
    if (const auto single = m_selection.single()) {
        if (const auto range = segmentTimeRange(single->id)) {
            invalidatePreviewCache(range->first, range->second);
            refillSpringCacheIfCameraChanged();
            return;
        }
    }
    refreshPreviewForTimeline();
    refillSpringCacheIfCameraChanged();
}

bool EditorModel::addCutSegment(double seconds) {
    Timeline edited = m_project.timeline;
    const SegmentAddResult result = SegmentEdits::addCut(edited, seconds, m_project.media.duration);
    if (!result.added) return false;
    saveUndoSnapshot();
    changeProject([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    if (result.selected) setSelection(SegmentSelection::just(*result.selected, TrackType::cuts));
    return true;
}

// ---- deleting --------------------------------------------------------------------------------------

void EditorModel::deleteSegment(const Uuid& id, TrackType kind) {
    if (editsBlocked()) return;
    saveUndoSnapshot();
    const auto range = segmentTimeRange(id);
    Timeline edited = m_project.timeline;
    if (SegmentEdits::remove(edited, id, kind)) changeProject([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    SegmentSelection selection = m_selection;
    selection.remove(id);
    setSelection(std::move(selection));
    markUnsaved();
    if (range) {
        invalidatePreviewCache(range->first, range->second);
    } else {
        refreshPreviewForTimeline();
    }
    refillSpringCacheIfCameraChanged();
}

void EditorModel::deleteAllSegments() {
    if (editsBlocked()) return;
    saveUndoSnapshot();
    Timeline edited = m_project.timeline;
    SegmentEdits::removeAll(edited);
    changeProject([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    setSelection({});
    markUnsaved();
    refreshPreviewForTimeline();
    refillSpringCacheIfCameraChanged();
}

// ---- moving and resizing ----------------------------------------------------------------------------

bool EditorModel::updateSegmentTimeRange(const Uuid& id, double startTime, double endTime) {
    if (editsBlocked()) return false;
    // Times from drag maths that are not numbers would make the project unsaveable: refused whole.
    if (!std::isfinite(startTime) || !std::isfinite(endTime)) return false;
    saveUndoSnapshot();
    const auto old = segmentTimeRange(id);
    Timeline edited = m_project.timeline;
    if (!SegmentEdits::move(edited, id, startTime, endTime, m_project.media.duration)) return false;
    changeProject([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    markUnsaved();
    const double from = old ? std::min(startTime, old->first) : startTime;
    const double to = old ? std::max(endTime, old->second) : endTime;
    invalidatePreviewCache(from, to);
    refillSpringCacheIfCameraChanged();
    return true;
}

void EditorModel::batchUpdateSegmentTimeRanges(const std::vector<std::tuple<Uuid, double, double>>& items) {
    if (editsBlocked()) return;
    for (const auto& [id, start, end] : items)
        if (!std::isfinite(start) || !std::isfinite(end)) return;
    saveUndoSnapshot();
    Timeline edited = m_project.timeline;
    double low = std::numeric_limits<double>::max(), high = 0;
    bool moved = false;
    for (const auto& [id, start, end] : items) {
        const auto old = SegmentEdits::timeRange(edited, id);
        if (!SegmentEdits::move(edited, id, start, end, m_project.media.duration)) continue;
        low = std::min(low, old ? std::min(start, old->first) : start);
        high = std::max(high, old ? std::max(end, old->second) : end);
        moved = true;
    }
    if (!moved) return;
    changeProject([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    markUnsaved();
    invalidatePreviewCache(low, high);
    refillSpringCacheIfCameraChanged();
}

// ---- speed ------------------------------------------------------------------------------------------

void EditorModel::setSpeed(double speed) {
    if (editsBlocked()) return;
    if (!std::isfinite(speed)) return;
    if (speed == m_project.timeline.effectiveSpeed()) return;
    saveUndoSnapshot();
    changeProject([&](VorlaneProject& p) { p.timeline.setSpeed(speed == 1.0 ? std::nullopt : std::optional(speed)); });
    markUnsaved();
    m_ports.preview.followPlayback(m_project.timeline);
}

}  // namespace vorlane
