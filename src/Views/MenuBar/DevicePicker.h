#pragma once

#include <QComboBox>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace vorlane {

class CaptureSettings;
class UserDefaults;

// One device a picker offers: the identifier the preferences store and the name shown verbatim.
struct PickerDevice {
    std::string uniqueID;
    std::string localizedName;
    bool operator==(const PickerDevice&) const = default;
};

// The pop-up that chooses the microphone or the camera of the next take. Its rows are exactly the
// values of two stored preferences, an on/off flag and a device identifier (empty = the system's
// default device):
//   "Off"      (tag "off")      the input is off;
//   "Default"  (tag "default")  only while the input is on with an empty identifier;
//   each connected device       (tag = its identifier), in the order the system lists them.
// Choosing "Off" keeps the stored identifier; a stored identifier whose device is not connected has
// no row and stays as it is until the user chooses another row. The devices are read again each time
// the picker is shown and, while it is shown, each time a device is plugged in or out; the rows
// follow writes of the two preferences made anywhere in the program. The title is not drawn (the row
// beside the picker names it); it is the accessible name. Main thread.
class DevicePicker final : public QComboBox {
    Q_OBJECT

public:
    enum class MediaType { audio, video };
    using Discovery = std::function<std::vector<PickerDevice>(MediaType)>;

    // The connected inputs of PulseAudio (monitors left out) or the cameras of CameraDevices; empty
    // when the sound server does not answer.
    static std::vector<PickerDevice> systemDevices(MediaType mediaType);

    // The selection tag of the two preferences: "off" when off, "default" when on with an empty
    // identifier, the identifier otherwise.
    static QString selectionOf(bool isEnabled, const std::string& deviceID);

    // `userDefaults` outlives the picker. The flag reads as off when absent.
    DevicePicker(const QString& title, MediaType mediaType, UserDefaults& userDefaults, std::string isEnabledKey,
                 std::string deviceIDKey, QWidget* parent = nullptr);
    ~DevicePicker() override;

    QString title() const { return m_title; }
    MediaType mediaType() const { return m_mediaType; }
    const std::vector<PickerDevice>& devices() const { return m_devices; }

    // The rows follow a device plugged in or out while shown, through `settings`' device watcher
    // (none: the rows are read when shown only). `settings` outlives the picker.
    void followDeviceChanges(const CaptureSettings* settings) { m_deviceChanges = settings; }

    QString selection() const;
    // Writes the flag (on unless "off"), then the identifier unless the tag is "off" or "default".
    void setSelection(const QString& tag);

    // Reads the devices again and rebuilds the rows.
    void refresh();

    // Where the devices come from (systemDevices by default); tests hand in their own list.
    void setDiscovery(Discovery discovery);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuildRows();

    QString m_title;
    MediaType m_mediaType;
    UserDefaults& m_userDefaults;
    std::string m_isEnabledKey;
    std::string m_deviceIDKey;
    Discovery m_discovery;
    std::vector<PickerDevice> m_devices;
    QMetaObject::Connection m_hotPlug;
    const CaptureSettings* m_deviceChanges = nullptr;
};

}  // namespace vorlane
