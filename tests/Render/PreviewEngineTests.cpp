#include "Render/Preview/PreviewEngine.h"

#include "Render/RenderTestSupport.h"
#include "support/FfmpegMovie.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include "Project/VorlaneProject.h"
#include "Timeline/CutTrack.h"

#include <QCoreApplication>
#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace vorlane;
using namespace vorlane::rendertest;
using namespace vorlane::testsupport;
namespace fs = std::filesystem;

namespace {

constexpr double kSeconds = 4;

// A recording whose red channel tells the time: floor(t × 10) × 6 over a 30 fps clip, so a probe of
// the shown frame says which frame it is. Lossless, so the probe is exact.
struct PreviewFixture {
    TemporaryFolder folder;
    fs::path video = folder.path() / "recording.mov";
    VorlaneProject project;

    PreviewFixture() {
        const MediaAsset media = makeFfmpegMovie(video, {.source = "color=c=black",
                                                         .filters = "format=rgb24,geq=r='floor(T*10)*6':g=128:b=0",
                                                         .width = 64,
                                                         .height = 48,
                                                         .seconds = kSeconds});
        RenderSettings settings;
        settings.backgroundEnabled = false;
        project = VorlaneProject::make("Preview", media, CaptureMeta::forImportedVideo(media.pixelSize),
                                       Timeline({}, kSeconds), settings);
    }
};

// The red of the frame the recording shows at `seconds` (a time away from the tenths).
int redAt(double seconds) { return static_cast<int>(std::floor(seconds * 10)) * 6; }

Rgba8 centre(const Image& frame) { return frame.pixel(frame.width() / 2, frame.height() / 2); }

// Keeps what the engine asked of the sound, in order.
struct AudioLog {
    std::vector<std::string> calls;
    std::string last(const std::string& prefix) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->starts_with(prefix)) return *it;
        return {};
    }
};

class RecordingAudioPlayer : public PreviewAudioPlayer {
public:
    explicit RecordingAudioPlayer(std::shared_ptr<AudioLog> log) : m_log(std::move(log)) {}
    void setup(const std::optional<fs::path>&, const std::optional<fs::path>&, const RenderSettings&) override {
        m_log->calls.push_back("setup");
    }
    void setLevels(const PlaybackAudioLevels& levels) override {
        m_log->calls.push_back("levels " + std::to_string(levels.cuts.size()));
    }
    void updateVolumes(const RenderSettings&) override { m_log->calls.push_back("volumes"); }
    void replaceMicAudio(const fs::path& file) override { m_log->calls.push_back("mic " + file.filename().string()); }
    void seek(double seconds) override { m_log->calls.push_back("seek " + text(seconds)); }
    void setRate(double rate) override { m_log->calls.push_back("rate " + text(rate)); }
    void play(double videoTime, int64_t hostTimeNs) override {
        m_log->calls.push_back("play " + text(videoTime) + " @" + std::to_string(hostTimeNs));
    }
    void pause() override { m_log->calls.push_back("pause"); }
    void cleanup() override { m_log->calls.push_back("cleanup"); }

    static std::string text(double value) {
        std::ostringstream out;
        out << value;
        return out.str();
    }

private:
    std::shared_ptr<AudioLog> m_log;
};

