#include "Views/MenuBar/DevicePicker.h"

#include "App/State/CaptureSettings.h"
#include "App/CaptureFlow/DeviceWatcher.h"
#include "Platform/Camera/CameraDevices.h"
#include "Platform/Camera/SyntheticCamera.h"
#include "Platform/UserDefaults.h"
#include "support/TemporaryFolder.h"
#include "support/WidgetApplication.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vorlane;

namespace {

constexpr const char* kOn = "isMicrophoneEnabled";
constexpr const char* kID = "selectedMicrophoneDeviceID";

struct Fixture {
    // The application comes before the picker, a widget.
    bool application = (testsupport::widgetApplication(), true);
    TemporaryFolder folder;
    UserDefaults defaults{folder.path() / "defaults.conf"};
    std::vector<PickerDevice> connected{{"usb-mic", "USB Mic"}, {"alsa_input.pci", "Built-in Audio"}};
    DevicePicker picker{QStringLiteral("Microphone"), std::make_unique<InputDeviceChoice>(PickerMedia::audio, defaults, kOn, kID)};

    Fixture() {
        picker.choice().setDiscovery([this](PickerMedia) { return connected; });
        picker.refresh();
    }
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < picker.count(); ++i) out << picker.itemText(i) + "=" + picker.itemData(i).toString();
        return out;
    }
    QString shown() const { return picker.currentIndex() < 0 ? QString() : picker.currentData().toString(); }
};

}  // namespace

TEST(DevicePicker, SelectionReadsBothPreferences) {
    const struct {
        std::optional<bool> on;
        std::optional<std::string> id;
        QString selection;
    } cases[] = {
        {std::nullopt, std::nullopt, "off"},   // fresh preferences
        {false, "usb-mic", "off"},
        {true, std::nullopt, "default"},
        {true, "", "default"},
        {true, "usb-mic", "usb-mic"},
    };
    for (const auto& c : cases) {
        Fixture f;
        if (c.on) f.defaults.setBoolean(kOn, *c.on);
        if (c.id) f.defaults.setString(kID, *c.id);
        EXPECT_EQ(f.picker.selection(), c.selection);
        EXPECT_EQ(f.shown(), c.selection) << "the pop-up shows what the preferences hold";
        EXPECT_EQ(f.rows().contains("Default=default"), c.selection == "default") << c.selection.toStdString();
    }
}

TEST(DevicePicker, RowsFollowTheChoices) {
    Fixture f;
    EXPECT_EQ(f.rows(), (QStringList{"Off=off", "USB Mic=usb-mic", "Built-in Audio=alsa_input.pci"}));

    f.picker.setSelection("default");
    EXPECT_EQ(f.defaults.boolean(kOn), true);
    EXPECT_FALSE(f.defaults.contains(kID)) << "Default changes only the flag";
    EXPECT_EQ(f.rows(), (QStringList{"Off=off", "Default=default", "USB Mic=usb-mic", "Built-in Audio=alsa_input.pci"}));

    // Choosing a row the way the user does (the pop-up's activation).
    f.picker.setCurrentIndex(3);
    emit f.picker.activated(3);
    EXPECT_EQ(f.defaults.string(kID), "alsa_input.pci");
    EXPECT_EQ(f.rows(), (QStringList{"Off=off", "USB Mic=usb-mic", "Built-in Audio=alsa_input.pci"}));
    EXPECT_EQ(f.shown(), "alsa_input.pci");

    f.picker.setSelection("off");
    EXPECT_EQ(f.defaults.boolean(kOn), false);
    EXPECT_EQ(f.defaults.string(kID), "alsa_input.pci") << "Off keeps the device";
    f.picker.setSelection("alsa_input.pci");
    EXPECT_EQ(f.defaults.boolean(kOn), true);
    EXPECT_EQ(f.shown(), "alsa_input.pci");
}

TEST(DevicePicker, AStoredDeviceThatIsNotConnectedHasNoRowAndStays) {
    Fixture f;
    f.defaults.setBoolean(kOn, true);
    f.defaults.setString(kID, "gone-mic");
    EXPECT_EQ(f.rows(), (QStringList{"Off=off", "USB Mic=usb-mic", "Built-in Audio=alsa_input.pci"}));
    EXPECT_EQ(f.picker.currentIndex(), -1) << "no row is shown as chosen";
    f.picker.refresh();
    EXPECT_EQ(f.defaults.string(kID), "gone-mic");
    EXPECT_EQ(f.picker.selection(), "gone-mic");

    // When it comes back it is chosen again.
    f.connected.push_back({"gone-mic", "Headset"});
    f.picker.refresh();
    EXPECT_EQ(f.shown(), "gone-mic");
}

TEST(DevicePicker, AWriteElsewhereReachesTheRows) {
    Fixture f;
    UserDefaults& defaults = f.defaults;
    defaults.setBoolean(kOn, true);   // e.g. the toolbar's microphone menu
    EXPECT_EQ(f.shown(), "default");
    defaults.setString(kID, "usb-mic");
    EXPECT_EQ(f.shown(), "usb-mic");
    EXPECT_FALSE(f.rows().contains("Default=default"));
}

TEST(DevicePicker, CamerasPluggedWhileShownAppearAndLeave) {
    testsupport::widgetApplication();
    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.conf");
    DevicePicker picker(QStringLiteral("Camera"),
                        std::make_unique<InputDeviceChoice>(PickerMedia::video, defaults, "isWebcamEnabled", "selectedWebcamDeviceID"));
    // The device changes come from the watcher the capture settings were given.
    DeviceWatcher watcher;
    CaptureSettings::Sources sources;
    sources.deviceWatcher = [&watcher]() -> DeviceWatcher& { return watcher; };
    CaptureSettings settings(defaults, std::move(sources));
    picker.choice().followDeviceChanges(&settings);
    const auto hasRow = [&](const QString& id) { return picker.findData(id) >= 0; };
    SyntheticCameraOptions options;
    options.name = "Picker Plug Camera";
    const std::string id = "synthetic:Picker Plug Camera";

    CameraDevices::addSyntheticCamera(options);
    EXPECT_FALSE(hasRow(QString::fromStdString(id))) << "not shown yet: the list is filled on show";
    picker.show();
    EXPECT_TRUE(hasRow(QString::fromStdString(id)));

    CameraDevices::removeSyntheticCamera(id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hasRow(QString::fromStdString(id)); }, 3000)) << "unplugging updates the open list";
    CameraDevices::addSyntheticCamera(options);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasRow(QString::fromStdString(id)); }, 3000));

    picker.hide();
    CameraDevices::removeSyntheticCamera(id);
    QTest::qWait(300);
    EXPECT_TRUE(hasRow(QString::fromStdString(id))) << "a hidden picker does not watch";
}
