#include "Voice/NarrationAudio.h"

#include "Platform/AtomicFile.h"
#include "Platform/FileSystem.h"
#include "Voice/VoiceError.h"
#include "support/FfmpegProgram.h"
#include "support/SpeechFixtures.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>

namespace vorlane {
namespace {

using NarrationAudio::WorkFolder;

constexpr int kRate = 48000;

// About 7 s of continuous speech starting at 0.5 s, made once for the program.
const std::filesystem::path& narration() {
    static TemporaryFolder folder;
    static const std::filesystem::path file = [] {
        const auto path = folder.path() / "microphone.m4a";
        testsupport::makeNarration(path,
                                   "This narration shows how the editor turns a recording into a finished video "
                                   "with captions in two languages, one short line at a time.",
                                   0.5, 175);
        return path;
    }();
    return file;
}

// The file decoded by the ffmpeg program to 48 kHz mono floats.
std::vector<float> decoded(const std::filesystem::path& file) { return testsupport::decodedMono48k(file); }

double rmsDb(const std::vector<float>& samples, double from, double to) {
    const auto first = static_cast<std::size_t>(std::max(0.0, from * kRate));
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * kRate));
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) sum += double(samples[i]) * samples[i];
    return 10 * std::log10(std::max(1e-20, sum / double(std::max<std::size_t>(1, last - first))));
}

Timeline timeline(double duration, double trimStart, std::optional<double> trimEnd) {
    Timeline t({}, duration);
    t.setTrimStart(trimStart);
    t.setTrimEnd(trimEnd);
    return t;
}

TEST(NarrationAudio, TrimWindowStaysInsideTheRecording) {
    const struct {
        const char* name;
        double trimStart;
        std::optional<double> trimEnd;
        TimeRange expected;
    } cases[] = {
        {"untrimmed", 0, std::nullopt, {0, 10}},
        {"trimmed both ends", 1.5, 8.25, {1.5, 8.25}},
        {"start beyond the duration", 12, std::nullopt, {10, 10}},
        {"negative start", -3, 4, {0, 4}},
        {"end beyond the duration", 2, 14, {2, 10}},
        {"start after end is kept for the caller to refuse", 6, 4, {6, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NarrationAudio::trimWindow(timeline(10, c.trimStart, c.trimEnd)), c.expected);
    }
}

TEST(NarrationAudio, AWorkFolderIsNewPrivateAndGoesWithEverythingInIt) {
    TemporaryFolder root;
    std::filesystem::path first;
    {
        WorkFolder folder(root.path());
        WorkFolder other(root.path());
        first = folder.path();
        EXPECT_NE(first, other.path());
        EXPECT_EQ(first.parent_path(), root.path());
        const std::string name = first.filename().string();
        ASSERT_TRUE(name.starts_with("Tessary-NewVoice-"));
        ASSERT_TRUE(Uuid::parse(name.substr(17)));
        EXPECT_EQ(Uuid::parse(name.substr(17))->toString(), name.substr(17));
        EXPECT_EQ(FileSystem::itemStatus(first).kind, FileSystem::ItemStatus::Kind::folder);
        EXPECT_EQ(FileSystem::itemStatus(first).permissions, 0700u);

        std::filesystem::create_directories(first / "nested");
        std::ofstream(first / "nested" / "speech.m4a") << "x";
        std::ofstream(first / "locked") << "y";
        std::filesystem::permissions(first / "locked", std::filesystem::perms::none);
    }
    EXPECT_FALSE(FileSystem::itemExists(first));
    EXPECT_THROW(WorkFolder(root.path() / "missing" / "deeper"), FileAccessError);
}

TEST(NarrationAudio, ExcerptCoversTheWindowWithMutedStretchesSilent) {
    const std::filesystem::path& source = narration();
    const std::vector<float> original = decoded(source);
    // Both muted stretches lie in speech: the test means nothing otherwise.
    ASSERT_GT(rmsDb(original, 2.0, 3.0), -40);
    ASSERT_GT(rmsDb(original, 4.0, 4.6), -40);

    TemporaryFolder folder;
    const auto excerpt = folder.path() / "speech.m4a";
    const std::vector<TimeRange> muted{{2.0, 3.0}, {4.0, 4.6}};
    const auto outcome = NarrationAudio::exportExcerpt(source, 1.0, 6.0, muted, excerpt);
    ASSERT_FALSE(wasCancelled(outcome));

    struct stat status {};
    ASSERT_EQ(::stat(excerpt.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const auto probe = testsupport::ffprobeJson(excerpt, "-show_streams -show_format");
    ASSERT_EQ(probe["streams"].size(), 1u);
    EXPECT_EQ(probe["streams"][0]["codec_name"], "aac");
    EXPECT_EQ(probe["streams"][0]["channels"], 1);
    const double duration = std::stod(probe["format"]["duration"].get<std::string>());
    EXPECT_NEAR(duration, 5.0, 1024.0 / kRate);

    const std::vector<float> cut = decoded(excerpt);
    // Times of the excerpt count from the window's start (1.0 s).
    EXPECT_LT(rmsDb(cut, 1.0, 2.0), -60);
    EXPECT_LT(rmsDb(cut, 3.0, 3.6), -60);
    EXPECT_GT(rmsDb(cut, 0.2, 0.9), -40);   // speech before, between and after is kept
    EXPECT_GT(rmsDb(cut, 2.1, 2.9), -40);
    EXPECT_NEAR(rmsDb(cut, 2.1, 2.9), rmsDb(original, 3.1, 3.9), 1.5);
}

TEST(NarrationAudio, ExcerptWithoutMutesIsTheWindowAsRecorded) {
    TemporaryFolder folder;
    const auto excerpt = folder.path() / "speech.m4a";
    ASSERT_FALSE(wasCancelled(NarrationAudio::exportExcerpt(narration(), 0.5, 3.5, {}, excerpt)));
    const std::vector<float> original = decoded(narration());
    const std::vector<float> cut = decoded(excerpt);
    EXPECT_NEAR(double(cut.size()) / kRate, 3.0, 1024.0 / kRate);
    EXPECT_NEAR(rmsDb(cut, 0.5, 2.5), rmsDb(original, 1.0, 3.0), 1.0);
}

TEST(NarrationAudio, ExcerptRefusesWhatItCannotDoAndLeavesNothingBehind) {
    TemporaryFolder folder;
    const auto excerpt = folder.path() / "speech.m4a";

    try {
        NarrationAudio::exportExcerpt(folder.path() / "missing.m4a", 0, 1, {}, excerpt);
        ADD_FAILURE() << "a missing narration was read";
    } catch (const VoiceError& error) {
        EXPECT_EQ(error, VoiceError::failed("Couldn't read the microphone track."));
    }
    std::ofstream(folder.path() / "text.m4a") << "not audio at all";
    EXPECT_THROW(NarrationAudio::exportExcerpt(folder.path() / "text.m4a", 0, 1, {}, excerpt), VoiceError);
    try {
        NarrationAudio::exportExcerpt(narration(), 4, 3, {}, excerpt);
        ADD_FAILURE() << "an inverted window was exported";
    } catch (const VoiceError& error) {
        EXPECT_EQ(error, VoiceError::failed("Nothing to transcribe in the trimmed range."));
    }
    EXPECT_FALSE(FileSystem::itemExists(excerpt));

    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(wasCancelled(NarrationAudio::exportExcerpt(narration(), 0, 5, {}, excerpt, stop.get_token())));
    EXPECT_FALSE(FileSystem::itemExists(excerpt));
}

}  // namespace
}  // namespace vorlane
