// Takes of a headless Wayland desktop (sway, PipeWire, the ScreenCast portal), run inside it by
// tests/support/wayland/wayland-session.sh: the picture comes through the real portal and PipeWire
// and is written by the same recording manager as on X11.

#include "Platform/DisplaySession.h"
#include "Platform/Wayland/ScreenCastPortal.h"
#include "Platform/Wayland/ScreenCastTokenStore.h"
#include "Platform/Wayland/WaylandCaptureError.h"
#include "Platform/Capture/CapturedFrame.h"
#include "Platform/Media/ImportedVideoInfo.h"
#include "Platform/UserDefaults.h"
#include "Project/CoroutineTestSupport.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/ProjectCreator.h"
#include "Project/Managers/ProjectManager.h"
#include "Project/Managers/RecordedTakeLoader.h"
#include "Render/Export/ExportEngine.h"
#include "Take/Capture/RecordingCoordinator.h"
#include "Take/Capture/ScreenCaptureManager.h"
#include "Take/Capture/TakeSources.h"
#include "ViewModels/EditorFakes.h"
#include "ViewModels/EditorViewModel.h"
#include "support/DesktopSession.h"
#include "support/EditorModelAccess.h"
#include "support/TakePackaging.h"
#include "Take/Capture/Devices/QtTestApp.h"
#include "support/TemporaryFolder.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace vorlane {
namespace {

using namespace std::chrono_literals;
using endtoend::frameTimes;
using endtoend::run;

void paintDesktop(const char* colour) {
    run(std::string("swaymsg output HEADLESS-1 bg '") + colour + "' solid_color");
}

// The colour at a point of every frame, as 'r', 'g', 'b' or '?'. Not the middle: there the portal
// draws the pointer into the picture. By default a third of the way into a 1280×720 frame.
std::string coloursAt(const std::filesystem::path& movie, int x = 426, int y = 240) {
    const std::string crop = "crop=4:4:" + std::to_string(x - 2) + ":" + std::to_string(y - 2);
    const std::string raw = run("ffmpeg -v error -i '" + movie.string() + "' -vsync passthrough -vf " + crop +
                                ",scale=1:1 -f rawvideo -pix_fmt rgb24 -");
    std::string colours;
    for (std::size_t i = 0; i + 3 <= raw.size(); i += 3) {
        const int r = uint8_t(raw[i]), g = uint8_t(raw[i + 1]), b = uint8_t(raw[i + 2]);
        colours += r > 200 && g < 60 && b < 60 ? 'r' : g > 200 && r < 60 && b < 60 ? 'g' : b > 200 && r < 60 && g < 60 ? 'b'
                 : r > 200 && g > 200 && b > 200 ? 'w' : '?';
    }
    return colours;
}

// The same colour in a row counts once: "rrrgggb" -> "rgb".
std::string runsOf(const std::string& colours) {
    std::string runs;
    for (char c : colours)
        if (runs.empty() || runs.back() != c) runs += c;
    return runs;
}

// The host time and colour (at a third of the way in, as coloursAt() reads it) of every frame the
// capture handed to the writer.
struct FrameLog final : ScreenCaptureDelegate {
    void captureManagerDidOutputVideoFrame(ScreenCaptureManager&, const CapturedFrame& frame) override {
        const uint8_t* bgra = frame.pixels + std::size_t(frame.height / 3) * frame.bytesPerRow + std::size_t(frame.width / 3) * 4;
        const int r = bgra[2], g = bgra[1], b = bgra[0];
        std::lock_guard lock(mutex);
        arrived.push_back(frame.hostTime.nanoseconds);
        colours += r > 200 && g < 60 && b < 60 ? 'r' : g > 200 && r < 60 && b < 60 ? 'g' : b > 200 && r < 60 && g < 60 ? 'b' : '?';
        changed.notify_all();
    }
    void captureManagerDidStopWithError(ScreenCaptureManager&, std::exception_ptr) override {}
    std::vector<int64_t> times() {
        std::lock_guard lock(mutex);
        return arrived;
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return arrived.size();
    }
    // Whether a frame of that colour came within `limit`.
    bool waitFor(char colour, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return !colours.empty() && colours.back() == colour; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int64_t> arrived;
    std::string colours;
};

struct WaylandTake : testing::Test {
    void SetUp() override {
        testsupport::qtApp();
        if (currentDisplaySession() != DisplaySession::wayland) GTEST_SKIP() << "needs tests/support/wayland/wayland-session.sh";
    }
    CaptureConfiguration configuration() const {
        auto c = CaptureConfiguration::forTarget(target, 1, 60, {});
        c.capturesAudio = false;   // the picture alone is judged here
        return c;
    }
    TemporaryFolder folder;
    CaptureTarget target = CaptureTarget::display({});
};

TEST_F(WaylandTake, TheDesktopIsRecordedThroughThePortalChangeForChangeAndIdleWritesNothing) {
    const auto availability = ScreenCastPortal::probe();
    ASSERT_TRUE(availability.canRecord()) << availability.problem;
    paintDesktop("#ff0000");
    std::this_thread::sleep_for(500ms);

    RecordingClock clock;
    ScreenCaptureManager capture;
    FrameLog delegate;
    capture.delegate = &delegate;
    std::vector<std::string> warnings;
    capture.onInputWarning = [&](const std::string& w) { warnings.push_back(w); };
    const auto file = folder.path() / "take.mov";
    capture.startRecording(target, configuration(), file, clock);
    // This portal offers the pointer only drawn into the frames: the take says so.
    EXPECT_EQ((availability.cursorModes & ScreenCastPortal::metadata) != 0, capture.hasCursorMetadata());
    EXPECT_THROW(capture.startRecording(target, configuration(), folder.path() / "second.mov", clock), CaptureError);
    // The picture as it is comes at once, even from a screen that does not change.
    ASSERT_TRUE(delegate.waitFor('r', 5s));
    // Each colour the desktop is painted, then a second without change: no frame in it.
    std::vector<HostTime> asked;
    for (auto [colour, name] : {std::pair{'g', "#00ff00"}, std::pair{'b', "#0000ff"}}) {
        asked.push_back(HostTime::now());
        paintDesktop(name);
        ASSERT_TRUE(delegate.waitFor(colour, 10s)) << "no frame showed " << name;
        std::this_thread::sleep_for(300ms);   // the last of the change
        const std::size_t before = delegate.count();
        std::this_thread::sleep_for(1000ms);
        EXPECT_EQ(delegate.count(), before) << "frames of an idle screen";
    }
    const auto result = capture.stopRecording();
    ASSERT_TRUE(result && result->videoURL);
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    EXPECT_EQ(endtoend::probe(file, "v:0", "width"), "1280");
    EXPECT_EQ(endtoend::probe(file, "v:0", "height"), "720");
    const auto times = frameTimes(file);
    const std::string colours = coloursAt(file);
    ASSERT_EQ(colours.size(), times.size());
    // What the desktop showed, in order; each change a frame or a few, the idle seconds none (a
    // steady 60 frames a second would be some 240 frames). Between two backgrounds sway shows its
    // own for a moment ('?'): the old background client has gone before the new one has drawn.
    std::string shown = colours;
    std::erase(shown, '?');
    EXPECT_EQ(runsOf(shown), "rgb") << colours;
    EXPECT_LE(std::count(colours.begin(), colours.end(), '?'), 4) << colours;
    EXPECT_GE(times.size(), 3u);
    EXPECT_LE(times.size(), 30u) << colours;
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.front(), 0);
    // The file holds every frame the capture handed on (and the last once more at the stop), each at
    // the time it came from the desktop on the take's clock, within a frame; no colour comes before
    // it was asked for.
    const std::vector<int64_t> arrived = delegate.times();
    EXPECT_EQ(colours.substr(0, arrived.size()), delegate.colours);
    ASSERT_EQ(arrived.size() + 1, times.size());
    for (std::size_t i = 0; i < arrived.size(); ++i)
        EXPECT_NEAR(times[i], double(arrived[i] - arrived.front()) / 1e9, 1.0 / 60) << "frame " << i;
    EXPECT_GE(times[colours.find('g')], double(asked[0].nanoseconds - arrived.front()) / 1e9);
    EXPECT_GE(times[colours.find('b')], double(asked[1].nanoseconds - arrived.front()) / 1e9);
    EXPECT_EQ(capture.admissionCounters().written, int64_t(arrived.size()));
}

// The take's sources as the program makes them: the event recorder follows the stream's pointer
// where the portal sends it as metadata; where the portal draws it into the frames (this desktop's
// xdg-desktop-portal-wlr), the take has no pointer path and says so.
TEST_F(WaylandTake, TheTakeSaysWhetherThePointerPathWasRecorded) {
    const auto availability = ScreenCastPortal::probe();
    ASSERT_TRUE(availability.canRecord()) << availability.problem;
    const bool metadata = (availability.cursorModes & ScreenCastPortal::metadata) != 0;
    TakeSources sources = TakeSources::desktop();
    auto events = sources.makeEventRecorder();
    auto capture = sources.makeScreenCapture();
    auto clock = std::make_shared<RecordingClock>();
    events->start({{0, 0}, {1280, 720}}, 1, 60, clock);
    QCoro::waitFor(capture->start(target, configuration(), folder.path() / "take.mov", clock));
    paintDesktop("#00ff00");
    std::this_thread::sleep_for(1500ms);
    const MouseRecording recording = events->stop();
    const auto result = QCoro::waitFor(capture->stop());
    ASSERT_TRUE(result && result->videoURL);
    EXPECT_EQ(recording.pointerPathRecorded, metadata);
    if (!metadata) {
        EXPECT_TRUE(recording.positions.empty());
        EXPECT_TRUE(recording.clicks.empty());
    }
}

// The whole way of a take on Wayland as the program goes it: the recording coordinator with the
// microphone and the desktop's sound, the project package, the editor, the export; judged by the
// ffmpeg tools.
TEST_F(WaylandTake, ATakeWithSoundOpensInTheEditorAndExports) {
    endtoend::PipeMicrophone microphone;
    ASSERT_TRUE(microphone.isAvailable()) << "the desktop's pipe microphone";
    paintDesktop("#ff0000");
    std::this_thread::sleep_for(300ms);
    RecordingCoordinator coordinator;
    const auto started = testsupport::runTask(coordinator.startRecording(
        target, {}, 30, true, true, AudioInputDevice{"pipemic", "pipemic", 1, 48000}, false, std::nullopt));
    ASSERT_FALSE(started.error) << "the take did not start";
    EXPECT_TRUE(coordinator.records(RecordingToggle::microphone));
    QTest::qWait(800);
    const HostTime beep = microphone.beep();
    paintDesktop("#00ff00");
    QTest::qWait(1200);
    paintDesktop("#0000ff");
    QTest::qWait(1000);
    const auto stopped = testsupport::runTask(coordinator.stopRecording());
    ASSERT_TRUE(stopped.value && *stopped.value && (*stopped.value)->videoURL) << "the take left no screen video";
    const FinishedTake& take = **stopped.value;
    ASSERT_TRUE(take.mouseRecording);
    ASSERT_TRUE(take.micAudioURL);
    const MouseRecording& input = *take.mouseRecording;
    const double takeSeconds = input.recordingDuration;
    const auto clock = coordinator.clock();
    const double beepAt = double(clock->recordedTimeNs(beep).value_or(-1)) / 1e9;

    // The microphone's tone is in its file at the time it was played.
    const auto micOnsets = endtoend::soundOnsets(*take.micAudioURL, 0.1);
    ASSERT_EQ(micOnsets.size(), 1u);
    EXPECT_NEAR(micOnsets[0], beepAt, 1.0 / 30);

    // The package and the project, as the program makes them after a take.
    CaptureMeta captureMeta{0, {{0, 0}, {1280, 720}}, 1};
    const TakePackageRequest request = testsupport::packageRequestOf(take, captureMeta);
    const PackageInfo package = PackageManager::shared().createPackageV4(request);
    const VorlaneProject project = ProjectCreator::projectFromTake(
        package, probeImportedVideo(package.videoURL), captureMeta, RenderSettings::forNewRecording(ProjectVideoFormat::studio, true));
    UserDefaults defaults(folder.path() / "defaults.conf");
    ProjectManager projects(defaults, PackageManager::shared());
    ASSERT_TRUE(testsupport::runTask(projects.save(project, package.packageURL)).value);

    // The editor opens it.
    const auto opened = testsupport::runTask(projects.load(package.packageURL));
    ASSERT_TRUE(opened.value);
    ProjectManagerSaving saving(projects);
    BackgroundDraftStore drafts{ProjectRecoveryStore(folder.path() / "Recovery", PackageManager::shared())};
    testsupport::RecordingPreview preview;
    EditorFeatures features;
    EditorViewModel editor(*opened.value, std::nullopt,
                           EditorViewModel::Services{preview, saving, drafts, nullptr, features});
    bool setUp = false;
    testsupport::editorModel(editor).setup(true, [&] { setUp = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return setUp; }, 60000));
    EXPECT_FALSE(testsupport::editorModel(editor).errorMessage()) << *testsupport::editorModel(editor).errorMessage();

