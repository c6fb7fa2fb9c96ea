#include "ViewModels/EditorModel.h"

#include "Timeline/SegmentEdits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlane {

// The maths of each edit is SegmentEdits' on a copy of the timeline (copies share their tracks);
// here the copy becomes the project's, between the undo snapshot and the preview's refresh.

std::optional<std::pair<double, double>> EditorModel::segmentTimeRange(const Uuid& id) const {
    return SegmentEdits::timeRange(project().timeline, id);
}

// ---- adding ----------------------------------------------------------------------------------------

void EditorModel::addSegment(TrackType kind, double seconds) {
    if (m_document.editsBlocked()) return;
    Timeline edited = project().timeline;
    const SegmentAddResult result = SegmentEdits::add(edited, kind, seconds, project().media.duration);
    if (!result.added) {
        // A camera add inside a manual zoom selects that zoom instead.
        if (result.selected) setSelection(SegmentSelection::just(*result.selected, kind));
        return;
    }
    m_document.saveUndoSnapshot();
    m_document.change([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    if (result.selected) setSelection(SegmentSelection::just(*result.selected, kind));
    m_document.markUnsaved();
    if (const auto single = selection().single()) {
        if (const auto range = segmentTimeRange(single->id)) {
            m_document.invalidatePreviewCache(range->first, range->second);
            m_document.followCameraTrack();
            return;
        }
    }
    m_document.refreshPreviewForTimeline();
    m_document.followCameraTrack();
}

bool EditorModel::addCutSegment(double seconds) {
    Timeline edited = project().timeline;
    const SegmentAddResult result = SegmentEdits::addCut(edited, seconds, project().media.duration);
    if (!result.added) return false;
    m_document.saveUndoSnapshot();
    m_document.change([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    if (result.selected) setSelection(SegmentSelection::just(*result.selected, TrackType::cuts));
    return true;
}

// ---- deleting --------------------------------------------------------------------------------------

void EditorModel::deleteSegment(const Uuid& id, TrackType kind) {
    if (m_document.editsBlocked()) return;
    m_document.saveUndoSnapshot();
    const auto range = segmentTimeRange(id);
    Timeline edited = project().timeline;
    if (SegmentEdits::remove(edited, id, kind)) m_document.change([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    SegmentSelection selection = this->selection();
    selection.remove(id);
    setSelection(std::move(selection));
    m_document.markUnsaved();
    if (range) {
        m_document.invalidatePreviewCache(range->first, range->second);
    } else {
        m_document.refreshPreviewForTimeline();
    }
    m_document.followCameraTrack();
}

void EditorModel::deleteAllSegments() {
    if (m_document.editsBlocked()) return;
    m_document.saveUndoSnapshot();
    Timeline edited = project().timeline;
    SegmentEdits::removeAll(edited);
    m_document.change([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    setSelection({});
    m_document.markUnsaved();
    m_document.refreshPreviewForTimeline();
    m_document.followCameraTrack();
}

// ---- moving and resizing ----------------------------------------------------------------------------

bool EditorModel::updateSegmentTimeRange(const Uuid& id, double startTime, double endTime) {
    if (m_document.editsBlocked()) return false;
    // Times from drag maths that are not numbers would make the project unsaveable: refused whole.
    if (!std::isfinite(startTime) || !std::isfinite(endTime)) return false;
    m_document.saveUndoSnapshot();
    const auto old = segmentTimeRange(id);
    Timeline edited = project().timeline;
    if (!SegmentEdits::move(edited, id, startTime, endTime, project().media.duration)) return false;
    m_document.change([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    m_document.markUnsaved();
    const double from = old ? std::min(startTime, old->first) : startTime;
    const double to = old ? std::max(endTime, old->second) : endTime;
    m_document.invalidatePreviewCache(from, to);
    m_document.followCameraTrack();
    return true;
}

void EditorModel::batchUpdateSegmentTimeRanges(const std::vector<std::tuple<Uuid, double, double>>& items) {
    if (m_document.editsBlocked()) return;
    for (const auto& [id, start, end] : items)
        if (!std::isfinite(start) || !std::isfinite(end)) return;
    m_document.saveUndoSnapshot();
    Timeline edited = project().timeline;
    double low = std::numeric_limits<double>::max(), high = 0;
    bool moved = false;
    for (const auto& [id, start, end] : items) {
        const auto old = SegmentEdits::timeRange(edited, id);
        if (!SegmentEdits::move(edited, id, start, end, project().media.duration)) continue;
        low = std::min(low, old ? std::min(start, old->first) : start);
        high = std::max(high, old ? std::max(end, old->second) : end);
        moved = true;
    }
    if (!moved) return;
    m_document.change([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    m_document.markUnsaved();
    m_document.invalidatePreviewCache(low, high);
    m_document.followCameraTrack();
}

// ---- speed ------------------------------------------------------------------------------------------

void EditorModel::setSpeed(double speed) {
    if (m_document.editsBlocked()) return;
    if (!std::isfinite(speed)) return;
    if (speed == project().timeline.effectiveSpeed()) return;
    m_document.saveUndoSnapshot();
    m_document.change([&](VorlaneProject& p) { p.timeline.setSpeed(speed == 1.0 ? std::nullopt : std::optional(speed)); });
    m_document.markUnsaved();
    m_ports.preview.followPlayback(project().timeline);
}

}  // namespace vorlane
