// The preview's sound as it reaches the device: each test plays into a null sink of its own on the
// test desktop's sound server and records that sink's monitor with parec. The system-audio fixture
// sounds on the left channel only and the microphone fixture on the right only, so the recording's
// two channels show the two sources apart.

#include "Render/Preview/DevicePreviewAudioPlayer.h"

#include "Render/AudioFixtures.h"
#include "support/PrivateSink.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <time.h>

namespace vorlane {
namespace {

using namespace std::chrono_literals;
using testsupport::addTone;
using testsupport::silence;
using testsupport::writeWav;

constexpr int kRate = 48000;

// The picture's clock: CLOCK_MONOTONIC, as the display-link driver reads it.
int64_t hostNowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}
constexpr double kAmplitude = 0.3;
constexpr double kFullRms = kAmplitude / 1.4142135623730951;
// 2 ms windows: whole periods of both fixture tones (500 Hz and 1000 Hz), so a steady tone has a
// steady RMS.
constexpr int kWindow = 96;

enum class Side { left, right };

// A stereo fixture with a tone on one side, silent over the given gaps (source seconds).
std::filesystem::path toneFile(const std::filesystem::path& file, Side side, double hertz, double seconds,
                               std::vector<TimeRange> gaps = {}) {
    std::vector<float> tone = silence(seconds, kRate);
    addTone(tone, kRate, hertz, 20 * std::log10(kFullRms), 0, seconds);
    for (const TimeRange& gap : gaps)
        for (auto i = static_cast<std::size_t>(gap.lower * kRate); i < static_cast<std::size_t>(gap.upper * kRate); ++i)
            tone[i] = 0;
    std::vector<float> stereo(tone.size() * 2, 0.0f);
    for (std::size_t i = 0; i < tone.size(); ++i) stereo[2 * i + (side == Side::left ? 0 : 1)] = tone[i];
    writeWav(file, kRate, 2, stereo);
    return file;
}

// RMS of one channel of a recording in 2 ms windows, one value per millisecond.
std::vector<double> envelope(const std::vector<float>& interleaved, Side side) {
    const std::size_t frames = interleaved.size() / 2;
    const std::size_t offset = side == Side::left ? 0 : 1;
    std::vector<double> out;
    for (std::size_t start = 0; start + kWindow <= frames; start += kWindow / 2) {
        double sum = 0;
        for (std::size_t i = 0; i < kWindow; ++i) {
            const double s = interleaved[2 * (start + i) + offset];
            sum += s * s;
        }
        out.push_back(std::sqrt(sum / kWindow));
    }
    return out;
}

constexpr double kMillisecondsPerValue = 1.0;

// The first index at or after `from` that starts a run of `run` values all below (or above) `level`;
// -1 when there is none. The run keeps a moment's dropout of a loaded machine from passing for a
// feature of the fixture.
long firstRun(const std::vector<double>& e, long from, double level, bool below, long run) {
    long length = 0;
    for (auto i = static_cast<std::size_t>(std::max(0L, from)); i < e.size(); ++i) {
        length = (below ? e[i] < level : e[i] > level) ? length + 1 : 0;
        if (length == run) return static_cast<long>(i) - run + 1;
    }
    return -1;
}
long firstBelow(const std::vector<double>& e, long from, double level, long run = 40) {
    return firstRun(e, from, level, true, run);
}
long firstAbove(const std::vector<double>& e, long from, double level, long run = 40) {
    return firstRun(e, from, level, false, run);
}
// The median level over [from, to): a moment's dropout does not move it.
double levelOver(const std::vector<double>& e, long from, long to) {
    std::vector<double> values;
    for (long i = std::max(0L, from); i < to && i < static_cast<long>(e.size()); ++i) values.push_back(e[static_cast<std::size_t>(i)]);
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    return values[values.size() / 2];
}
double maxOver(const std::vector<double>& e, long from, long to) {
    double most = 0;
    for (long i = std::max(0L, from); i < to && i < static_cast<long>(e.size()); ++i) most = std::max(most, e[static_cast<std::size_t>(i)]);
    return most;
}

// Milliseconds the envelope takes to fall from 95 % to 5 % of full before index `silentAt`, or to
// rise from 5 % to 95 % after `loudFrom`.
double fallMs(const std::vector<double>& e, long silentAt) {
    long top = silentAt;
    while (top > 0 && e[static_cast<std::size_t>(top)] < 0.95 * kFullRms) --top;
    long bottom = silentAt;
    while (bottom > top && e[static_cast<std::size_t>(bottom)] < 0.05 * kFullRms) --bottom;
    return static_cast<double>(bottom - top) * kMillisecondsPerValue;
}

class PreviewAudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sink.usable()) GTEST_SKIP() << "no sound server (run the tests through scripts/test-services.sh)";
        player = std::make_unique<DevicePreviewAudioPlayer>(DevicePreviewAudioPlayer::Options{.sinkName = sink.name()});
        recording = std::make_unique<testsupport::MonitorRecording>(sink.name(), folder.path() / "monitor.raw");
        ASSERT_TRUE(recording->waitUntilFlowing()) << "parec records nothing";
    }

    void TearDown() override { player.reset(); }

    void setUp(std::optional<std::filesystem::path> system, std::optional<std::filesystem::path> mic,
               const RenderSettings& settings, const PlaybackAudioLevels& levels) {
        player->setup(system, mic, settings);
        player->setLevels(levels);
        player->seek(0);
        ASSERT_TRUE(player->waitUntilTakenIn(5s));
    }

    // Plays from `from` now, as the engine does with the clock's anchor.
    int64_t playNow(double from) {
        const int64_t now = hostNowNs();
        player->play(from, now);
        return now;
    }

    TemporaryFolder folder;
    testsupport::PrivateSink sink;
    std::unique_ptr<DevicePreviewAudioPlayer> player;
    std::unique_ptr<testsupport::MonitorRecording> recording;
};