    // The export: as long as the take, the desktop's colours in their order, the tone in its place.
    const VorlaneProject edited = testsupport::editorModel(editor).project();
    ExportEngine engine([](std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); });
    std::optional<ExportEngine::Result> exported;
    const auto movie = folder.path() / "Wayland.mp4";
    engine.exportVideo(edited, movie, [&](ExportEngine::Result r) { exported = std::move(r); }, RecordedTakeLoader::load(edited));
    ASSERT_TRUE(QTest::qWaitFor([&] { return exported.has_value(); }, 120000));
    ASSERT_TRUE(exported->destination()) << "the export failed";
    EXPECT_EQ(endtoend::probe(movie, "v:0", "codec_name"), "h264");
    EXPECT_EQ(endtoend::probe(movie, "a:0", "codec_name"), "aac");
    EXPECT_NEAR(std::stod(endtoend::probe(movie, "v:0", "duration")), takeSeconds, 0.1);
    const int width = std::stoi(endtoend::probe(movie, "v:0", "width")), height = std::stoi(endtoend::probe(movie, "v:0", "height"));
    const std::string colours = coloursAt(movie, width / 3, height / 3);
    std::string shown = colours;
    std::erase(shown, '?');
    EXPECT_EQ(runsOf(shown), "rgb") << colours;
    const auto exportedOnsets = endtoend::soundOnsets(movie, 0.05);
    ASSERT_EQ(exportedOnsets.size(), 1u);
    EXPECT_NEAR(exportedOnsets[0], beepAt, 1.0 / 30);
}

