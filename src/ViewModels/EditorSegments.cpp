#include "ViewModels/EditorSegments.h"

#include "Timeline/SegmentEdits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlane {

// The maths of each edit is SegmentEdits' on a copy of the timeline (copies share their tracks);
// here the copy becomes the project's, between the undo snapshot and the preview's refresh.

std::optional<std::pair<double, double>> EditorSegments::segmentTimeRange(const Uuid& id) const {
    return SegmentEdits::timeRange(m_document.project().timeline, id);
}

// ---- adding ----------------------------------------------------------------------------------------

void EditorSegments::addSegment(TrackType kind, double seconds) {
    if (m_document.editsBlocked()) return;
    Timeline edited = m_document.project().timeline;
    const SegmentAddResult result = SegmentEdits::add(edited, kind, seconds, m_document.project().media.duration);
    if (!result.added) {
        // A camera add inside a manual zoom selects that zoom instead.
        if (result.selected) m_document.setSelection(SegmentSelection::just(*result.selected, kind));
        return;
    }
    m_document.saveUndoSnapshot();
    m_document.change([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    if (result.selected) m_document.setSelection(SegmentSelection::just(*result.selected, kind));
    m_document.markUnsaved();
    if (const auto single = m_document.selection().single()) {
        if (const auto range = segmentTimeRange(single->id)) {
            m_document.invalidatePreviewCache(range->first, range->second);
            m_document.followCameraTrack();
            return;
        }
    }
    m_document.refreshPreviewForTimeline();
    m_document.followCameraTrack();
}

bool EditorSegments::addCutSegment(double seconds) {
    Timeline edited = m_document.project().timeline;
    const SegmentAddResult result = SegmentEdits::addCut(edited, seconds, m_document.project().media.duration);
    if (!result.added) return false;
    m_document.saveUndoSnapshot();
    m_document.change([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    if (result.selected) m_document.setSelection(SegmentSelection::just(*result.selected, TrackType::cuts));
    return true;
}

// ---- deleting --------------------------------------------------------------------------------------

void EditorSegments::deleteSegment(const Uuid& id, TrackType kind) {
    if (m_document.editsBlocked()) return;
    m_document.saveUndoSnapshot();
    const auto range = segmentTimeRange(id);
    Timeline edited = m_document.project().timeline;
    if (SegmentEdits::remove(edited, id, kind)) m_document.change([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    SegmentSelection selection = m_document.selection();
    selection.remove(id);
    m_document.setSelection(std::move(selection));
    m_document.markUnsaved();
    if (range) {
        m_document.invalidatePreviewCache(range->first, range->second);
    } else {
        m_document.refreshPreviewForTimeline();
    }
    m_document.followCameraTrack();
}

void EditorSegments::deleteAllSegments() {
    if (m_document.editsBlocked()) return;
    m_document.saveUndoSnapshot();
    Timeline edited = m_document.project().timeline;
    SegmentEdits::removeAll(edited);
    m_document.change([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    m_document.setSelection({});
    m_document.markUnsaved();
    m_document.refreshPreviewForTimeline();
    m_document.followCameraTrack();
}

// ---- moving and resizing ----------------------------------------------------------------------------

bool EditorSegments::updateSegmentTimeRange(const Uuid& id, double startTime, double endTime) {
    if (m_document.editsBlocked()) return false;
    // Times from drag maths that are not numbers would make the project unsaveable: refused whole.
    if (!std::isfinite(startTime) || !std::isfinite(endTime)) return false;
    m_document.saveUndoSnapshot();
    const auto old = segmentTimeRange(id);
    Timeline edited = m_document.project().timeline;
    if (!SegmentEdits::move(edited, id, startTime, endTime, m_document.project().media.duration)) return false;
    m_document.change([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    m_document.markUnsaved();
    const double from = old ? std::min(startTime, old->first) : startTime;
    const double to = old ? std::max(endTime, old->second) : endTime;
    m_document.invalidatePreviewCache(from, to);
    m_document.followCameraTrack();
    return true;
}

void EditorSegments::batchUpdateSegmentTimeRanges(const std::vector<std::tuple<Uuid, double, double>>& items) {
    if (m_document.editsBlocked()) return;
    for (const auto& [id, start, end] : items)
        if (!std::isfinite(start) || !std::isfinite(end)) return;
    m_document.saveUndoSnapshot();
    Timeline edited = m_document.project().timeline;
    double low = std::numeric_limits<double>::max(), high = 0;
    bool moved = false;
    for (const auto& [id, start, end] : items) {
        const auto old = SegmentEdits::timeRange(edited, id);
        if (!SegmentEdits::move(edited, id, start, end, m_document.project().media.duration)) continue;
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

void EditorSegments::setSpeed(double speed) {
    if (m_document.editsBlocked()) return;
    if (!std::isfinite(speed)) return;
    if (speed == m_document.project().timeline.effectiveSpeed()) return;
    m_document.saveUndoSnapshot();
    m_document.change([&](VorlaneProject& p) { p.timeline.setSpeed(speed == 1.0 ? std::nullopt : std::optional(speed)); });
    m_document.markUnsaved();
    m_ports.preview.followPlayback(m_document.project().timeline);
}

// ---- clipboard ------------------------------------------------------------------------------------

void EditorSegments::copySelectedSegments() { m_clipboard.copy(m_document.project().timeline, m_document.selection()); }

void EditorSegments::pasteSegments(double playhead) {
    if (m_document.editsBlocked() || m_clipboard.empty() || !std::isfinite(playhead)) return;
    m_document.saveUndoSnapshot();
    Timeline edited = m_document.project().timeline;
    const SegmentSelection inserted = m_clipboard.pasteInto(edited, playhead, m_document.project().media.duration);
    if (inserted.segments.empty()) return;
    finishInsertion(std::move(edited), inserted);
}

void EditorSegments::duplicateSelectedSegments() {
    if (m_document.editsBlocked() || m_document.selection().segments.empty()) return;
    m_document.saveUndoSnapshot();
    Timeline edited = m_document.project().timeline;
    const SegmentSelection inserted = EditorClipboard::duplicate(edited, m_document.selection(), m_document.project().media.duration);
    if (inserted.segments.empty()) return;
    finishInsertion(std::move(edited), inserted);
}

void EditorSegments::finishInsertion(Timeline edited, const SegmentSelection& inserted) {
    m_document.change([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    m_document.setSelection(inserted);
    m_document.markUnsaved();
    m_document.refreshPreviewForTimeline();
    m_document.followCameraTrack();
}

}  // namespace vorlane
