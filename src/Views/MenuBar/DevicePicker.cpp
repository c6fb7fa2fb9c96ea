#include "Views/MenuBar/DevicePicker.h"

#include "App/State/CaptureSettings.h"
#include "App/CaptureFlow/DeviceWatcher.h"
#include "App/CaptureFlow/RecordingControls.h"
#include "DesignSystem/UiText.h"

#include <QSignalBlocker>

namespace vorlane {

namespace {

const QString offTag = QStringLiteral("off");
const QString defaultTag = QStringLiteral("default");

}  // namespace

std::vector<PickerDevice> DevicePicker::systemDevices(MediaType mediaType) {
    std::vector<PickerDevice> out;
    for (const CaptureInputDevice& d : connectedCaptureDevices(mediaType == MediaType::audio))
        out.push_back({d.uniqueID, d.localizedName});
    return out;
}

QString DevicePicker::selectionOf(bool isEnabled, const std::string& deviceID) {
    if (!isEnabled) return offTag;
    if (deviceID.empty()) return defaultTag;
    return QString::fromStdString(deviceID);
}

DevicePicker::DevicePicker(const QString& title, MediaType mediaType, UserDefaults& userDefaults, std::string isEnabledKey,
                           std::string deviceIDKey, QWidget* parent)
    : QComboBox(parent),
      m_title(title),
      m_mediaType(mediaType),
      m_userDefaults(userDefaults),
      m_isEnabledKey(std::move(isEnabledKey)),
      m_deviceIDKey(std::move(deviceIDKey)),
      m_discovery(&DevicePicker::systemDevices) {
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    rebuildRows();
    connect(this, &QComboBox::activated, this, [this](int index) { setSelection(itemData(index).toString()); });
    connect(&m_userDefaults.notifier(), &UserDefaultsNotifier::valueChanged, this, [this](const QString& key) {
        const std::string k = key.toStdString();
        if (k == m_isEnabledKey || k == m_deviceIDKey) rebuildRows();
    });
}

DevicePicker::~DevicePicker() = default;

QString DevicePicker::selection() const {
    return selectionOf(m_userDefaults.boolean(m_isEnabledKey).value_or(false), m_userDefaults.string(m_deviceIDKey).value_or(""));
}

void DevicePicker::setSelection(const QString& tag) {
    m_userDefaults.setBoolean(m_isEnabledKey, tag != offTag);
    if (tag != offTag && tag != defaultTag) m_userDefaults.setString(m_deviceIDKey, tag.toStdString());
    rebuildRows();
}

void DevicePicker::refresh() {
    m_devices = m_discovery ? m_discovery(m_mediaType) : std::vector<PickerDevice>{};
    rebuildRows();
}

void DevicePicker::setDiscovery(Discovery discovery) {
    m_discovery = std::move(discovery);
}

void DevicePicker::rebuildRows() {
    const QSignalBlocker block(this);
    const QString current = selection();
    clear();
    addItem(UiText::string("Off"), offTag);
    if (current == defaultTag) addItem(UiText::string("Default"), defaultTag);
    for (const PickerDevice& d : m_devices) addItem(QString::fromStdString(d.localizedName), QString::fromStdString(d.uniqueID));
    // A stored device that is not connected has no row: nothing is shown as chosen.
    setCurrentIndex(findData(current));
}

void DevicePicker::showEvent(QShowEvent* event) {
    QComboBox::showEvent(event);
    refresh();
    if (!m_hotPlug && m_deviceChanges)
        if (DeviceWatcher* devices = m_deviceChanges->deviceWatcher())
            m_hotPlug = connect(devices, &DeviceWatcher::devicesChanged, this, &DevicePicker::refresh);
}

void DevicePicker::hideEvent(QHideEvent* event) {
    QComboBox::hideEvent(event);
    disconnect(m_hotPlug);
    m_hotPlug = {};
}

}  // namespace vorlane