// A region take: the desktop shares the whole display, the take keeps the region. The background is
// four colours meeting at (320, 180), inside the region and away from the middle, where the
// portal draws the pointer.
TEST_F(WaylandTake, ARegionIsCutOutOfTheSharedDisplay) {
    const auto picture = folder.path() / "quarters.png";
    run("ffmpeg -v error -f lavfi -i color=red:s=1280x720 -vf \"drawbox=x=320:y=0:w=960:h=180:c=lime:t=fill,"
        "drawbox=x=0:y=180:w=320:h=540:c=blue:t=fill,drawbox=x=320:y=180:w=960:h=540:c=white:t=fill\" -frames:v 1 '" +
        picture.string() + "'");
    run("swaymsg output HEADLESS-1 bg '" + picture.string() + "' stretch");
    std::this_thread::sleep_for(500ms);

    const CaptureTarget region = CaptureTarget::region({{220, 130}, {201, 100}}, {1, 1280, 720});
    auto c = CaptureConfiguration::forTarget(region, 1, 60, {});
    c.capturesAudio = false;
    RecordingClock clock;
    ScreenCaptureManager capture;
    FrameLog delegate;
    capture.delegate = &delegate;
    const auto file = folder.path() / "region.mov";
    capture.startRecording(region, c, file, clock);
    // The portal sends a picture when the screen changes, not always one at the start: draw the
    // background again until one comes (its drawing may pass through an empty screen first, so
    // the colours below are read from the last picture).
    bool framed = false;
    for (int attempt = 0; attempt < 4 && !framed; ++attempt) {
        if (attempt > 0) run("swaymsg output HEADLESS-1 bg '" + picture.string() + "' stretch");
        framed = QTest::qWaitFor([&] { return delegate.count() > 0; }, 2500);
    }
    ASSERT_TRUE(framed) << "no picture from the portal";
    std::this_thread::sleep_for(500ms);
    const auto result = capture.stopRecording();
    ASSERT_TRUE(result && result->videoURL);

    // 201 points wide is cut to an even 200 pixels; the colours meet 100 and 50 pixels in.
    EXPECT_EQ(endtoend::probe(file, "v:0", "width"), "200");
    EXPECT_EQ(endtoend::probe(file, "v:0", "height"), "100");
    const std::vector<std::tuple<int, int, char>> probes = {
        {90, 40, 'r'}, {110, 40, 'g'}, {90, 60, 'b'}, {110, 60, 'w'}, {4, 4, 'r'}, {196, 96, 'w'}};
    for (const auto& [x, y, colour] : probes) {
        const std::string colours = coloursAt(file, x, y);
        ASSERT_FALSE(colours.empty());
        EXPECT_EQ(colours.back(), colour) << "at " << x << ", " << y << ": " << colours;
    }

    // A region off the shared picture is refused before anything is written.
    const CaptureTarget outside = CaptureTarget::region({{1300, 0}, {100, 100}}, {1, 1280, 720});
    EXPECT_THROW(capture.startRecording(outside, CaptureConfiguration::forTarget(outside, 1, 60, {}),
                                        folder.path() / "outside.mov", clock),
                 CaptureError);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "outside.mov"));
}

