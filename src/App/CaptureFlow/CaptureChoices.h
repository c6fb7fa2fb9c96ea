#pragma once

#include "App/CaptureFlow/InputDeviceChoice.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorlane {

class CaptureSettings;

// The stored choices of the next take as the capture flow's controls show and change them: which
// inputs are recorded and with which devices, the camera's place, the frame rate and the zoom of
// new recordings, plus the devices connected now. Reads and writes go to the capture settings
// (which store them); preferencesChanged() follows a write made anywhere. Main thread.
class CaptureChoices final : public QObject {
    Q_OBJECT

public:
    // The key of a preference that changes how the camera shows in the video: its switch, its
    // corner, the reel split.
    static bool isCameraLookKey(const QString& key);
    // The key of the microphone's or the camera's switch or device.
    static bool isMicrophoneChoiceKey(const QString& key);
    static bool isCameraChoiceKey(const QString& key);

    // `settings` outlives the choices.
    explicit CaptureChoices(CaptureSettings& settings, QObject* parent = nullptr);
    ~CaptureChoices() override;

    bool isSystemAudioEnabled() const;
    bool isMicrophoneEnabled() const;
    std::string selectedMicrophoneDeviceID() const;   // "" = the default input
    bool isWebcamEnabled() const;
    std::string selectedWebcamDeviceID() const;       // "" = the default camera
    std::string webcamPositionRaw() const;
    bool webcamReelsSplit() const;
    int captureFrameRate() const;
    std::string zoomModeForNewRecordingsRaw() const;   // as stored; "off" when none is

    void setSystemAudioEnabled(bool enabled);
    void setMicrophoneEnabled(bool enabled);
    void setSelectedMicrophoneDeviceID(const std::string& id);
    void setWebcamEnabled(bool enabled);
    void setSelectedWebcamDeviceID(const std::string& id);
    void setWebcamPositionRaw(const std::string& raw);
    void setWebcamReelsSplit(bool split);
    void setCaptureFrameRate(int framesPerSecond);
    void setZoomModeForNewRecordingsRaw(const std::string& raw);

    // The microphones or cameras connected now (InputDeviceChoice::systemDevices unless a test
    // hands in its own list).
    std::vector<PickerDevice> connectedDevices(PickerMedia media) const;
    void setDiscovery(InputDeviceChoice::Discovery discovery);
    // Runs `onChange` in `context` whenever a microphone or camera comes or goes, until the returned
    // connection is dropped; an empty connection when the machine's devices are not watched.
    QMetaObject::Connection followDeviceChanges(QObject* context, std::function<void()> onChange) const;
    // A picker's choice of the microphone or the camera over the same preferences.
    std::unique_ptr<InputDeviceChoice> deviceChoice(PickerMedia media) const;

signals:
    void preferencesChanged();
    // Any stored preference written, by its key (the capture's and every other).
    void preferenceWritten(const QString& key);

private:
    CaptureSettings& m_settings;
    InputDeviceChoice::Discovery m_discovery;
};

}  // namespace vorlane
