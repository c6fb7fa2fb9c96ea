// The recording controls against the test desktop's sound server and the synthetic cameras: the
// device pickers and the toolbar's menus follow a PulseAudio source loaded and unloaded with pactl
// and a camera added and removed, and the set-up panel's meter follows a tone written into the pipe
// microphone of scripts/test-services.sh. They load modules into the shared sound server: serial.

#include "../Recording/RecordingFlowViews.h"

#include "App/CaptureFlow/CaptureChoices.h"
#include "App/State/CaptureSettings.h"
#include "App/CaptureFlow/DeviceWatcher.h"
#include "Platform/Camera/CameraDevices.h"
#include "Platform/Camera/SyntheticCamera.h"
#include "Platform/UserDefaults.h"
#include "support/FfmpegProgram.h"
#include "Views/MenuBar/DevicePicker.h"
#include "Views/Recording/ToolbarInputTiles.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <thread>

using namespace vorlane;
using namespace vorlane::testsupport;
using namespace std::chrono_literals;

namespace {

bool soundServerAnswers() { return std::getenv("VORLANE_TEST_MIC_FIFO") && std::system("pactl info >/dev/null 2>&1") == 0; }

// A module loaded for the test and unloaded when it ends (or earlier, by unload()).
struct LoadedModule {
    std::string index;
    explicit LoadedModule(const std::string& arguments) : index(commandOutput("pactl load-module " + arguments)) {
        while (!index.empty() && std::isspace(static_cast<unsigned char>(index.back()))) index.pop_back();
    }
    ~LoadedModule() { unload(); }
    void unload() {
        if (!index.empty()) std::system(("pactl unload-module " + index).c_str());
        index.clear();
    }
};

bool lists(const std::vector<PickerDevice>& devices, const std::string& id) {
    return std::any_of(devices.begin(), devices.end(), [&](const PickerDevice& d) { return d.uniqueID == id; });
}

// The titles of a menu's rows as shown ("---" for a separator, "✓ " before a checked row).
std::vector<std::string> rowsOf(QMenu& menu) {
    std::vector<std::string> rows;
    for (QAction* a : menu.actions())
        rows.push_back(a->isSeparator() ? "---" : (a->isChecked() ? "✓ " : "") + a->text().toStdString());
    return rows;
}

bool hasRow(QMenu& menu, const std::string& row) {
    const auto rows = rowsOf(menu);
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

std::string joined(const std::vector<std::string>& rows) {
    std::string text;
    for (const auto& r : rows) text += r + " | ";
    return text;
}

// Writes a 1 kHz sine of `amplitude` (full scale 1) into the pipe microphone in real time while it
// lives, in 10 ms blocks.
class PipeTone {
public:
    explicit PipeTone(double amplitude) : m_amplitude(amplitude) {
        m_fd = ::open(std::getenv("VORLANE_TEST_MIC_FIFO"), O_WRONLY);
        m_thread = std::thread([this] { run(); });
    }
    ~PipeTone() {
        m_stop = true;
        m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    bool opened() const { return m_fd >= 0; }
    void setAmplitude(double amplitude) { m_amplitude = amplitude; }

private:
    void run() {
        constexpr int rate = 48000, block = 480;
        int16_t samples[block];
        int64_t written = 0;
        const auto start = std::chrono::steady_clock::now();
        while (!m_stop && m_fd >= 0) {
            const double a = m_amplitude;
            for (int i = 0; i < block; ++i)
                samples[i] = int16_t(std::lround(32767 * a * std::sin(2 * M_PI * 1000 * double(written + i) / rate)));
            if (::write(m_fd, samples, sizeof samples) != ssize_t(sizeof samples)) return;
            written += block;
            std::this_thread::sleep_until(start + std::chrono::microseconds(written * 1000000 / rate) - 20ms);
        }
    }
    std::atomic<double> m_amplitude;
    std::atomic<bool> m_stop{false};
    int m_fd = -1;
    std::thread m_thread;
};

// Capture settings whose device changes come from `watcher`.
CaptureSettings::Sources watching(DeviceWatcher& watcher) {
    CaptureSettings::Sources sources;
    sources.deviceWatcher = [&watcher]() -> DeviceWatcher& { return watcher; };
    return sources;
}

// The amplitude of a sine the meter reads as `level` (its scale: 0 at −50 dB, 1 at full scale).
double amplitudeFor(double level) { return std::pow(10.0, (level * 50 - 50) / 20); }

}  // namespace

// A source loaded with pactl (a null sink and a remapped source on its monitor, as a plugged-in
// microphone appears) shows in the shown picker and the microphone tile without reopening them, and
// goes when unloaded; a stored choice of it keeps its value without a row.
TEST(RecordingControlsDevices, MicrophoneListsFollowAPulseAudioSourceLoadedAndUnloaded) {
    if (!soundServerAnswers()) GTEST_SKIP() << "needs the test desktop's sound server (scripts/test-services.sh)";
    apptest::application();
    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.conf");
    DeviceWatcher watcher;
    CaptureSettings settings(defaults, watching(watcher));
    DevicePicker picker(QStringLiteral("Microphone"),
                        std::make_unique<InputDeviceChoice>(PickerMedia::audio, defaults, CaptureSettings::kMicrophoneEnabledKey,
                                                            CaptureSettings::kMicrophoneDeviceKey));
    picker.choice().followDeviceChanges(&settings);
    CaptureChoices choices(settings);
    ToolbarInputTile tile(ToolbarInputTile::Kind::microphone, choices);
    picker.show();
    tile.show();
    apptest::drainEvents();
    const std::string id = "vorlane_plugged_mic";
    ASSERT_FALSE(lists(picker.devices(), id));

    auto sink = std::make_unique<LoadedModule>("module-null-sink sink_name=vorlane_plug sink_properties=device.description=Plug");
    auto source = std::make_unique<LoadedModule>("module-remap-source source_name=" + id +
                                                 " master=vorlane_plug.monitor source_properties=device.description=Plugged_Mic");
    ASSERT_FALSE(sink->index.empty() || source->index.empty()) << "pactl load-module failed";
    ASSERT_TRUE(apptest::runUntil([&] { return lists(picker.devices(), id) && lists(tile.devices(), id); }, 5s))
        << "the shown picker and tile read the devices again on the sound server's event";
    EXPECT_FALSE(lists(picker.devices(), "vorlane_plug.monitor")) << "monitors are no microphones";
    EXPECT_GE(picker.findData(QString::fromStdString(id)), 0) << "a row for the new microphone";
    std::unique_ptr<QMenu> menu = tile.makeMenu();
    EXPECT_TRUE(hasRow(*menu, "Plugged_Mic")) << joined(rowsOf(*menu));

    picker.setSelection(QString::fromStdString(id));
    EXPECT_EQ(defaults.string(CaptureSettings::kMicrophoneDeviceKey).value_or(""), id);
    EXPECT_TRUE(hasRow(*tile.makeMenu(), "✓ Plugged_Mic"));

    source->unload();
    sink->unload();
    ASSERT_TRUE(apptest::runUntil([&] { return !lists(picker.devices(), id) && !lists(tile.devices(), id); }, 5s))
        << "the unplugged microphone leaves both lists";
    EXPECT_EQ(picker.findData(QString::fromStdString(id)), -1);
    EXPECT_EQ(defaults.string(CaptureSettings::kMicrophoneDeviceKey).value_or(""), id) << "the stored choice is kept";
    EXPECT_EQ(defaults.boolean(CaptureSettings::kMicrophoneEnabledKey), true);
    menu = tile.makeMenu();
    EXPECT_FALSE(hasRow(*menu, "Plugged_Mic")) << joined(rowsOf(*menu));
    EXPECT_TRUE(hasRow(*menu, "Off")) << "on with a device that is gone: nothing is checked";
    EXPECT_FALSE(hasRow(*menu, "✓ Off"));
}

// A synthetic camera added and removed while the camera tile and picker are shown.
TEST(RecordingControlsDevices, CameraMenuFollowsACameraAddedAndRemoved) {
    apptest::application();
    TemporaryFolder folder;
    UserDefaults defaults(folder.path() / "defaults.conf");
    defaults.setBoolean(CaptureSettings::kWebcamEnabledKey, true);
    DeviceWatcher watcher;
    CaptureSettings settings(defaults, watching(watcher));
    CaptureChoices choices(settings);
    ToolbarInputTile tile(ToolbarInputTile::Kind::camera, choices);
    DevicePicker picker(QStringLiteral("Camera"),
                        std::make_unique<InputDeviceChoice>(PickerMedia::video, defaults, CaptureSettings::kWebcamEnabledKey,
                                                            CaptureSettings::kWebcamDeviceKey));
    picker.choice().followDeviceChanges(&settings);
    tile.show();
    picker.show();
    apptest::drainEvents();
    const auto before = tile.devices();

    SyntheticCameraOptions options;
    options.name = "Plugged Camera";
    const CameraDeviceInfo camera = CameraDevices::addSyntheticCamera(options);
    ASSERT_TRUE(apptest::runUntil([&] { return lists(tile.devices(), camera.uniqueID) && lists(picker.devices(), camera.uniqueID); }, 5s));
    std::unique_ptr<QMenu> menu = tile.makeMenu();
    EXPECT_TRUE(hasRow(*menu, "✓ Plugged Camera")) << "on with no stored camera: every camera checked; " << joined(rowsOf(*menu));
    EXPECT_FALSE(hasRow(*menu, "No camera connected"));

    CameraDevices::removeSyntheticCamera(camera.uniqueID);
    ASSERT_TRUE(apptest::runUntil([&] { return !lists(tile.devices(), camera.uniqueID) && !lists(picker.devices(), camera.uniqueID); }, 5s));
    menu = tile.makeMenu();
    EXPECT_FALSE(hasRow(*menu, "✓ Plugged Camera"));
    if (before.empty()) {
        EXPECT_EQ(rowsOf(*menu), (std::vector<std::string>{"Off", "---", "No camera connected"}));
    }
}

// The set-up panel's meter on the pipe microphone: silence reads 0, a tone the meter reads as 0.01
// is green with "No sound yet…", a middle one green with "Speak to check…", 0.95 red.
TEST(RecordingControlsDevices, SetupMeterFollowsAToneInThePipeMicrophone) {
    if (!soundServerAnswers()) GTEST_SKIP() << "needs the test desktop's sound server (scripts/test-services.sh)";
    std::string pipe;
    for (const PickerDevice& d : InputDeviceChoice::systemDevices(PickerMedia::audio))
        if (d.uniqueID.find("pipemic") != std::string::npos) pipe = d.uniqueID;
    ASSERT_FALSE(pipe.empty()) << "the pipe microphone is listed";

    RecordingFlowViews h(true);
    h.app.microphones[pipe] = AudioInputDevice{pipe, "pipe", 1, 48000};
    h.app->capture().setMicrophoneEnabled(true);
    h.app->capture().setSelectedMicrophoneDeviceID(pipe);
    PipeTone tone(0);
    ASSERT_TRUE(tone.opened());
    h.open();
    RecordingSetupPanel* panel = h.setupPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->showsMeter());
    auto* bar = panel->findChild<QProgressBar*>(QStringLiteral("microphoneLevel"));
    auto* text = panel->findChild<QLabel*>(QStringLiteral("microphoneLevelText"));
    ASSERT_TRUE(bar && text);
    MicrophoneLevelMonitor& meter = h.flow()->microphoneMeter();
    ASSERT_TRUE(apptest::runUntil([&] { return meter.isMetering(); }, 3s));

    const QColor green(0x34, 0xC7, 0x59), red(0xFF, 0x3B, 0x30);
    const struct {
        const char* name;
        double level;
        bool red;
        const char* text;
    } cases[] = {
        {"meter-silence", 0, false, "No sound yet. Say something to test it."},
        {"meter-0.01", 0.01, false, "No sound yet. Say something to test it."},
        {"meter-0.5", 0.5, false, "Speak to check your level."},
        {"meter-0.95", 0.95, true, "Speak to check your level."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tone.setAmplitude(c.level > 0 ? amplitudeFor(c.level) : 0);
        // The sound server's first read after an idle source can take a few seconds.
        const bool reached = apptest::runUntil([&] { return std::abs(meter.level() - c.level) < 0.015; }, 8s);
        EXPECT_TRUE(reached) << "meter at " << meter.level();
        apptest::runUntil([] { return false; }, 300ms);
        const QImage image = RecordingFlowViews::shot(*panel, c.name);
        EXPECT_EQ(text->text().toStdString(), c.text);
        const QRect meterRect = rectIn(*bar, *panel);
        const int greens = countNear(image, green, meterRect, 40), reds = countNear(image, red, meterRect, 40);
        const int full = meterRect.width() * meterRect.height();
        if (c.red) {
            EXPECT_GT(reds, full * 8 / 10) << "red fills the bar";
            EXPECT_EQ(greens, 0);
        } else {
            EXPECT_EQ(reds, 0);
            EXPECT_NEAR(double(greens) / full, c.level, 0.08) << "green to the level";
        }
    }
}