template <class Done> bool pumpUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// An engine on a host clock the test moves, ticked only by the test.
struct EngineFixture : PreviewFixture {
    std::shared_ptr<std::atomic<int64_t>> now = std::make_shared<std::atomic<int64_t>>(1'000'000'000);
    std::shared_ptr<AudioLog> audio = std::make_shared<AudioLog>();
    std::unique_ptr<PreviewEngine> engine;

    EngineFixture() {
        PreviewEngine::Options options;
        options.hostClock = [clock = now] { return clock->load(); };
        options.audioPlayer = std::make_unique<RecordingAudioPlayer>(audio);
        options.tickAutomatically = false;
        engine = std::make_unique<PreviewEngine>(std::move(options));
    }

    // Waits for the set-up's exact frame: a stand-in (the key frame before it) may come first.
    void load() {
        engine->setup(project);
        ASSERT_TRUE(pumpUntil([&] { return !engine->isLoading() && !engine->showsStandIn(); }));
        ASSERT_EQ(engine->errorMessage().toStdString(), "");
    }
    void advance(double seconds) { now->fetch_add(static_cast<int64_t>(std::llround(seconds * 1e9))); }
    std::string anchor() const { return "@" + std::to_string(now->load()); }

    // Runs what the render queue holds and what it handed to the main thread.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            engine->drainRenderQueue();
            QCoreApplication::processEvents();
        }
    }
    // Seeks while paused and waits for the exact frame (a stand-in of the same red is not it).
    void seekAndShow(double seconds) {
        engine->seek(seconds);
        ASSERT_TRUE(pumpUntil([&] {
            return !engine->currentFrame().empty() && !engine->showsStandIn() &&
                   centre(engine->currentFrame()).r == redAt(seconds);
        }))
            << seconds;
    }
    // One refresh of the display; waits until the engine has handled the frame it asked for.
    void tickAndWait() {
        const auto before = engine->statistics();
        const double time = engine->currentTime();
        const int shown = engine->displayGeneration();
        engine->tick();
        ASSERT_TRUE(pumpUntil([&] {
            const auto after = engine->statistics();
            return engine->displayGeneration() != shown || engine->currentTime() != time || !engine->isPlaying() ||
                   after.playbackFramesStale != before.playbackFramesStale;
        }));
        settle();
    }
};

Timeline withCuts(std::vector<std::pair<double, double>> cuts) {
    Timeline timeline({}, kSeconds);
    std::vector<CutSegment> segments;
    for (const auto& [from, to] : cuts) segments.push_back(CutSegment{Uuid::random(), from, to, CutReason::manual});
    timeline.setCutTrack(CutTrack::make(std::move(segments)));
    return timeline;
}

}  // namespace

TEST(PreviewEngine, SetupShowsTheStartFrameWithTheSettingsAndTrimGivenWhileLoading) {
    EngineFixture f;
    EXPECT_TRUE(f.engine->isLoading());
    f.engine->setup(f.project);
    RenderSettings square = f.project.renderSettings;
    square.canvasAspect = CanvasAspect::square;
    f.engine->updateRenderSettings(square);
    f.engine->updateTrimRange(1.05, 3.0);
    // The key frame before the start may stand in first; the exact frame follows it.
    ASSERT_TRUE(pumpUntil([&] { return !f.engine->isLoading() && !f.engine->showsStandIn(); }));

    EXPECT_EQ(f.engine->errorMessage().toStdString(), "");
    EXPECT_DOUBLE_EQ(f.engine->duration(), kSeconds);
    EXPECT_DOUBLE_EQ(f.engine->currentTime(), 1.05);
    const Image& frame = f.engine->currentFrame();
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.width(), frame.height()) << "the square canvas handed in while loading is used";
    EXPECT_EQ(centre(frame).r, redAt(1.05));
    EXPECT_EQ(f.engine->statistics().scrubFramesShown, 1) << "one exact frame, not one per change given while loading";
    EXPECT_EQ(f.audio->last("setup"), "setup");
    EXPECT_EQ(f.audio->last("seek"), "seek 1.05");
}

TEST(PreviewEngine, SetupOfAMissingVideoReportsTheReadersErrorAndShowsNothing) {
    EngineFixture f;
    f.project.media.videoURL = f.folder.path() / "gone.mov";
    f.engine->setup(f.project);
    ASSERT_TRUE(pumpUntil([&] { return !f.engine->isLoading(); }));
    EXPECT_NE(f.engine->errorMessage().toStdString(), "");
    EXPECT_TRUE(f.engine->currentFrame().empty());
    f.engine->play();
    EXPECT_FALSE(f.engine->isPlaying());
    f.engine->updateRenderSettings(f.project.renderSettings);   // nothing to rebuild; no crash
}

