#include "Core/ErrorText.h"
#include "Platform/AtomicFile.h"
#include "Platform/ExportFile.h"
#include "Platform/Log.h"
#include "Render/Export/ExportEngine.h"
#include "Render/Export/ExportEngineError.h"
#include "Render/Export/ExportFramePipeline.h"
#include "Render/Export/UnchangedFrameCheck.h"
#include "Platform/Media/CFRFrameReader.h"
#include "Platform/Media/SequentialFrameReader.h"
#include "Render/FrameEvaluatorSetup.h"
#include "Render/RenderContext.h"
#include "Render/Renderer.h"
#include "Render/Export/VideoOutputSettings.h"
#include "Render/Audio/VoiceCache.h"
#include "Render/ExportMainQueue.h"
#include "support/FfmpegMovie.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

using namespace vorlane;
using namespace vorlane::testsupport;
namespace fs = std::filesystem;

namespace {

nlohmann::json probe(const fs::path& file) { return ffprobeJson(file, "-count_frames -show_streams -show_format"); }

// A project over a recording made by the ffmpeg program.
struct ExportFixture {
    TemporaryFolder folder;
    fs::path video = folder.path() / "recording.mov";
    fs::path out = folder.path() / "out";
    VorlaneProject project;

    // `pattern` is a lavfi source taking size, rate and duration; `filters` follow it.
    // `encoding` is how the ffmpeg program writes it (lossless PNG frames by default).
    explicit ExportFixture(int width = 320, int height = 240, double seconds = 2, int rate = 30,
                           const std::string& pattern = "testsrc", const std::string& filters = "",
                           std::vector<std::string> encoding = {"-c:v", "png"}) {
        fs::create_directories(out);
        const MediaAsset media = makeFfmpegMovie(
            video, {.source = pattern, .filters = filters, .width = width, .height = height, .frameRate = rate,
                    .seconds = seconds, .outputOptions = std::move(encoding)});
        RenderSettings settings;
        settings.codec = VideoCodec::h264;
        settings.quality = ExportQuality::high;
        project = VorlaneProject::make("Export", media, CaptureMeta::forImportedVideo(media.pixelSize),
                                       Timeline({}, seconds), settings);
    }

    std::vector<std::string> hiddenFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out))
            if (entry.path().filename().string().starts_with(".")) names.push_back(entry.path().filename().string());
        return names;
    }
};

struct RunEnd {
    std::optional<ExportEngine::Result> result;
    bool finished() const { return result.has_value(); }
};

// Exports the fixture's project to `destination` and says how the run ended and what it left:
// "completed", "cancelled" or "failed: <text>", then whether the destination still holds `earlier`
// and how many hidden files are left beside it.
std::string exportAndDescribe(const ExportFixture& fixture, const fs::path& destination, const std::string& earlier) {
    MainQueue main;
    ExportEngine engine(main.poster());
    RunEnd outcome;
    engine.exportVideo(fixture.project, destination, [&](ExportEngine::Result r) { outcome.result = r; });
    if (!main.pumpUntil([&] { return outcome.finished(); })) return "the export never ended";
    std::string verdict = outcome.result->destination() ? "completed"
                          : outcome.result->cancelled() ? "cancelled"
                                                      : "failed: " + describeError(outcome.result->error);
    std::ifstream in(destination);
    verdict += std::string("; earlier file ") +
               (std::string((std::istreambuf_iterator<char>(in)), {}) == earlier ? "intact" : "changed");
    int hidden = 0;
    for (const auto& entry : fs::directory_iterator(destination.parent_path()))
        hidden += entry.path().filename().string().starts_with(".");
    return verdict + "; hidden files " + std::to_string(hidden);
}

// Runs `work` in a child process (so that limits and mounts stay there) and returns its text.
std::string inChildProcess(const std::function<std::string()>& work) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string text;
        try {
            text = work();
        } catch (const std::exception& error) {
            text = std::string("threw: ") + error.what();
        }
        [[maybe_unused]] const auto written = ::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (child > 0) ::waitpid(child, &status, 0);
    if (child < 0 || !WIFEXITED(status)) text += " (the child process died)";
    return text;
}

// A tiny tmpfs over `folder` in a mount namespace of this (child) process: as root directly, else
// through a user namespace. Returns "" or why it cannot be had here.
std::string mountSmallDisk(const fs::path& folder) {
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("no mount namespace here: ") + std::strerror(errno);
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k,mode=0700") != 0)
        return std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    return "";
}

}  // namespace

TEST(ExportEngine, RequiredFrameCount) {
    EXPECT_EQ(requiredFrameCount(10.5, 30), 315);
    EXPECT_EQ(requiredFrameCount(10.01, 30), 300);
    EXPECT_EQ(requiredFrameCount(10.0, 30), 300);
    for (const auto& [duration, rate] : std::vector<std::pair<double, double>>{{0.02, 30}, {0, 30}, {5, 0}, {NAN, 30}}) {
        try {
            requiredFrameCount(duration, rate);
            ADD_FAILURE() << duration << " at " << rate;
        } catch (const ExportEngineError& error) {
            EXPECT_EQ(error.reason(), ExportEngineError::Reason::noFrames);
        }
    }
    EXPECT_EQ(VideoOutputSettings::bitRate({1920, 1080}, ExportQuality::original), 24'883'200);
    EXPECT_EQ(VideoOutputSettings::bitRate({1080, 1920}, ExportQuality::high), 16'588'800);
}