TEST_F(WaylandTake, TheChoiceIsKeptForTheNextTake) {
    const auto availability = ScreenCastPortal::probe();
    if (availability.version < 4) GTEST_SKIP() << "this portal keeps no choices (version " << availability.version << ")";
    const ScreenCastTokenStore tokens;
    tokens.save("");
    RecordingClock clock;
    {
        ScreenCaptureManager capture;
        capture.startRecording(target, configuration(), folder.path() / "first.mov", clock);
        std::this_thread::sleep_for(300ms);
        capture.stopRecording();
    }
    const auto kept = tokens.load();
    ASSERT_TRUE(kept) << "no restore token kept at " << tokens.file();
    // The next take hands the token back and records as well.
    RecordingClock second;
    ScreenCaptureManager capture;
    capture.startRecording(target, configuration(), folder.path() / "again.mov", second);
    paintDesktop("#00ff00");
    std::this_thread::sleep_for(500ms);
    const auto result = capture.stopRecording();
    ASSERT_TRUE(result && result->videoURL);
    EXPECT_FALSE(frameTimes(*result->videoURL).empty());
}

TEST_F(WaylandTake, WithoutAPortalTheTakeFailsWithWhatToDoInsteadOfRecordingBlack) {
    // A session bus of its own that starts no services: the portal is missing.
    const auto config = folder.path() / "bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:tmpdir=" << folder.path().string()
                          << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    endtoend::Program bus({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address"});
    const std::string address = bus.readLine().value_or("");
    ASSERT_FALSE(address.empty());
    // Qt's session bus connection is made once per process: use a process of its own.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string output =
        run("DBUS_SESSION_BUS_ADDRESS='" + address + "' '" + self + "' --gtest_filter=WaylandTake.ProbeOnly 2>&1");
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// Run by the test above in a process whose session bus has no portal.
TEST_F(WaylandTake, ProbeOnly) {
    if (ScreenCastPortal::probe().canRecord()) GTEST_SKIP() << "only meaningful without a portal";
    RecordingClock clock;
    ScreenCaptureManager capture;
    const auto file = folder.path() / "black.mov";
    try {
        capture.startRecording(target, configuration(), file, clock);
        ADD_FAILURE() << "a take started without a portal";
    } catch (const WaylandCaptureError& error) {
        EXPECT_EQ(error.reason(), WaylandCaptureError::Reason::portalUnavailable);
        EXPECT_NE(error.userDescription().find("xdg-desktop-portal"), std::string::npos) << error.userDescription();
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(capture.isCapturing());
}

}  // namespace
}  // namespace vorlane