TEST(PreviewEngine, PlaybackFollowsTheInjectedClockAtItsSpeedAndPauseStopsPictureAndSound) {
    EngineFixture f;
    f.load();
    f.seekAndShow(1.05);

    f.engine->play();
    ASSERT_TRUE(f.engine->isPlaying());
    EXPECT_EQ(f.audio->last("play"), "play 1.05 " + f.anchor()) << "sound starts at the clock's anchor";

    f.advance(0.5);
    f.tickAndWait();
    EXPECT_DOUBLE_EQ(f.engine->currentTime(), 1.55);
    EXPECT_EQ(centre(f.engine->currentFrame()).r, redAt(1.55));

    Timeline faster({}, kSeconds);
    faster.setSpeed(2.0);
    f.engine->followPlayback(faster);
    EXPECT_DOUBLE_EQ(f.engine->speed(), 2.0);
    EXPECT_EQ(f.audio->last("rate"), "rate 2");
    EXPECT_EQ(f.audio->last("play"), "play 1.55 " + f.anchor()) << "the rate change re-anchors the sound at now";

    f.advance(0.25);
    f.tickAndWait();
    EXPECT_DOUBLE_EQ(f.engine->currentTime(), 2.05) << "0.25 s at rate 2 from 1.55, no jump";
    EXPECT_EQ(centre(f.engine->currentFrame()).r, redAt(2.05));

    f.engine->pause();
    EXPECT_FALSE(f.engine->isPlaying());
    EXPECT_EQ(f.audio->calls.back(), "pause");
    const int shown = f.engine->displayGeneration();
    f.advance(1);
    f.engine->tick();
    f.settle();
    EXPECT_DOUBLE_EQ(f.engine->currentTime(), 2.05);
    EXPECT_EQ(f.engine->displayGeneration(), shown);
}

TEST(PreviewEngine, SeeksAreClampedToTheTrimWindow) {
    EngineFixture f;
    f.load();
    struct Case {
        double trimStart;
        std::optional<double> trimEnd;
        double seekTo;
        double landsAt;
    };
    const std::vector<Case> cases{
        {1, 3, 5, 3},           // past the end bound
        {1, 3, 0.2, 1},         // before the start bound
        {1, 3, 2.05, 2.05},
        {3.5, 2, 1, 3.5},       // a start after the end wins
        {0, std::nullopt, 10, kSeconds},   // no end: the video's end
        {-1, std::nullopt, -5, 0},         // a negative start counts as 0
    };
    for (const Case& c : cases) {
        f.engine->updateTrimRange(c.trimStart, c.trimEnd);
        f.engine->seek(c.seekTo);
        EXPECT_DOUBLE_EQ(f.engine->currentTime(), c.landsAt) << c.seekTo;
        EXPECT_EQ(f.audio->last("seek"), "seek " + RecordingAudioPlayer::text(c.landsAt)) << c.seekTo;
    }
    // Moving the end before the playhead moves the playhead to the new end.
    f.engine->updateTrimRange(0, std::nullopt);
    f.seekAndShow(3.05);
    f.engine->updateTrimRange(0, 2.05);
    EXPECT_DOUBLE_EQ(f.engine->currentTime(), 2.05);
    ASSERT_TRUE(pumpUntil([&] { return centre(f.engine->currentFrame()).r == redAt(2.05); }));
}

