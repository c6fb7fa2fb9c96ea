// The application state against the test desktop: the windows jwm lists from small X clients, a
// virtual monitor, and real takes of the capture engine made into projects.

#include "App/Desktop/XClientWindow.h"
#include "App/AppFixtures.h"
#include "Platform/Media/ImportedVideoInfo.h"
#include "Project/Managers/PackageManager.h"
#include "support/FfmpegProgram.h"

#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <set>

using namespace vorlane;
using namespace vorlane::apptest;
namespace fs = std::filesystem;

namespace {

bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

void shell(const std::string& command) {
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

// The application state as the program builds it, with its preferences in the test's folder.
struct DesktopApp {
    DesktopApp() {
        application();
        ::setenv("XDG_VIDEOS_DIR", (folder.path() / "takes").c_str(), 1);
        AppState::Services services = AppState::Services::desktop(defaults, session);
        app = std::make_unique<AppState>(std::move(services));
        app->capture().setCaptureFrameRate(30);
    }
    ~DesktopApp() {
        if (app->recording().hasTake()) runTask(app->recording().stopRecording());
    }
    AppState* operator->() { return app.get(); }

    TemporaryFolder folder;
    UserDefaults defaults{folder.path() / "defaults.conf"};
    EditorSession session;
    std::unique_ptr<AppState> app;
};

std::set<std::string> titlesOf(const std::vector<WindowInfo>& windows, const std::string& prefix) {
    std::set<std::string> titles;
    for (const auto& w : windows)
        if (w.title.rfind(prefix, 0) == 0) titles.insert(w.title);
    return titles;
}

// Waits until the window manager lists a window of each title.
bool listed(const std::set<std::string>& titles) {
    X11ScreenInventory inventory;
    return runUntil([&] {
        const auto seen = titlesOf(inventory.windows(), "");
        return std::all_of(titles.begin(), titles.end(), [&](const std::string& t) { return seen.count(t) > 0; });
    }, 5s);
}

}  // namespace

TEST(RecordableWindowsOnTheDesktop, OnlyOtherApplicationsOrdinaryWindowsOfFiftyPoints) {
    if (!haveDisplay()) GTEST_SKIP() << "needs the test desktop";
    DesktopApp d;
    const uint32_t other = uint32_t(getppid());   // some other process
    const uint32_t self = uint32_t(getpid());
    std::vector<std::unique_ptr<XClientWindow>> windows;
    const auto open = [&](XClientWindow::Options o) { windows.push_back(std::make_unique<XClientWindow>(o)); };
    open({"VorlaneCase 50x50", 50, 50, other, true, std::nullopt});
    open({"VorlaneCase 49 wide", 49, 200, other, true, std::nullopt});
    open({"VorlaneCase 49 high", 200, 49, other, true, std::nullopt});
    open({"VorlaneCase own", 300, 200, self, true, std::nullopt});
    open({"VorlaneCase anonymous", 300, 200, std::nullopt, false, std::nullopt});
    open({"VorlaneCase class only", 300, 200, std::nullopt, true, std::nullopt});
    open({"VorlaneCase dialog", 300, 200, other, true, "_NET_WM_WINDOW_TYPE_DIALOG"});
    for (const char* type : {"DOCK", "DESKTOP", "NOTIFICATION", "MENU", "POPUP_MENU", "DROPDOWN_MENU", "TOOLTIP",
                             "SPLASH"})
        open({std::string("VorlaneCase ") + type, 300, 200, other, true, std::string("_NET_WM_WINDOW_TYPE_") + type});
    ASSERT_TRUE(listed({"VorlaneCase 50x50", "VorlaneCase 49 wide", "VorlaneCase own", "VorlaneCase anonymous",
                        "VorlaneCase SPLASH"}));

    runTask(d->refreshAvailableSources());
    EXPECT_FALSE(d->navigation().errorMessage());
    EXPECT_EQ(titlesOf(d->capture().availableWindows(), "VorlaneCase "),
              (std::set<std::string>{"VorlaneCase 50x50", "VorlaneCase class only", "VorlaneCase dialog"}));
    for (const WindowInfo& w : d->capture().availableWindows())
        if (w.title == "VorlaneCase 50x50") {
            EXPECT_EQ(w.frame.size, (Size{50, 50}));
        }
}

TEST(DisplaysOnTheDesktop, AVirtualMonitorGivesItsOwnIdBoundsAndScale) {
    if (!haveDisplay()) GTEST_SKIP() << "needs the test desktop";
    const std::string resources = testsupport::commandOutput("xprop -root -notype RESOURCE_MANAGER");
    shell("xrandr --setmonitor VorlaneSide 640/169x400/106+1280+680 none");
    shell("echo 'Xft.dpi: 192' | xrdb -nocpp -merge");
    struct Restore {
        bool hadResources;
        ~Restore() {
            std::system("xrandr --delmonitor VorlaneSide");
            if (!hadResources) std::system("xrdb -remove");
            else std::system("echo 'Xft.dpi: 96' | xrdb -nocpp -merge");
        }
    } restore{resources.find("Xft") != std::string::npos};

    DesktopApp d;
    runTask(d->refreshAvailableSources());
    const auto& displays = d->capture().availableDisplays();
    ASSERT_EQ(displays.size(), 2u);
    const DisplayInfo& side = displays[1];
    EXPECT_EQ(side.name, "VorlaneSide");
    EXPECT_NE(side.displayId, displays[0].displayId);
    EXPECT_EQ(side.pixelFrame, (Rect{{1280, 680}, {640, 400}}));
    EXPECT_DOUBLE_EQ(side.scaleFactor, 2);
    EXPECT_EQ(side.frame.size, (Size{320, 200}));

    // A region of it is made into capture geometry at its own scale.
    const Rect region{{10, 20}, {100, 50}};
    d->capture().setSelectedTarget(CaptureTarget::region(region, {side.displayId, 320, 200}));
    auto meta = runTask(d->buildCaptureMeta(d.folder.path() / "unused.mov"));
    ASSERT_TRUE(meta.value && *meta.value);
    EXPECT_EQ(**meta.value, (CaptureMeta{side.displayId, region, 2}));
}

// Takes recorded by the capture engine from the test desktop become projects the way the studio
// window will make them: capture geometry, a package of the take's files, the project.
TEST(TakesOnTheDesktop, RealTakesOfEachKindOfTargetBecomeProjects) {
    if (!haveDisplay()) GTEST_SKIP() << "needs the test desktop";
    XClientWindow window({"VorlaneTakeWindow", 640, 360, uint32_t(getppid()), true, std::nullopt});
    ASSERT_TRUE(listed({"VorlaneTakeWindow"}));
    const DisplayInfo primary = X11ScreenInventory().displays().front();
    CaptureWindow captured;
    for (const WindowInfo& w : X11ScreenInventory().windows())
        if (w.title == "VorlaneTakeWindow") captured = CaptureWindow{w.windowId, w.frame};
    ASSERT_NE(captured.windowID, 0u);
    const CaptureDisplay display{primary.displayId, primary.frame.size.width, primary.frame.size.height};
    const Rect region{{100, 100}, {480, 270}};

    struct Case {
        const char* name;
        CaptureTarget target;
        ProjectVideoFormat format;
        bool systemAudio;
        std::string corner;
        CaptureMeta meta;
        Size pixels;
        WebcamLayout layout;
        WebcamPosition position;
    };
    const Case cases[] = {
        {"a display", CaptureTarget::display(display), ProjectVideoFormat::studio, true, "topLeft",
         CaptureMeta{primary.displayId, {{0, 0}, primary.frame.size}, 1}, primary.frame.size, WebcamLayout::overlay,
         WebcamPosition::topLeft},
        {"a window, no system audio", CaptureTarget::window(captured), ProjectVideoFormat::studio, false, "middle",
         CaptureMeta{std::nullopt, captured.frame, 1}, Size{640, 360}, WebcamLayout::overlay,
         WebcamPosition::bottomRight},
        {"a region as a reel", CaptureTarget::region(region, display), ProjectVideoFormat::reel, true, "bottomLeft",
         CaptureMeta{primary.displayId, region, 1}, Size{480, 270}, WebcamLayout::splitTopBottom,
         WebcamPosition::bottomLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopApp d;
        d->capture().setSystemAudioEnabled(c.systemAudio);
        d->capture().setWebcamPositionRaw(c.corner);
        d->capture().setProjectFormat(c.format);
        d->capture().setSelectedTarget(c.target);
        runTask(d->startRecording());
        ASSERT_TRUE(d->recording().isRecording()) << d->navigation().errorMessage().value_or("");
        QTest::qWait(1000);
        runTask(d->stopRecording());
        ASSERT_TRUE(d->navigation().showEditor());
        const RecordingState& take = d->recording();
        const Path video = *take.lastRecordingURL();

        auto meta = runTask(d->buildCaptureMeta(video));
        ASSERT_TRUE(meta.value && *meta.value);
        EXPECT_EQ(**meta.value, c.meta);

        ASSERT_TRUE(take.lastTake());
        const FinishedTake& finished = *take.lastTake();
        EXPECT_EQ(finished.videoURL, video);
        TakePackageRequest request;
        request.name = video.stem().string();
        request.parentFolder = video.parent_path();
        request.take = finished;
        request.captureMeta = **meta.value;
        const PackageInfo package = PackageManager::shared().createPackageV4(request);

        auto made = runTask(d->createProject(package));
        ASSERT_TRUE(made.value && *made.value);
        const VorlaneProject& project = **made.value;
        EXPECT_EQ(project.captureMeta, c.meta);
        EXPECT_EQ(project.media.pixelSize, c.pixels);
        // A still screen gives few frames, so the file declares a low rate: the project keeps the rate
        // the take asked for.
        EXPECT_DOUBLE_EQ(project.media.frameRate, take.lastRequestedFrameRate());
        EXPECT_NEAR(project.media.duration, take.recordingDuration(), 0.15);
        // System audio is written only once the sound server delivered some.
        if (!c.systemAudio) {
            EXPECT_FALSE(finished.systemAudioURL);
        }
        EXPECT_EQ(project.media.systemAudioURL.has_value(), finished.systemAudioURL.has_value());
        EXPECT_FALSE(project.media.micAudioURL) << "the microphone was off";
        EXPECT_FALSE(project.media.webcamURL) << "no camera";
        EXPECT_EQ(project.timeline.trackCount(), 3u);
        EXPECT_EQ(project.renderSettings.webcam.layout, c.layout);
        EXPECT_EQ(project.renderSettings.webcam.position, c.position);
        EXPECT_TRUE(project.interop) << "the take's recorded input was written";

        if (std::string(c.name) == "a display") {
            // Made later by a fresh start of the program, the take has no target left: the whole
            // picture at the primary display's ratio.
            DesktopApp fresh;
            auto later = runTask(fresh->createProject(package));
            ASSERT_TRUE(later.value && *later.value);
            EXPECT_EQ((*later.value)->captureMeta, (CaptureMeta{std::nullopt, {{0, 0}, primary.frame.size}, 1}));
            EXPECT_EQ((*later.value)->renderSettings,
                      [&] {
                          RenderSettings s = RenderSettings::forNewRecording(ProjectVideoFormat::studio, false);
                          s.webcam.position = WebcamPosition::bottomRight;
                          s.webcam.layout = WebcamLayout::overlay;
                          return s;
                      }())
                << "an unknown target is not full screen";
        }
    }
}
