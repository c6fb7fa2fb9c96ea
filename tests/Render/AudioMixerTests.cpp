#include "Render/Audio/AudioMixer.h"

#include "Platform/Log.h"
#include "Platform/Media/MediaError.h"
#include "Render/AudioFixtures.h"
#include "Core/Async/Cancelled.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <numbers>

namespace vorlane {
namespace {

namespace fs = std::filesystem;
using testsupport::addTone;
using testsupport::writeWav;

constexpr int kRate = 48000;

// A mono file whose value is fn(t) at every sample.
fs::path monoFile(const TemporaryFolder& folder, const std::string& name, double seconds,
                  const std::function<float(double)>& fn) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = fn(static_cast<double>(i) / kRate);
    const fs::path file = folder.path() / name;
    writeWav(file, kRate, 1, samples);
    return file;
}

// Reads the whole mix in chunks of `chunk` frames.
std::vector<float> readAll(AudioMixdown& mix, int64_t chunk) {
    std::vector<float> all, part;
    while (mix.read(part, chunk) > 0) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The mean of one channel over [t - 5 ms, t + 5 ms].
double probe(const std::vector<float>& interleaved, int channel, double t, double half = 0.005) {
    const auto first = static_cast<std::size_t>(std::llround((t - half) * kRate));
    const auto last = static_cast<std::size_t>(std::llround((t + half) * kRate));
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) sum += interleaved[i * 2 + static_cast<std::size_t>(channel)];
    return sum / static_cast<double>(last - first);
}

AudioSegment segment(double start, double end, float volume, bool muted) {
    AudioSegment s;
    s.startTime = start;
    s.endTime = end;
    s.volume = volume;
    s.isMuted = muted;
    return s;
}

const std::vector<TimeRange> kKept{{0, 2}, {5, 6}, {8, 10}};

TEST(AudioMixdownTest, GainsFollowTheEnvelopeTheCutsAndTheSourceVolume) {
    TemporaryFolder folder;
    // A staircase: 0.05 in the first second, 0.10 in the second, … so each probe shows which source
    // second it came from.
    const auto file = monoFile(folder, "steps.wav", 10, [](double t) { return 0.05f * static_cast<float>(1 + std::floor(t)); });
    MixSource source{file, 0.8f, {segment(0.5, 1.0, 1, true), segment(8, 9, 0.5f, false), segment(9, 10, 1, false)}};
    AudioMixdown mix({source}, kKept, 1);
    ASSERT_EQ(mix.totalFrames(), 5 * kRate);
    const auto out = readAll(mix, 4096);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(5 * kRate * 2));

    struct Probe {
        double outputTime;
        double expected;
        const char* what;
    };
    const Probe probes[] = {
        {0.2, 0.05 * 0.8, "source volume alone"},
        {0.75, 0, "muted segment"},
        {1.015, 0.10 * 0.8 * 0.5, "half way up the 30 ms fade out of the mute"},
        {1.5, 0.10 * 0.8, "after the mute"},
        {2.5, 0.30 * 0.8, "after the cut: source second 5"},
        {3.5, 0.45 * 0.5 * 0.8, "segment at half volume"},
        {4.5, 0.50 * 0.8, "neutral segment"},
    };
    for (const Probe& p : probes) {
        EXPECT_NEAR(probe(out, 0, p.outputTime, 0.002), p.expected, 2e-3) << p.what;
        EXPECT_NEAR(probe(out, 1, p.outputTime, 0.002), p.expected, 2e-3) << p.what << " (mono reaches both channels at unity)";
    }
}

TEST(AudioMixdownTest, JoinsDipToSilenceWhateverTheChunking) {
    TemporaryFolder folder;
    const auto file = monoFile(folder, "flat.wav", 10, [](double) { return 0.5f; });
    AudioMixdown whole({{file, 1, {}}}, kKept, 1);
    const auto reference = readAll(whole, whole.totalFrames());
    AudioMixdown chunked({{file, 1, {}}}, kKept, 1);
    EXPECT_EQ(readAll(chunked, 997), reference);

    for (const double join : {2.0, 3.0}) {
        const auto frame = static_cast<std::size_t>(join * kRate);
        EXPECT_FLOAT_EQ(reference[frame * 2], 0) << join;
        EXPECT_NEAR(reference[(frame - kRate / 200) * 2], 0.25, 1e-3) << "5 ms before " << join;
        EXPECT_NEAR(reference[(frame + kRate / 200) * 2 + 1], 0.25, 1e-3) << "5 ms after " << join;
        EXPECT_FLOAT_EQ(reference[(frame - kRate / 80) * 2], 0.5f) << "outside the 20 ms dip at " << join;
    }
    EXPECT_FLOAT_EQ(reference[10], 0.5f) << "no dip at the start";
    EXPECT_FLOAT_EQ(reference.back(), 0.5f) << "no dip at the end";

    const std::vector<double> joins{1.0};
    std::vector<float> single{1, 1, 1, 1};
    AudioMixdown::applyJoinDips(single, 2, 0.5, kRate, joins, 0.01);
    EXPECT_EQ(single, (std::vector<float>{1, 1, 1, 1})) << "a buffer far from every join is left alone";
    EXPECT_EQ(AudioMixdown::joinTimes(kKept, 2), (std::vector<double>{1, 1.5}));
}