TEST(PreviewEngine, PlaybackJumpsOverCutsAndStopsExactlyAtTheEndBound) {
    EngineFixture f;
    f.load();
    f.engine->followPlayback(withCuts({{1.2, 2.0}}));
    f.engine->updateTrimRange(0, 2.5);
    f.seekAndShow(1.05);
    f.engine->play();

    f.advance(0.2);   // 1.25: inside the cut
    const int before = f.engine->displayGeneration();
    f.tickAndWait();
    EXPECT_DOUBLE_EQ(f.engine->currentTime(), 2.0) << "the cut's end";
    EXPECT_EQ(f.engine->displayGeneration(), before) << "a frame inside a cut is never shown";
    EXPECT_EQ(f.audio->last("play"), "play 2 " + f.anchor()) << "the sound jumps with the picture";
    EXPECT_TRUE(f.engine->isPlaying());

    f.advance(0.15);
    f.tickAndWait();
    EXPECT_DOUBLE_EQ(f.engine->currentTime(), 2.15);
    EXPECT_EQ(centre(f.engine->currentFrame()).r, redAt(2.15));

    f.advance(1.0);   // 3.15: past the end bound
    f.tickAndWait();
    EXPECT_FALSE(f.engine->isPlaying());
    EXPECT_EQ(f.engine->currentTime(), 2.5) << "exactly the end bound";
    EXPECT_EQ(centre(f.engine->currentFrame()).r, redAt(2.15)) << "the last frame shown stays";

    // Where play() starts: from the end, over again; inside a cut, at its end; inside a cut that
    // runs to the end bound, at the start bound.
    struct Case {
        double playhead;
        std::vector<std::pair<double, double>> cuts;
        double startsAt;
    };
    const std::vector<Case> cases{
        {2.5, {{1.2, 2.0}}, 0},
        {1.5, {{1.2, 2.0}}, 2.0},
        {2.3, {{2.2, 3.0}}, 0},
    };
    for (const Case& c : cases) {
        f.engine->pause();
        f.engine->followPlayback(withCuts(c.cuts));
        f.engine->seek(c.playhead);
        EXPECT_DOUBLE_EQ(f.engine->currentTime(), c.playhead) << "paused, a seek into a cut stays there";
        f.engine->play();
        EXPECT_DOUBLE_EQ(f.engine->currentTime(), c.startsAt) << c.playhead;
        EXPECT_EQ(f.audio->last("play"), "play " + RecordingAudioPlayer::text(c.startsAt) + " " + f.anchor());
    }
    f.engine->pause();

    // Overlapping cuts: the first in list order that holds the time; a cut past the end bound
    // yields the end bound; a cut's upper bound lies outside it.
    const std::vector<TimeRange> overlapping{{0.5, 1.5}, {0.9, 1.8}};
    EXPECT_EQ(PreviewEngine::playbackTarget(1.0, overlapping, 2.5), 1.5);
    EXPECT_EQ(PreviewEngine::playbackTarget(1.0, overlapping, 1.2), 1.2);
    EXPECT_EQ(PreviewEngine::playbackTarget(1.8, overlapping, 2.5), std::nullopt);
}

TEST(PreviewEngine, AFrameOvertakenByASeekDuringPlaybackIsDroppedAndTheClockAsksAgain) {
    EngineFixture f;
    f.load();
    f.seekAndShow(1.05);
    f.engine->play();
    f.advance(0.1);
    const int shown = f.engine->displayGeneration();
    f.engine->tick();         // the frame of 1.15 is on its way
    f.engine->seek(2.05);     // before it is delivered
    ASSERT_TRUE(pumpUntil([&] { return f.engine->statistics().playbackFramesStale == 1; }));
    EXPECT_EQ(f.engine->displayGeneration(), shown);
    EXPECT_DOUBLE_EQ(f.engine->currentTime(), 2.05);

    f.advance(0.1);
    f.tickAndWait();          // the gate is open again
    EXPECT_DOUBLE_EQ(f.engine->currentTime(), 2.15);
    EXPECT_EQ(centre(f.engine->currentFrame()).r, redAt(2.15));
    f.engine->pause();
}

