#include "Voice/VoiceMix.h"

#include "Platform/AtomicFile.h"
#include "Platform/Media/MediaError.h"
#include "Render/Audio/OfflineStretch.h"
#include "Voice/VoiceError.h"
#include "support/FfmpegProgram.h"
#include "support/PeakMemory.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace vorlane {
namespace voice_mix_tests {

VoiceLine lineAt(double start) {
    VoiceLine line;
    line.start = start;
    line.end = start + 1;
    line.text = "x";
    return line;
}

double rms(const std::vector<float>& samples, double from, double to) {
    double sum = 0;
    for (auto i = static_cast<std::size_t>(from * 48000); i < static_cast<std::size_t>(to * 48000); ++i)
        sum += samples.at(i) * samples.at(i);
    return std::sqrt(sum / ((to - from) * 48000));
}

struct PlacementCase {
    const char* name;
    double start;
    double next;   // the next line's start
    double clip;
    double rate;
    double length;
    std::optional<double> fadeOutAt;
};

TEST(VoicePlacement, FitsStretchesOrCutsEachClipAgainstTheTimeUntilTheNextLine) {
    const PlacementCase cases[] = {
        {"fits", 10, 13, 2.0, 1.0, 2.0, std::nullopt},
        {"sped up to fill", 10, 13, 3.3, 3.3 / 3.0, 3.0, std::nullopt},
        // 3.0 / (3.0 / 2.7) is 2.7000000000000006: a plain comparison cuts it.
        {"a hair over its room", 0, 2.7, 3.0, 3.0 / 2.7, 2.7, 2.7 - 0.03},
        {"exactly the largest rate", 10, 13, 3.45, 1.15, 3.0, 10 + 3.0 - 0.03},
        {"too long", 10, 13, 4.0, 1.15, 3.0, 10 + 3.0 - 0.03},
        {"next line at the start", 5, 5, 2.0, 1.15, 0.01, 5 + 0.01 - 0.03},
        {"next line before the start", 5, 4, 2.0, 1.15, 0.01, 5 + 0.01 - 0.03},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placed = VoiceMix::placements({lineAt(c.start), lineAt(c.next)}, {c.clip, 1.0}, 100);
        ASSERT_EQ(placed.size(), 2u);
        EXPECT_EQ(placed[0].start, c.start);
        EXPECT_DOUBLE_EQ(placed[0].rate, c.rate);
        EXPECT_DOUBLE_EQ(placed[0].length, c.length);
        ASSERT_EQ(placed[0].fadeOutAt.has_value(), c.fadeOutAt.has_value());
        if (c.fadeOutAt) {
            EXPECT_DOUBLE_EQ(*placed[0].fadeOutAt, *c.fadeOutAt);
        }
    }
    EXPECT_EQ(VoiceMix::samples(0.01), 480);
    EXPECT_EQ(VoiceMix::samples(2.5 / 48000), 3);    // half away from zero
    EXPECT_EQ(VoiceMix::samples(-2.5 / 48000), -3);
}

TEST(VoicePlacement, TheLastLineEndsAtTheEndAndUnequalListsPairOnlyWhatBothHave) {
    const auto last = VoiceMix::placements({lineAt(10)}, {5.0}, 12);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_DOUBLE_EQ(last[0].rate, 1.15);
    EXPECT_DOUBLE_EQ(last[0].length, 2.0);

    const auto pastEnd = VoiceMix::placements({lineAt(20)}, {1.0}, 12);
    EXPECT_DOUBLE_EQ(pastEnd[0].length, 0.01);
    ASSERT_TRUE(pastEnd[0].fadeOutAt);

    EXPECT_EQ(VoiceMix::placements({lineAt(0), lineAt(5), lineAt(9)}, {1.0}, 20).size(), 1u);
    EXPECT_EQ(VoiceMix::placements({lineAt(0)}, {1.0, 2.0, 3.0}, 20).size(), 1u);
    // Unspoken lines are not in the list: the line before them uses their time.
    EXPECT_DOUBLE_EQ(VoiceMix::placements({lineAt(0), lineAt(9)}, {6.0, 1.0}, 20)[0].length, 6.0);
}

std::vector<float> constant(std::size_t count, float value) { return std::vector<float>(count, value); }

TEST(VoiceMixDown, PlacesClipsSampleExactFadesBeforeTheNextLineAddsOverlapsAndClamps) {
    // 0.5 s of 0.25 at 0.1 s; 0.2 s of 0.5 cut at 0.05 s with its fade; two loud clips overlapping.
    const std::vector<std::vector<float>> clips = {constant(24000, 0.25f), constant(9600, 0.5f), constant(4800, 0.75f),
                                                   constant(4800, 0.75f), constant(4800, 0.5f)};
    std::vector<VoicePlacement> placements = {
        {0.1, 1.0, 0.5, std::nullopt},
        {1.0, 1.0, 0.05, 1.0 + 0.05 - 0.03},
        {1.5, 1.0, 0.1, std::nullopt},
        {1.55, 1.0, 0.1, std::nullopt},
        {1.98, 1.0, 0.1, std::nullopt},   // runs past the end of the mix
    };
    const std::vector<float> mix = VoiceMix::mix(clips, placements, 2.0);
    ASSERT_EQ(mix.size(), 96000u);

    EXPECT_EQ(mix[4799], 0.0f);
    EXPECT_EQ(mix[4800], 0.25f);
    EXPECT_EQ(mix[4800 + 23999], 0.25f);
    EXPECT_EQ(mix[4800 + 24000], 0.0f);

    // The fade starts 960 samples in and falls by 1/1440 a sample; the room ends at 2,400.
    EXPECT_EQ(mix[48000 + 959], 0.5f);
    EXPECT_FLOAT_EQ(mix[48000 + 960], 0.5f);
    EXPECT_FLOAT_EQ(mix[48000 + 960 + 720], 0.25f);
    EXPECT_NEAR(mix[48000 + 2399], 0.5f * (1.0f - 1439.0f / 1440.0f), 1e-6);
    EXPECT_EQ(mix[48000 + 2400], 0.0f);

    EXPECT_EQ(mix[72000 + 100], 0.75f);
    EXPECT_EQ(mix[74400 + 100], 1.0f);   // 0.75 + 0.75 clamped
    EXPECT_EQ(mix[95999], 0.5f);

    // A placement at or past the end adds nothing.
    EXPECT_EQ(VoiceMix::mix({constant(10, 1)}, {{2.0, 1.0, 1.0, std::nullopt}}, 2.0), std::vector<float>(96000, 0.0f));
    // A negative clamp too.
    EXPECT_EQ(VoiceMix::mix({constant(10, -0.8f), constant(10, -0.8f)},
                            {{0, 1, 1, std::nullopt}, {0, 1, 1, std::nullopt}}, 0.001)[0],
              -1.0f);
}

TEST(VoiceMixDown, AStretchKeepsToTheWantedLengthAndNeverMore) {
    std::vector<float> tone(48000);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 220 * i / 48000.0));
    for (const double rate : {1.05, 1.1, 1.15}) {
        SCOPED_TRACE(rate);
        const std::vector<float> out = OfflineStretch::stretchedMono(tone, rate, 48000);
        const auto wanted = static_cast<std::size_t>(std::round(48000 / rate));
        EXPECT_LE(out.size(), wanted);
        EXPECT_GE(out.size(), wanted - 1024);
        // The pitch is kept: the tone's level stays, and its start is not delayed into silence.
        double energy = 0;
        for (std::size_t i = 4800; i < 9600; ++i) energy += out[i] * out[i];
        EXPECT_GT(std::sqrt(energy / 4800), 0.25);
    }
}

