#include "Project/Managers/ProjectCreator.h"

#include "CoroutineTestSupport.h"
#include "Platform/AtomicFile.h"
#include "Platform/Media/MediaError.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorlane;
using namespace vorlane::testsupport;
namespace fs = std::filesystem;

namespace {

// Makes a small media file with the ffmpeg program from lavfi sources, e.g.
// {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30:duration=1"}; fails the test when ffmpeg does.
void makeMedia(const fs::path& file, std::vector<std::string> inputs, std::vector<std::string> outputOptions = {}) {
    const std::string failure = makeMediaWithFfmpeg(file, inputs, outputOptions);
    ASSERT_TRUE(failure.empty()) << failure;
}

std::vector<std::string> picture(const std::string& size, const std::string& rate, double seconds) {
    return {"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=" + rate + ":duration=" + std::to_string(seconds)};
}

std::vector<std::string> tone(double seconds) {
    return {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + std::to_string(seconds)};
}

const std::vector<std::string> kH264{"-c:v", "libx264", "-pix_fmt", "yuv420p"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> trackNames(const Timeline& timeline) {
    std::vector<std::string> names;
    for (const auto& track : timeline.tracks()) names.push_back(track.name());
    return names;
}

struct ProjectCreatorTest : testing::Test {
    TemporaryFolder temporary;
    fs::path sources = temporary.path() / "sources";
    fs::path projects = temporary.path() / "Projects";

    void SetUp() override {
        fs::create_directories(sources);
        fs::create_directories(projects);
    }

    PackageInfo importPackage(const fs::path& video, const std::string& name = "Clip") {
        return PackageManager::shared().createPackageFromVideo(name, video, projects);
    }

    TaskResult<VorlaneProject> create(const PackageInfo& info, std::optional<RenderSettings> settings = {}) {
        return runTask(ProjectCreator::createFromVideo(info, std::move(settings)));
    }
};

// ---- imports of real files ---------------------------------------------------------------------

TEST_F(ProjectCreatorTest, ImportedVideoBecomesAProjectThatReopensUnchanged) {
    const struct {
        const char* label;
        double videoSeconds;
        std::optional<double> soundSeconds;
        std::optional<double> audioSegmentEnd;   // none: no system audio at all
    } cases[] = {
        {"sound longer than the picture ends with the picture", 1.0, 2.0, 1.0},
        {"sound shorter than the picture ends with itself", 2.0, 0.5, 0.5},
        {"no sound: no system audio", 1.0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path file = sources / (std::string(c.label).substr(0, 12) + ".mp4");
        auto inputs = picture("320x240", "30", c.videoSeconds);
        auto options = kH264;
        if (c.soundSeconds) {
            inputs = inputs + tone(*c.soundSeconds);
            options = options + std::vector<std::string>{"-c:a", "aac"};
        }
        makeMedia(file, inputs, options);
        const PackageInfo info = importPackage(file);

        const auto result = create(info);
        rethrow(result);
        ASSERT_TRUE(result.value);
        const VorlaneProject& project = *result.value;

        EXPECT_EQ(project.name, "Clip");
        EXPECT_EQ(project.version, 5);
        EXPECT_FALSE(project.interop);
        const MediaAsset& media = project.media;
        EXPECT_EQ(media.videoRelativePath, info.videoRelativePath);
        EXPECT_EQ(media.mouseDataRelativePath, info.mouseDataRelativePath);
        EXPECT_EQ(media.videoURL, info.packageURL / info.videoRelativePath);
        EXPECT_FALSE(media.micAudioRelativePath);
        EXPECT_FALSE(media.webcamRelativePath);
        EXPECT_EQ(media.pixelSize, (Size{320, 240}));
        EXPECT_DOUBLE_EQ(media.frameRate, 30);
        EXPECT_NEAR(media.duration, c.videoSeconds, 0.05);
        EXPECT_FALSE(media.isVariableFrameRate);

        const Timeline& timeline = project.timeline;
        EXPECT_DOUBLE_EQ(timeline.duration(), media.duration);
        EXPECT_EQ(timeline.trimStart(), 0);
        EXPECT_FALSE(timeline.trimEnd());
        ASSERT_TRUE(timeline.cursorTrackV2());
        EXPECT_FALSE(timeline.cursorTrackV2()->isEnabled);
        EXPECT_TRUE(timeline.cameraTrack()->isEnabled);
        EXPECT_FALSE(timeline.micAudioTrack());
        if (c.audioSegmentEnd) {
            EXPECT_EQ(media.systemAudioRelativePath, info.videoRelativePath);
            EXPECT_EQ(media.systemAudioURL, media.videoURL);
            EXPECT_THAT(trackNames(timeline), testing::ElementsAre("Zoom", "Cursor", "Keystroke", "System Audio"));
            const AudioTrack* audio = timeline.systemAudioTrack();
            ASSERT_TRUE(audio);
            ASSERT_EQ(audio->segments.size(), 1u);
            EXPECT_NEAR(audio->segments[0].endTime, *c.audioSegmentEnd, 0.05);
        } else {
            EXPECT_FALSE(media.systemAudioRelativePath);
            EXPECT_FALSE(media.systemAudioURL);
            EXPECT_THAT(trackNames(timeline), testing::ElementsAre("Zoom", "Cursor", "Keystroke"));
        }

        EXPECT_EQ(project.captureMeta, (CaptureMeta{std::nullopt, Rect{{0, 0}, {320, 240}}, 1.0}));
        EXPECT_EQ(project.renderSettings, RenderSettings::newProject());

        // Saved as the project manager would, the package opens to the same document.
        writeFileAtomically(info.projectJSONURL, project.encodeToJSON(project.modifiedAt));
        const VorlaneProject reopened = PackageManager::shared().load(info.packageURL);
        EXPECT_EQ(reopened, project);
        fs::remove_all(info.packageURL);
    }
}

TEST_F(ProjectCreatorTest, PortraitVideoGetsTheReelLookUnlessSettingsAreGiven) {
    const fs::path file = sources / "phone.mp4";
    makeMedia(file, picture("240x320", "30", 0.5), kH264);
    const PackageInfo info = importPackage(file);

    const auto plain = create(info);
    rethrow(plain);
    const RenderSettings& look = plain.value->renderSettings;
    EXPECT_EQ(look.canvasAspect, CanvasAspect::portrait);
    EXPECT_EQ(look.canvasContentMode, CanvasContentMode::fill);
    EXPECT_EQ(look.outputResolution, OutputResolution::fhd1080());
    EXPECT_EQ(look.outputFrameRate, OutputFrameRate::fixed(30));
    EXPECT_EQ(look.codec, VideoCodec::h264);
    EXPECT_EQ(look.exportFormat, ExportFormat::video);
    EXPECT_FALSE(look.backgroundEnabled);
    EXPECT_EQ(look.padding, 0);
    EXPECT_EQ(look.cornerRadius, 0);
    EXPECT_EQ(look.shadowRadius, 0);
    EXPECT_EQ(look.shadowOpacity, 0);
    // Everything else stays as a new project has it.
    const RenderSettings fresh = RenderSettings::newProject();
    EXPECT_EQ(look.quality, fresh.quality);
    EXPECT_EQ(look.webcam, fresh.webcam);
    EXPECT_EQ(look.motionBlur, fresh.motionBlur);
    EXPECT_EQ(look.microphoneProcessing, fresh.microphoneProcessing);

    RenderSettings given = RenderSettings::newProject();
    given.padding = 12;
    given.canvasAspect = CanvasAspect::square;
    const auto withSettings = create(info, given);
    rethrow(withSettings);
    EXPECT_EQ(withSettings.value->renderSettings, given);
}

TEST_F(ProjectCreatorTest, RefusesFilesItCannotMakeAProjectOf) {
    using Reason = ProjectCreatorError::Reason;
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::optional<Reason> creatorReason;           // else a MediaError passed on unchanged
        std::optional<MediaError::Reason> mediaReason;
    } cases[] = {
        {"sound.m4a", [](const fs::path& f) { makeMedia(f, tone(1), {"-c:a", "aac"}); }, Reason::noVideoTrack, {}},
        {"tiny.mp4", [](const fs::path& f) { makeMedia(f, picture("8x8", "30", 1), kH264); }, Reason::unsupportedVideo,
         {}},
        {"slow.mp4", [](const fs::path& f) { makeMedia(f, picture("320x240", "0.5", 4), kH264); },
         Reason::unsupportedVideo, {}},
        {"notes.mp4", [](const fs::path& f) { writeFileAtomically(f, "not a movie at all"); }, {},
         MediaError::Reason::notAMovie},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = sources / c.name;
        c.make(file);
        const PackageInfo info = importPackage(file, fs::path(c.name).stem().string());
        const auto result = create(info);
        ASSERT_TRUE(result.error);
        try {
            std::rethrow_exception(result.error);
        } catch (const ProjectCreatorError& error) {
            ASSERT_TRUE(c.creatorReason);
            EXPECT_EQ(error.reason(), *c.creatorReason);
            if (error.reason() == Reason::noVideoTrack) {
                EXPECT_EQ(error.userDescription(), "No video track found in the file");
            }
        } catch (const MediaError& error) {
            ASSERT_TRUE(c.mediaReason) << error.what();
            EXPECT_EQ(error.reason(), *c.mediaReason);
        }
        // Nothing was written into the package.
        EXPECT_FALSE(fs::exists(info.projectJSONURL));
    }
}

// ---- the whole import of a user's file ----------------------------------------------------------

// Saves as the project manager does: "project.json" written atomically into the package.
QCoro::Task<void> saveProjectFile(const VorlaneProject& project, const PackageInfo& package) {
    writeFileAtomically(package.projectJSONURL, project.encodeToJSON(project.modifiedAt));
    co_return;
}

QCoro::Task<void> failToSave(const VorlaneProject&, const PackageInfo&) {
    throw std::runtime_error("the disk is full");
    co_return;
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ProjectCreatorTest, ImportedVideosGetASafeExtensionAndReopen) {
    const struct {
        const char* label;
        std::string fileName;
        std::vector<std::string> format;   // ffmpeg's muxer, for names it cannot guess from
        const char* storedPath;
    } cases[] = {
        {"a control character in the extension", "clip.mp\x01", {"-f", "mp4"}, "recording/recording.mp4"},
        {"a long extension with punctuation", "talk.final-cut-v2", {"-f", "matroska"}, "recording/recording.mkv"},
        {"no extension", "screencast", {"-f", "mov"}, "recording/recording.mov"},
        {"a plain extension stays", "demo.MOV", {"-f", "mov"}, "recording/recording.MOV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string& name = c.fileName;
        const fs::path folder = sources / fs::path(name).stem().string().append("-folder");
        fs::create_directories(folder);
        const fs::path file = folder / name;
        makeMedia(file, picture("320x240", "30", 0.5), kH264 + c.format);

        const auto result = runTask(ProjectCreator::importVideo(file, std::nullopt, PackageManager::shared(), saveProjectFile));
        rethrow(result);
        const ProjectCreator::ImportedVideoProject& imported = *result.value;
        EXPECT_EQ(imported.package.packageURL, folder / (fs::path(name).stem().string() + ".vorlane"));
        EXPECT_EQ(imported.project.media.videoRelativePath, c.storedPath);
        const VorlaneProject reopened = PackageManager::shared().load(imported.package.packageURL);
        EXPECT_EQ(reopened.media.videoRelativePath, c.storedPath);
        EXPECT_EQ(reopened.media.pixelSize, (Size{320, 240}));
        EXPECT_TRUE(fs::exists(file));   // copied, never moved
    }
}

TEST_F(ProjectCreatorTest, AFailedImportLeavesNothingBehindAndNamesTheUsersFile) {
    const fs::path notes = sources / "notes.mp4";
    writeFileAtomically(notes, std::string(1 << 20, 'x'));   // a megabyte that is no movie
    const fs::path sound = sources / "sound.m4a";
    makeMedia(sound, tone(1), {"-c:a", "aac"});
    const fs::path tiny = sources / "tiny.mp4";
    makeMedia(tiny, picture("8x8", "30", 1), kH264);
    const fs::path good = sources / "good.mp4";
    makeMedia(good, picture("320x240", "30", 0.5), kH264);
    const auto before = entries(sources);

    const struct {
        const char* label;
        fs::path file;
        ProjectCreator::SaveImportedProject save;
        std::function<void(const std::exception&)> check;
    } cases[] = {
        {"not a movie: refused before any copy", notes, saveProjectFile,
         [](const std::exception& error) {
             const auto* media = dynamic_cast<const MediaError*>(&error);
             ASSERT_TRUE(media) << error.what();
             EXPECT_EQ(media->reason(), MediaError::Reason::notAMovie);
         }},
        {"sound without a picture", sound, saveProjectFile,
         [](const std::exception& error) {
             const auto* creator = dynamic_cast<const ProjectCreatorError*>(&error);
             ASSERT_TRUE(creator) << error.what();
             EXPECT_EQ(creator->reason(), ProjectCreatorError::Reason::noVideoTrack);
         }},
        {"a picture the project cannot hold", tiny, saveProjectFile,
         [](const std::exception& error) {
             const auto* creator = dynamic_cast<const ProjectCreatorError*>(&error);
             ASSERT_TRUE(creator) << error.what();
             EXPECT_EQ(creator->reason(), ProjectCreatorError::Reason::unsupportedVideo);
         }},
        {"the save fails after the package was made", good, failToSave,
         [](const std::exception& error) { EXPECT_STREQ(error.what(), "the disk is full"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = runTask(ProjectCreator::importVideo(c.file, std::nullopt, PackageManager::shared(), c.save));
        ASSERT_TRUE(result.error);
        try {
            std::rethrow_exception(result.error);
        } catch (const std::exception& error) {
            c.check(error);
            if (c.file != good) {
                // The log text names the file the user chose; there is no package copy to name.
                EXPECT_THAT(error.what(), testing::HasSubstr(c.file.string()));
                EXPECT_THAT(error.what(), testing::Not(testing::HasSubstr(".vorlane")));
            }
        }
        EXPECT_EQ(entries(sources), before);
    }
}

// ---- rules on probed facts ---------------------------------------------------------------------

TEST(ProjectFromVideo, CaptureGeometryAndLookFollowThePixelSize) {
    PackageInfo info;
    info.packageURL = "/projects/Talk.vorlane/";
    info.videoRelativePath = "recording/recording.mov";
    info.mouseDataRelativePath = "recording/recording.mouse.json";
    const struct {
        Size size;
        double scale;
        Size bounds;
        CanvasAspect canvas;
    } cases[] = {
        {{1920, 1080}, 2, {960, 540}, RenderSettings::newProject().canvasAspect},
        {{1280, 720}, 1, {1280, 720}, RenderSettings::newProject().canvasAspect},
        {{1080, 1920}, 2, {540, 960}, CanvasAspect::portrait},
        {{1439, 1440}, 1, {1439, 1440}, CanvasAspect::portrait},   // 2072160 pixels: just under full HD
        {{500, 500}, 1, {500, 500}, RenderSettings::newProject().canvasAspect},   // square counts as landscape
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << " x " << c.size.height);
        ImportedVideoInfo video;
        video.size = c.size;
        video.duration = 3;
        const VorlaneProject project = ProjectCreator::projectFromVideo(info, video, std::nullopt);
        EXPECT_EQ(project.name, "Talk");
        EXPECT_FALSE(project.captureMeta.displayID);
        EXPECT_EQ(project.captureMeta.scaleFactor, c.scale);
        EXPECT_EQ(project.captureMeta.boundsPt, (Rect{{0, 0}, c.bounds}));
        EXPECT_EQ(project.renderSettings.canvasAspect, c.canvas);
    }
    ImportedVideoInfo square;
    square.size = {500, 500};
    EXPECT_EQ(ProjectCreator::projectFromVideo(info, square, std::nullopt).renderSettings,
              RenderSettings::newProject());
}

TEST(ProjectFromTake, KeepsTheTakesMediaGeometryAndEventsWithEmptyTracksToGenerate) {
    PackageInfo info;
    info.packageURL = "/projects/Take 3.vorlane";
    info.videoRelativePath = "recording/recording.mov";
    info.mouseDataRelativePath = "recording/recording.mouse.json";
    info.micAudioRelativePath = "recording/recording_mic.m4a";
    info.webcamRelativePath = "recording/recording_camera.mp4";
    info.webcamStartOffset = 0.4;
    info.webcamDuration = 6.5;
    info.interop = InteropBlock::forRecording(info.videoRelativePath);
    ImportedVideoInfo video;
    video.size = {1920, 1080};
    video.frameRate = 30;
    video.duration = 7.25;
    const CaptureMeta meta{7, {{1920, 0}, {1920, 1080}}, 1};
    const RenderSettings look = RenderSettings::forNewRecording(ProjectVideoFormat::studio, true);

    const VorlaneProject project = ProjectCreator::projectFromTake(info, video, meta, look);
    EXPECT_EQ(project.name, "Take 3");
    EXPECT_EQ(project.captureMeta, meta) << "the take's own geometry, not one guessed from the pixels";
    EXPECT_EQ(project.renderSettings, look);
    EXPECT_EQ(project.interop, info.interop);
    EXPECT_EQ(project.media.micAudioURL, fs::path("/projects/Take 3.vorlane/recording/recording_mic.m4a"));
    EXPECT_FALSE(project.media.systemAudioURL);
    EXPECT_EQ(project.media.webcamURL, fs::path("/projects/Take 3.vorlane/recording/recording_camera.mp4"));
    EXPECT_EQ(project.media.webcamStartOffset, 0.4);
    EXPECT_EQ(project.media.webcamDuration, 6.5);
    EXPECT_EQ(project.media.pixelSize, video.size);
    EXPECT_EQ(project.media.duration, 7.25);
    EXPECT_EQ(project.timeline.duration(), 7.25);
    ASSERT_EQ(project.timeline.trackCount(), 3u);
    EXPECT_TRUE(project.timeline.cameraTrack()->segments.empty());
    EXPECT_TRUE(project.timeline.cursorTrackV2()->segments.empty());
    EXPECT_TRUE(project.timeline.keystrokeTrackV2()->segments.empty());
    EXPECT_TRUE(project.timeline.needsAutoZoom()) << "the editor generates when it opens the take";

    video.frameRate = 0;
    EXPECT_THROW(ProjectCreator::projectFromTake(info, video, meta, look), ProjectCreatorError);
}

TEST(DefaultTimeline, ShortVideosStillGetVisibleSegments) {
    const Timeline timeline = ProjectCreator::createDefaultTimeline(0.05, 0.02);
    EXPECT_DOUBLE_EQ(timeline.duration(), 0.05);
    ASSERT_EQ(timeline.trackCount(), 4u);
    const CameraSegment& zoom = timeline.cameraTrack()->segments.at(0);
    EXPECT_EQ(zoom.endTime, 0.1);
    EXPECT_EQ(zoom.kind, CameraSegmentKind::manual(TransformValue{1, {0.5, 0.5}}, TransformValue{1, {0.5, 0.5}}));
    const CursorTrackV2& cursor = *timeline.cursorTrackV2();
    EXPECT_TRUE(cursor.isEnabled);
    EXPECT_EQ(cursor.segments.at(0), (CursorSegment{cursor.segments[0].id, 0, 0.1}));
    EXPECT_TRUE(timeline.keystrokeTrackV2()->segments.empty());
    EXPECT_EQ(timeline.systemAudioTrack()->segments.at(0).endTime, 0.1);

    // Sound of no length gives no audio track.
    EXPECT_EQ(ProjectCreator::createDefaultTimeline(4, 0).trackCount(), 3u);
    // Every track has its own identity.
    const Timeline other = ProjectCreator::createDefaultTimeline(4, 2);
    EXPECT_NE(other.track(0).id(), other.track(1).id());
    EXPECT_NE(other.track(0).id(), timeline.track(0).id());
}

}  // namespace