TEST(PreviewEngine, ALocalEditRendersThePlayheadOnlyWhenItLiesInTheEditedRange) {
    EngineFixture f;
    f.load();
    f.seekAndShow(1.05);
    struct Case {
        double from, to;
        bool rendersAgain;
    };
    const std::vector<Case> cases{{1.05, 2.0, true}, {0.5, 1.05, true}, {0.0, 1.0, false}, {1.1, 2.0, false}};
    for (const Case& c : cases) {
        f.settle();
        const int64_t shown = f.engine->statistics().scrubFramesShown;
        f.engine->invalidateRange(f.project.timeline, c.from, c.to);
        f.settle();
        EXPECT_EQ(f.engine->statistics().scrubFramesShown - shown, c.rendersAgain ? 1 : 0) << c.from << "…" << c.to;
    }
    EXPECT_EQ(centre(f.engine->currentFrame()).r, redAt(1.05));

    // A global edit renders the playhead again, always.
    const int64_t shown = f.engine->statistics().scrubFramesShown;
    f.engine->updateTimeline(f.project.timeline);
    f.settle();
    EXPECT_EQ(f.engine->statistics().scrubFramesShown - shown, 1);
}

TEST(PreviewEngine, CleanupDropsTheFrameAndLeavesNothingRunning) {
    EngineFixture f;
    f.load();
    f.engine->play();
    f.engine->cleanup();
    EXPECT_FALSE(f.engine->isPlaying());
    EXPECT_TRUE(f.engine->currentFrame().empty());
    EXPECT_EQ(f.audio->calls.back(), "cleanup");
    f.engine->play();
    f.engine->seek(2);
    f.settle();
    EXPECT_FALSE(f.engine->isPlaying());
    EXPECT_TRUE(f.engine->currentFrame().empty());
}

// What the editor screen observes: every published value is a property with a change signal.
// A scrub to a time a decode away from the last key frame shows that key frame's picture at once,
// then the exact frame; the stand-in never stays, and a cached time needs none.
TEST(PreviewEngine, AScrubShowsTheKeyFrameItLandsOnUntilTheExactFrameIsDecoded) {
    EngineFixture f;
    // Lossless H.264 (red still tells the time) with a key frame every 40 frames (1.33 s).
    makeFfmpegMovie(f.video, {.source = "color=c=black",
                              .filters = "format=rgb24,geq=r='floor(T*10)*6':g=128:b=0",
                              .width = 64,
                              .height = 48,
                              .seconds = kSeconds,
                              .outputOptions = {"-c:v", "libx264rgb", "-qp", "0", "-g", "40", "-bf", "0"}});
    f.load();
    f.seekAndShow(2.05);   // the decoder now stands in the second run of frames

    const int64_t standInsBefore = f.engine->statistics().scrubStandInsShown;
    std::vector<std::pair<int, bool>> shown;   // red, stand-in
    QObject::connect(f.engine.get(), &PreviewEngine::displayGenerationChanged, [&] {
        shown.emplace_back(centre(f.engine->currentFrame()).r, f.engine->showsStandIn());
    });
    f.seekAndShow(1.05);   // back into the first run: a seek to the key frame at 0
    EXPECT_EQ(shown, (std::vector<std::pair<int, bool>>{{redAt(0), true}, {redAt(1.05), false}}));
    EXPECT_EQ(f.engine->statistics().scrubStandInsShown - standInsBefore, 1);

    shown.clear();
    f.seekAndShow(2.05);   // cached
    f.seekAndShow(1.05);
    EXPECT_EQ(shown, (std::vector<std::pair<int, bool>>{{redAt(2.05), false}, {redAt(1.05), false}}));
}

// Imported long-GOP video as cameras and other tools write it: a key frame every 2 s (60 frames at
// 30 fps) with B-frames between references, made by the ffmpeg program with each frame's number
// coded into its picture as eight black or white stripes (least significant bit on the left).
struct NumberedImport {
    const char* name;
    std::vector<std::string> encoder;
};

