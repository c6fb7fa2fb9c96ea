#include "ViewModels/EditorModel.h"

#include <cmath>

namespace vorlane {

// The clipboard's insertions work on a copy of the timeline, which becomes the project's after the
// undo snapshot.

void EditorModel::copySelectedSegments() { m_clipboard.copy(m_project.timeline, m_selection); }

void EditorModel::pasteSegments() {
    if (editsBlocked() || m_clipboard.empty() || !std::isfinite(m_currentTime)) return;
    saveUndoSnapshot();
    Timeline edited = m_project.timeline;
    const SegmentSelection inserted = m_clipboard.pasteInto(edited, m_currentTime, m_project.media.duration);
    if (inserted.segments.empty()) return;
    finishInsertion(std::move(edited), inserted);
}

void EditorModel::duplicateSelectedSegments() {
    if (editsBlocked() || m_selection.segments.empty()) return;
    saveUndoSnapshot();
    Timeline edited = m_project.timeline;
    const SegmentSelection inserted = EditorClipboard::duplicate(edited, m_selection, m_project.media.duration);
    if (inserted.segments.empty()) return;
    finishInsertion(std::move(edited), inserted);
}

void EditorModel::finishInsertion(Timeline edited, const SegmentSelection& inserted) {
    changeProject([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    setSelection(inserted);
    markUnsaved();
    refreshPreviewForTimeline();
    refillSpringCacheIfCameraChanged();
}

}  // namespace vorlane
