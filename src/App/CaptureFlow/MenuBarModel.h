#pragma once

#include "Timeline/RecordingSpan.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>

namespace vorlane {

class AppState;
class InputDeviceChoice;
class UserDefaults;
enum class PickerMedia;

// What the tray's item and panel show of the application and the commands they send: whether a take
// runs (paused or not, its clock, its inputs and camera, its warning), whether the capture flow is
// open (picking, or saving once its take ran), why the program is busy, and the start controls'
// preferences; starting a take or the capture flow, the take's controls, Stop, Record again,
// Discard, cancelling the flow and bringing the studio window forward. changed() follows every
// change of the application state. Main thread.
class MenuBarModel final : public QObject {
    Q_OBJECT

public:
    // `app` and `userDefaults` outlive the model.
    MenuBarModel(AppState& app, UserDefaults& userDefaults, QObject* parent = nullptr);
    ~MenuBarModel() override;

    bool isRecording() const;
    bool isPaused() const;
    double duration() const;
    // The capture flow's windows are up.
    bool isCaptureFlowOpen() const;
    // The flow's take has run and is being saved (the flow is open and no longer picking).
    bool isSaving() const;
    // Why the user may not start anything now; none when nothing holds the program.
    std::optional<std::string> busyReason() const;
    // Record again and Discard go through the capture flow: only while it is open.
    bool canRestart() const;
    bool isInputOn(RecordingToggle toggle) const;
    bool isCameraRecording() const;
    bool isCameraHidden() const;
    bool isStartingCamera() const;
    std::optional<std::string> inputWarning() const;

    // A stored on/off preference of the start controls.
    bool preference(const char* key, bool fallback) const;
    void setPreference(const char* key, bool on);
    // The microphone's or the camera's picker over its two preferences.
    std::unique_ptr<InputDeviceChoice> deviceChoice(PickerMedia media, const char* enabledKey, const char* deviceKey) const;

    void recordEntireScreen();
    void openCaptureFlow();
    void togglePause();
    // Through the capture flow when it is open, else the application state.
    void stop();
    void restart();
    void discard();
    void cancelCaptureFlow();
    // Asks the take to switch an input on or off.
    void setInputOn(RecordingToggle toggle, bool on);
    void setCameraShown(bool shown);
    void turnOnCamera();
    void openStudio();

signals:
    void changed();

private:
    AppState& m_app;
    UserDefaults& m_userDefaults;
};

}  // namespace vorlane