const NumberedImport kNumberedImports[] = {
    {"h264", {"-c:v", "libx264", "-preset", "veryfast", "-g", "60", "-keyint_min", "60", "-sc_threshold", "0", "-bf", "3"}},
    {"hevc", {"-c:v", "libx265", "-preset", "veryfast", "-x265-params",
              "log-level=error:keyint=60:min-keyint=60:scenecut=0:open-gop=0:bframes=4", "-tag:v", "hvc1"}},
    // Open GOPs: the frames just before each key frame but the first are decoded after it and refer
    // to it.
    {"hevc, open GOPs", {"-c:v", "libx265", "-preset", "veryfast", "-x265-params",
                         "log-level=error:keyint=60:min-keyint=60:scenecut=0:open-gop=1:bframes=4", "-tag:v", "hvc1"}},
};

constexpr int kNumberedRate = 30;
constexpr int kNumberedFrames = 180;

// The number a shown frame carries (-1 when a stripe is neither black nor white).
int frameNumberIn(const Image& frame) {
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int luma = frame.pixel((2 * bit + 1) * frame.width() / 16, frame.height() / 2).g;
        if (luma > 80 && luma < 176) return -1;
        if (luma >= 176) number |= 1 << bit;
    }
    return number;
}

// Every seek while paused ends on exactly the frame of its time, whatever the decoder had to do to
// get there: land on the key frame before it and decode on, read on from where it stood, go back
// within the same run of frames or to an earlier one, or stop on a key frame or the last frame.
TEST(PreviewEngine, ASeekInLongGopVideoShowsExactlyTheFrameOfItsTime) {
    for (const NumberedImport& import : kNumberedImports) {
        SCOPED_TRACE(import.name);
        EngineFixture f;
        f.video = f.folder.path() / (std::string(import.name) + ".mp4");
        const MediaAsset media = makeFfmpegMovie(
            f.video, {.source = "color=c=black",
                      .filters = "format=yuv420p,geq=lum='if(bitand(N\\,pow(2\\,floor(X*8/W)))\\,235\\,16)':cb=128:cr=128",
                      .width = 256,
                      .height = 64,
                      .frameRate = kNumberedRate,
                      .seconds = kNumberedFrames / double(kNumberedRate),
                      .outputOptions = import.encoder});
        f.project.media = media;
        f.project.captureMeta = CaptureMeta::forImportedVideo(media.pixelSize);
        f.project.timeline = Timeline({}, media.duration);
        f.load();
        ASSERT_EQ(frameNumberIn(f.engine->currentFrame()), 0);

        struct Seek {
            double seconds;
            int frame;
            const char* what;
        };
        const Seek seeks[] = {
            {1.51, 45, "between key frames: lands on the key frame at 0 and decodes on"},
            {1.54, 46, "the next frame, after a jump that stopped at the one before"},
            {1.58, 47, "and the next"},
            {1.95, 58, "ahead in the same run: reads on"},
            {0.71, 21, "back within the same run"},
            {4.45, 133, "into a later run"},
            {2.5, 75, "back into an earlier run"},
            {2.0, 60, "exactly on a key frame"},
            {3.99, 119, "the last frame before a key frame"},
            {4.0, 120, "the next key frame, read on to"},
            {5.99, 179, "the last frame"},
            {1.0 / 30, 1, "back to the start's run"},
            {6.0, 179, "the end of the video shows the last frame"},
            // Jumps back frame by frame through the start of a run, each a seek that stops at its
            // target: key frame, references and frames nothing refers to, each with the frames
            // around it in decoding order that it needs, and without those it does not.
            {2.0 + 8.5 / 30, 68, "a jump back to the start of a run"},
            {2.0 + 7.5 / 30, 67, "and back frame by frame"},
            {2.0 + 6.5 / 30, 66, "..."},
            {2.0 + 5.5 / 30, 65, "..."},
            {2.0 + 4.5 / 30, 64, "..."},
            {2.0 + 3.5 / 30, 63, "..."},
            {2.0 + 2.5 / 30, 62, "..."},
            {2.0 + 1.5 / 30, 61, "the frame right after the key frame"},
            {2.0 + 0.5 / 30, 60, "the key frame"},
            {2.0 - 0.5 / 30, 59, "the last frame of the run before"},
            {2.0 - 1.5 / 30, 58, "and the one before it"},
        };
        for (const Seek& seek : seeks) {
            SCOPED_TRACE(seek.what);
            const int shown = f.engine->displayGeneration();
            f.engine->seek(seek.seconds);
            ASSERT_TRUE(pumpUntil([&] { return f.engine->displayGeneration() != shown && !f.engine->showsStandIn(); }));
            f.settle();
            ASSERT_FALSE(f.engine->showsStandIn());
            EXPECT_EQ(frameNumberIn(f.engine->currentFrame()), seek.frame) << seek.seconds;
        }
    }
}