TEST(ExportEngine, AnH264ExportIsReadByFfprobeAndLeavesNoTemporary) {
    ExportFixture fixture;
    MainQueue main;
    ExportEngine engine(main.poster());
    std::vector<ExportProgress::Phase> phases;
    engine.onProgressChanged = [&] { phases.push_back(engine.progress().phase()); };
    const fs::path destination = fixture.out / "demo.mp4";
    RunEnd outcome;
    engine.exportVideo(fixture.project, destination, [&](ExportEngine::Result r) { outcome.result = r; });
    try {
        engine.exportVideo(fixture.project, fixture.out / "second.mp4", {});
        ADD_FAILURE() << "a second export while one runs";
    } catch (const ExportEngineError& error) {
        EXPECT_EQ(error.reason(), ExportEngineError::Reason::alreadyExporting);
    }
    ASSERT_TRUE(main.pumpUntil([&] { return outcome.finished(); }));
    ASSERT_FALSE(outcome.result->error) << engine.progress().message();
    EXPECT_EQ(outcome.result->destination(), destination);
    const auto info = probe(destination);
    EXPECT_EQ(info["streams"][0]["codec_name"], "h264");
    EXPECT_EQ(info["streams"][0]["nb_read_frames"], "60");
    EXPECT_EQ(info["streams"].size(), 1u) << "no audio source, no audio track";
    EXPECT_TRUE(fixture.hiddenFiles().empty());
    EXPECT_EQ(phases.front(), ExportProgress::Phase::preparing);
    EXPECT_EQ(phases.back(), ExportProgress::Phase::completed);
    EXPECT_NE(std::ranges::find(phases, ExportProgress::Phase::processing), phases.end());
    ASSERT_TRUE(engine.statistics());
    EXPECT_EQ(engine.statistics()->processedFrames, 60);
}

// Frames composed on several threads at once reach the file in output order, each once: every
// source frame has its own grey level, rising with its index, and so must the decoded frames. Four
// composers from the start, and the default: one, joined by more while the encoder waits for frames.
TEST(ExportEngine, FramesComposedSideBySideKeepTheirOrder) {
    ExportFixture fixture(320, 240, 2, 30, "color", "format=rgb24,geq=r=16+N*3:g=16+N*3:b=16+N*3");
    const struct {
        VideoCodec codec;
        int composeThreads;
    } cases[] = {{VideoCodec::h264, 4}, {VideoCodec::proRes4444, 4}, {VideoCodec::h264, 0}};
    for (const auto [codec, composeThreads] : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(codec)) + " with " + std::to_string(composeThreads) + " composers");
        MainQueue main;
        ExportEngine engine(main.poster());
        engine.composeThreads = composeThreads;
        VorlaneProject project = fixture.project;
        project.renderSettings.codec = codec;
        const fs::path destination = fixture.out / (codec == VideoCodec::h264 ? "order.mp4" : "order.mov");
        RunEnd outcome;
        engine.exportVideo(project, destination, [&](ExportEngine::Result r) { outcome.result = r; });
        ASSERT_TRUE(main.pumpUntil([&] { return outcome.finished(); }));
        ASSERT_FALSE(outcome.result->error) << engine.progress().message();
        const std::string grey = commandOutput("ffmpeg -v error -i '" + destination.string() + "' -f rawvideo -pix_fmt gray -");
        const std::size_t frameBytes = 320 * 240;
        ASSERT_EQ(grey.size(), 60 * frameBytes);
        double previous = 0;
        for (std::size_t i = 0; i < 60; ++i) {
            // The middle of the picture (an imported video sits on a canvas with a border).
            double sum = 0;
            for (std::size_t y = 90; y < 150; ++y)
                for (std::size_t x = 110; x < 210; ++x) sum += static_cast<uint8_t>(grey[i * frameBytes + y * 320 + x]);
            const double level = sum / (60 * 100);
            // Three levels a frame (about 2.6 once in limited-range video): whole levels, so 2 to 4; a frame out of order,
            // lost or repeated shows as a step below 0, of 0 or above 5.
            if (i > 0) {
                EXPECT_NEAR(level - previous, 2.6, 1.5) << "frame " << i;
            }
            previous = level;
        }
    }
}

namespace {

// A still screen: the picture changes once a second (every frame of a second is the same picture,
// written losslessly, so decoded frames are equal byte for byte), the pointer rests and moves, clicks
// once, and the edit zooms, shows a caption and a keystroke pill, and cuts a stretch.
struct StillScreenFixture : ExportFixture {
    std::shared_ptr<RecordedTake> take = std::make_shared<RecordedTake>();

