#include "Platform/Media/ExportEncoders.h"
#include "Platform/Media/MediaError.h"
#include "Render/Audio/AudioMixer.h"
#include "Render/Audio/VoiceCache.h"
#include "Render/Export/ExportEngine.h"
#include "Render/Export/ExportEngineError.h"
#include "Render/Export/ExportSoundtrack.h"
#include "Render/ExportMainQueue.h"
#include "support/FfmpegMovie.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

using namespace vorlane;
using namespace vorlane::testsupport;
namespace fs = std::filesystem;

namespace {

// Runs one export to the end on the test's main queue.
ExportEngine::Result exportNow(const VorlaneProject& project, const fs::path& destination,
                               std::vector<ExportProgress>* progress = nullptr, bool cancelAtOnce = false) {
    MainQueue main;
    ExportEngine engine(main.poster());
    if (progress) engine.onProgressChanged = [&] { progress->push_back(engine.progress()); };
    std::optional<ExportEngine::Result> result;
    engine.exportVideo(project, destination, [&](ExportEngine::Result r) { result = r; });
    if (cancelAtOnce) engine.cancel();
    EXPECT_TRUE(main.pumpUntil([&] { return result.has_value(); }));
    return result.value_or(ExportEngine::Result{});
}

std::string errorText(const ExportEngine::Result& result) {
    if (!result.error) return {};
    try {
        std::rethrow_exception(result.error);
    } catch (const VorlaneError& e) {
        return e.userDescription();
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Source times (s) at which the picture flashes white for 0.1 s and the sound clicks for 50 ms.
// Every one starts on a multiple of 0.1 s, so that it starts on an output frame at speeds 1 and 1.5.
const std::vector<double> kEvents{0.4, 1.3, 2.2, 3.1, 4.4, 5.2};
constexpr double kSeconds = 6;
constexpr int kRate = 30;

// A take made by the ffmpeg program: the flashing picture and, as the microphone, the clicking sound
// encoded as AAC (with its priming, as a recording has).
struct SyncFixture {
    TemporaryFolder folder;
    fs::path video = folder.path() / "recording.mov";
    fs::path microphone = folder.path() / "microphone.m4a";
    VorlaneProject project;

    SyncFixture() {
        std::string frames, clicks;
        for (const double t : kEvents) {
            const int n = static_cast<int>(std::lround(t * kRate));
            frames += (frames.empty() ? "" : "+") + std::string("between(n,") + std::to_string(n) + "," +
                      std::to_string(n + 2) + ")";
            clicks += (clicks.empty() ? "" : "+") + std::string("between(t,") + std::to_string(t) + "," +
                      std::to_string(t + 0.05) + ")";
        }
        MediaAsset media = makeFfmpegMovie(video, {.source = "color=c=black",
                                                   .filters = "drawbox=c=white:t=fill:enable='" + frames + "'",
                                                   .width = 160,
                                                   .height = 120,
                                                   .frameRate = kRate,
                                                   .seconds = kSeconds});
        EXPECT_EQ(makeMediaWithFfmpeg(microphone,
                                      {"-f", "lavfi", "-i",
                                       "aevalsrc=exprs='0.7*sin(2*PI*2000*t)*(" + clicks + ")':s=48000:d=6"},
                                      {"-c:a", "aac", "-b:a", "128k"}),
                  "");
        media.micAudioURL = microphone;
        RenderSettings settings;
        settings.codec = VideoCodec::h264;
        settings.quality = ExportQuality::high;
        Timeline timeline({AnySegmentTrack::cuts(CutTrack::make({{Uuid::random(), 0.8, 1.0}, {Uuid::random(), 2.6, 3.0}}))},
                          kSeconds);
        project = VorlaneProject::make("Sync", media, CaptureMeta::forImportedVideo(media.pixelSize), timeline, settings);
    }
};

// Output times at which the written file's picture turns white.
std::vector<double> flashTimes(const fs::path& file, double& videoStart, int& frameCount) {
    const auto info = ffprobeJson(file, "-show_streams -show_format");
    videoStart = std::stod(info["streams"][0]["start_time"].get<std::string>());
    const std::string pixels =
        commandOutput("ffmpeg -v error -i '" + file.string() + "' -map 0:v -vf scale=8:6,format=gray -fps_mode passthrough -f rawvideo -");
    frameCount = static_cast<int>(pixels.size() / 48);
    std::vector<double> times;
    bool bright = false;
    for (int i = 0; i < frameCount; ++i) {
        const bool now = static_cast<unsigned char>(pixels[static_cast<std::size_t>(i) * 48 + 20]) > 128;
        if (now && !bright) times.push_back(videoStart + static_cast<double>(i) / kRate);
        bright = now;
    }
    return times;
}

// Output times at which the written file's sound starts a click, and its decoded length.
std::vector<double> clickTimes(const fs::path& file, double& audioStart, double& audioLength) {
    const auto info = ffprobeJson(file, "-show_streams -show_format");
    audioStart = std::stod(info["streams"][1]["start_time"].get<std::string>());
    const std::string bytes = commandOutput("ffmpeg -v error -i '" + file.string() + "' -map 0:a -ac 1 -ar 48000 -f f32le -");
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    audioLength = static_cast<double>(samples.size()) / 48000;
    std::vector<double> times;
    int64_t quietSince = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > 0.2f) {
            if (static_cast<int64_t>(i) - quietSince > 4800) times.push_back(audioStart + static_cast<double>(i) / 48000);
            quietSince = static_cast<int64_t>(i);
        }
    }
    return times;
}

}  // namespace

