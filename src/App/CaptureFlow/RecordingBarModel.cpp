#include "App/CaptureFlow/RecordingBarModel.h"

#include "App/CaptureFlow/CaptureToolbarCoordinator.h"
#include "App/CaptureFlow/RecordingControls.h"
#include "App/State/AppState.h"
#include "App/State/CaptureSettings.h"
#include "App/State/RecordingState.h"

namespace vorlane {

RecordingBarModel::RecordingBarModel(CaptureToolbarCoordinator& coordinator, RecordingState& recording,
                                     UserDefaults& userDefaults, QObject* parent)
    : QObject(parent), m_coordinator(&coordinator), m_recording(&recording), m_userDefaults(userDefaults) {
    connect(&coordinator, &CaptureToolbarCoordinator::changed, this, &RecordingBarModel::changed);
    for (auto signal : {&RecordingState::offTogglesChanged, &RecordingState::phaseChanged})
        connect(&recording, signal, this, &RecordingBarModel::changed);
    connect(&recording, &RecordingState::isCameraRecordingChanged, this, &RecordingBarModel::changed);
    connect(&recording, &RecordingState::isCameraHiddenChanged, this, &RecordingBarModel::changed);
    connect(&recording, &RecordingState::isStartingCameraChanged, this, &RecordingBarModel::changed);
    connect(&recording, &RecordingState::isPausedChanged, this, &RecordingBarModel::changed);
}

RecordingBarModel::~RecordingBarModel() = default;

bool RecordingBarModel::isPaused() const { return m_coordinator && m_coordinator->isPaused(); }

double RecordingBarModel::duration() const { return m_coordinator ? m_coordinator->recordingDuration() : 0; }

bool RecordingBarModel::isAvailable(RecordingToggle toggle) const {
    if (toggle == RecordingToggle::cursor) return true;
    const bool wanted = toggle == RecordingToggle::microphone
                            ? m_userDefaults.boolean(CaptureSettings::kMicrophoneEnabledKey).value_or(false)
                            : m_userDefaults.boolean(CaptureSettings::kSystemAudioEnabledKey).value_or(true);
    return m_recording ? takeRecordsInput(*m_recording, toggle, wanted) : wanted;
}

bool RecordingBarModel::isOff(RecordingToggle toggle) const {
    return m_recording && m_recording->offToggles().contains(toggle);
}

bool RecordingBarModel::isCameraRecording() const { return m_recording && m_recording->isCameraRecording(); }
bool RecordingBarModel::isCameraHidden() const { return m_recording && m_recording->isCameraHidden(); }
bool RecordingBarModel::isStartingCamera() const { return m_recording && m_recording->isStartingCamera(); }

void RecordingBarModel::stop() {
    if (m_coordinator) m_coordinator->stopRecording();
}

void RecordingBarModel::togglePause() {
    AppState* app = m_coordinator ? m_coordinator->appState() : nullptr;
    if (app) app->recording().togglePause();
}

void RecordingBarModel::restart() {
    if (m_coordinator) m_coordinator->restartRecording();
}

void RecordingBarModel::discard() {
    if (m_coordinator) m_coordinator->confirmDiscard();
}

void RecordingBarModel::toggleInput(RecordingToggle toggle) {
    if (m_recording) setTakeInputOff(*m_recording, toggle, !m_recording->offToggles().contains(toggle));
}

void RecordingBarModel::pressCamera() {
    if (!m_recording) return;
    if (m_recording->isCameraRecording()) {
        setTakeCameraHidden(*m_recording, !m_recording->isCameraHidden());
        return;
    }
    turnOnTakeCamera(*m_recording);
}

}  // namespace vorlane