// The view's drawn size bounds the frames' size; the preview scale still caps it.
TEST(PreviewEngine, FramesAreComposedAtTheSizeTheViewDrawsThem) {
    EngineFixture f;
    f.load();
    struct Case {
        ImageSize display;
        ImageSize frame;
    };
    for (const Case& c : {Case{{32, 40}, {32, 24}}, Case{{200, 30}, {40, 30}}, Case{{640, 480}, {64, 48}}, Case{{}, {64, 48}}}) {
        f.engine->setDisplaySize(c.display);
        ASSERT_TRUE(pumpUntil([&] { return f.engine->currentFrame().size() == c.frame; }))
            << c.display.width << "x" << c.display.height;
        EXPECT_EQ(centre(f.engine->currentFrame()).r, redAt(0));
    }
}

TEST(PreviewEngine, PublishedStateIsPropertiesWithChangeSignals) {
    EngineFixture f;
    const QMetaObject& meta = *f.engine->metaObject();
    for (const char* name : {"displayGeneration", "isPlaying", "currentTime", "isLoading", "errorMessage",
                             "lastRenderError", "duration", "speed"}) {
        const QMetaProperty property = meta.property(meta.indexOfProperty(name));
        EXPECT_TRUE(property.isValid() && property.hasNotifySignal()) << name;
    }

    QSignalSpy loading(f.engine.get(), &PreviewEngine::isLoadingChanged);
    QSignalSpy duration(f.engine.get(), &PreviewEngine::durationChanged);
    QSignalSpy shown(f.engine.get(), &PreviewEngine::displayGenerationChanged);
    f.load();
    ASSERT_EQ(loading.count(), 1);
    EXPECT_FALSE(loading.at(0).at(0).toBool());
    EXPECT_EQ(duration.count(), 1);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(f.engine->property("duration").toDouble(), kSeconds);

    QSignalSpy playing(f.engine.get(), &PreviewEngine::isPlayingChanged);
    QSignalSpy time(f.engine.get(), &PreviewEngine::currentTimeChanged);
    QSignalSpy speed(f.engine.get(), &PreviewEngine::speedChanged);
    f.engine->seek(1.05);
    ASSERT_EQ(time.count(), 1);
    EXPECT_EQ(time.at(0).at(0).toDouble(), 1.05);
    f.engine->play();
    EXPECT_TRUE(f.engine->property("isPlaying").toBool());
    Timeline faster({}, kSeconds);
    faster.setSpeed(2);
    f.engine->followPlayback(faster);
    f.engine->followPlayback(faster);
    EXPECT_EQ(speed.count(), 1) << "an equal value changes nothing";
    f.engine->pause();
    ASSERT_EQ(playing.count(), 2);
    EXPECT_FALSE(playing.at(1).at(0).toBool());

    // A frame that fails to render (here every frame: a camera that cannot be read) is reported with
    // its time and frame, for a notice the editor can dismiss; playback stops.
    struct UnreadableCamera : PreviewFrameSource {
        bool renderFrame(PreviewFrameKind, double, Image&) override {
            throw std::runtime_error("The camera recording cannot be read.");
        }
    };
    f.engine->coordinator().configure(std::make_shared<UnreadableCamera>(), {64, 48}, 30);
    QSignalSpy failed(f.engine.get(), &PreviewEngine::lastRenderErrorChanged);
    f.engine->seek(1.55);
    ASSERT_TRUE(pumpUntil([&] { return failed.count() == 1; }));
    EXPECT_EQ(f.engine->errorMessage().toStdString(), "The camera recording cannot be read.");
    ASSERT_TRUE(f.engine->lastRenderError());
    EXPECT_EQ(f.engine->lastRenderError()->time, 1.55);
    EXPECT_EQ(f.engine->lastRenderError()->frameIndex, 46);
    EXPECT_EQ(f.engine->lastRenderError()->message, "The camera recording cannot be read.");
    EXPECT_FALSE(f.engine->isPlaying());
    f.engine->clearLastRenderError();
    EXPECT_EQ(failed.count(), 2);
    EXPECT_FALSE(f.engine->property("lastRenderError").value<std::optional<RenderError>>());
}

