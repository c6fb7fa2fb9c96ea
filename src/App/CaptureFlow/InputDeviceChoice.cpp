#include "App/CaptureFlow/InputDeviceChoice.h"

#include "App/CaptureFlow/DeviceWatcher.h"
#include "App/CaptureFlow/RecordingControls.h"
#include "App/State/CaptureSettings.h"

namespace vorlane {

std::vector<PickerDevice> InputDeviceChoice::systemDevices(PickerMedia media) {
    std::vector<PickerDevice> out;
    for (const CaptureInputDevice& d : connectedCaptureDevices(media == PickerMedia::audio))
        out.push_back({d.uniqueID, d.localizedName});
    return out;
}

QString InputDeviceChoice::selectionOf(bool isEnabled, const std::string& deviceID) {
    if (!isEnabled) return QString::fromLatin1(kOffTag);
    if (deviceID.empty()) return QString::fromLatin1(kDefaultTag);
    return QString::fromStdString(deviceID);
}

InputDeviceChoice::InputDeviceChoice(PickerMedia media, UserDefaults& userDefaults, std::string isEnabledKey,
                                     std::string deviceIDKey, QObject* parent)
    : QObject(parent),
      m_media(media),
      m_userDefaults(userDefaults),
      m_isEnabledKey(std::move(isEnabledKey)),
      m_deviceIDKey(std::move(deviceIDKey)),
      m_discovery(&InputDeviceChoice::systemDevices) {
    connect(&m_userDefaults.notifier(), &UserDefaultsNotifier::valueChanged, this, [this](const QString& key) {
        const std::string k = key.toStdString();
        if (k == m_isEnabledKey || k == m_deviceIDKey) emit changed();
    });
}

InputDeviceChoice::~InputDeviceChoice() = default;

QString InputDeviceChoice::selection() const {
    return selectionOf(m_userDefaults.boolean(m_isEnabledKey).value_or(false),
                       m_userDefaults.string(m_deviceIDKey).value_or(""));
}

void InputDeviceChoice::select(const QString& tag) {
    const bool off = tag == QLatin1String(kOffTag);
    m_userDefaults.setBoolean(m_isEnabledKey, !off);
    if (!off && tag != QLatin1String(kDefaultTag)) m_userDefaults.setString(m_deviceIDKey, tag.toStdString());
}

void InputDeviceChoice::refresh() {
    m_devices = m_discovery ? m_discovery(m_media) : std::vector<PickerDevice>{};
    emit changed();
}

void InputDeviceChoice::setDiscovery(Discovery discovery) {
    m_discovery = std::move(discovery);
}

void InputDeviceChoice::setFollowing(bool following) {
    if (!following) {
        disconnect(m_hotPlug);
        m_hotPlug = {};
        return;
    }
    refresh();
    if (!m_hotPlug && m_deviceChanges)
        if (DeviceWatcher* devices = m_deviceChanges->deviceWatcher())
            m_hotPlug = connect(devices, &DeviceWatcher::devicesChanged, this, &InputDeviceChoice::refresh);
}

}  // namespace vorlane