TEST_F(PreviewAudioPlayerTest, BothSourcesPlayWithCutsAndMutesSilentAndFadesOfAtMost30Ms) {
    const auto system = toneFile(folder.path() / "system.wav", Side::left, 500, 4.0);
    const auto mic = toneFile(folder.path() / "mic.wav", Side::right, 1000, 4.0);
    PlaybackAudioLevels levels;
    levels.cuts = {{1.0, 1.5}};
    levels.mic = {AudioSegment{Uuid::random(), 2.0, 2.5, 1.0f, true}};
    levels.system = {AudioSegment{Uuid::random(), 3.0, 3.5, 0.5f, false}};
    setUp(system, mic, RenderSettings::newProject(), levels);

    playNow(0);
    std::this_thread::sleep_for(3800ms);
    player->pause();
    std::this_thread::sleep_for(200ms);
    const auto samples = recording->stop();
    const auto left = envelope(samples, Side::left);
    const auto right = envelope(samples, Side::right);

    // Source 1.0 s: where the cut silences both sides; everything else is placed from there.
    const long playing = firstAbove(left, 0, 0.9 * kFullRms);
    ASSERT_GE(playing, 0) << "nothing was heard";
    const long cut = firstBelow(left, playing, 0.02 * kFullRms, 300);
    ASSERT_GT(cut, playing);
    EXPECT_NEAR(static_cast<double>(firstBelow(right, playing, 0.02 * kFullRms, 300)), static_cast<double>(cut), 2);
    // Before the cut, both sources play at their full level.
    EXPECT_NEAR(levelOver(left, cut - 400, cut - 50), kFullRms, 0.02);
    EXPECT_NEAR(levelOver(right, cut - 400, cut - 50), kFullRms, 0.02);
    // The cut lasts 0.5 s and is silent throughout; the fades lie outside it and last at most 30 ms.
    EXPECT_LT(maxOver(left, cut + 3, cut + 497), 1e-3);
    EXPECT_LT(maxOver(right, cut + 3, cut + 497), 1e-3);
    const long back = firstAbove(left, cut, 0.05 * kFullRms);
    EXPECT_NEAR(static_cast<double>(back - cut), 500, 4);
    EXPECT_LE(fallMs(left, cut), 32);
    const long rise = firstAbove(left, back, 0.95 * kFullRms);
    EXPECT_LE(static_cast<double>(rise - back), 32);

    // Source 2.0…2.5 s: the microphone muted, the system audio untouched.
    const long muted = cut + 1000;
    EXPECT_LT(maxOver(right, muted + 3, muted + 497), 1e-3);
    EXPECT_NEAR(levelOver(left, muted + 3, muted + 497), kFullRms, 0.02);
    EXPECT_LE(fallMs(right, muted + 2), 32);
    // Source 3.0…3.5 s: the system audio at half volume.
    EXPECT_NEAR(levelOver(left, cut + 2040, cut + 2460), kFullRms * 0.5, 0.02);
    EXPECT_NEAR(levelOver(right, cut + 2040, cut + 2460), kFullRms, 0.02);
}