// The sound of the written file, decoded by ffmpeg, keeps time with its picture through cuts and at
// a changed speed: every click within one frame of its flash, the sound as long as the picture.
TEST(ExportSoundtrack, ClicksStayWithTheirFlashesThroughCutsAndSpeed) {
    SyncFixture fixture;
    for (const double speed : {1.0, 1.5}) {
        SCOPED_TRACE(speed);
        VorlaneProject project = fixture.project;
        project.timeline.setSpeed(speed);
        const fs::path out = fixture.folder.path() / ("sync-" + std::to_string(speed) + ".mp4");
        const ExportEngine::Result result = exportNow(project, out);
        ASSERT_FALSE(result.error) << errorText(result);

        const auto info = ffprobeJson(out, "-show_streams -show_format");
        ASSERT_EQ(info["streams"].size(), 2u);
        EXPECT_EQ(info["streams"][1]["codec_name"], "aac");
        EXPECT_EQ(info["streams"][1]["sample_rate"], "48000");
        EXPECT_EQ(info["streams"][1]["channels"], 2);

        double videoStart = 0, audioStart = 0, audioLength = 0;
        int frames = 0;
        const std::vector<double> flashes = flashTimes(out, videoStart, frames);
        const std::vector<double> clicks = clickTimes(out, audioStart, audioLength);
        // The priming is hidden by the edit list: the first sample plays with the first frame.
        EXPECT_NEAR(audioStart, videoStart, 0.001);
        EXPECT_EQ(frames, static_cast<int>(std::floor(5.4 / speed * kRate + 1e-9)));
        // The container's length and the decoder's (which keeps the last AAC frame whole).
        EXPECT_NEAR(std::stod(info["streams"][1]["duration"].get<std::string>()), frames / double(kRate), 0.025);
        EXPECT_NEAR(audioLength, frames / double(kRate), 0.025);
        ASSERT_EQ(flashes.size(), kEvents.size());
        ASSERT_EQ(clicks.size(), kEvents.size());
        for (std::size_t i = 0; i < flashes.size(); ++i)
            EXPECT_NEAR(clicks[i], flashes[i], 1.0 / kRate) << "event " << i;
    }
}

