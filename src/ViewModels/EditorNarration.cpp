#include "ViewModels/EditorNarration.h"

#include "Render/Audio/VoiceCache.h"

namespace vorlane {

std::optional<std::filesystem::path> EditorNarration::narrationURL() const {
    const VorlaneProject& project = m_document.project();
    const std::optional<std::filesystem::path>& microphone = project.media.micAudioURL;
    if (!microphone) return std::nullopt;
    const MicrophoneProcessing mode = project.renderSettings.microphoneProcessing;
    if (mode == MicrophoneProcessing::standard) return microphone;
    const std::filesystem::path processed = VoiceCache::url(*microphone, mode);
    if (VoiceCache::isValid(processed, *microphone)) return processed;
    return microphone;
}

bool EditorNarration::changeCaptionTrack(const std::function<void(std::optional<CaptionTrack>&)>& edit) {
    if (m_document.editsBlocked()) return false;
    m_document.beginStep();
    m_document.change([&](VorlaneProject& p) {
        std::optional<CaptionTrack> track;
        if (const CaptionTrack* current = p.timeline.captionTrack()) track = *current;
        edit(track);
        p.timeline.setCaptionTrack(std::move(track));
    });
    m_document.markUnsaved();
    m_document.refreshPreviewForTimeline();
    return true;
}

void EditorNarration::applyNewVoice(VoiceOver voiceOver) {
    m_document.beginStep();
    m_document.change([&](VorlaneProject& p) { p.voiceOver = std::move(voiceOver); });
    m_document.markUnsaved();
    m_document.updateVoiceProcessing(true);
}

void EditorNarration::setNewVoiceActive(bool active) {
    const std::optional<VoiceOver>& voiceOver = m_document.project().voiceOver;
    if (!voiceOver || voiceOver->isActive == active) return;
    m_document.beginStep();
    m_document.change([&](VorlaneProject& p) { p.voiceOver->isActive = active; });
    m_document.markUnsaved();
    m_document.updateVoiceProcessing(true);
}

}  // namespace vorlane