TEST_F(PreviewAudioPlayerTest, ExcludedSystemAudioPlaysAtVolumeZeroAndReturnsWithoutANewSetup) {
    const auto system = toneFile(folder.path() / "system.wav", Side::left, 500, 4.0);
    const auto mic = toneFile(folder.path() / "mic.wav", Side::right, 1000, 4.0);
    RenderSettings settings = RenderSettings::newProject();
    settings.includeSystemAudio = false;
    setUp(system, mic, settings, {});
    EXPECT_TRUE(player->sources().system);

    playNow(0);
    std::this_thread::sleep_for(1200ms);
    settings.includeSystemAudio = true;
    settings.systemAudioVolume = 0.5f;
    player->updateVolumes(settings);
    std::this_thread::sleep_for(1000ms);
    EXPECT_TRUE(player->sources().system);
    const auto samples = recording->stop();
    const auto left = envelope(samples, Side::left);
    const auto right = envelope(samples, Side::right);

    const long playing = firstAbove(right, 0, 0.9 * kFullRms);
    ASSERT_GE(playing, 0);
    EXPECT_LT(maxOver(left, playing, playing + 900), 1e-4) << "the excluded system audio was heard";
    const long included = firstAbove(left, playing, 0.25 * kFullRms);
    ASSERT_GT(included, playing + 900);
    EXPECT_NEAR(levelOver(left, included + 50, included + 500), 0.5 * kFullRms, 0.02);
    EXPECT_NEAR(levelOver(right, playing + 50, included + 500), kFullRms, 0.02);
}

TEST_F(PreviewAudioPlayerTest, SwappingTheMicrophoneFileKeepsThePosition) {
    // Each file marks source times with 100 ms gaps: the old one at 0.5 s, the new one at 2.0 s.
    const auto before = toneFile(folder.path() / "mic.wav", Side::right, 1000, 4.0, {{0.5, 0.6}});
    const auto after = toneFile(folder.path() / "mic.clean.wav", Side::right, 1000, 4.0, {{0.5, 0.6}, {2.0, 2.1}});
    setUp(std::nullopt, before, RenderSettings::newProject(), {});

    const int64_t anchor = playNow(0);
    std::this_thread::sleep_for(1200ms);
    player->replaceMicAudio(after);
    player->play(0, anchor);   // the engine puts the sound back on the clock after a swap
    ASSERT_TRUE(player->waitUntilTakenIn(5s));
    EXPECT_EQ(player->sources().microphoneFile, after);
    std::this_thread::sleep_for(1300ms);
    const auto samples = recording->stop();
    const auto right = envelope(samples, Side::right);

    const long playing = firstAbove(right, 0, 0.9 * kFullRms);
    ASSERT_GE(playing, 0);
    const long firstGap = firstBelow(right, playing, 0.02 * kFullRms, 80);
    ASSERT_GT(firstGap, playing);
    const long resumed = firstAbove(right, firstGap, 0.9 * kFullRms);
    // The new file's gap at 2.0 s comes 1.5 s after the old file's at 0.5 s: it took over in place.
    const long secondGap = firstBelow(right, resumed, 0.02 * kFullRms, 80);
    ASSERT_GT(secondGap, resumed);
    EXPECT_NEAR(static_cast<double>(secondGap - firstGap), 1500, 12);
}

