#include "Views/Inspector/AudioVoiceRows.h"

#include "ViewModels/Inspector/SettingsRules.h"
#include "Views/Inspector/FillerRemovalControls.h"
#include "Views/Inspector/NewVoiceControls.h"
#include "Views/Inspector/VoiceProcessingControls.h"

#include <QVBoxLayout>

namespace vorlane {

namespace {

// Between the rows of the audio page's voice block.
constexpr int kRowSpacing = 14;

}  // namespace

AudioVoiceRows::AudioVoiceRows(const InspectorInputs& inputs, QWidget* parent) : InspectorSection(inputs, parent) {
    setObjectName(QStringLiteral("audioVoiceRows"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kRowSpacing);
    const bool newVoiceHeard = inputs.voiceOver && inputs.voiceOver->isActive;
    if (inputs.hasMicrophoneAudio && !newVoiceHeard) {
        ValueBinding<MicrophoneProcessing> mode{
            [settings = inputs.renderSettings] {
                return settings.get ? settings.get().microphoneProcessing : MicrophoneProcessing::standard;
            },
            [settings = inputs.renderSettings](const MicrophoneProcessing& chosen) {
                if (!settings.get || !settings.set) return;
                RenderSettings changed = settings.get();
                changed.microphoneProcessing = chosen;
                settings.set(changed);
            }};
        m_voice = new VoiceProcessingControls(std::move(mode), inputs.voiceProcessing, {}, this);
        stack->addWidget(m_voice);
    }
    if (inputs.fillerRemoval) {
        m_filler = new FillerRemovalControls(*inputs.fillerRemoval, hasCuts(), this);
        stack->addWidget(m_filler);
    }
    if (inputs.newVoice && inputs.hasMicrophoneAudio) {
        m_newVoice = new NewVoiceControls(*inputs.newVoice, inputs.voiceOver, this);
        stack->addWidget(m_newVoice);
    }
}

bool AudioVoiceRows::hasCuts() const {
    return inputs().timeline.get && timelineHasCuts(inputs().timeline.get());
}

void AudioVoiceRows::refresh() {
    if (m_voice) m_voice->refresh();
    if (m_filler) m_filler->setHasCuts(hasCuts());
    if (m_newVoice) m_newVoice->setVoiceOver(inputs().voiceOver);
}

}  // namespace vorlane
