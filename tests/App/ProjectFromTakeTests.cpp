#include "AppFixtures.h"

#include "Core/L10n.h"
#include "Platform/Log.h"
#include "support/FfmpegProgram.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vorlane;
using namespace vorlane::apptest;
namespace fs = std::filesystem;

namespace {

PackageInfo packageAt(const Path& folder) {
    PackageInfo info;
    info.packageURL = folder / "Demo Take.vorlane";
    info.videoRelativePath = "recording/recording.mp4";
    info.mouseDataRelativePath = "recording/recording.mouse.json";
    info.videoURL = info.packageURL / info.videoRelativePath;
    info.mouseDataURL = info.packageURL / info.mouseDataRelativePath;
    fs::create_directories(info.videoURL.parent_path());
    return info;
}

// A one-second video of the given size, made by ffmpeg, in a package's recording folder.
PackageInfo packageWithVideo(const Path& folder, int width, int height) {
    const PackageInfo info = packageAt(folder);
    const std::string made = testsupport::makeMediaWithFfmpeg(
        info.videoURL,
        {"-f", "lavfi", "-i", "testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=30:duration=1"},
        {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p"});
    EXPECT_EQ(made, "");
    return info;
}

// One package of each size for the whole test program: ffmpeg takes its time on a busy machine.
const PackageInfo& sharedPackage(int width, int height) {
    static TemporaryFolder* const folder = new TemporaryFolder;
    static std::map<std::pair<int, int>, PackageInfo> made;
    auto [it, fresh] = made.try_emplace({width, height});
    if (fresh) {
        const Path place = folder->path() / (std::to_string(width) + "x" + std::to_string(height));
        it->second = packageWithVideo(place, width, height);
    }
    return it->second;
}

}  // namespace

TEST(ProjectFromTake, TheCaptureGeometryOfEachKindOfTarget) {
    struct Case {
        const char* name;
        std::optional<CaptureTarget> target;
        std::vector<vorlane::DisplayInfo> displays;
        bool videoReadable;
        std::optional<CaptureMeta> meta;
    };
    const auto primary = [](double scale) { return fakeDisplay(1, {{0, 0}, {1920, 1080}}, scale, true); };
    const vorlane::DisplayInfo second = fakeDisplay(2, {{1920, 0}, {1280, 800}}, 2);
    const Rect region{{100, 200}, {640, 360}};
    const Rect windowFrame{{40, 60}, {800, 500}};
    const Case cases[] = {
        {"a display on a 2x screen", CaptureTarget::display({2, 1280, 800}), {primary(1), second}, true,
         CaptureMeta{2, {{0, 0}, {1280, 800}}, 2}},
        {"a display that is gone: the primary's ratio", CaptureTarget::display({9, 1280, 800}), {primary(1.5)}, true,
         CaptureMeta{9, {{0, 0}, {1280, 800}}, 1.5}},
        {"a window: its frame at the primary's ratio", CaptureTarget::window({77, windowFrame}), {primary(1), second},
         true, CaptureMeta{std::nullopt, windowFrame, 1}},
        {"a region of a 2x display", CaptureTarget::region(region, {2, 1280, 800}), {primary(1), second}, true,
         CaptureMeta{2, region, 2}},
        {"no target on a 2x primary: half the pixels, whole points", std::nullopt, {primary(2)}, true,
         CaptureMeta{std::nullopt, {{0, 0}, {960, 540}}, 2}},
        {"no target on an ordinary screen", std::nullopt, {primary(1)}, true,
         CaptureMeta{std::nullopt, {{0, 0}, {1921, 1081}}, 1}},
        {"no target and no display", std::nullopt, {}, true, CaptureMeta{std::nullopt, {{0, 0}, {1921, 1081}}, 1}},
        {"no target and an unreadable video", std::nullopt, {primary(1)}, false, std::nullopt},
    };
    TemporaryFolder folder;
    const PackageInfo& package = sharedPackage(1921, 1081);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        h.content.displays = c.displays;
        h->capture().setSelectedTarget(c.target);
        const Path video = c.videoReadable ? package.videoURL : folder.path() / "missing.mp4";
        auto meta = runTask(h->buildCaptureMeta(video));
        ASSERT_FALSE(meta.error);
        EXPECT_EQ(*meta.value, c.meta);
    }
}

TEST(ProjectFromTake, TheProjectOfATakesPackage) {
    struct Case {
        const char* name;
        ProjectVideoFormat format;
        bool reelSplit;
        std::string corner;
        CaptureTarget target;
        bool fullScreen;
        WebcamLayout layout;
        WebcamPosition position;
    };
    const Rect frame{{40, 60}, {800, 500}};
    const Case cases[] = {
        {"a studio display take", ProjectVideoFormat::studio, true, "topLeft", CaptureTarget::display({1, 1920, 1080}),
         true, WebcamLayout::overlay, WebcamPosition::topLeft},
        {"a studio window take", ProjectVideoFormat::studio, true, "bottomLeft", CaptureTarget::window({5, frame}),
         false, WebcamLayout::overlay, WebcamPosition::bottomLeft},
        {"a reel split in two", ProjectVideoFormat::reel, true, "topRight", CaptureTarget::display({1, 1920, 1080}),
         true, WebcamLayout::splitTopBottom, WebcamPosition::topRight},
        {"a reel with an overlay camera", ProjectVideoFormat::reel, false, "topRight",
         CaptureTarget::display({1, 1920, 1080}), true, WebcamLayout::overlay, WebcamPosition::topRight},
        {"an unknown corner", ProjectVideoFormat::studio, true, "centre", CaptureTarget::display({1, 1920, 1080}), true,
         WebcamLayout::overlay, WebcamPosition::bottomRight},
    };
    PackageInfo package = sharedPackage(1280, 720);
    package.micAudioRelativePath = "recording/recording_mic.m4a";   // named, whether or not it exists
    package.webcamStartOffset = 0.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        h->capture().setWebcamReelsSplit(c.reelSplit);
        h->capture().setWebcamPositionRaw(c.corner);
        h->capture().setProjectFormat(c.format);
        h->capture().setSelectedTarget(c.target);
        h.startTake();
        runTask(h->stopRecording());
        ASSERT_EQ(h->recording().lastProjectFormat(), c.format);
        h->capture().setSelectedTarget(std::nullopt);   // the take's own target counts

        auto made = runTask(h->createProject(package));
        ASSERT_TRUE(made.value && *made.value);
        const VorlaneProject& project = **made.value;
        EXPECT_EQ(project.name, "Demo Take");
        EXPECT_EQ(project.version, 5);
        EXPECT_EQ(project.media.pixelSize, (Size{1280, 720}));
        // The rate the take was asked to capture at, not the file's own (a still screen writes few frames).
        EXPECT_DOUBLE_EQ(project.media.frameRate, h->capture().captureFrameRate());
        EXPECT_NEAR(project.media.duration, 1, 0.05);
        EXPECT_EQ(project.media.micAudioURL, package.packageURL / "recording/recording_mic.m4a");
        EXPECT_FALSE(project.media.systemAudioURL);
        EXPECT_FALSE(project.media.webcamURL);
        EXPECT_DOUBLE_EQ(project.media.webcamStartOffset, 0.5);
        EXPECT_TRUE(project.media.webcamHiddenSpans.empty());
        EXPECT_FALSE(project.media.isVariableFrameRate);
        EXPECT_DOUBLE_EQ(project.timeline.duration(), project.media.duration);

        RenderSettings expected = RenderSettings::forNewRecording(c.format, c.fullScreen);
        const WebcamSettings& webcam = project.renderSettings.webcam;
        expected.webcam = webcam;
        EXPECT_EQ(project.renderSettings, expected) << "the look of the take's kind";
        EXPECT_EQ(webcam.layout, c.layout);
        EXPECT_EQ(webcam.position, c.position);
        EXPECT_FALSE(webcam.customCenter);
        if (c.layout == WebcamLayout::splitTopBottom) {
            EXPECT_FALSE(webcam.cameraFirst) << "the screen above, the camera below";
            EXPECT_EQ(webcam.screenContentMode, CanvasContentMode::fill);
            EXPECT_DOUBLE_EQ(webcam.splitRatio, 0.5);
        }
    }
}

