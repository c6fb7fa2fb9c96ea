// A real take in the test desktop made into a demonstration video the way the program does it:
// record, make the project package, generate the zooms, cursor and keystrokes in the editor, export
// to H.264; then judge the file with the ffmpeg tools.

#include "support/DesktopSession.h"

#include "Take/Capture/RecordingCoordinator.h"
#include "Platform/Camera/CameraDevices.h"
#include "Platform/Camera/SyntheticCamera.h"
#include "Models/VirtualKeyCode.h"
#include "Platform/Media/ImportedVideoInfo.h"
#include "Platform/UserDefaults.h"
#include "Platform/X11/X11ScreenInventory.h"
#include "Project/CoroutineTestSupport.h"
#include "Project/Managers/PackageManager.h"
#include "Project/Managers/ProjectCreator.h"
#include "Project/Managers/ProjectManager.h"
#include "Project/Managers/RecordedTakeLoader.h"
#include "Render/Export/ExportEngine.h"
#include "ViewModels/EditorFakes.h"
#include "ViewModels/EditorViewModel.h"
#include "support/EditorModelAccess.h"
#include "support/IsolatedUserFolders.h"
#include "support/TakePackaging.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

static auto* const isolation = ::testing::AddGlobalTestEnvironment(new vorlane::IsolatedUserFolders);

namespace vorlane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;
using testsupport::runTask;

void xdotool(const std::string& arguments) { run("xdotool " + arguments + " 2>/dev/null"); }

// What the test did during the take, in host time, with where it did it (screen pixels).
struct Actions {
    HostTime click;
    int clickX = 0, clickY = 0;
    HostTime shortcut;
    HostTime restingPointer;
    HostTime cameraHidden, cameraShown;
    HostTime paused, resumed;
    int restX = 0, restY = 0;
    std::vector<HostTime> beeps;
};


// A rectangle of output pixels, inclusive.
struct Box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    double width() const { return x1 - x0 + 1; }
    double height() const { return y1 - y0 + 1; }
};

bool isLight(const uint8_t* p) { return std::min({p[0], p[1], p[2]}) > 200; }
bool isBlack(const uint8_t* p) { return std::max({p[0], p[1], p[2]}) < 16; }

// The longest run of indices whose count reaches `least`.
std::pair<int, int> longestRun(const std::vector<int>& counts, int least) {
    std::pair<int, int> best{0, -1};
    int start = -1;
    for (int i = 0; i <= static_cast<int>(counts.size()); ++i) {
        const bool in = i < static_cast<int>(counts.size()) && counts[i] >= least;
        if (in && start < 0) start = i;
        if (!in && start >= 0) {
            if (i - 1 - start > best.second - best.first) best = {start, i - 1};
            start = -1;
        }
    }
    return best;
}

// The box of the densest block of pixels that pass `test`: rows and columns with at least `rowLeast`
// and `columnLeast` of them (the thin lines of a cursor or a label do not count).
template <class Test> Box denseBox(const RgbFrame& frame, Test test, int rowLeast, int columnLeast) {
    std::vector<int> rows(frame.height), columns(frame.width);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (test(frame.at(x, y))) ++rows[y], ++columns[x];
    const auto [y0, y1] = longestRun(rows, rowLeast);
    const auto [x0, x1] = longestRun(columns, columnLeast);
    return {x0, y0, x1, y1};
}

// The dialog: the light block on the black desktop.
Box lightBox(const RgbFrame& frame) { return denseBox(frame, isLight, 60, 20); }
// The recorded desktop inside the styled frame.
Box blackBox(const RgbFrame& frame) { return denseBox(frame, isBlack, 800, 500); }

int lightPixels(const RgbFrame& frame, int x, int y, int w, int h) {
    int n = 0;
    for (int j = std::max(0, y); j < std::min(frame.height, y + h); ++j)
        for (int i = std::max(0, x); i < std::min(frame.width, x + w); ++i) n += isLight(frame.at(i, j));
    return n;
}

