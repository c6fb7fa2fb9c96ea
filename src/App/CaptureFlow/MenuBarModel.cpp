#include "App/CaptureFlow/MenuBarModel.h"

#include "App/CaptureFlow/CaptureToolbarCoordinator.h"
#include "App/CaptureFlow/InputDeviceChoice.h"
#include "App/CaptureFlow/TakeControls.h"
#include "App/State/AppState.h"
#include "Platform/UserDefaults.h"

namespace vorlane {

MenuBarModel::MenuBarModel(AppState& app, UserDefaults& userDefaults, QObject* parent)
    : QObject(parent), m_app(app), m_userDefaults(userDefaults) {
    connect(&m_app, &AppState::changed, this, &MenuBarModel::changed);
}

MenuBarModel::~MenuBarModel() = default;

bool MenuBarModel::isRecording() const { return m_app.recording().isRecording(); }
bool MenuBarModel::isPaused() const { return m_app.recording().isPaused(); }
double MenuBarModel::duration() const { return m_app.recording().recordingDuration(); }

bool MenuBarModel::isCaptureFlowOpen() const {
    return m_app.navigation().showCaptureToolbar() && m_app.captureToolbarCoordinator() != nullptr;
}

bool MenuBarModel::isSaving() const {
    const CaptureFlow* flow = m_app.captureToolbarCoordinator();
    return flow && flow->toolbarPhase() == ToolbarPhase::recording;
}

std::optional<std::string> MenuBarModel::busyReason() const { return m_app.navigationBlockedReason(); }

bool MenuBarModel::canRestart() const { return m_app.captureToolbarCoordinator() != nullptr; }

bool MenuBarModel::isInputOn(RecordingToggle toggle) const { return !m_app.recording().offToggles().contains(toggle); }
bool MenuBarModel::isCameraRecording() const { return m_app.recording().isCameraRecording(); }
bool MenuBarModel::isCameraHidden() const { return m_app.recording().isCameraHidden(); }
bool MenuBarModel::isStartingCamera() const { return m_app.recording().isStartingCamera(); }
std::optional<std::string> MenuBarModel::inputWarning() const { return m_app.recording().optionalInputWarning(); }

bool MenuBarModel::preference(const char* key, bool fallback) const { return m_userDefaults.boolean(key).value_or(fallback); }
void MenuBarModel::setPreference(const char* key, bool on) { m_userDefaults.setBoolean(key, on); }

std::unique_ptr<InputDeviceChoice> MenuBarModel::deviceChoice(PickerMedia media, const char* enabledKey,
                                                              const char* deviceKey) const {
    auto choice = std::make_unique<InputDeviceChoice>(media, m_userDefaults, enabledKey, deviceKey);
    choice->followDeviceChanges(&m_app.capture());
    return choice;
}

void MenuBarModel::recordEntireScreen() { m_app.recordEntireScreen(); }
void MenuBarModel::openCaptureFlow() { m_app.showCaptureToolbarFlow(ProjectVideoFormat::studio); }
void MenuBarModel::togglePause() { m_app.recording().togglePause(); }

void MenuBarModel::stop() {
    if (CaptureFlow* flow = m_app.captureToolbarCoordinator()) {
        flow->stopRecording();
        return;
    }
    m_app.stopRecording();
}

void MenuBarModel::restart() {
    if (auto* flow = dynamic_cast<CaptureToolbarCoordinator*>(m_app.captureToolbarCoordinator())) flow->restartRecording();
}

void MenuBarModel::discard() {
    if (auto* flow = dynamic_cast<CaptureToolbarCoordinator*>(m_app.captureToolbarCoordinator())) flow->confirmDiscard();
}

void MenuBarModel::cancelCaptureFlow() {
    if (CaptureFlow* flow = m_app.captureToolbarCoordinator()) flow->cancel();
}

void MenuBarModel::setInputOn(RecordingToggle toggle, bool on) { TakeControls::switchInput(m_app.recording(), toggle, !on); }
void MenuBarModel::setCameraShown(bool shown) { TakeControls::hideCamera(m_app.recording(), !shown); }
void MenuBarModel::turnOnCamera() { m_app.recording().turnOnCamera(); }
void MenuBarModel::openStudio() { m_app.studioWindow().bringToFront(); }

}  // namespace vorlane