TEST(AudioMixdownTest, SourcesAreSummedAndStereoKeepsItsChannels) {
    TemporaryFolder folder;
    const auto mono = monoFile(folder, "mono.wav", 3, [](double) { return 0.25f; });
    std::vector<float> stereo(static_cast<std::size_t>(2 * kRate * 2));
    for (std::size_t i = 0; i < stereo.size(); i += 2) {
        stereo[i] = 0.1f;
        stereo[i + 1] = -0.05f;
    }
    const fs::path stereoFile = folder.path() / "stereo.wav";
    writeWav(stereoFile, kRate, 2, stereo);
    const std::vector<TimeRange> kept{{0, 3}};
    AudioMixdown mix({{stereoFile, 1, {}}, {mono, 1, {}}}, kept, 1);
    const auto out = readAll(mix, 4096);
    EXPECT_NEAR(probe(out, 0, 1), 0.35, 1e-4);
    EXPECT_NEAR(probe(out, 1, 1), 0.20, 1e-4);
    EXPECT_NEAR(probe(out, 0, 2.5), 0.25, 1e-4) << "after the shorter source ends the other plays on";
    EXPECT_EQ(mix.totalFrames(), 3 * kRate);
}

// Zero crossings going up, over [from, to) of one channel, as a frequency.
double frequency(const std::vector<float>& out, double from, double to, int channel = 0) {
    int rising = 0;
    double firstRise = -1, lastRise = -1;
    const auto c = static_cast<std::size_t>(channel);
    for (auto i = static_cast<std::size_t>(from * kRate); i < static_cast<std::size_t>(to * kRate); ++i) {
        if (out[i * 2 + c] < 0 && out[(i + 1) * 2 + c] >= 0) {
            const double t = static_cast<double>(i) / kRate;
            if (firstRise < 0) firstRise = t;
            lastRise = t;
            ++rising;
        }
    }
    return (rising - 1) / (lastRise - firstRise);
}

// A mono source (one channel stretched, copied to both) and a stereo one (each channel stretched on
// its own thread) keep their pitch, their channels and their level at speed 1.5.
TEST(AudioMixdownTest, SpeedKeepsThePitchAndShortensTheKeptLength) {
    TemporaryFolder folder;
    std::vector<float> left(static_cast<std::size_t>(6 * kRate), 0.0f), right = left;
    addTone(left, kRate, 440, -9, 0, 6);
    addTone(right, kRate, 660, -9, 0, 6);
    const fs::path monoFile = folder.path() / "tone.wav";
    writeWav(monoFile, kRate, 1, left);
    std::vector<float> interleaved(left.size() * 2);
    for (std::size_t i = 0; i < left.size(); ++i) interleaved[i * 2] = left[i], interleaved[i * 2 + 1] = right[i];
    const fs::path stereoFile = folder.path() / "tones.wav";
    writeWav(stereoFile, kRate, 2, interleaved);

    const struct {
        fs::path file;
        double rightHertz;
    } cases[] = {{monoFile, 440}, {stereoFile, 660}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        const std::vector<TimeRange> kept{{0, 2}, {2.5, 6}};
        AudioMixdown mix({{c.file, 1, {}}}, kept, 1.5);
        const auto out = readAll(mix, 3000);
        const double expectedLength = 5.5 / 1.5;
        EXPECT_NEAR(static_cast<double>(out.size() / 2) / kRate, expectedLength, 0.025);

        EXPECT_NEAR(frequency(out, 0.2, 1.2), 440, 5);
        EXPECT_NEAR(frequency(out, 1.5, 3.5), 440, 5);
        EXPECT_NEAR(frequency(out, 0.2, 1.2, 1), c.rightHertz, 5);
        EXPECT_NEAR(frequency(out, 1.5, 3.5, 1), c.rightHertz, 5);
        // The sound itself spans the whole length: nothing lost to the stretcher's delay at either end.
        for (const int channel : {0, 1}) {
            std::size_t firstLoud = out.size(), lastLoud = 0;
            for (std::size_t i = 0; i < out.size() / 2; ++i) {
                if (std::abs(out[i * 2 + static_cast<std::size_t>(channel)]) > 0.05f) {
                    firstLoud = std::min(firstLoud, i);
                    lastLoud = i;
                }
            }
            EXPECT_LT(static_cast<double>(firstLoud) / kRate, 0.025) << channel;
            EXPECT_NEAR(static_cast<double>(lastLoud) / kRate, expectedLength, 0.025) << channel;
        }
        std::vector<float> middle(out.begin() + static_cast<std::ptrdiff_t>(2.8 * kRate) * 2,
                                  out.begin() + static_cast<std::ptrdiff_t>(3.0 * kRate) * 2);
        EXPECT_NEAR(testsupport::rmsDb(middle), -9, 1.5);
    }
}

