#pragma once

// The voice rows of the inspector's audio section: the voice clean-up picker with its status (left
// out without a microphone recording and while a new voice is heard) and the filler-removal row.
// Brought up to date at every refresh of the panel. Main thread.

#include "Views/Inspector/InspectorSection.h"

namespace vorlane {

class FillerRemovalControls;
class NewVoiceControls;
class VoiceProcessingControls;

class AudioVoiceRows : public InspectorSection {
    Q_OBJECT

public:
    explicit AudioVoiceRows(const InspectorInputs& inputs, QWidget* parent = nullptr);
    void refresh() override;

    VoiceProcessingControls* voiceControls() const { return m_voice; }
    FillerRemovalControls* fillerControls() const { return m_filler; }
    NewVoiceControls* newVoiceControls() const { return m_newVoice; }

private:
    bool hasCuts() const;

    VoiceProcessingControls* m_voice = nullptr;
    FillerRemovalControls* m_filler = nullptr;
    NewVoiceControls* m_newVoice = nullptr;
};

}  // namespace vorlane