// Playback on the real clock and display thread while the main thread scrubs, edits, changes speed,
// trim and settings at random. Runs 8 s by default; VORLANE_PREVIEW_STRESS_SECONDS sets the length
// (60 under ThreadSanitizer).
TEST(PreviewEngineStress, PlayScrubAndEditAtOnceStayConsistent) {
    double seconds = 8;
    if (const char* text = std::getenv("VORLANE_PREVIEW_STRESS_SECONDS")) seconds = std::max(1.0, std::atof(text));
    PreviewFixture fixture;
    PreviewEngine engine;
    engine.setRefreshRate(120);
    engine.setup(fixture.project);
    ASSERT_TRUE(pumpUntil([&] { return !engine.isLoading(); }));

    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> anyTime(0, kSeconds);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int actions = 0;
    while (std::chrono::steady_clock::now() < end) {
        switch (random() % 10) {
            case 0: case 1: engine.play(); break;
            case 2: engine.pause(); break;
            case 3: case 4: engine.seek(anyTime(random)); break;
            case 5: {
                const double from = anyTime(random);
                engine.invalidateRange(fixture.project.timeline, from, from + 0.3);
                break;
            }
            case 6: {
                Timeline edited = withCuts({{1.0, 1.4}, {2.5, 2.9}});
                edited.setSpeed(random() % 2 ? 1.5 : 1.0);
                engine.followPlayback(edited);
                engine.updateTimeline(edited);
                break;
            }
            case 7: engine.updateTrimRange(random() % 2 ? 0.0 : 0.5, random() % 2 ? std::nullopt : std::optional(3.5)); break;
            case 8: {
                RenderSettings settings = fixture.project.renderSettings;
                settings.canvasAspect = random() % 2 ? CanvasAspect::square : CanvasAspect::source;
                engine.updateRenderSettings(settings);
                break;
            }
            default: break;
        }
        ++actions;
        const auto slice = std::chrono::steady_clock::now() + std::chrono::milliseconds(random() % 30);
        while (std::chrono::steady_clock::now() < slice) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(engine.errorMessage().toStdString(), "");
        ASSERT_GE(engine.currentTime(), engine.startBound());
        ASSERT_LE(engine.currentTime(), std::max(engine.startBound(), engine.endBound()));
    }

    // Settled and paused, the picture is the playhead's.
    engine.pause();
    engine.updateTrimRange(0, std::nullopt);
    engine.updateRenderSettings(fixture.project.renderSettings);
    engine.seek(2.05);
    ASSERT_TRUE(pumpUntil([&] { return centre(engine.currentFrame()).r == redAt(2.05); }));
    const auto statistics = engine.statistics();
    EXPECT_GT(statistics.playbackFramesShown, 0);
    EXPECT_GT(statistics.scrubFramesShown, 0);
    EXPECT_GT(actions, 0);
    engine.cleanup();
}