TEST(VoiceMixDown, RendersAnAacMono48kFileOfTheMixLengthReplacingWhatWasThere) {
    TemporaryFolder folder;
    const auto tone = folder.path() / "line-0";
    ASSERT_EQ(testsupport::makeMediaWithFfmpeg(tone, {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=24000:duration=1"},
                                               {"-f", "wav"}),
              "");
    const auto stereo = folder.path() / "line-1";
    ASSERT_EQ(testsupport::makeMediaWithFfmpeg(stereo, {"-f", "lavfi", "-i", "sine=frequency=660:duration=3", "-ac", "2"},
                                               {"-c:a", "libmp3lame", "-f", "mp3"}),
              "");
    const auto destination = folder.path() / "voice.m4a";
    writeFileAtomically(destination, "an earlier voice");

    const auto placements = VoiceMix::placements({lineAt(0.5), lineAt(2.0)}, {1.0, 3.0}, 4.0);
    VoiceMix::render({tone, stereo}, placements, 5.0, destination);

    const auto probe = testsupport::ffprobeJson(destination, "-show_streams -show_format");
    const auto& stream = probe["streams"][0];
    EXPECT_EQ(stream["codec_name"], "aac");
    EXPECT_EQ(stream["channels"], 1);
    EXPECT_EQ(stream["sample_rate"], "48000");
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 5.0, 1024.0 / 48000 + 1e-3);
    // No temporary sibling is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3);

    // The decoder's reading: the 440 Hz tone where the first line lies, silence before it.
    const std::vector<float> samples = testsupport::decodedMono48k(destination);
    ASSERT_GE(samples.size(), 48000u * 4);
    EXPECT_LT(rms(samples, 0.0, 0.45), 0.01);
    EXPECT_GT(rms(samples, 0.6, 1.4), 0.05);   // lavfi's sine is at 1/8
    EXPECT_GT(rms(samples, 2.1, 3.9), 0.05);
    EXPECT_LT(rms(samples, 4.05, 4.9), 0.01);
}

