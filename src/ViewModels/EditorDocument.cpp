#include "ViewModels/EditorDocument.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vorlane {

EditorDocument::EditorDocument(OpenProject open, EditorPorts& ports)
    : m_ports(ports), m_project(std::move(open.project)), m_projectURL(std::move(open.packageURL)),
      m_take(std::move(open.take)), m_undoGrouping(ports.scheduler, [this] { saveUndoSnapshot(); }) {
    if (!m_take) throw std::invalid_argument("An open project always has a recorded take");
    m_undoStack.onAvailabilityChanged = [this] { notify(EditorChange::undoAvailability); };
}

// ---- status -------------------------------------------------------------------------------------------

void EditorDocument::markUnsaved() {
    const bool was = m_hasUnsavedChanges;
    m_hasUnsavedChanges = true;
    if (markedUnsaved) markedUnsaved();
    if (!was) notify(EditorChange::unsavedChanges);
}

void EditorDocument::markSaved() {
    if (!m_hasUnsavedChanges) return;
    m_hasUnsavedChanges = false;
    notify(EditorChange::unsavedChanges);
}

void EditorDocument::setLoading(bool loading) {
    m_isLoading = loading;
    notify(EditorChange::loading);
}

void EditorDocument::setErrorMessage(std::optional<std::string> message) {
    if (message == m_errorMessage) return;
    m_errorMessage = std::move(message);
    notify(EditorChange::errorMessage);
}

void EditorDocument::notify(EditorChange change) const {
    if (onChange) onChange(change);
}

// ---- selection ------------------------------------------------------------------------------------------

void EditorDocument::setSelection(SegmentSelection selection) {
    const auto before = m_selection.single();
    m_selection = std::move(selection);
    const auto after = m_selection.single();
    const bool sameSingle = (before && after && before->id == after->id) || (!before && !after);
    notify(EditorChange::selection);
    if (!sameSingle && m_selectedRegionBox) {
        m_selectedRegionBox.reset();
        notify(EditorChange::selectedRegionBox);
    }
}

void EditorDocument::setSelectedRegionBoxIndex(std::optional<std::size_t> index) {
    if (index == m_selectedRegionBox) return;
    m_selectedRegionBox = index;
    notify(EditorChange::selectedRegionBox);
}

// ---- undo ----------------------------------------------------------------------------------------------

EditorSnapshot EditorDocument::currentSnapshot() const {
    return {m_project.timeline, m_project.renderSettings, m_selection, m_project.voiceOver};
}

void EditorDocument::saveUndoSnapshot() { m_undoStack.push(currentSnapshot()); }

void EditorDocument::beginStep() {
    m_undoGrouping.closeBurst();
    saveUndoSnapshot();
}

void EditorDocument::undo() {
    if (m_editsBlocked) return;
    // An open burst or drag ends here: the next edit starts a step of its own, which can be undone.
    m_undoGrouping.closeForHistory();
    if (auto snapshot = m_undoStack.undo(currentSnapshot())) applySnapshot(std::move(*snapshot));
}

void EditorDocument::redo() {
    if (m_editsBlocked) return;
    m_undoGrouping.closeForHistory();
    if (auto snapshot = m_undoStack.redo(currentSnapshot())) applySnapshot(std::move(*snapshot));
}

void EditorDocument::applySnapshot(EditorSnapshot snapshot) {
    change([&](VorlaneProject& p) { p.timeline = std::move(snapshot.timeline); });
    change([&](VorlaneProject& p) { p.renderSettings = std::move(snapshot.renderSettings); });
    change([&](VorlaneProject& p) { p.voiceOver = std::move(snapshot.voiceOver); });
    setSelection(std::move(snapshot.selection));
    markUnsaved();
    refreshPreviewForTimeline();
    m_ports.preview.updateRenderSettings(m_project.renderSettings);
    updateVoiceProcessing(false);
    followCameraTrack();
}

// ---- the preview ------------------------------------------------------------------------------------------

void EditorDocument::refreshPreviewForTimeline() {
    m_ports.preview.followPlayback(m_project.timeline);
    m_ports.preview.updateTimeline(m_project.timeline);
}

void EditorDocument::invalidatePreviewCache(double from, double to) {
    const double frameRate = std::isfinite(m_project.media.frameRate) ? m_project.media.frameRate : 1.0;
    const double frame = 1.0 / std::max(frameRate, 1.0);
    m_ports.preview.invalidateRange(m_project.timeline, std::max(from - frame, 0.0), to);
}

void EditorDocument::updateVoiceProcessing(bool force) {
    if (m_ports.features.updateVoiceProcessing) m_ports.features.updateVoiceProcessing(m_project, force);
}

}  // namespace vorlane