TEST(ProjectFromTake, TrackNamesKeepTheLanguageTheyWereMadeIn) {
    const PackageInfo& package = sharedPackage(1280, 720);
    AppHarness h;
    auto german = std::make_shared<LanguageCatalog>();
    german->language = AppLanguage::german;
    german->strings = {{"track.name.zoom", "Vergrößerung"}, {"track.name.cursor", "Zeiger"},
                       {"track.name.keystroke", "Tastendruck"}};
    L10n::install(german);
    auto made = runTask(h->createProject(package));
    L10n::install(nullptr);
    ASSERT_TRUE(made.value && *made.value);
    const Timeline& timeline = (*made.value)->timeline;
    ASSERT_EQ(timeline.trackCount(), 3u);
    EXPECT_EQ(timeline.track(0).type(), TrackType::transform);
    EXPECT_EQ(timeline.track(0).name(), "Vergrößerung");
    EXPECT_EQ(timeline.track(1).name(), "Zeiger");
    EXPECT_EQ(timeline.track(2).name(), "Tastendruck");
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(timeline.track(i).segmentCount(), 0u);
    const CursorTrackV2& cursor = *timeline.track(1).cursor();
    EXPECT_TRUE(cursor.useSmoothCursor);
    EXPECT_EQ(cursor.springConfig, (SpringCursorConfig{0.9, 0.06, true, 4.0, 0.4}));
    EXPECT_DOUBLE_EQ(cursor.scale, 2.5);
}

TEST(ProjectFromTake, AnUnreadableVideoGivesNoProjectAndOneLogLine) {
    TemporaryFolder folder;
    const PackageInfo package = packageAt(folder.path());
    std::ofstream(package.videoURL) << "not a movie";
    AppHarness h;
    const auto countBefore = [] {
        const auto entries = Log::readSessionEntries();
        return std::count_if(entries.begin(), entries.end(), [](const LogEntry& e) {
            return e.message.rfind("Failed to load video metadata: ", 0) == 0;
        });
    };
    const auto before = countBefore();
    auto made = runTask(h->createProject(package));
    ASSERT_FALSE(made.error);
    EXPECT_FALSE(*made.value);
    EXPECT_EQ(countBefore(), before + 1);
}