TEST(VoiceMixDown, ManyClipsInAnyOrderLandWhereTheyBelongAndABadOneAmongThemWritesNothing) {
    // More clips than are prepared ahead, placed from the last start to the first: the part of the
    // mix written early must be one no later clip reaches.
    TemporaryFolder folder;
    const auto tone = folder.path() / "tone";
    ASSERT_EQ(testsupport::makeMediaWithFfmpeg(tone, {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=0.25"},
                                               {"-f", "wav"}),
              "");
    constexpr int kClips = 14;
    std::vector<std::filesystem::path> clips(kClips, tone);
    std::vector<VoicePlacement> placements;
    for (int i = kClips - 1; i >= 0; --i) placements.push_back({0.5 * i, 1, 0.25, std::nullopt});
    const double duration = 0.5 * kClips;
    const auto destination = folder.path() / "voice.m4a";
    VoiceMix::render(clips, placements, duration, destination);

    const std::vector<float> samples = testsupport::decodedMono48k(destination);
    ASSERT_GE(samples.size(), static_cast<std::size_t>(duration * 48000) - 1024);
    for (int i = 0; i < kClips; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(rms(samples, 0.5 * i + 0.05, 0.5 * i + 0.2), 0.05);
        EXPECT_LT(rms(samples, 0.5 * i + 0.3, 0.5 * i + 0.45), 0.01);
    }

    // A clip that is not audio, deep in the list: the render fails, the earlier file stays whole.
    const auto text = folder.path() / "text";
    writeFileAtomically(text, "{\"error\": \"not audio\"}");
    clips[9] = text;
    const auto before = std::filesystem::file_size(destination);
    EXPECT_ANY_THROW(VoiceMix::render(clips, placements, duration, destination));
    EXPECT_EQ(std::filesystem::file_size(destination), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3);
}

TEST(VoiceMixDown, OnlyAudioOfTheAllowedFormatsIsDecodedAndAFailedRenderWritesNothing) {
    TemporaryFolder folder;
    const auto flac = folder.path() / "clip";
    ASSERT_EQ(testsupport::makeMediaWithFfmpeg(flac, {"-f", "lavfi", "-i", "sine=duration=0.5"}, {"-f", "flac"}), "");
    const auto text = folder.path() / "text";
    writeFileAtomically(text, "{\"error\": \"not audio\"}");
    for (const auto& file : {flac, text}) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_THROW(VoiceMix::decoded(file), MediaError);
    }
    const auto destination = folder.path() / "voice.m4a";
    EXPECT_ANY_THROW(VoiceMix::render({text}, {{0, 1, 0.5, std::nullopt}}, 1.0, destination));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

// Audio for a line of two seconds that lasts three hours (silence compresses to almost nothing)
// is refused after decoding no more than the line can need, instead of filling gigabytes.
TEST(VoiceMixDown, RefusesAClipFarLongerThanItsLineAfterDecodingOnlyWhatTheLineCanNeed) {
    TemporaryFolder folder;
    const auto tenSeconds = folder.path() / "ten.mp3";
    ASSERT_EQ(testsupport::makeMediaWithFfmpeg(tenSeconds, {"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "10"},
                                               {"-c:a", "libmp3lame", "-b:a", "8k", "-write_xing", "0", "-id3v2_version", "0",
                                                "-f", "mp3"}),
              "");
    // MP3 frames simply follow one another: 1,080 copies of ten seconds are three hours.
    std::ifstream in(tenSeconds, std::ios::binary);
    const std::string frames{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto threeHours = folder.path() / "three-hours.mp3";
    {
        std::ofstream out(threeHours, std::ios::binary);
        for (int i = 0; i < 1080; ++i) out << frames;
    }

    const double longest = VoiceMix::longestClip(2.0);
    EXPECT_DOUBLE_EQ(longest, 13.0);
    EXPECT_NEAR(static_cast<double>(VoiceMix::decoded(tenSeconds, longest).size()) / VoiceMix::kSampleRate, 10.0, 0.2);
    const auto peak = fixtures::measurePeakMemory(
        [&] {
            try {
                VoiceMix::decoded(threeHours, longest);
            } catch (const VoiceError& error) {
                return error == VoiceError::failed(VoiceMix::kClipTooLong);
            }
            return false;
        },
        uint64_t{1} << 30);
    EXPECT_TRUE(peak.succeeded);
    EXPECT_LT(peak.growthBytes, uint64_t{64} << 20);
    EXPECT_DOUBLE_EQ(VoiceMix::longestClip(1e308), VoiceMix::kLongestClip);
    EXPECT_DOUBLE_EQ(VoiceMix::longestClip(-3), 5.0);
}

}  // namespace voice_mix_tests
}  // namespace vorlane
