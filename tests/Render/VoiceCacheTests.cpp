#include "Render/Audio/VoiceCache.h"

#include "Core/Async/Cancelled.h"
#include "Render/AudioFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace vorlane {
namespace {

namespace fs = std::filesystem;
using testsupport::whiteNoise;
using testsupport::writeWav;

constexpr int kSpeechRate = 48000;

void writeSeconds(const fs::path& file, double seconds) {
    fs::create_directories(file.parent_path());
    writeWav(file, kSpeechRate, 1, whiteNoise(seconds, kSpeechRate, -30));
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(VoiceCache, CacheFilesSitInTheVoiceFolderBesideTheMicrophone) {
    EXPECT_EQ(VoiceCache::url("/p/recording/recording_mic.m4a", MicrophoneProcessing::noiseReduction),
              fs::path("/p/recording/voice/recording_mic.noiseReduction.v1.m4a"));
    EXPECT_EQ(VoiceCache::url("/p/recording/recording_mic.m4a", MicrophoneProcessing::podcast),
              fs::path("/p/recording/voice/recording_mic.podcast.v1.m4a"));
    EXPECT_EQ(VoiceCache::url("/p/take.mic.m4a", MicrophoneProcessing::noiseReduction),
              fs::path("/p/voice/take.mic.noiseReduction.v1.m4a"));
}

TEST(VoiceCache, ValidityNeedsANewerFileOfTheSameLength) {
    TemporaryFolder folder;
    const auto source = folder.path() / "mic.wav";
    writeSeconds(source, 1.0);
    const auto at = fs::last_write_time(source);
    struct Case {
        const char* name;
        double seconds;
        std::chrono::seconds age;   // how much older than the source
        bool valid;
    };
    const Case cases[] = {
        {"same.wav", 1.0, std::chrono::seconds(0), true},
        {"longer-by-tolerance.wav", 1.025, std::chrono::seconds(0), true},
        {"too-long.wav", 1.0252, std::chrono::seconds(0), false},
        {"older.wav", 1.0, std::chrono::seconds(5), false},
    };
    for (const Case& c : cases) {
        const auto cache = folder.path() / c.name;
        writeSeconds(cache, c.seconds);
        fs::last_write_time(cache, at - c.age);
        EXPECT_EQ(VoiceCache::isValid(cache, source), c.valid) << c.name;
    }
    std::ofstream(folder.path() / "text.m4a") << "not audio";
    EXPECT_FALSE(VoiceCache::isValid(folder.path() / "text.m4a", source));
    EXPECT_FALSE(VoiceCache::isValid(folder.path() / "missing.m4a", source));
    EXPECT_FALSE(VoiceCache::isValid(folder.path() / "same.wav", folder.path() / "missing.wav"));
    fs::create_symlink(folder.path() / "same.wav", folder.path() / "link.wav");
    EXPECT_FALSE(VoiceCache::isValid(folder.path() / "link.wav", source));
}

TEST(VoiceCache, ProcessesOnceAndAgainWhenTheMicrophoneChanges) {
    TemporaryFolder folder;
    const auto source = folder.path() / "recording" / "recording_mic.wav";
    writeSeconds(source, 1.0);
    int reports = 0;
    const auto count = [&](double) { ++reports; };

    const auto first = VoiceCache::ensureProcessed(source, MicrophoneProcessing::noiseReduction, std::nullopt, count);
    EXPECT_EQ(first, VoiceCache::url(source, MicrophoneProcessing::noiseReduction));
    EXPECT_GT(reports, 0);
    EXPECT_TRUE(VoiceCache::isValid(first, source));
    EXPECT_EQ(filesIn(first.parent_path()), std::vector<fs::path>{first.filename()});

    reports = 0;
    EXPECT_EQ(VoiceCache::ensureProcessed(source, MicrophoneProcessing::noiseReduction, std::nullopt, count), first);
    EXPECT_EQ(reports, 0);

    // A longer recording makes the old result stale; it is replaced.
    writeSeconds(source, 1.5);
    EXPECT_FALSE(VoiceCache::isValid(first, source));
    EXPECT_EQ(VoiceCache::ensureProcessed(source, MicrophoneProcessing::noiseReduction, std::nullopt, count), first);
    EXPECT_GT(reports, 0);
    EXPECT_TRUE(VoiceCache::isValid(first, source));
    EXPECT_EQ(filesIn(first.parent_path()).size(), 1u);
}

TEST(VoiceCache, AMicrophoneDatedInTheFutureGivesTheResultItsDate) {
    TemporaryFolder folder;
    const auto source = folder.path() / "mic.wav";
    writeSeconds(source, 0.5);
    const auto future = fs::file_time_type::clock::now() + std::chrono::hours(2);
    fs::last_write_time(source, future);
    const auto result = VoiceCache::ensureProcessed(source, MicrophoneProcessing::noiseReduction, std::nullopt);
    EXPECT_EQ(fs::last_write_time(result), future);
    int reports = 0;
    VoiceCache::ensureProcessed(source, MicrophoneProcessing::noiseReduction, std::nullopt, [&](double) { ++reports; });
    EXPECT_EQ(reports, 0);
}

TEST(VoiceCache, APackageThatCannotBeWrittenUsesTheFallbackFolder) {
    TemporaryFolder folder;
    const auto source = folder.path() / "package" / "recording" / "mic.wav";
    writeSeconds(source, 0.5);
    // The package's voice folder cannot be made (a file has its name), as in a read-only package.
    std::ofstream(source.parent_path() / "voice") << "in the way";
    const auto fallback = folder.path() / "cache" / "voices";

    const auto result = VoiceCache::ensureProcessed(source, MicrophoneProcessing::podcast, fallback);
    EXPECT_EQ(result, fallback / "mic.podcast.v1.m4a");
    EXPECT_TRUE(VoiceCache::isValid(result, source));
    int reports = 0;
    EXPECT_EQ(VoiceCache::ensureProcessed(source, MicrophoneProcessing::podcast, fallback, [&](double) { ++reports; }),
              result);
    EXPECT_EQ(reports, 0);

    // Without a fallback the package's own write error comes through.
    EXPECT_ANY_THROW(VoiceCache::ensureProcessed(source, MicrophoneProcessing::noiseReduction, std::nullopt));
}

TEST(VoiceCache, ACancelledRunLeavesTheOldFileAndNoPartial) {
    TemporaryFolder folder;
    const auto source = folder.path() / "mic.wav";
    writeSeconds(source, 3.0);
    const auto cache = VoiceCache::url(source, MicrophoneProcessing::podcast);
    fs::create_directories(cache.parent_path());
    std::ofstream(cache) << "an older result";
    fs::last_write_time(cache, fs::last_write_time(source) - std::chrono::hours(1));

    std::stop_source stop;
    EXPECT_THROW(VoiceCache::ensureProcessed(source, MicrophoneProcessing::podcast, std::nullopt,
                                             [&](double v) {
                                                 if (v > 0.3) stop.request_stop();
                                             },
                                             stop.get_token()),
                 Cancelled);
    EXPECT_EQ(contents(cache), "an older result");
    EXPECT_EQ(filesIn(cache.parent_path()), std::vector<fs::path>{cache.filename()});
}

TEST(VoiceCache, OverlappingRunsLeaveOneFile) {
    TemporaryFolder folder;
    const auto source = folder.path() / "mic.wav";
    writeSeconds(source, 2.0);
    fs::path results[2];
    std::exception_ptr errors[2];
    {
        std::jthread runs[2];
        for (int i = 0; i < 2; ++i) {
            runs[i] = std::jthread([&, i] {
                try {
                    results[i] = VoiceCache::ensureProcessed(source, MicrophoneProcessing::podcast, std::nullopt);
                } catch (...) {
                    errors[i] = std::current_exception();
                }
            });
        }
    }
    for (const auto& error : errors) EXPECT_FALSE(error);
    EXPECT_EQ(results[0], VoiceCache::url(source, MicrophoneProcessing::podcast));
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(filesIn(results[0].parent_path()), std::vector<fs::path>{results[0].filename()});
    EXPECT_TRUE(VoiceCache::isValid(results[0], source));
}

}  // namespace
}  // namespace vorlane