TEST(AudioMixdownTest, TheSoundtrackFileIsStereoAacOfTheMixedLength) {
    TemporaryFolder folder;
    const auto file = monoFile(folder, "voice.wav", 6, [](double t) { return 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * t)); });
    const std::vector<TimeRange> kept{{0, 2}, {3, 6}};
    AudioMixdown mix({{file, 1, {}}}, kept, 1.5);
    const auto output = folder.path() / "soundtrack.m4a";
    writeSoundtrackFile(mix, output);
    const std::string probeCommand = "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels,duration "
                                     "-of default=noprint_wrappers=1 '" + output.string() + "'";
    FILE* pipe = popen(probeCommand.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char line[256];
    while (fgets(line, sizeof line, pipe)) text += line;
    pclose(pipe);
    EXPECT_NE(text.find("codec_name=aac"), std::string::npos) << text;
    EXPECT_NE(text.find("sample_rate=48000"), std::string::npos) << text;
    EXPECT_NE(text.find("channels=2"), std::string::npos) << text;
    const auto at = text.find("duration=");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NEAR(std::stod(text.substr(at + 9)), 5.0 / 1.5, 0.025) << text;
}

// At a changed speed the dips are laid on the stretched sound, at the output times of the joins:
// silence exactly there, a V of 10 ms each side, the full level again after it.
TEST(AudioMixdownTest, StretchedSoundDipsToSilenceAtTheOutputTimesOfTheJoins) {
    TemporaryFolder folder;
    const auto file = monoFile(folder, "tone.wav", 10, [](double t) { return 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * t)); });
    auto peak = [](const std::vector<float>& out, double from, double to) {
        float most = 0;
        for (auto i = static_cast<std::size_t>(std::llround(from * kRate)); i < static_cast<std::size_t>(std::llround(to * kRate)); ++i)
            most = std::max({most, std::abs(out[i * 2]), std::abs(out[i * 2 + 1])});
        return most;
    };
    for (const double speed : {1.5, 2.0}) {
        SCOPED_TRACE(speed);
        AudioMixdown whole({{file, 1, {}}}, kKept, speed);
        const auto out = readAll(whole, whole.totalFrames());
        AudioMixdown chunked({{file, 1, {}}}, kKept, speed);
        EXPECT_EQ(readAll(chunked, 997), out) << "the same sound whatever the chunking";
        const std::vector<double> joins = AudioMixdown::joinTimes(kKept, speed);
        ASSERT_EQ(joins.size(), 2u);
        for (const double join : joins) {
            SCOPED_TRACE(join);
            const auto frame = static_cast<std::size_t>(std::llround(join * kRate));
            EXPECT_NEAR(out[frame * 2], 0, 1e-6);
            EXPECT_NEAR(out[frame * 2 + 1], 0, 1e-6);
            EXPECT_LT(peak(out, join - 0.002, join + 0.002), 0.2f * 0.5f * 1.2f) << "within 2 ms: at most a fifth";
            EXPECT_GT(peak(out, join - 0.025, join - 0.012), 0.4f) << "full level before the dip";
            EXPECT_GT(peak(out, join + 0.012, join + 0.025), 0.4f) << "full level after the dip";
        }
    }
}

template <class Error, class Reason> void expectReason(const std::function<void()>& body, Reason reason, const char* what) {
    try {
        body();
        ADD_FAILURE() << what << ": no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.reason(), reason) << what;
    }
}