    // `encoding`: see ExportFixture.
    explicit StillScreenFixture(std::vector<std::string> encoding = {"-c:v", "png"})
        : ExportFixture(320, 240, 4, 30, "color=c=gray", "format=rgb24,geq=r='40+floor(T)*50':g='X/2':b='Y/2'",
                        std::move(encoding)) {
        std::vector<CameraSegment> zooms{{Uuid::random(), 1.2, 2.6, CameraSegmentKind::manual({2, {0.4, 0.4}}, {2, {0.4, 0.4}})}};
        KeystrokeTrackV2 keys{Uuid::random(), "Keystroke", true, {{Uuid::random(), 2.0, 2.6, "\u2318S", {0.5, 0.9}, 0.1, 0.1}}};
        std::vector<CaptionSegment> lines{{Uuid::random(), 0.3, 1.6, "", "Open the menu"}};
        project.timeline =
            Timeline({AnySegmentTrack::camera(CameraTrack{Uuid::random(), "Zoom", true, zooms}),
                      AnySegmentTrack::cursor(CursorTrackV2::makeDefault()), AnySegmentTrack::keystroke(keys),
                      AnySegmentTrack::captions(CaptionTrack::make(Uuid::random(), "Captions", true, CaptionLanguage::english,
                                                                   std::move(lines))),
                      AnySegmentTrack::cuts(CutTrack::make({{Uuid::random(), 3.0, 3.3}}))},
                     4);
        // The pointer rests, glides, rests, glides again; a click at 2 s.
        for (int i = 0; i <= 4 * 60; ++i) {
            const double t = i / 60.0;
            const double a = std::clamp((t - 0.8) / 0.6, 0.0, 1.0), b = std::clamp((t - 2.5) / 0.4, 0.0, 1.0);
            take->rawPath.push_back({t, {0.3 + 0.4 * a - 0.2 * b, 0.3 + 0.3 * a}, 0});
        }
        take->buttonEvents = {{2.0, true, ClickType::left}, {2.1, false, ClickType::left}};
    }
};

// Every output frame of `project` through the frame stages, converted for `codec`, as an export hands
// them to its encoder; `inParts` gets the frames drawn only where their overlays lie, `onDecoded`
// those drawn on the decoder's planes (only with `drawOnDecoded`).
std::vector<EncoderFrame> stagedFrames(const VorlaneProject& project, const RecordedTake& take, bool reuse, int composers,
                                       int64_t& inParts, bool drawOnDecoded = false,
                                       ExportVideoFormat::Codec codec = ExportVideoFormat::Codec::h264,
                                       int64_t* onDecoded = nullptr) {
    auto reader = std::make_unique<SequentialFrameReader>(project.media.videoURL);
    const double rate = reader->frameRate();
    const Size source{double(reader->videoSize().width), double(reader->videoSize().height)};
    const Size output = project.renderSettings.outputSize(source);
    const Timeline& timeline = project.timeline;
    const PointerPaths paths = FrameEvaluatorSetup::pointerPaths(&take, timeline, rate);
    const auto evaluator = FrameEvaluatorSetup::make(timeline, paths, rate, project.captureMeta, nullptr);
    reader->startReading(MediaTime::fromSeconds(0), reader->duration());
    CFRFrameReader frames(std::move(reader));
    ExportFramePipeline::Options options;
    options.composers = options.firstComposers = composers;
    options.capacity = static_cast<std::size_t>(2 * composers);
    options.framePixels = RenderContext::forExport(source, output).outputPixels();
    options.reuseUnchangedFrames = reuse;
    options.drawOnDecodedFrames = drawOnDecoded;
    ExportVideoFormat format;
    format.codec = codec;
    format.width = options.framePixels.width;
    format.height = options.framePixels.height;
    options.encoderFormat = format;
    const int64_t total = requiredFrameCount(timeline.outputDuration(), 30);
    ExportFramePipeline pipeline({&frames, evaluator.get(), nullptr, &timeline, 30, total}, options, [&] {
        return RenderPipelineFactory::createExportRenderer(project.renderSettings, project.captureMeta, source, output);
    });
    std::vector<EncoderFrame> out;
    while (std::optional<ExportFramePipeline::Frame> frame = pipeline.next({})) out.push_back(std::move(frame->encoded));
    inParts = pipeline.framesComposedInParts();
    if (onDecoded) *onDecoded = pipeline.framesDrawnOnDecoded();
    return out;
}

}  // namespace

// The frames an export hands to its encoder where only the overlays changed (drawn and converted
// only where they lie, over the screen layer kept from the frame before) hold exactly the samples of
// the frames composed whole, on a canvas and without, with one composer and with several taking
// frames in turn.
TEST(ExportFramePipeline, FramesComposedInPartsEqualTheWholeFrames) {
    StillScreenFixture fixture;
    const CaptureMeta display{std::optional<uint32_t>(1), Rect{{0, 0}, {320, 240}}, 1};
    for (const bool onCanvas : {true, false}) {
        VorlaneProject project = fixture.project;
        if (!onCanvas) project.captureMeta = display;
        int64_t inParts = 0;
        const std::vector<EncoderFrame> whole = stagedFrames(project, *fixture.take, false, 1, inParts);
        EXPECT_EQ(inParts, 0);
        ASSERT_EQ(whole.size(), 111u);
        for (const int composers : {1, 3}) {
            SCOPED_TRACE(std::string(onCanvas ? "canvas" : "plain") + ", composers " + std::to_string(composers));
            const std::vector<EncoderFrame> parts = stagedFrames(project, *fixture.take, true, composers, inParts);
            ASSERT_EQ(parts.size(), whole.size());
            // The pointer's glides and click, the pill's fades and the caption's are drawn in parts.
            EXPECT_GT(inParts, 20);
            for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_TRUE(parts[i].hasSamePixels(whole[i])) << "frame " << i;
        }
    }
}

