#include "ViewModels/EditorModel.h"

#include "Render/Audio/VoiceCache.h"

namespace vorlane {

std::optional<std::filesystem::path> EditorModel::fillerAnalysisURL() const {
    const std::optional<std::filesystem::path>& microphone = m_project.media.micAudioURL;
    if (!microphone) return std::nullopt;
    const MicrophoneProcessing mode = m_project.renderSettings.microphoneProcessing;
    if (mode == MicrophoneProcessing::standard) return microphone;
    const std::filesystem::path processed = VoiceCache::url(*microphone, mode);
    if (VoiceCache::isValid(processed, *microphone)) return processed;
    return microphone;
}

bool EditorModel::changeCaptionTrack(const std::function<void(std::optional<CaptionTrack>&)>& edit) {
    if (editsBlocked()) return false;
    // A burst of binding edits ends here, so that this edit is a step of its own.
    m_undoGrouping.closeBurst();
    saveUndoSnapshot();
    changeProject([&](VorlaneProject& p) {
        std::optional<CaptionTrack> track;
        if (const CaptionTrack* current = p.timeline.captionTrack()) track = *current;
        edit(track);
        p.timeline.setCaptionTrack(std::move(track));
    });
    markUnsaved();
    refreshPreviewForTimeline();
    return true;
}

void EditorModel::applyNewVoice(VoiceOver voiceOver) {
    m_undoGrouping.closeBurst();
    saveUndoSnapshot();
    changeProject([&](VorlaneProject& p) { p.voiceOver = std::move(voiceOver); });
    markUnsaved();
    if (m_ports.features.updateVoiceProcessing) m_ports.features.updateVoiceProcessing(m_project, true);
}

void EditorModel::setNewVoiceActive(bool active) {
    if (!m_project.voiceOver || m_project.voiceOver->isActive == active) return;
    m_undoGrouping.closeBurst();
    saveUndoSnapshot();
    changeProject([&](VorlaneProject& p) { p.voiceOver->isActive = active; });
    markUnsaved();
    if (m_ports.features.updateVoiceProcessing) m_ports.features.updateVoiceProcessing(m_project, true);
}

}  // namespace vorlane