// The end check: a source may end short of the length its file declares by up to 25 ms of output
// time (the rest plays as silence); more than that is a source that could not be read to its end.
TEST(AudioMixdownTest, ASourceMayEndAtMost25msOfOutputShortOfItsDeclaredLength) {
    TemporaryFolder folder;
    const struct {
        double speed;
        double missing;   // source seconds the file declares but does not hold
        bool fails;
        const char* what;
    } cases[] = {
        {1, 0.010, false, "10 ms short"},
        {1, 0.050, true, "50 ms short"},
        {1.5, 0.030, false, "30 ms of source is 20 ms of output"},
        {1.5, 0.045, true, "45 ms of source is 30 ms of output"},
    };
    const std::vector<float> second(kRate, 0.25f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto declared = static_cast<uint32_t>(std::llround((1 + c.missing) * kRate));
        const fs::path file = folder.path() / "short-of-declared.wav";
        writeWav(file, kRate, 1, second, declared);
        const std::vector<TimeRange> kept{{0, 1 + c.missing}};
        if (c.fails) {
            expectReason<AudioMixerError>(
                [&] {
                    AudioMixdown mix({{file, 1, {}}}, kept, c.speed);
                    readAll(mix, 4096);
                },
                AudioMixerError::Reason::readerFailed, c.what);
            continue;
        }
        AudioMixdown mix({{file, 1, {}}}, kept, c.speed);
        const auto out = readAll(mix, 4096);
        EXPECT_EQ(static_cast<int64_t>(out.size() / 2), mix.totalFrames());
        EXPECT_EQ(mix.totalFrames(), std::llround(declared / c.speed));
        if (c.speed == 1) {
            EXPECT_FLOAT_EQ(out[(kRate - 10) * 2], 0.25f);
            EXPECT_EQ(out.back(), 0.0f) << "what the file lacks is silence";
        }
    }
}

TEST(AudioMixdownTest, NothingToMixOrAnUnreadableSourceIsAnError) {
    TemporaryFolder folder;
    const auto shortFile = monoFile(folder, "short.wav", 1, [](double) { return 0.3f; });
    const auto longFile = monoFile(folder, "long.wav", 8, [](double) { return 0.2f; });
    const std::vector<TimeRange> invalid{{-1, 0}, {3, 2}, {NAN, 4}, {1, INFINITY}};
    const std::vector<TimeRange> late{{5, 6}};
    using R = AudioMixerError::Reason;

    expectReason<AudioMixerError>([&] { AudioMixdown({{longFile, 1, {}}}, invalid, 1); }, R::noSamples, "no usable range");
    expectReason<AudioMixerError>([&] { AudioMixdown({{shortFile, 1, {}}}, late, 1); }, R::noSamples,
                                  "the only source ends before the kept range");

    // A source that reaches none of the kept ranges is left out; the others still make the mix.
    AudioMixdown mix({{shortFile, 1, {}}, {longFile, 1, {}}}, late, 1);
    EXPECT_EQ(mix.sourceCount(), 1);
    EXPECT_NEAR(probe(readAll(mix, 4096), 0, 0.5), 0.2, 1e-4);
    const auto entries = Log::readSessionEntries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const LogEntry& entry) {
        return entry.level == LogLevel::warning && entry.category == "vorlane.export" &&
               entry.message.find(shortFile.string()) != std::string::npos &&
               entry.message.find("none of the kept ranges") != std::string::npos;
    })) << "the left-out source is named in the log";

    // A file whose index promises ten seconds but whose data breaks off after about three.
    const auto truncated = folder.path() / "truncated.m4a";
    ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i sine=frequency=440:duration=10 -c:a aac -movflags +faststart '" +
                           truncated.string() + "'").c_str()),
              0);
    fs::resize_file(truncated, fs::file_size(truncated) * 3 / 10);
    expectReason<AudioMixerError>(
        [&] {
            AudioMixdown cut({{truncated, 1, {}}}, kKept, 1);
            readAll(cut, 4096);
        },
        R::readerFailed, "source ends early");

    const auto silentMovie = folder.path() / "picture.mkv";
    ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=10 -t 0.5 '" + silentMovie.string() + "'").c_str()), 0);
    expectReason<AudioMixerError>([&] { AudioMixdown({{silentMovie, 1, {}}}, kKept, 1); }, R::noAudioTrack, "no sound");
    expectReason<MediaError>([&] { AudioMixdown({{folder.path() / "missing.wav", 1, {}}}, kKept, 1); },
                             MediaError::Reason::cannotOpen, "missing file");

    std::stop_source stop;
    AudioMixdown stopped({{longFile, 1, {}}}, kKept, 1.5, stop.get_token());
    stop.request_stop();
    EXPECT_THROW(readAll(stopped, 4096), Cancelled) << "stopped";
}

}  // namespace
}  // namespace vorlane
