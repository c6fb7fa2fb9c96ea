#pragma once

#include "ViewModels/EditorDocument.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace vorlane {

// The narration features' edits of the open project: the caption track and the new voice. Each is
// one undo step of its own (an open burst of binding edits ends first). Main thread only.
class EditorNarration {
public:
    explicit EditorNarration(EditorDocument& document) : m_document(document) {}

    // The narration the audio features work on: the cleaned-up microphone file when the project's
    // voice clean-up is on and a valid processed file is in the cache, else the recorded
    // microphone file; none without a microphone recording. Never starts processing.
    std::optional<std::filesystem::path> narrationURL() const;
    // One undoable edit of the caption track: `edit` gets the project's caption track (none when
    // it has none) and may change, replace or remove it. Refused (false, nothing recorded) while
    // edits are blocked.
    bool changeCaptionTrack(const std::function<void(std::optional<CaptionTrack>&)>& edit);
    // Stores a freshly made voice-over in place of any earlier one, as one undo step, and hands the
    // narration now heard to the voice clean-up and the preview.
    void applyNewVoice(VoiceOver voiceOver);
    // Switches between the recorded narration (false) and the new voice (true): one undo step;
    // nothing without a voice-over or when it already is so.
    void setNewVoiceActive(bool active);

private:
    EditorDocument& m_document;
};

}  // namespace vorlane
