#include "ViewModels/EditorModel.h"

#include <cmath>

namespace vorlane {

// The clipboard's insertions work on a copy of the timeline, which becomes the project's after the
// undo snapshot.

void EditorModel::copySelectedSegments() { m_clipboard.copy(project().timeline, selection()); }

void EditorModel::pasteSegments() {
    if (m_document.editsBlocked() || m_clipboard.empty() || !std::isfinite(m_currentTime)) return;
    m_document.saveUndoSnapshot();
    Timeline edited = project().timeline;
    const SegmentSelection inserted = m_clipboard.pasteInto(edited, m_currentTime, project().media.duration);
    if (inserted.segments.empty()) return;
    finishInsertion(std::move(edited), inserted);
}

void EditorModel::duplicateSelectedSegments() {
    if (m_document.editsBlocked() || selection().segments.empty()) return;
    m_document.saveUndoSnapshot();
    Timeline edited = project().timeline;
    const SegmentSelection inserted = EditorClipboard::duplicate(edited, selection(), project().media.duration);
    if (inserted.segments.empty()) return;
    finishInsertion(std::move(edited), inserted);
}

void EditorModel::finishInsertion(Timeline edited, const SegmentSelection& inserted) {
    m_document.change([&](VorlaneProject& p) { p.timeline = std::move(edited); });
    setSelection(inserted);
    m_document.markUnsaved();
    m_document.refreshPreviewForTimeline();
    m_document.followCameraTrack();
}

}  // namespace vorlane
