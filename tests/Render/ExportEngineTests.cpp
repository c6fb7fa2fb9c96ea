#include "Platform/AtomicFile.h"
#include "Platform/ExportFile.h"
#include "Render/Export/ExportEngine.h"
#include "Render/Export/ExportEngineError.h"
#include "Render/Export/VideoOutputSettings.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

using namespace vorlane;
using namespace vorlane::testsupport;
namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

nlohmann::json probe(const fs::path& file) {
    return nlohmann::json::parse(
        run("ffprobe -v error -count_frames -show_streams -show_format -of json '" + file.string() + "'"));
}

// The main thread of these tests: what the engine posts waits here until the test pumps it.
struct MainQueue {
    std::mutex mutex;
    std::vector<std::function<void()>> actions;
    ExportEngine::Poster poster() {
        return [this](std::function<void()> action) {
            std::lock_guard lock(mutex);
            actions.push_back(std::move(action));
        };
    }
    void pump() {
        std::vector<std::function<void()>> now;
        {
            std::lock_guard lock(mutex);
            now.swap(actions);
        }
        for (auto& action : now) action();
    }
    template <class Done> bool pumpUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

// A project over a recording made by the ffmpeg program.
struct ExportFixture {
    TemporaryFolder folder;
    fs::path video = folder.path() / "recording.mov";
    fs::path out = folder.path() / "out";
    VorlaneProject project;

    explicit ExportFixture(int width = 320, int height = 240, double seconds = 2, int rate = 30) {
        fs::create_directories(out);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const std::string made = makeMediaWithFfmpeg(
            video, {"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=" + std::to_string(rate) + ":duration=" +
                                          std::to_string(seconds)},
            {"-c:v", "png"});
        EXPECT_EQ(made, "");
        MediaAsset media;
        media.videoRelativePath = "recording.mov";
        media.mouseDataRelativePath = "recording.mouse.json";
        media.videoURL = video;
        media.mouseDataURL = folder.path() / "recording.mouse.json";
        media.pixelSize = Size{double(width), double(height)};
        media.frameRate = rate;
        media.duration = seconds;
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

struct Outcome {
    std::optional<ExportEngine::Result> result;
    bool finished() const { return result.has_value(); }
};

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
    Outcome outcome;
    engine.exportVideo(fixture.project, destination, [&](ExportEngine::Result r) { outcome.result = r; });
    try {
        engine.exportVideo(fixture.project, fixture.out / "second.mp4", {});
        ADD_FAILURE() << "a second export while one runs";
    } catch (const ExportEngineError& error) {
        EXPECT_EQ(error.reason(), ExportEngineError::Reason::alreadyExporting);
    }
    ASSERT_TRUE(main.pumpUntil([&] { return outcome.finished(); }));
    ASSERT_FALSE(outcome.result->error) << engine.progress().message();
    EXPECT_EQ(outcome.result->destination, destination);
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

TEST(ExportEngine, GifExportHasTheGifSize) {
    ExportFixture fixture(1000, 561, 1, 30);
    MainQueue main;
    ExportEngine engine(main.poster());
    const fs::path destination = fixture.out / "demo.gif";
    Outcome outcome;
    engine.exportGIF(fixture.project, destination, [&](ExportEngine::Result r) { outcome.result = r; });
    ASSERT_TRUE(main.pumpUntil([&] { return outcome.finished(); }));
    ASSERT_FALSE(outcome.result->error) << engine.progress().message();
    const auto info = probe(destination);
    EXPECT_EQ(info["streams"][0]["codec_name"], "gif");
    EXPECT_EQ(info["streams"][0]["width"], 640);
    EXPECT_EQ(info["streams"][0]["height"], 360);
    EXPECT_EQ(info["streams"][0]["nb_read_frames"], "15");
}

TEST(ExportEngine, FailuresAndCancelsLeaveTheOldFileAndNoTemporary) {
    ExportFixture fixture(320, 240, 4, 30);
    const fs::path destination = fixture.out / "demo.mp4";
    std::ofstream(destination) << "an earlier export";
    MainQueue main;
    ExportEngine engine(main.poster());

    // A cancel while frames are written.
    Outcome cancelled;
    engine.exportVideo(fixture.project, destination, [&](ExportEngine::Result r) { cancelled.result = r; });
    ASSERT_TRUE(main.pumpUntil([&] { return engine.progress().phase() == ExportProgress::Phase::processing; }));
    engine.cancel();
    ASSERT_TRUE(main.pumpUntil([&] { return cancelled.finished(); }));
    EXPECT_TRUE(cancelled.result->cancelled);
    main.pump();
    EXPECT_EQ(engine.progress().phase(), ExportProgress::Phase::cancelled);

    // A failure: the recording is gone.
    VorlaneProject broken = fixture.project;
    broken.media.videoURL = fixture.folder.path() / "missing.mov";
    Outcome failed;
    engine.exportVideo(broken, destination, [&](ExportEngine::Result r) { failed.result = r; });
    ASSERT_TRUE(main.pumpUntil([&] { return failed.finished(); }));
    EXPECT_TRUE(failed.result->error);
    main.pump();
    EXPECT_EQ(engine.progress().phase(), ExportProgress::Phase::failed);

    // Nothing to export.
    VorlaneProject empty = fixture.project;
    empty.timeline.setTrimStart(3);
    empty.timeline.setTrimEnd(3);
    Outcome nothing;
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
