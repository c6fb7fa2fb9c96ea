#include "Render/Audio/AudioGain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

using namespace vorlane;
using AudioGain::Level;
using AudioGain::Ramp;

namespace {

AudioSegment segment(double start, double end, float volume, bool muted = false) {
    return AudioSegment{Uuid::random(), start, end, volume, muted};
}

void expectRampsNear(const std::vector<Ramp>& actual, const std::vector<Ramp>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "ramp " << i);
        EXPECT_NEAR(actual[i].range.lower, expected[i].range.lower, 1e-12);
        EXPECT_NEAR(actual[i].range.upper, expected[i].range.upper, 1e-12);
        EXPECT_FLOAT_EQ(actual[i].from, expected[i].from);
        EXPECT_FLOAT_EQ(actual[i].to, expected[i].to);
    }
}

constexpr double kForever = std::numeric_limits<double>::max();

}  // namespace

TEST(AudioGainLevels, FromSegmentsAndCuts) {
    const struct {
        const char* name;
        std::vector<AudioSegment> segments;
        std::vector<TimeRange> cuts;
        std::vector<Level> expected;
    } cases[] = {
        {"nothing", {}, {}, {}},
        {"a neutral segment plays no part", {segment(0, 5, 1)}, {}, {}},
        {"an empty segment plays no part", {segment(2, 2, 0.5f), segment(3, 1, 0.5f)}, {}, {}},
        {"muted is silent whatever the volume", {segment(1, 2, 0.7f, true)}, {}, {{{1, 2}, 0}}},
        {"muted at volume 1 is silent too", {segment(1, 2, 1, true)}, {}, {{{1, 2}, 0}}},
        {"a cut inside a half-volume segment", {segment(0, 4, 0.5f)}, {{1, 2}}, {{{0, 1}, 0.5f}, {{1, 2}, 0}, {{2, 4}, 0.5f}}},
        {"a cut beats a louder segment", {segment(0, 2, 1.5f)}, {{0, 2}}, {{{0, 2}, 0}}},
        {"the later of two overlapping segments wins",
         {segment(0, 4, 0.5f), segment(2, 6, 0.25f)}, {}, {{{0, 2}, 0.5f}, {{2, 6}, 0.25f}}},
        {"the order in the list decides, not the times",
         {segment(2, 6, 0.25f), segment(0, 4, 0.5f)}, {}, {{{0, 4}, 0.5f}, {{4, 6}, 0.25f}}},
        {"touching stretches of equal gain join",
         {segment(0, 1, 0.5f), segment(1, 2, 0.5f)}, {}, {{{0, 2}, 0.5f}}},
        {"gains are compared exactly",
         {segment(0, 1, 0.5f), segment(1, 2, 0.50001f)}, {}, {{{0, 1}, 0.5f}, {{1, 2}, 0.50001f}}},
        {"a gain-1 gap breaks a run", {segment(0, 1, 0.5f), segment(2, 3, 0.5f)}, {},
         {{{0, 1}, 0.5f}, {{2, 3}, 0.5f}}},
        {"adjacent cuts and a mute join into one silence", {segment(2, 3, 0, true)}, {{0, 1}, {1, 2}},
         {{{0, 3}, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AudioGain::levels(c.segments, c.cuts), c.expected);
    }
}

TEST(AudioGainOutputLevels, CarriesLevelsThroughKeptRangesAndSpeed) {
    const std::vector<Level> levels = {{{1, 3}, 0.5f}, {{5, 6}, 0}};
    const struct {
        const char* name;
        std::vector<TimeRange> kept;
        double speed;
        std::vector<Level> expected;
    } cases[] = {
        {"no kept ranges", {}, 1, {}},
        {"all kept", {{0, 10}}, 1, {{{1, 3}, 0.5f}, {{5, 6}, 0}}},
        {"speed 2 halves every time", {{0, 10}}, 2, {{{0.5, 1.5}, 0.5f}, {{2.5, 3}, 0}}},
        {"a level across a cut joins up", {{0, 2}, {2.5, 10}}, 1, {{{1, 2.5}, 0.5f}, {{4.5, 5.5}, 0}}},
        {"trimmed start shifts everything", {{2, 10}}, 1, {{{0, 1}, 0.5f}, {{3, 4}, 0}}},
        {"a level outside every kept range vanishes", {{0, 4}}, 1, {{{1, 3}, 0.5f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AudioGain::outputLevels(levels, c.kept, c.speed), c.expected);
    }
}

TEST(AudioGainRamps, NoLevelsNoRamps) { EXPECT_TRUE(AudioGain::ramps({}, 1, 0.03).empty()); }

TEST(AudioGainRamps, FadesLieInsideTheLouderNeighbourAndSilenceKeepsItsLength) {
    // A cut from 1 to 2 s inside a half-volume segment from 0 to 4 s.
    const auto levels = AudioGain::levels(std::vector{segment(0, 4, 0.5f)}, std::vector<TimeRange>{{1, 2}});
    expectRampsNear(AudioGain::ramps(levels, 1, 0.03), {
        {{0, 0.97}, 0.5f, 0.5f},
        {{0.97, 1}, 0.5f, 0},       // falling: at most half of the 0…1 stretch, here the whole fade
        {{1, 2}, 0, 0},             // the cut stays silent over its whole length
        {{2, 2.03}, 0, 0.5f},       // rising into the stretch after the cut
        {{2.03, 4}, 0.5f, 0.5f},
        {{4, 4.03}, 0.5f, 1},       // back to full level: the open end always has room
    });
}

TEST(AudioGainRamps, FadeAllowances) {
    const struct {
        const char* name;
        std::vector<Level> levels;
        float scale;
        std::vector<Ramp> expected;
    } cases[] = {
        {"a leading gain-1 gap shorter than the fade becomes the fade", {{{0.02, 1}, 0}}, 1,
         {{{0, 0.02}, 1, 0}, {{0.02, 1}, 0, 0}, {{1, 1.03}, 0, 1}}},
        {"a level at 0 fades down within half its own length", {{{0, 0.04}, 0.5f}, {{0.04, 1}, 0}}, 1,
         {{{0, 0.02}, 0.5f, 0.5f}, {{0.02, 0.04}, 0.5f, 0}, {{0.04, 1}, 0, 0}, {{1, 1.03}, 0, 1}}},
        {"a short loud stretch between two silences shares itself between both fades",
         {{{0, 1}, 0}, {{1, 1.02}, 0.5f}, {{1.02, 2}, 0}}, 1,
         {{{0, 1}, 0, 0}, {{1, 1.01}, 0, 0.5f}, {{1.01, 1.02}, 0.5f, 0}, {{1.02, 2}, 0, 0}, {{2, 2.03}, 0, 1}}},
        {"a louder-than-1 level fades inside itself on both sides", {{{1, 2}, 2}}, 1,
         {{{1, 1.03}, 1, 2}, {{1.03, 1.97}, 2, 2}, {{1.97, 2}, 2, 1}}},
        {"scale multiplies every gain, gain-1 included", {{{1, 2}, 0}}, 0.5f,
         {{{0.97, 1}, 0.5f, 0}, {{1, 2}, 0, 0}, {{2, 2.03}, 0, 0.5f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRampsNear(AudioGain::ramps(c.levels, c.scale, 0.03), c.expected);
    }
}

TEST(AudioGainRamps, EveryTimeIsCoveredOnceInOrder) {
    // The ramps of a busy envelope never overlap and never run backwards.
    const std::vector<AudioSegment> segments = {segment(0, 3, 0.3f), segment(2.5, 5, 0, true), segment(6, 9, 1.4f),
                                                segment(8.99, 9.5, 0.7f)};
    const std::vector<TimeRange> cuts = {{1, 1.01}, {4, 7}};
    const auto result = AudioGain::ramps(AudioGain::levels(segments, cuts), 0.8f, 0.03);
    ASSERT_FALSE(result.empty());
    for (std::size_t i = 0; i < result.size(); ++i) {
        EXPECT_LT(result[i].range.lower, result[i].range.upper) << i;
        if (i > 0) {
            EXPECT_LE(result[i - 1].range.upper, result[i].range.lower + 1e-12) << i;
        }
    }
    EXPECT_LT(result.back().range.upper, kForever);
}

// The envelope both mixes read: the base where no ramp lies, linear inside a ramp, ramps cut at the
// horizon, and the same values again when time goes back (a seek in the preview).
TEST(AudioGainEnvelope, GainAtAnyTimeInEitherDirection) {
    AudioGain::Envelope envelope({{{1.0, 1.5}, 1.0f, 0.0f}, {{1.5, 2.0}, 0.0f, 0.0f}, {{2.0, 1e6}, 0.5f, 0.5f}}, 0.8f);
    const struct {
        double t;
        float gain;
    } cases[] = {{0.5, 0.8f}, {1.25, 0.5f}, {1.75, 0.0f}, {3.0, 0.5f}, {86400.0, 0.5f}, {86400.5, 0.8f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(envelope.gainAt(c.t), c.gain) << c.t;
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) EXPECT_FLOAT_EQ(envelope.gainAt(it->t), it->gain) << it->t;
}