// Frames that show the recording as it is, drawn on the decoder's planes (the overlays composed and
// converted where they lie), hold the pictures of the frames turned into RGBA, composed and converted
// whole, within the rounding of the round trip through RGBA; where the look or the encoder's format
// does not allow it, the frames are those of the path through RGBA exactly. The recording is 8-bit
// 4:2:0 as a screen recorder writes it, kept exactly; the edit zooms for a stretch (those frames go
// through RGBA), shows a caption, a keystroke pill and the pointer's glides and click.
TEST(ExportFramePipeline, FramesDrawnOnTheDecodedPlanesMatchTheComposedOnes) {
    StillScreenFixture fixture({"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"});
    const CaptureMeta display{std::optional<uint32_t>(1), Rect{{0, 0}, {320, 240}}, 1};
    using Codec = ExportVideoFormat::Codec;
    const struct {
        const char* name;
        bool onCanvas;
        Codec codec;
        bool drawnOnDecoded;
    } cases[] = {{"plain, H.264", false, Codec::h264, true},
                 {"plain, HEVC", false, Codec::hevc, true},
                 {"canvas, H.264", true, Codec::h264, false},
                 {"plain, ProRes 4444", false, Codec::proRes4444, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VorlaneProject project = fixture.project;
        if (!c.onCanvas) project.captureMeta = display;
        for (const bool reuse : {true, false}) {
            SCOPED_TRACE(reuse ? "reusing unchanged frames" : "composing every frame");
            int64_t inParts = 0, onDecoded = 0, none = 0;
            const std::vector<EncoderFrame> through = stagedFrames(project, *fixture.take, reuse, 1, inParts, false, c.codec, &none);
            const std::vector<EncoderFrame> decoded = stagedFrames(project, *fixture.take, reuse, 2, inParts, true, c.codec, &onDecoded);
            EXPECT_EQ(none, 0);
            ASSERT_EQ(decoded.size(), through.size());
            if (!c.drawnOnDecoded) {
                EXPECT_EQ(onDecoded, 0);
                for (std::size_t i = 0; i < through.size(); ++i) EXPECT_TRUE(decoded[i].hasSamePixels(through[i])) << "frame " << i;
                continue;
            }
            // All but the zoom's frames (1.2 s to 2.6 s) and the frames repeated.
            EXPECT_GT(onDecoded, reuse ? 15 : 60);
            double lowest = 100;
            for (std::size_t i = 0; i < through.size(); ++i) lowest = std::min(lowest, decoded[i].psnr(through[i]));
            EXPECT_GE(lowest, 45);
            EXPECT_LT(lowest, 100) << "the frames should have skipped the round trip";
        }
    }
}

// An export that hands unchanged frames to the encoder again, and draws only the overlays where
// nothing else changed, decodes to the same pictures as one that composes every frame, on a canvas
// and without, and for a GIF.
TEST(ExportEngine, FramesReusedOnAStillScreenDecodeAsTheComposedOnes) {
    StillScreenFixture fixture;
    const std::shared_ptr<const RecordedTake> take = fixture.take;
    const CaptureMeta display{std::optional<uint32_t>(1), Rect{{0, 0}, {320, 240}}, 1};
    const struct {
        const char* name;
        bool onCanvas;
        bool gif;
    } cases[] = {{"canvas", true, false}, {"plain", false, false}, {"GIF", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VorlaneProject project = fixture.project;
        if (!c.onCanvas) project.captureMeta = display;
        if (c.gif) project.renderSettings.gifSettings.frameRate = 30;
        std::string decoded[2];
        int64_t reused[2] = {};
        for (const bool reuse : {true, false}) {
            MainQueue main;
            ExportEngine engine(main.poster());
            engine.reuseUnchangedFrames = reuse;
            const fs::path destination = fixture.out / (std::string(c.name) + (reuse ? "-reused" : "-composed") + (c.gif ? ".gif" : ".mp4"));
            RunEnd outcome;
            auto done = [&](ExportEngine::Result r) { outcome.result = r; };
            if (c.gif) {
                engine.exportGIF(project, destination, done, take);
            } else {
                engine.exportVideo(project, destination, done, take);
            }
            ASSERT_TRUE(main.pumpUntil([&] { return outcome.finished(); }));
            ASSERT_FALSE(outcome.result->error) << engine.progress().message();
            ASSERT_EQ(outcome.result->framesWritten, 111);   // 3.7 s of output at 30 fps
            reused[reuse ? 0 : 1] = outcome.result->framesReused;
            decoded[reuse ? 0 : 1] = commandOutput("ffmpeg -v error -i " + shellQuoted(destination.string()) +
                                                   " -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -");
        }
        // Most frames show a resting pointer on an unchanged picture; the pointer's moves, the zoom's
        // moves, the fades and the picture's changes are composed.
        EXPECT_GT(reused[0], 40);
        EXPECT_LT(reused[0], 100);
        EXPECT_EQ(reused[1], 0);
        const std::size_t frameBytes = 320 * 240 * 3;
        ASSERT_EQ(decoded[0].size(), 111 * frameBytes);
        ASSERT_EQ(decoded[1].size(), decoded[0].size());
        // A frame repeated where the picture changed shows as a PSNR far below: a pointer a few pixels
        // away is under 40 dB, a caption fading one step under 45.
        for (std::size_t i = 0; i < 111; ++i) {
            double squared = 0;
            for (std::size_t k = i * frameBytes; k < (i + 1) * frameBytes; ++k) {
                const double d = double(uint8_t(decoded[0][k])) - double(uint8_t(decoded[1][k]));
                squared += d * d;
            }
            const double mse = squared / double(frameBytes);
            const double db = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
            EXPECT_GE(db, 50) << "frame " << i;
        }
    }
}

TEST(ExportEngine, GifExportHasTheGifSize) {
    ExportFixture fixture(1000, 561, 1, 30);
    MainQueue main;
    ExportEngine engine(main.poster());
    const fs::path destination = fixture.out / "demo.gif";
    RunEnd outcome;
    engine.exportGIF(fixture.project, destination, [&](ExportEngine::Result r) { outcome.result = r; });
    ASSERT_TRUE(main.pumpUntil([&] { return outcome.finished(); }));
    ASSERT_FALSE(outcome.result->error) << engine.progress().message();
    const auto info = probe(destination);
    EXPECT_EQ(info["streams"][0]["codec_name"], "gif");
    EXPECT_EQ(info["streams"][0]["width"], 640);
    EXPECT_EQ(info["streams"][0]["height"], 360);
    EXPECT_EQ(info["streams"][0]["nb_read_frames"], "15");
}

TEST(ExportEngine, GifProgressComesAfterEveryFifthFrameAndTheLast) {
    ExportFixture fixture(160, 120, 1.25, 30);
    fixture.project.renderSettings.gifSettings.frameRate = 26;   // 32 frames, made faster than the eye follows
    MainQueue main;
    ExportEngine engine(main.poster());
    std::vector<int64_t> published;
    std::vector<int64_t> processed;   // the statistics beside each
    bool finalizing = false;
    engine.onProgressChanged = [&] {
        if (engine.progress().phase() == ExportProgress::Phase::finalizing) finalizing = true;
        if (engine.progress().phase() == ExportProgress::Phase::processing) {
            EXPECT_FALSE(finalizing) << "frame progress shown after the next phase";
            EXPECT_EQ(engine.progress().totalFrames(), 32);
            published.push_back(engine.progress().frame());
            ASSERT_TRUE(engine.statistics());
            processed.push_back(engine.statistics()->processedFrames);
        }
    };
    RunEnd outcome;
    engine.exportGIF(fixture.project, fixture.out / "demo.gif", [&](ExportEngine::Result r) { outcome.result = r; });
    ASSERT_TRUE(main.pumpUntil([&] { return outcome.finished(); }));
    main.pump();
    ASSERT_FALSE(outcome.result->error) << engine.progress().message();
    // Every report reaches the main thread, however close together: thinning them is the screen's
    // business, not the engine's.
    const std::vector<int64_t> expected{5, 10, 15, 20, 25, 30, 32};
    EXPECT_EQ(published, expected);
    EXPECT_EQ(processed, expected);
    EXPECT_TRUE(finalizing);
}

// Making a palette per scene makes FFmpeg complain of the same thing for every frame: the log keeps
// one line per kind of message and a count, not thousands.
TEST(ExportEngine, AGifOfABusySourceLeavesOnlyAFewFFmpegLines) {
    ExportFixture fixture(480, 270, 3, 30, "testsrc2", "hue=H=2*PI*t*3:s=2,noise=alls=40:allf=t");
    fixture.project.renderSettings.gifSettings.frameRate = 30;
    auto mediaLines = [] {
        std::size_t count = 0;
        for (const LogEntry& entry : Log::readSessionEntries()) count += entry.category == "vorlane.media";
        return count;
    };
    const std::size_t before = mediaLines();
    MainQueue main;
    ExportEngine engine(main.poster());
    RunEnd outcome;
    engine.exportGIF(fixture.project, fixture.out / "busy.gif", [&](ExportEngine::Result r) { outcome.result = r; });
    ASSERT_TRUE(main.pumpUntil([&] { return outcome.finished(); }));
    ASSERT_FALSE(outcome.result->error) << engine.progress().message();
    EXPECT_LE(mediaLines() - before, 6u);
}

// The PSNR (dB, all planes) of `file` against `reference`, both filtered by `filters` first.
double psnr(const fs::path& file, const std::string& filters, const fs::path& reference) {
    const std::string out = commandOutput(
        "ffmpeg -nostdin -v info -i " + shellQuoted(file) + " -i " + shellQuoted(reference) + " -lavfi '[0:v]" + filters +
        "[a];[1:v]format=yuv444p12le[b];[a][b]psnr' -f null - 2>&1");
    const std::size_t at = out.find("average:");
    return at == std::string::npos ? 0 : std::atof(out.c_str() + at + 8);
}

// A player that follows the stream's tags gets the picture back: FFmpeg's colorspace filter turns a
// wide-gamut export into BT.709 as faithfully as it undoes its own conversion of the BT.709 export.
TEST(ExportEngine, WideGamutExportsConvertBackByTheirTags) {
    ExportFixture fixture(320, 240, 0.2, 30, "testsrc2");
    fixture.project.renderSettings.codec = VideoCodec::proRes4444;
    auto exportIn = [&](OutputColorSpace space, const fs::path& destination) {
        VorlaneProject project = fixture.project;
        project.renderSettings.outputColorSpace = space;
        MainQueue main;
        ExportEngine engine(main.poster());
        RunEnd outcome;
        engine.exportVideo(project, destination, [&](ExportEngine::Result r) { outcome.result = r; });
        ASSERT_TRUE(main.pumpUntil([&] { return outcome.finished(); }));
        ASSERT_FALSE(outcome.result->error) << engine.progress().message();
    };
    const fs::path reference = fixture.out / "bt709.mov";
    exportIn(OutputColorSpace::bt709, reference);
    const std::string back = "format=yuv444p12le,colorspace=all=bt709:format=yuv444p12";
    const struct {
        OutputColorSpace space;
        const char* primaries;
        const char* matrix;
    } cases[] = {{OutputColorSpace::displayP3, "smpte432", "bt709"}, {OutputColorSpace::bt2020, "bt2020", "bt2020nc"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.primaries);
        const fs::path wide = fixture.out / (std::string(c.primaries) + ".mov");
        exportIn(c.space, wide);
        const double ours = psnr(wide, back, reference);
        // FFmpeg's own round trip: the BT.709 export converted by FFmpeg into 8-bit pictures (as the
        // export's are) and written with the same codec, then back.
        const fs::path theirs = fixture.out / (std::string(c.primaries) + "-ffmpeg.mov");
        ASSERT_EQ(makeMediaWithFfmpeg(theirs, {"-i", reference.string()},
                                      {"-vf", std::string("format=yuv444p12le,colorspace=primaries=") + c.primaries +
                                                  ":space=" + c.matrix + ":trc=bt709:format=yuv444p",
                                       "-c:v", "prores_ks", "-profile:v", "4", "-pix_fmt", "yuv444p10le"}),
                  "");
        const double ffmpegs = psnr(theirs, back, reference);
        EXPECT_GT(ffmpegs, 40);
        EXPECT_GE(ours, ffmpegs - 1) << "FFmpeg's own round trip: " << ffmpegs << " dB";
    }
}

TEST(ExportEngine, FailuresAndCancelsLeaveTheOldFileAndNoTemporary) {
    ExportFixture fixture(320, 240, 4, 30);
    const fs::path destination = fixture.out / "demo.mp4";
    std::ofstream(destination) << "an earlier export";
    MainQueue main;
    ExportEngine engine(main.poster());

    // A cancel while frames are written.
    RunEnd cancelled;
    engine.exportVideo(fixture.project, destination, [&](ExportEngine::Result r) { cancelled.result = r; });
    ASSERT_TRUE(main.pumpUntil([&] { return engine.progress().phase() == ExportProgress::Phase::processing; }));
    engine.cancel();
    ASSERT_TRUE(main.pumpUntil([&] { return cancelled.finished(); }));
    EXPECT_TRUE(cancelled.result->cancelled());
    main.pump();
    EXPECT_EQ(engine.progress().phase(), ExportProgress::Phase::cancelled);

    // A failure: the recording is gone.
    VorlaneProject broken = fixture.project;
    broken.media.videoURL = fixture.folder.path() / "missing.mov";
    RunEnd failed;
    engine.exportVideo(broken, destination, [&](ExportEngine::Result r) { failed.result = r; });
    ASSERT_TRUE(main.pumpUntil([&] { return failed.finished(); }));
    EXPECT_TRUE(failed.result->error);
    main.pump();
    EXPECT_EQ(engine.progress().phase(), ExportProgress::Phase::failed);

    // Nothing to export.
    VorlaneProject empty = fixture.project;
    empty.timeline.setTrimStart(3);
    empty.timeline.setTrimEnd(3);
    RunEnd nothing;
    engine.exportVideo(empty, destination, [&](ExportEngine::Result r) { nothing.result = r; });
    ASSERT_TRUE(main.pumpUntil([&] { return nothing.finished(); }));
    ASSERT_TRUE(nothing.result->error);
    try {
        std::rethrow_exception(nothing.result->error);
    } catch (const ExportEngineError& error) {
        EXPECT_EQ(error.reason(), ExportEngineError::Reason::noFrames);
    }

    std::ifstream in(destination);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "an earlier export");
    EXPECT_TRUE(fixture.hiddenFiles().empty());
}

// The writer fails part-way (a file size limit: writes fail with EFBIG) or the disk fills up (a
// tmpfs of 16 KiB): the run fails with the writer's reason, the earlier export stays as it was and
// no hidden temporary is left.
TEST(ExportEngine, AWriteThatFailsPartWayLeavesTheEarlierFileAndNoTemporary) {
    ExportFixture fixture(320, 240, 2, 30);
    const std::string earlier = "an earlier export";
    const struct {
        const char* name;
        std::function<std::string(const fs::path& folder)> limit;   // "" or why it cannot be had
    } cases[] = {
        {"a file size limit", [](const fs::path&) {
             std::signal(SIGXFSZ, SIG_IGN);
             const rlimit limit{16 * 1024, 16 * 1024};
             return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? std::string() : std::string("no file size limit");
         }},
        {"a full disk", mountSmallDisk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string verdict = inChildProcess([&] {
            const std::string unavailable = c.limit(fixture.out);
            if (!unavailable.empty()) return "skip: " + unavailable;
            const fs::path destination = fixture.out / "demo.mp4";
            std::ofstream(destination) << earlier;
            return exportAndDescribe(fixture, destination, earlier);
        });
        if (verdict.starts_with("skip: ")) {
            std::printf("[ SKIPPED  ] %s: %s\n", c.name, verdict.c_str());
            continue;
        }
        EXPECT_TRUE(verdict.starts_with("failed: ")) << verdict;
        EXPECT_NE(verdict.find("earlier file intact; hidden files 0"), std::string::npos) << verdict;
    }
}

// The engine's messages run at once on the thread that sends them, so the cancel comes while frames
// are being written and the count of frames at that moment is exact.
TEST(ExportEngine, ACancelIsSeenWithinAboutOneFrame) {
    ExportFixture fixture(320, 240, 4, 30);
    for (const bool gif : {false, true}) {
        SCOPED_TRACE(gif ? "GIF" : "video");
        ExportEngine engine([](std::function<void()> action) { action(); });
        engine.composeThreads = 4;
        int64_t writtenAtCancel = -1;
        engine.onProgressChanged = [&] {
            if (writtenAtCancel < 0 && engine.progress().phase() == ExportProgress::Phase::processing) {
                writtenAtCancel = engine.statistics()->processedFrames;
                engine.cancel();
            }
        };
        std::atomic<bool> finished{false};
        ExportEngine::Result result;
        auto done = [&](ExportEngine::Result r) {
            result = r;
            finished = true;
        };
        const fs::path destination = fixture.out / (gif ? "demo.gif" : "demo.mp4");
        if (gif) {
            engine.exportGIF(fixture.project, destination, done);
        } else {
            engine.exportVideo(fixture.project, destination, done);
        }
        while (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(result.cancelled());
        ASSERT_GT(writtenAtCancel, 0);
        EXPECT_LE(result.framesWritten - writtenAtCancel, 1);
        EXPECT_FALSE(fs::exists(destination));
        EXPECT_TRUE(fixture.hiddenFiles().empty());
    }
}

// On a busy picture (moving colour under noise) the encoder spends the rate the quality sets:
// width × height × 2, 4, 8 or 12 bits per second.
TEST(ExportEngine, TheBitRateFollowsTheQualityOnABusyPicture) {
    ExportFixture fixture(320, 240, 4, 30, "testsrc2", "noise=alls=30:allf=t");
    const struct {
        VideoCodec codec;
        ExportQuality quality;
        double bitsPerPixel;
    } cases[] = {
        {VideoCodec::h264, ExportQuality::high, 8},
        {VideoCodec::h264, ExportQuality::low, 2},
        {VideoCodec::hevc, ExportQuality::medium, 4},
    };
    MainQueue main;
    ExportEngine engine(main.poster());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bitsPerPixel);
        VorlaneProject project = fixture.project;
        project.renderSettings.codec = c.codec;
        project.renderSettings.quality = c.quality;
        const fs::path destination = fixture.out / "rate.mp4";
        RunEnd outcome;
        engine.exportVideo(project, destination, [&](ExportEngine::Result r) { outcome.result = r; });
        ASSERT_TRUE(main.pumpUntil([&] { return outcome.finished(); }));
        ASSERT_FALSE(outcome.result->error) << engine.progress().message();
        const auto info = probe(destination);
        const double bitRate = std::stod(info["streams"][0]["bit_rate"].get<std::string>());
        EXPECT_NEAR(bitRate / (320 * 240 * c.bitsPerPixel), 1.0, 0.15) << bitRate;
    }
}

TEST(ExportEngine, TheProjectsOwnFilesAreNeverTheDestination) {
    ExportFixture fixture;
    const fs::path symlink = fixture.out / "link.mp4";
    fs::create_symlink(fixture.video, symlink);
    const fs::path microphone = fixture.folder.path() / "mic.m4a";
    std::ofstream(microphone) << "voice";
    VorlaneProject project = fixture.project;
    project.media.micAudioURL = microphone;
    const fs::path hardLink = fixture.out / "hard.mp4";
    fs::create_hard_link(microphone, hardLink);
    for (const fs::path& destination : {symlink, hardLink, fixture.video}) {
        SCOPED_TRACE(destination.string());
        try {
            ExportEngine::validateExportDestination(destination, project);
            ADD_FAILURE() << "accepted";
        } catch (const ExportEngineError& error) {
            EXPECT_EQ(error.reason(), ExportEngineError::Reason::sourceDestinationConflict);
        }
    }
    EXPECT_NO_THROW(ExportEngine::validateExportDestination(fixture.out / "new.mp4", project));
}

// The narration and the processed-voice cache of the current mode are the project's files too,
// whether they exist yet or not and whether the voice-over plays or not.
TEST(ExportEngine, TheVoiceOverAndTheCurrentVoiceCacheAreNeverTheDestination) {
    ExportFixture fixture;
    const fs::path microphone = fixture.folder.path() / "recording_mic.m4a";
    std::ofstream(microphone) << "voice";
    const fs::path narration = fixture.folder.path() / "voice" / "narration.m4a";
    auto cache = [&](MicrophoneProcessing mode) { return VoiceCache::url(microphone, mode); };
    enum class Narration { none, on, off, missing };
    const struct {
        const char* name;
        Narration voiceOver;
        MicrophoneProcessing mode;
        std::vector<fs::path> presentFiles;
        fs::path destination;
        bool refused;
    } cases[] = {
        {"voice-over on", Narration::on, MicrophoneProcessing::standard, {narration}, narration, true},
        {"voice-over off", Narration::off, MicrophoneProcessing::standard, {narration}, narration, true},
        {"voice-over file missing", Narration::missing, MicrophoneProcessing::standard, {}, narration, true},
        {"no voice-over", Narration::none, MicrophoneProcessing::standard, {}, narration, false},
        {"noise-reduction cache present", Narration::none, MicrophoneProcessing::noiseReduction,
         {cache(MicrophoneProcessing::noiseReduction)}, cache(MicrophoneProcessing::noiseReduction), true},
        {"noise-reduction cache absent", Narration::none, MicrophoneProcessing::noiseReduction, {},
         cache(MicrophoneProcessing::noiseReduction), true},
        {"podcast cache present", Narration::on, MicrophoneProcessing::podcast,
         {narration, cache(MicrophoneProcessing::podcast)}, cache(MicrophoneProcessing::podcast), true},
        {"podcast cache absent", Narration::none, MicrophoneProcessing::podcast, {}, cache(MicrophoneProcessing::podcast),
         true},
        {"standard cache absent", Narration::none, MicrophoneProcessing::standard, {},
         cache(MicrophoneProcessing::standard), true},
        {"another mode's cache", Narration::none, MicrophoneProcessing::podcast,
         {cache(MicrophoneProcessing::noiseReduction)}, cache(MicrophoneProcessing::noiseReduction), false},
        {"the microphone", Narration::on, MicrophoneProcessing::podcast, {}, microphone, true},
        {"the recording", Narration::none, MicrophoneProcessing::standard, {}, fixture.video, true},
        {"a new file", Narration::on, MicrophoneProcessing::podcast, {narration}, fixture.out / "new.mp4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(fixture.folder.path() / "voice");
        for (const fs::path& file : c.presentFiles) {
            fs::create_directories(file.parent_path());
            std::ofstream(file) << "audio";
        }
        VorlaneProject project = fixture.project;
        project.media.micAudioURL = microphone;
        project.renderSettings.microphoneProcessing = c.mode;
        if (c.voiceOver != Narration::none) {
            VoiceOver voiceOver;
            voiceOver.audioRelativePath = "voice/narration.m4a";
            voiceOver.isActive = c.voiceOver != Narration::off;
            project.voiceOver = voiceOver;
        }
        try {
            ExportEngine::validateExportDestination(c.destination, project);
            EXPECT_FALSE(c.refused) << "accepted";
        } catch (const ExportEngineError& error) {
            EXPECT_TRUE(c.refused) << "refused";
            EXPECT_EQ(error.reason(), ExportEngineError::Reason::sourceDestinationConflict);
        }
    }
}

// The finished file is a file of the user's like any other (0666 less the umask, as the ffmpeg
// program makes it); only the temporary stays private while it is written.
TEST(ExportEngine, TheFinishedFileFollowsTheUmask) {
    ExportFixture fixture(160, 120, 0.5, 30);
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        SCOPED_TRACE(mask);
        const fs::path destination = fixture.out / ("mask" + std::to_string(mask) + ".mp4");
        const std::string verdict = inChildProcess([&] {
            ::umask(mask);
            MainQueue main;
            ExportEngine engine(main.poster());
            RunEnd outcome;
            mode_t temporaryMode = 0;
            engine.onProgressChanged = [&] {
                if (engine.progress().phase() != ExportProgress::Phase::processing || temporaryMode) return;
                for (const auto& entry : fs::directory_iterator(fixture.out))
                    if (ExportTemporaryFile::isTemporaryName(entry.path().filename().string())) {
                        struct stat info {};
                        if (::stat(entry.path().c_str(), &info) == 0) temporaryMode = info.st_mode & 0777;
                    }
            };
            engine.exportVideo(fixture.project, destination, [&](ExportEngine::Result r) { outcome.result = r; });
            if (!main.pumpUntil([&] { return outcome.finished(); })) return std::string("the export never ended");
            if (!outcome.result->destination()) return "failed: " + describeError(outcome.result->error);
            struct stat info {};
            if (::stat(destination.c_str(), &info) != 0) return std::string("no file");
            char text[64];
            std::snprintf(text, sizeof text, "final %03o, temporary %03o", info.st_mode & 0777, temporaryMode);
            return std::string(text);
        });
        char expected[64];
        std::snprintf(expected, sizeof expected, "final %03o, temporary 600", 0666 & ~mask);
        EXPECT_EQ(verdict, expected);
    }
}

TEST(ExportTemporaryFile, LeftoversOfCrashedRunsAreCleanedAndNothingElse) {
    TemporaryFolder folder;
    const fs::path stale = folder.path() / ".quillmere-export-0F8FAD5B-D9CB-469F-A165-70867728950E.mp4";
    const fs::path notOurs = folder.path() / ".quillmere-export-notes.txt";
    std::ofstream(stale) << "half a video";
    std::ofstream(notOurs) << "keep";
    ExportTemporaryFile running(folder.path() / "other.mp4");   // a run in progress holds its file
    std::ofstream(running.path()) << "being written";
    ExportTemporaryFile::removeLeftovers(folder.path());
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(notOurs));
    EXPECT_TRUE(fs::exists(running.path()));
    EXPECT_EQ(fs::status(running.path()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // An empty written file is never moved into place.
    const fs::path destination = folder.path() / "final.mp4";
    {
        ExportTemporaryFile empty(destination);
        EXPECT_THROW(empty.commit(destination), FileAccessError);
    }
    EXPECT_FALSE(fs::exists(destination));
}

namespace {

// A frame at rest: a zoomed camera, a visible cursor, a keystroke pill and a caption, on picture 7
// with camera picture 3.
EvaluatedFrameState restingState(double time) {
    EvaluatedFrameState state;
    state.time = time;
    state.transform = {2, {0.4, 0.6}, 0, 0, 0};
    state.cursor.visible = true;
    state.cursor.position = {0.25, 0.75};
    state.keystrokes = {{"\u2318S", 1, 0.5, {0.5, 0.95}}};
    state.regions = {{{Rect{{0.1, 0.1}, {0.2, 0.2}}}, RegionStyle::blur, 1, 1}};
    state.caption = ActiveCaption{"Save the file", 1};
    return state;
}

}  // namespace

// The next frame against a resting one: only the time may differ for it to be the same frame.
TEST(UnchangedFrameCheck, OnlyTheTimeMayDiffer) {
    const UnchangedFrameCheck::Shown resting{7, 3, 1};
    const struct {
        const char* change;
        std::function<void(UnchangedFrameCheck::Shown&, EvaluatedFrameState&)> apply;
        bool repeats;
    } cases[] = {
        {"nothing but the time", [](auto&, auto&) {}, true},
        {"another screen picture", [](auto& shown, auto&) { shown.picture = 8; }, false},
        {"another camera picture", [](auto& shown, auto&) { shown.camera = 4; }, false},
        {"the camera picture gone", [](auto& shown, auto&) { shown.camera.reset(); }, false},
        {"across a cut", [](auto& shown, auto&) { shown.keptRange = 2; }, false},
        {"the zoom moving", [](auto&, auto& state) { state.transform.zoom = 2.0001; }, false},
        {"the camera panning at the same place", [](auto&, auto& state) { state.transform.panVelocity = 0.1; }, false},
        {"the pointer a hair away", [](auto&, auto& state) { state.cursor.position.x += 1e-9; }, false},
        {"a click pressing", [](auto&, auto& state) { state.cursor.clickScaleModifier = 0.9; }, false},
        {"the pill fading", [](auto&, auto& state) { state.keystrokes[0].opacity = 0.99; }, false},
        {"the pill's progress", [](auto&, auto& state) { state.keystrokes[0].progress = 0.51; }, false},
        {"a second pill", [](auto&, auto& state) { state.keystrokes.push_back(state.keystrokes[0]); }, false},
        {"a region fading", [](auto&, auto& state) { state.regions[0].opacity = 0.5; }, false},
        {"the caption fading", [](auto&, auto& state) { state.caption->opacity = 0.98; }, false},
        {"the next caption", [](auto&, auto& state) { state.caption->text = "Close it"; }, false},
        {"the caption gone", [](auto&, auto& state) { state.caption.reset(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        UnchangedFrameCheck check;
        EXPECT_FALSE(check.repeatsPrevious(resting, restingState(1.0)));   // the first frame is drawn
        UnchangedFrameCheck::Shown shown = resting;
        EvaluatedFrameState state = restingState(1.0 + 1 / 30.0);
        c.apply(shown, state);
        EXPECT_EQ(check.repeatsPrevious(shown, state), c.repeats);
        // The frame after is compared with this one, not with the first.
        state.time += 1 / 30.0;
        EXPECT_TRUE(check.repeatsPrevious(shown, state));
    }
}
