#include "App/CaptureFlow/CaptureChoices.h"

#include "App/CaptureFlow/DeviceWatcher.h"
#include "App/State/CaptureSettings.h"
#include "Platform/UserDefaults.h"
#include "Timeline/ZoomMode.h"

namespace vorlane {

CaptureChoices::CaptureChoices(CaptureSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_discovery(&InputDeviceChoice::systemDevices) {
    connect(&m_settings, &CaptureSettings::preferencesChanged, this, &CaptureChoices::preferencesChanged);
    connect(&m_settings.userDefaults().notifier(), &UserDefaultsNotifier::valueChanged, this, &CaptureChoices::preferenceWritten);
}

CaptureChoices::~CaptureChoices() = default;

bool CaptureChoices::isCameraLookKey(const QString& key) {
    return key == QLatin1String(CaptureSettings::kWebcamEnabledKey) || key == QLatin1String(CaptureSettings::kWebcamPositionKey) ||
           key == QLatin1String(CaptureSettings::kWebcamReelsSplitKey);
}

bool CaptureChoices::isSystemAudioEnabled() const { return m_settings.isSystemAudioEnabled(); }
bool CaptureChoices::isMicrophoneEnabled() const { return m_settings.isMicrophoneEnabled(); }
std::string CaptureChoices::selectedMicrophoneDeviceID() const { return m_settings.selectedMicrophoneDeviceID(); }
bool CaptureChoices::isWebcamEnabled() const { return m_settings.isWebcamEnabled(); }
std::string CaptureChoices::selectedWebcamDeviceID() const { return m_settings.selectedWebcamDeviceID(); }
std::string CaptureChoices::webcamPositionRaw() const { return m_settings.webcamPositionRaw(); }
bool CaptureChoices::webcamReelsSplit() const { return m_settings.webcamReelsSplit(); }
int CaptureChoices::captureFrameRate() const { return m_settings.captureFrameRate(); }
std::string CaptureChoices::zoomModeForNewRecordingsRaw() const {
    return m_settings.userDefaults().string(kZoomModeForNewRecordingsKey).value_or("off");
}

void CaptureChoices::setSystemAudioEnabled(bool enabled) { m_settings.setSystemAudioEnabled(enabled); }
void CaptureChoices::setMicrophoneEnabled(bool enabled) { m_settings.setMicrophoneEnabled(enabled); }
void CaptureChoices::setSelectedMicrophoneDeviceID(const std::string& id) { m_settings.setSelectedMicrophoneDeviceID(id); }
void CaptureChoices::setWebcamEnabled(bool enabled) { m_settings.setWebcamEnabled(enabled); }
void CaptureChoices::setSelectedWebcamDeviceID(const std::string& id) { m_settings.setSelectedWebcamDeviceID(id); }
void CaptureChoices::setWebcamPositionRaw(const std::string& raw) { m_settings.setWebcamPositionRaw(raw); }
void CaptureChoices::setWebcamReelsSplit(bool split) { m_settings.setWebcamReelsSplit(split); }
void CaptureChoices::setCaptureFrameRate(int framesPerSecond) { m_settings.setCaptureFrameRate(framesPerSecond); }
void CaptureChoices::setZoomModeForNewRecordingsRaw(const std::string& raw) { m_settings.setZoomModeForNewRecordingsRaw(raw); }

bool CaptureChoices::isMicrophoneChoiceKey(const QString& key) {
    return key == QLatin1String(CaptureSettings::kMicrophoneEnabledKey) || key == QLatin1String(CaptureSettings::kMicrophoneDeviceKey);
}

bool CaptureChoices::isCameraChoiceKey(const QString& key) {
    return key == QLatin1String(CaptureSettings::kWebcamEnabledKey) || key == QLatin1String(CaptureSettings::kWebcamDeviceKey);
}

std::vector<PickerDevice> CaptureChoices::connectedDevices(PickerMedia media) const {
    return m_discovery ? m_discovery(media) : std::vector<PickerDevice>{};
}

void CaptureChoices::setDiscovery(InputDeviceChoice::Discovery discovery) {
    m_discovery = std::move(discovery);
}

QMetaObject::Connection CaptureChoices::followDeviceChanges(QObject* context, std::function<void()> onChange) const {
    DeviceWatcher* devices = m_settings.deviceWatcher();
    if (!devices) return {};
    return connect(devices, &DeviceWatcher::devicesChanged, context, std::move(onChange));
}

std::unique_ptr<InputDeviceChoice> CaptureChoices::deviceChoice(PickerMedia media) const {
    const bool audio = media == PickerMedia::audio;
    auto choice = std::make_unique<InputDeviceChoice>(
        media, m_settings.userDefaults(), audio ? CaptureSettings::kMicrophoneEnabledKey : CaptureSettings::kWebcamEnabledKey,
        audio ? CaptureSettings::kMicrophoneDeviceKey : CaptureSettings::kWebcamDeviceKey);
    choice->setDiscovery(m_discovery);
    choice->followDeviceChanges(&m_settings);
    return choice;
}

}  // namespace vorlane
