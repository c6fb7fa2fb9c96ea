#pragma once

#include <QMetaObject>
#include <QObject>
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

enum class PickerMedia { audio, video };

// The choice of the microphone or the camera of the next take, as a picker shows it: two stored
// preferences, an on/off flag (off when absent) and a device identifier (empty = the system's
// default device), and the devices connected now. The choice reads as a tag:
//   "off"        the input is off;
//   "default"    the input is on with an empty identifier;
//   an identifier otherwise (whether or not that device is connected).
// Choosing "off" keeps the stored identifier; "default" changes only the flag. changed() follows
// writes of the two preferences made anywhere in the program and every new reading of the devices.
// While followed (a picker on screen), a device plugged in or out is read at once. Main thread.
class InputDeviceChoice final : public QObject {
    Q_OBJECT

public:
    using Discovery = std::function<std::vector<PickerDevice>(PickerMedia)>;

    static constexpr const char* kOffTag = "off";
    static constexpr const char* kDefaultTag = "default";

    // The connected inputs of PulseAudio (monitors left out) or the cameras of this machine; empty
    // when the sound server does not answer.
    static std::vector<PickerDevice> systemDevices(PickerMedia media);
    // The tag of the two preferences' values.
    static QString selectionOf(bool isEnabled, const std::string& deviceID);

    // `userDefaults` outlives the choice. The device list is empty until the first refresh().
    InputDeviceChoice(PickerMedia media, UserDefaults& userDefaults, std::string isEnabledKey, std::string deviceIDKey,
                      QObject* parent = nullptr);
    ~InputDeviceChoice() override;

    PickerMedia media() const { return m_media; }
    const std::vector<PickerDevice>& devices() const { return m_devices; }

    QString selection() const;
    // Writes the flag (on unless "off"), then the identifier unless the tag is "off" or "default".
    void select(const QString& tag);

    // Reads the devices again.
    void refresh();
    // Where the devices come from (systemDevices by default); tests hand in their own list.
    void setDiscovery(Discovery discovery);

    // Device changes come from `settings`' device watcher (none: devices are read on refresh only);
    // `settings` outlives the choice.
    void followDeviceChanges(const CaptureSettings* settings) { m_deviceChanges = settings; }
    // Reads the devices now and, while on, again at each change the watcher reports.
    void setFollowing(bool following);

signals:
    void changed();

private:
    PickerMedia m_media;
    UserDefaults& m_userDefaults;
    std::string m_isEnabledKey;
    std::string m_deviceIDKey;
    Discovery m_discovery;
    std::vector<PickerDevice> m_devices;
    const CaptureSettings* m_deviceChanges = nullptr;
    QMetaObject::Connection m_hotPlug;
};

}  // namespace vorlane
