#include "Views/Recording/ToolbarInputTiles.h"

#include "App/CaptureFlow/CaptureChoices.h"
#include "App/State/CaptureSettings.h"
#include "Platform/UserDefaults.h"
#include "Views/MenuBar/DevicePicker.h"
#include "support/TemporaryFolder.h"
#include "support/WidgetApplication.h"

#include <QMenu>
#include <gtest/gtest.h>

using namespace vorlane;
using Row = ToolbarMenuRow;
using Kind = ToolbarMenuRow::Kind;

namespace {

const std::vector<PickerDevice> kTwo{{"usb-mic", "USB Mic"}, {"built-in", "Built-in"}};

QStringList describe(const std::vector<Row>& rows) {
    QStringList out;
    for (const Row& r : rows)
        out << (r.kind == Kind::separator ? QStringLiteral("---")
                                          : (r.checked ? "✓" : "") + r.title + (r.kind == Kind::note ? " (note)" : ""));
    return out;
}

struct Tiles {
    TemporaryFolder folder;
    UserDefaults defaults{folder.path() / "defaults.conf"};
    CaptureSettings settings{defaults, {}};
    CaptureChoices choices{settings};   // where the tiles send their choices
    Tiles() { testsupport::widgetApplication(); }
    // Opens the tile's menu and chooses the row with this title, as a click would.
    void choose(ToolbarInputTile& tile, const QString& title) {
        auto menu = tile.makeMenu();
        for (QAction* a : menu->actions())
            if (a->text() == title) return a->trigger();
        ADD_FAILURE() << "no row " << title.toStdString();
    }
};

}  // namespace

TEST(ToolbarMenus, MicrophoneAndCameraChecks) {
    const struct {
        const char* name;
        bool camera;
        std::vector<PickerDevice> devices;
        bool on;
        std::string id;
        QStringList rows;
    } cases[] = {
        {"no microphone", false, {}, false, "", {"---", "✓Off"}},
        {"microphone on, nothing stored", false, kTwo, true, "", {"USB Mic", "Built-in", "---", "Off"}},
        {"microphone on a device", false, kTwo, true, "built-in", {"USB Mic", "✓Built-in", "---", "Off"}},
        {"microphone off keeps a device", false, kTwo, false, "built-in", {"USB Mic", "Built-in", "---", "✓Off"}},
        {"no camera", true, {}, true, "", {"Off", "---", "No camera connected (note)"}},
        {"camera on, nothing stored: all checked", true, kTwo, true, "", {"Off", "---", "✓USB Mic", "✓Built-in"}},
        {"camera on a device", true, kTwo, true, "usb-mic", {"Off", "---", "✓USB Mic", "Built-in"}},
        {"camera off: Off is never checked", true, kTwo, false, "", {"Off", "---", "USB Mic", "Built-in"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(c.camera ? ToolbarMenus::camera(c.devices, c.on, c.id) : ToolbarMenus::microphone(c.devices, c.on, c.id)),
                  c.rows)
            << c.name;
    EXPECT_EQ(describe(ToolbarMenus::frameRate(60)), (QStringList{"30 fps", "✓60 fps", "120 fps", "240 fps"}));
    EXPECT_EQ(describe(ToolbarMenus::frameRate(50)), (QStringList{"30 fps", "60 fps", "120 fps", "240 fps"}));
}

TEST(ToolbarInputTile, ChoicesWriteThePreferences) {
    Tiles t;
    ToolbarInputTile mic(ToolbarInputTile::Kind::microphone, t.choices);
    mic.setDiscovery([](bool audio) { return audio ? kTwo : std::vector<PickerDevice>{}; });
    EXPECT_EQ(mic.symbol(), "mic.slash") << "the microphone starts off";
    t.choose(mic, "Built-in");
    EXPECT_EQ(t.defaults.boolean(CaptureSettings::kMicrophoneEnabledKey), true);
    EXPECT_EQ(t.defaults.string(CaptureSettings::kMicrophoneDeviceKey), "built-in");
    EXPECT_EQ(mic.symbol(), "mic.fill");
    t.choose(mic, "Off");
    EXPECT_EQ(t.defaults.boolean(CaptureSettings::kMicrophoneEnabledKey), false);
    EXPECT_EQ(t.defaults.string(CaptureSettings::kMicrophoneDeviceKey), "built-in") << "Off keeps the device";
    // The list is read again just before the menu opens.
    EXPECT_EQ(mic.devices().size(), 2u);

    ToolbarInputTile camera(ToolbarInputTile::Kind::camera, t.choices);
    camera.setDiscovery([](bool) { return kTwo; });
    camera.refreshDevices();
    t.choose(camera, "USB Mic");
    EXPECT_EQ(t.defaults.string(CaptureSettings::kWebcamDeviceKey), "usb-mic");
    EXPECT_EQ(camera.symbol(), "video.fill");

    ToolbarInputTile system(ToolbarInputTile::Kind::systemAudio, t.choices);
    EXPECT_EQ(system.symbol(), "speaker.wave.2.fill") << "system audio starts on";
    EXPECT_EQ(system.makeMenu(), nullptr);
    system.click();
    EXPECT_EQ(t.defaults.boolean(CaptureSettings::kSystemAudioEnabledKey), false);
    EXPECT_EQ(system.toolTip(), "Enable System Audio");

    ToolbarInputTile rate(ToolbarInputTile::Kind::frameRate, t.choices);
    t.defaults.setInteger(CaptureSettings::kCaptureFrameRateKey, 50);
    EXPECT_EQ(rate.label(), "50 fps") << "a stored rate outside the menu is shown as it is";
    t.choose(rate, "120 fps");
    EXPECT_EQ(t.defaults.integer(CaptureSettings::kCaptureFrameRateKey), 120);
    EXPECT_EQ(rate.label(), "120 fps");
}