TEST_F(PreviewAudioPlayerTest, AMissingOrUnreadableFileLeavesOnlyThatSourceSilent) {
    std::vector<float> mono = silence(3.0, kRate);
    addTone(mono, kRate, 1000, 20 * std::log10(kFullRms), 0, 3.0);
    const auto mic = folder.path() / "mic.wav";
    writeWav(mic, kRate, 1, mono);
    const auto text = folder.path() / "notes.wav";
    std::ofstream(text) << "not a sound";

    for (const auto& system : {folder.path() / "deleted.m4a", text}) {
        SCOPED_TRACE(system.filename().string());
        setUp(system, mic, RenderSettings::newProject(), {});
        EXPECT_FALSE(player->sources().system);
        EXPECT_TRUE(player->sources().microphone);
        playNow(0);
        std::this_thread::sleep_for(800ms);
        player->pause();
        std::this_thread::sleep_for(100ms);
    }
    const auto samples = recording->stop();
    // The mono microphone reaches both sides at unity.
    const auto left = envelope(samples, Side::left);
    const auto right = envelope(samples, Side::right);
    const long playing = firstAbove(right, 0, 0.9 * kFullRms);
    ASSERT_GE(playing, 0);
    EXPECT_NEAR(levelOver(left, playing + 100, playing + 600), kFullRms, 0.02);
    EXPECT_NEAR(levelOver(right, playing + 100, playing + 600), kFullRms, 0.02);
}

TEST_F(PreviewAudioPlayerTest, FasterPlaybackKeepsThePitchAndShortensTheCut) {
    const auto mic = toneFile(folder.path() / "mic.wav", Side::right, 1000, 5.0);
    PlaybackAudioLevels levels;
    levels.cuts = {{2.0, 3.5}};
    setUp(std::nullopt, mic, RenderSettings::newProject(), levels);
    player->setRate(1.5);
    playNow(0);
    std::this_thread::sleep_for(3000ms);
    const auto samples = recording->stop();
    const auto right = envelope(samples, Side::right);

    // The stretched tone's level wavers a little: its start is taken at half level.
    const long playing = firstAbove(right, 0, 0.5 * kFullRms);
    ASSERT_GE(playing, 0);
    const long cut = firstBelow(right, playing + 100, 0.05 * kFullRms, 300);
    const long back = firstAbove(right, cut, 0.05 * kFullRms);
    ASSERT_GT(cut, playing);
    ASSERT_GT(back, cut);
    // 1.5 s of source in 1 s.
    EXPECT_NEAR(static_cast<double>(back - cut), 1000, 25);
    // Still 1000 Hz: rising zero crossings per second over 0.5 s of steady tone before the cut,
    // counted in the milliseconds where the tone sounds.
    int crossings = 0, sounding = 0;
    for (long ms = cut - 700; ms < cut - 200; ++ms) {
        if (right[static_cast<std::size_t>(ms)] < 0.5 * kFullRms) continue;
        ++sounding;
        const auto first = static_cast<std::size_t>(ms * kRate / 1000);
        for (std::size_t i = first; i < first + kRate / 1000; ++i)
            if (samples[2 * i + 1] <= 0 && samples[2 * i + 3] > 0) ++crossings;
    }
    ASSERT_GT(sounding, 250);
    EXPECT_NEAR(crossings * 1000.0 / sounding, 1000, 50);   // not the 1500 Hz of a sped-up tape
}

TEST(PreviewAudioPlayerFactory, WithoutASoundServerThePreviewIsSilent) {
    const char* previous = std::getenv("PULSE_SERVER");
    const std::string saved = previous ? previous : "";
    TemporaryFolder folder;
    ::setenv("PULSE_SERVER", ("unix:" + (folder.path() / "no-server").string()).c_str(), 1);
    auto player = makePreviewAudioPlayer();
    if (previous) ::setenv("PULSE_SERVER", saved.c_str(), 1);
    else ::unsetenv("PULSE_SERVER");
    ASSERT_NE(player, nullptr);
    EXPECT_NE(dynamic_cast<SilentPreviewAudioPlayer*>(player.get()), nullptr);
    player->setup(folder.path() / "none.wav", std::nullopt, RenderSettings::newProject());
    player->play(0, hostNowNs());
    player->cleanup();
}

}  // namespace
}  // namespace vorlane