// The new voice or the cleaned-up voice takes the microphone's place; the choice of sources follows
// the render settings, system audio first.
TEST(ExportSoundtrack, VoicePreparationAndTheChoiceOfSources) {
    SyncFixture fixture;
    const fs::path system = fixture.folder.path() / "system.m4a";
    const fs::path newVoice = fixture.folder.path() / "voice" / "new.m4a";
    fs::create_directories(newVoice.parent_path());
    ASSERT_EQ(makeMediaWithFfmpeg(system, {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=1"},
                                  {"-c:a", "aac"}),
              "");
    ASSERT_EQ(makeMediaWithFfmpeg(newVoice, {"-f", "lavfi", "-i", "sine=frequency=500:sample_rate=48000:duration=1"},
                                  {"-c:a", "aac"}),
              "");
    VorlaneProject base = fixture.project;
    base.media.systemAudioURL = system;
    base.renderSettings.systemAudioVolume = 0.5f;
    base.renderSettings.microphoneAudioVolume = 0.8f;
    VoiceOver voiceOver;
    voiceOver.audioRelativePath = "voice/new.m4a";

    struct Case {
        const char* name;
        bool includeSystem, includeMicrophone;
        const char* voiceOverFile;   // an active voice-over's file in the package, or none
        MicrophoneProcessing processing;
        std::vector<fs::path> mixed;   // system audio first
        bool processed;                // the microphone came from the voice cache
        bool microphoneRecorded = true;
    };
    const fs::path cleaned = VoiceCache::url(fixture.microphone, MicrophoneProcessing::noiseReduction);
    const std::vector<Case> cases{
        {"microphone excluded, even with a new voice", true, false, "voice/new.m4a", MicrophoneProcessing::noiseReduction, {system}, false},
        {"the new voice replaces the microphone", true, true, "voice/new.m4a", MicrophoneProcessing::noiseReduction, {system, newVoice}, false},
        {"a new voice whose file is gone: the recording, cleaned up", true, true, "voice/gone.m4a",
         MicrophoneProcessing::noiseReduction, {system, cleaned}, true},
        {"standard processing mixes the recording", false, true, nullptr, MicrophoneProcessing::standard, {fixture.microphone}, false},
        {"noise reduction through the cache", true, true, nullptr, MicrophoneProcessing::noiseReduction, {system, cleaned}, true},
        {"no microphone recorded: nothing to clean up", true, true, nullptr, MicrophoneProcessing::podcast, {system}, false, false},
        {"nothing included", false, false, nullptr, MicrophoneProcessing::standard, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VorlaneProject project = base;
        project.renderSettings.includeSystemAudio = c.includeSystem;
        project.renderSettings.includeMicrophoneAudio = c.includeMicrophone;
        project.renderSettings.microphoneProcessing = c.processing;
        if (c.voiceOverFile) {
            project.voiceOver = voiceOver;
            project.voiceOver->audioRelativePath = c.voiceOverFile;
        }
        if (!c.microphoneRecorded) project.media.micAudioURL.reset();
        std::vector<double> progress;
        ExportVoice::Folder folder;
        const VorlaneProject prepared = ExportVoice::prepare(
            project, folder, [&](double p) { progress.push_back(p); }, [] { return false; });
        const std::vector<MixSource> sources = ExportSoundtrack::sources(prepared);
        ASSERT_EQ(sources.size(), c.mixed.size());
        for (std::size_t i = 0; i < sources.size(); ++i) EXPECT_EQ(sources[i].file, c.mixed[i]);
        if (!sources.empty() && c.includeSystem) {
            EXPECT_EQ(sources[0].volume, 0.5f);
        }
        if (!sources.empty() && c.includeMicrophone && c.microphoneRecorded) {
            EXPECT_EQ(sources.back().volume, 0.8f);
        }
        EXPECT_EQ(!progress.empty(), c.processed) << "voice progress only while cleaning up";
        if (c.processed) {
            EXPECT_EQ(progress.front(), 0.0);
            EXPECT_TRUE(fs::exists(cleaned)) << "the cleaned voice belongs to the cache and stays";
        }
    }

    // A package that cannot be written (its voice folder cannot be made): the cleaned voice is made
    // in the run's own folder, mixed from there, and goes with that folder.
    const fs::path locked = fixture.folder.path() / "locked" / "recording";
    fs::create_directories(locked);
    fs::copy_file(fixture.microphone, locked / "microphone.m4a");
    std::ofstream(locked / "voice") << "in the way";
    VorlaneProject readOnly = base;
    readOnly.media.micAudioURL = locked / "microphone.m4a";
    readOnly.renderSettings.microphoneProcessing = MicrophoneProcessing::podcast;
    fs::path runFolder, madeThere;
    {
        ExportVoice::Folder folder;
        const VorlaneProject prepared = ExportVoice::prepare(readOnly, folder, {}, [] { return false; });
        runFolder = folder.path();
        madeThere = prepared.media.micAudioURL.value_or(fs::path{});
        EXPECT_EQ(madeThere.parent_path(), runFolder);
        EXPECT_TRUE(VoiceCache::isValid(madeThere, locked / "microphone.m4a"));
        EXPECT_EQ(ExportSoundtrack::sources(prepared).back().file, madeThere);
    }
    EXPECT_FALSE(fs::exists(runFolder)) << "the run's folder is removed with what was made in it";

    // A clean-up that fails ends the preparation with its own error, not as a cancel.
    const fs::path notAudio = fixture.folder.path() / "not-audio.m4a";
    std::ofstream(notAudio) << "these bytes are no recording";
    VorlaneProject broken = base;
    broken.media.micAudioURL = notAudio;
    broken.renderSettings.microphoneProcessing = MicrophoneProcessing::noiseReduction;
    ExportVoice::Folder brokenFolder;
    EXPECT_THROW(ExportVoice::prepare(broken, brokenFolder, {}, [] { return false; }), MediaError);

    // A cancel during the clean-up ends it as cancelled.
    VorlaneProject podcast = base;
    podcast.renderSettings.microphoneProcessing = MicrophoneProcessing::podcast;
    ExportVoice::Folder folder;
    EXPECT_THROW(ExportVoice::prepare(podcast, folder, {}, [] { return true; }), Cancelled);
}

// A source that cannot be mixed fails the export with the soundtrack's own text and leaves no
// temporary; a cancel while the soundtrack is mixed ends the run as cancelled.
TEST(ExportSoundtrack, SoundFailuresAndCancelsEndTheExport) {
    SyncFixture fixture;
    const fs::path out = fixture.folder.path() / "out";
    fs::create_directories(out);
    auto hidden = [&] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(out)) count += entry.path().filename().string().starts_with(".");
        return count;
    };

    VorlaneProject silentSource = fixture.project;
    silentSource.media.systemAudioURL = fixture.video;   // a movie without sound
    ExportEngine::Result result = exportNow(silentSource, out / "silent.mp4");
    EXPECT_EQ(errorText(result), AudioMixerError::describe(AudioMixerError::Reason::noAudioTrack));

    // A microphone that ends before the first kept range: nothing of it can be heard, and yet the
    // picture is exported, with a silent soundtrack of its length.
    const fs::path shortMicrophone = fixture.folder.path() / "short.m4a";
    ASSERT_EQ(makeMediaWithFfmpeg(shortMicrophone, {"-f", "lavfi", "-i", "sine=sample_rate=48000:duration=0.5"},
                                  {"-c:a", "aac"}),
              "");
    VorlaneProject outOfRange = fixture.project;
    outOfRange.media.micAudioURL = shortMicrophone;
    outOfRange.timeline.setTrimStart(1.0);
    result = exportNow(outOfRange, out / "short.mp4");
    ASSERT_TRUE(result.destination()) << errorText(result);
    {
        const nlohmann::json streams = ffprobeJson(out / "short.mp4", "-show_streams -show_format")["streams"];
        ASSERT_EQ(streams.size(), 2u);
        const std::string pcm = commandOutput("ffmpeg -v error -i '" + (out / "short.mp4").string() + "' -map 0:a:0 -ac 1 -f f32le -");
        ASSERT_FALSE(pcm.empty());
        float loudest = 0;
        for (size_t i = 0; i + 4 <= pcm.size(); i += 4) {
            float v;
            std::memcpy(&v, pcm.data() + i, 4);
            loudest = std::max(loudest, std::fabs(v));
        }
        EXPECT_LT(loudest, 1e-4f);
        double pictureSeconds = 0;
        for (const auto& stream : streams)
            if (stream["codec_type"] == "video") pictureSeconds = std::stod(stream["duration"].get<std::string>());
        EXPECT_NEAR(static_cast<double>(pcm.size() / 4) / 48000, pictureSeconds, 0.025);
    }

    VorlaneProject slow = fixture.project;
    slow.timeline.setSpeed(1.5);
    result = exportNow(slow, out / "cancelled.mp4", nullptr, true);
    EXPECT_TRUE(result.cancelled()) << errorText(result);

    EXPECT_EQ(hidden(), 0);
    EXPECT_FALSE(fs::exists(out / "silent.mp4") || fs::exists(out / "cancelled.mp4"));
}