int changedPixels(const RgbFrame& a, const RgbFrame& b, int x, int y, int w, int h) {
    int n = 0;
    for (int j = y; j < std::min(a.height, y + h); ++j)
        for (int i = x; i < std::min(a.width, x + w); ++i) {
            const uint8_t* p = a.at(i, j);
            const uint8_t* q = b.at(i, j);
            n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 40;
        }
    return n;
}

class TakeToVideo : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
        // Text of key caps is drawn through Qt Gui, as in the program.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "endtoend_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
        ::setenv("XDG_VIDEOS_DIR", folder.path().c_str(), 1);
    }
    TemporaryFolder folder;
};

TEST_F(TakeToVideo, ATakeInAGtkApplicationBecomesAZoomedVideoWithCursorKeysAndSound) {
    PipeMicrophone microphone;
    ASSERT_TRUE(microphone.isAvailable()) << "the test desktop's pipe microphone";
    Program dialog({"zenity", "--entry", "--title=VorlaneTake", "--text=Your name", "--width=420"});
    const auto window = placeWindow("VorlaneTake", 1150, 260);
    ASSERT_TRUE(window) << "the GTK dialog did not appear";
    // The synthetic camera stands in for the camera these machines lack.
    SyntheticCameraOptions cameraOptions;
    cameraOptions.name = "Take Camera";
    cameraOptions.width = 640;   // what is checked needs no more, and a busy machine encodes it live
    cameraOptions.height = 360;
    const CameraDeviceInfo camera = CameraDevices::addSyntheticCamera(cameraOptions);
    struct Unplug {
        std::string id;
        ~Unplug() { CameraDevices::removeSyntheticCamera(id); }
    } unplug{camera.uniqueID};

    // ---- the take, through the recording coordinator as the application runs it: started with every
    // source, the microphone switched off and on, the camera hidden and shown, paused and resumed ----
    const auto display = X11ScreenInventory().displays().front();
    const auto target = CaptureTarget::display({display.displayId, display.frame.size.width, display.frame.size.height});
    RecordingCoordinator coordinator;
    Actions actions;
    const auto wallBeforeStart = std::chrono::system_clock::now();
    const auto started = runTask(coordinator.startRecording(target, {}, 30, true, true,
                                                            AudioInputDevice{"pipemic", "pipemic", 1, 48000}, true, camera));
    const auto wallAfterStart = std::chrono::system_clock::now();
    ASSERT_FALSE(started.error) << "the take did not start";
    ASSERT_TRUE(coordinator.isCameraRecording());
    ASSERT_FALSE(coordinator.optionalInputWarning()) << *coordinator.optionalInputWarning();
    QTest::qWait(1500);
    actions.clickX = window->x + window->width / 2;
    actions.clickY = window->y + window->height / 2;
    xdotool("mousemove " + std::to_string(actions.clickX) + " " + std::to_string(actions.clickY));
    QTest::qWait(300);
    actions.click = HostTime::now();
    xdotool("click 1");
    actions.beeps.push_back(microphone.beep());
    QTest::qWait(700);
    xdotool("type --delay 90 'hello world'");
    QTest::qWait(400);
    actions.shortcut = HostTime::now();
    xdotool("key ctrl+a");
    QTest::qWait(600);
    // The microphone switched off for a while: its tone is in the take's file but not in the video.
    coordinator.setToggle(RecordingToggle::microphone, true);
    QTest::qWait(300);
    actions.beeps.push_back(microphone.beep());
    QTest::qWait(500);
    coordinator.setToggle(RecordingToggle::microphone, false);
    QTest::qWait(800);
    // The camera hidden for a while: the file goes on, the video leaves the camera out.
    actions.cameraHidden = HostTime::now();
    coordinator.setCameraHidden(true);
    EXPECT_TRUE(coordinator.isCameraHidden());
    QTest::qWait(1200);
    actions.cameraShown = HostTime::now();
    coordinator.setCameraHidden(false);
    QTest::qWait(800);
    // Paused: a tone, keys and a click meanwhile are in no file of the take.
    actions.paused = HostTime::now();
    coordinator.pauseRecording();
    ASSERT_TRUE(coordinator.isPaused());
    QTest::qWait(300);
    microphone.beep();
    xdotool("type --delay 60 'zz'");
    xdotool("mousemove 300 900 click 1");
    QTest::qWait(1200);
    coordinator.resumeRecording();
    actions.resumed = HostTime::now();
    const auto pauseSeconds = static_cast<double>(actions.resumed.nanoseconds - actions.paused.nanoseconds) / 1e9;
    QTest::qWait(300);
    actions.restX = window->x - 250;
    actions.restY = window->y + window->height + 150;
    actions.restingPointer = HostTime::now();
    xdotool("mousemove " + std::to_string(actions.restX) + " " + std::to_string(actions.restY));
    actions.beeps.push_back(microphone.beep());
    QTest::qWait(1500);
    const HostTime stoppedAt = HostTime::now();
    const auto stopped = runTask(coordinator.stopRecording());
    ASSERT_TRUE(stopped.value && *stopped.value && (*stopped.value)->videoURL) << "the take left no screen video";
    EXPECT_FALSE(coordinator.isCameraHidden());
    EXPECT_FALSE(coordinator.isCameraRecording()) << "the camera flag is cleared when the take ends";
    const FinishedTake& take = **stopped.value;
    const fs::path video = *take.videoURL;
    ASSERT_TRUE(take.mouseRecording);
    ASSERT_TRUE(take.micAudioURL);
    ASSERT_TRUE(take.systemAudioURL);
    ASSERT_TRUE(take.webcamURL);
    const MouseRecording& input = *take.mouseRecording;
    const std::shared_ptr<RecordingClock> clock = coordinator.clock();
    const auto recorded = [&](HostTime t) { return static_cast<double>(clock->recordedTimeNs(t).value_or(-1)) / 1e9; };
    const double takeSeconds = input.recordingDuration;

    // The four files of the take lie side by side, named after the screen video, each readable by
    // ffprobe and as long as the take (the pause left out of all of them).
    const std::string base = (video.parent_path() / video.stem()).string();
    EXPECT_EQ(take.micAudioURL->string(), base + ".mic.m4a");
    EXPECT_EQ(take.systemAudioURL->string(), base + ".system.m4a");
    EXPECT_EQ(take.webcamURL->string(), base + ".camera.mov");
    const double wallSeconds = static_cast<double>(stoppedAt.nanoseconds - *clock->epochNs()) / 1e9;
    EXPECT_NEAR(takeSeconds, wallSeconds - pauseSeconds, 0.1) << "the pause is not recorded time";
    EXPECT_NEAR(recorded(actions.resumed) - recorded(actions.paused), 0, 0.02) << "recorded time stands still in a pause";
    EXPECT_NEAR(std::stod(probe(video, "v:0", "duration")), takeSeconds, 0.1);
    for (const fs::path& audio : {*take.micAudioURL, *take.systemAudioURL}) {
        SCOPED_TRACE(audio.filename().string());
        EXPECT_EQ(probe(audio, "a:0", "codec_name"), "aac");
        EXPECT_NEAR(std::stod(probe(audio, "a:0", "duration")), takeSeconds, 0.25);
    }
    EXPECT_EQ(probe(*take.webcamURL, "v:0", "codec_name"), "h264");
    EXPECT_GE(take.webcamStartOffset, 0);
    EXPECT_LT(take.webcamStartOffset, 0.5) << "the camera started before the screen";
    EXPECT_NEAR(take.webcamDuration.value_or(-1), takeSeconds - take.webcamStartOffset, 0.25);
    EXPECT_NEAR(std::stod(probe(*take.webcamURL, "v:0", "duration")), take.webcamDuration.value_or(-1), 0.1);

    // The take's start date is the wall-clock moment of its first screen frame.
    ASSERT_TRUE(take.recordingStartDate);
    EXPECT_GE(*take.recordingStartDate, wallBeforeStart - 50ms);
    EXPECT_LE(*take.recordingStartDate, wallAfterStart + 500ms);
    EXPECT_EQ(take.processTimeStartMs, *clock->epochNs() / 1'000'000);

    // The recorded input holds the click where xdotool made it (points from the bottom left) and the
    // typed keys, and nothing of what was done while the take was paused.
    ASSERT_EQ(input.clicks.size(), 1u) << "the click made while paused is not recorded";
    EXPECT_NEAR(input.clicks[0].x, actions.clickX, 1);
    EXPECT_NEAR(input.clicks[0].y, display.frame.size.height - actions.clickY, 1);
    EXPECT_NEAR(input.clicks[0].timestamp, recorded(actions.click), 0.05);
    std::string typed;
    bool controlA = false;
    for (const KeyboardEvent& key : input.keyboardEvents) {
        if (key.type != KeyEventType::keyDown) continue;
        if (key.modifiers.control && key.keyCode == VirtualKeyCode::a) {
            controlA = true;
            EXPECT_NEAR(key.timestamp, recorded(actions.shortcut), 0.1);
        } else if (!key.modifiers.control && key.character) {
            typed += *key.character;
        }
    }
    EXPECT_EQ(typed, "hello world") << "keys typed while paused are not recorded";
    EXPECT_TRUE(controlA) << "Ctrl+A";
    for (const auto& position : input.positions) EXPECT_LE(position.timestamp, takeSeconds + 0.001);

    // The spans: the microphone off for 0.8 s, the camera hidden for 1.2 s, at the recorded times
    // of the switches.
    ASSERT_EQ(take.toggleSpans.size(), 1u) << "only the microphone was switched";
    const auto& micOff = take.toggleSpans.at(RecordingToggle::microphone);
    ASSERT_EQ(micOff.size(), 1u);
    EXPECT_NEAR(micOff[0].end - micOff[0].start, 0.8, 0.2);
    const auto& hidden = take.webcamHiddenSpans;
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_NEAR(hidden[0].start, recorded(actions.cameraHidden), 0.05);
    EXPECT_NEAR(hidden[0].end, recorded(actions.cameraShown), 0.05);

    // ---- the project, as the program makes it after a take: a package beside the screen video ----
    CaptureMeta captureMeta{display.displayId, {{0, 0}, display.frame.size}, display.scaleFactor};
    const TakePackageRequest request = testsupport::packageRequestOf(take, captureMeta);
    const PackageInfo package = PackageManager::shared().createPackageV4(request);
    VorlaneProject project = ProjectCreator::projectFromTake(package, probeImportedVideo(package.videoURL), captureMeta,
                                                             RenderSettings::forNewRecording(ProjectVideoFormat::studio, true));
    project.media.webcamHiddenSpans = take.webcamHiddenSpans;
    project.timeline.applyRecordingSpans(take.toggleSpans);
    UserDefaults defaults(folder.path() / "defaults.conf");
    ProjectManager projects(defaults, PackageManager::shared());
    const auto saved = runTask(projects.save(project, package.packageURL));
    ASSERT_TRUE(saved.value) << "the new project is saved";

    // ---- generation in the editor, as the program opens a fresh take ----
    const auto opened = runTask(projects.load(package.packageURL));
    ASSERT_TRUE(opened.value);
    ProjectManagerSaving saving(projects);
    BackgroundDraftStore drafts{ProjectRecoveryStore(folder.path() / "Recovery", PackageManager::shared())};
    testsupport::RecordingPreview preview;
    EditorFeatures features;
    features.zoomModeForNewRecordings = [] { return ZoomMode::automatic; };
    EditorViewModel editor(*opened.value, std::nullopt,
                           EditorViewModel::Services{preview, saving, drafts, nullptr, features});
    bool setUp = false;
    testsupport::editorModel(editor).setup(true, [&] { setUp = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return setUp; }, 60000));
    std::optional<GenerationOutcome> outcome;
    testsupport::editorModel(editor).runSmartZoomGeneration({TrackType::transform, TrackType::cursor, TrackType::keystroke},
                                          [&](GenerationOutcome o) { outcome = o; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
    ASSERT_EQ(outcome, GenerationOutcome::completed) << testsupport::editorModel(editor).errorMessage().value_or("");
    const VorlaneProject generated = testsupport::editorModel(editor).project();
    EXPECT_FALSE(generated.timeline.cameraTrack()->segments.empty());
    EXPECT_FALSE(generated.timeline.keystrokeTrackV2()->segments.empty()) << "Ctrl+A is a shortcut";

    // ---- export ----
    const auto takeInput = RecordedTakeLoader::load(generated);
    ExportEngine engine([](std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); });
    engine.springCache = testsupport::editorModel(editor).springCache();
    std::optional<ExportEngine::Result> exported;
    const fs::path movie = folder.path() / "Demo.mp4";
    engine.exportVideo(generated, movie, [&](ExportEngine::Result r) { exported = std::move(r); }, takeInput);
    ASSERT_TRUE(QTest::qWaitFor([&] { return exported.has_value(); }, 120000));
    ASSERT_TRUE(exported->destination()) << "export failed";

    // ---- the file, judged by the ffmpeg tools ----
    EXPECT_EQ(probe(movie, "v:0", "codec_name"), "h264");
    EXPECT_EQ(probe(movie, "v:0", "width"), "1920");
    EXPECT_EQ(probe(movie, "v:0", "height"), "1080");
    EXPECT_NEAR(std::stod(probe(movie, "v:0", "duration")), takeSeconds, 0.1);
    EXPECT_NEAR(std::stoi(probe(movie, "v:0", "nb_frames")), takeSeconds * 30, 3);

    // Where the recording lies in the output before any zoom: the black desktop framed by the
    // styled background; and where the dialog lies in it.
    const RgbFrame reference = frameAt(movie, 0.5, 1920, 1080);
    ASSERT_FALSE(reference.empty());
    const Box content = blackBox(reference);
    const Box window0 = lightBox(reference);
    ASSERT_GT(content.width(), 1500) << "the recording fills most of the frame";
    ASSERT_GT(window0.width(), 100);
    const double s0 = content.width() / 1920.0;
    const auto unzoomed = [&](double x, double y) { return std::pair{content.x0 + s0 * x, content.y0 + s0 * y}; };

    // From the click on, the view is zoomed on the clicked point: the dialog grows by the zoom and
    // the point moves to the middle of the frame.
    const double clickTime = recorded(actions.click);
    for (const double after : {0.6, 1.5}) {
        const RgbFrame zoomed = frameAt(movie, clickTime + after, 1920, 1080);
        const Box window = lightBox(zoomed);
        const double k = window.width() / window0.width();
        EXPECT_GT(k, 1.3) << "no zoom " << after << " s after the click";
        EXPECT_NEAR(window.height() / window0.height(), k, 0.15) << "the zoom keeps the picture's shape";
        const auto [ux, uy] = unzoomed(actions.clickX, actions.clickY);
        const double zx = window.x0 + k * (ux - window0.x0);
        const double zy = window.y0 + k * (uy - window0.y0);
        EXPECT_NEAR(zx, 960, 0.12 * 1920) << "clicked point off the middle " << after << " s after the click";
        EXPECT_NEAR(zy, 540, 0.12 * 1080) << "clicked point off the middle " << after << " s after the click";
    }

    // The cursor is drawn where xdotool left the pointer, over the black desktop: its white outline
    // lies just below and to the right of the point.
    {
        const double t = recorded(actions.restingPointer) + 1.2;
        const RgbFrame frame = frameAt(movie, t, 1920, 1080);
        const Box window = lightBox(frame);
        const double k = window.width() / window0.width();
        const auto [ux, uy] = unzoomed(actions.restX, actions.restY);
        const int cx = static_cast<int>(window.x0 + k * (ux - window0.x0));
        const int cy = static_cast<int>(window.y0 + k * (uy - window0.y0));
        EXPECT_GT(lightPixels(frame, cx - 4, cy - 4, 50, 70), 40) << "no cursor at " << cx << "," << cy;
        EXPECT_EQ(lightPixels(frame, cx - 160, cy - 4, 50, 70), 0) << "the cursor is drawn elsewhere too";
    }

    // Ctrl+A shows a pill at the bottom of the frame; the frame just before it has none, and the
    // rest of the picture stays as it was.
    {
        const double t = recorded(actions.shortcut);
        const RgbFrame before = frameAt(movie, t - 0.15, 1920, 1080);
        const RgbFrame during = frameAt(movie, t + 0.6, 1920, 1080);
        EXPECT_EQ(lightPixels(before, 672, 918, 576, 162), 0);
        EXPECT_GT(lightPixels(during, 672, 918, 576, 162), 100) << "no key-cap text at the bottom";
        EXPECT_GT(changedPixels(before, during, 672, 918, 576, 162), 2000) << "no pill";
        // (the right edge, where the zoomed recording meets the background, may drift by a pixel
        // while the view settles)
        EXPECT_LT(changedPixels(before, during, 0, 0, 1700, 300), 50);
    }

    // The camera window sits in the bottom-right corner of the frame, except while it was hidden: its
    // picture's white marks are there before and after that span and gone within it.
    {
        const Box corner{1440, 700, 1919, 1079};
        const auto cameraLight = [&](double t) {
            const RgbFrame frame = frameAt(movie, t, 1920, 1080);
            return lightPixels(frame, corner.x0, corner.y0, static_cast<int>(corner.width()), static_cast<int>(corner.height()));
        };
        const double hiddenFrom = hidden[0].start, hiddenTo = hidden[0].end;
        const int before = cameraLight(hiddenFrom - 0.4), during = cameraLight((hiddenFrom + hiddenTo) / 2),
                  after = cameraLight(hiddenTo + 0.4);
        std::printf("camera's light pixels in the corner: %d before it was hidden, %d while hidden, %d after\n", before,
                    during, after);
        EXPECT_GT(before, 100) << "no camera window before it was hidden";
        EXPECT_GT(after, 100) << "no camera window after it was shown again";
        EXPECT_LT(during, before / 10) << "the camera window is drawn while hidden";
    }

    // The pipe microphone's tones are in the take at the times they were played; in the exported
    // soundtrack too, in step with the picture within a frame, except the one played while the
    // microphone was switched off.
    const auto micOnsets = soundOnsets(*take.micAudioURL, 0.1);
    ASSERT_EQ(micOnsets.size(), actions.beeps.size());
    for (size_t i = 0; i < micOnsets.size(); ++i)
        EXPECT_NEAR(micOnsets[i], recorded(actions.beeps[i]), 1.0 / 30) << "tone " << i;
    EXPECT_EQ(probe(movie, "a:0", "codec_name"), "aac");
    const auto exportedOnsets = soundOnsets(movie, 0.05);
    ASSERT_EQ(exportedOnsets.size(), 2u) << "the first and the last tone";
    const std::pair<double, HostTime> heard[] = {{exportedOnsets[0], actions.beeps[0]}, {exportedOnsets[1], actions.beeps[2]}};
    for (const auto& [exported, played] : heard) {
        EXPECT_NEAR(exported, recorded(played), 1.0 / 30);
        std::printf("tone played at %.3f s is in the export at %.3f s\n", recorded(played), exported);
    }

    if (const char* dump = std::getenv("VORLANE_E2E_DUMP")) {
        fs::copy_file(movie, fs::path(dump) / "Demo.mp4", fs::copy_options::overwrite_existing);
        fs::copy_file(video, fs::path(dump) / "Take.mov", fs::copy_options::overwrite_existing);
    }
}

}  // namespace
}  // namespace vorlane
