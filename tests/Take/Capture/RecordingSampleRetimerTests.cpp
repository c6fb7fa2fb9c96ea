#include "Take/Capture/RecordingSampleRetimer.h"
#include "Nanoseconds.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vorlane {
namespace {

using Reason = RecordingSampleRetimer::RetimingError::Reason;
using testsupport::ms;
using testsupport::sec;

HostTime host(int64_t ns) { return HostTime::fromNanoseconds(ns); }

// Interleaved float stereo whose sample i of channel c is i * 10 + c.
AudioSampleBuffer stereo(int64_t frames, int64_t startNs, double rate = 48000) {
    AudioSampleBuffer b;
    b.format = AudioStreamDescription::interleavedFloat32(rate, 2);
    b.frameCount = frames;
    b.presentationTime = MediaTime{startNs, 1'000'000'000};
    b.buffers.push_back({2, std::vector<uint8_t>(static_cast<size_t>(frames) * 8)});
    auto* f = reinterpret_cast<float*>(b.buffers[0].bytes.data());
    for (int64_t i = 0; i < frames; ++i) {
        f[2 * i] = static_cast<float>(i * 10);
        f[2 * i + 1] = static_cast<float>(i * 10 + 1);
    }
    return b;
}

float sampleAt(const AudioSampleBuffer& b, int64_t frame, int channel) {
    float v;
    std::memcpy(&v, b.buffers[0].bytes.data() + (frame * b.format.channelsPerFrame + channel) * 4, 4);
    return v;
}

struct Piece {
    int64_t firstSourceFrame;
    int64_t frames;
    int64_t recordedNs;
};

struct RetimeCase {
    const char* name;
    std::function<void(RecordingClock&)> clockSetup;   // the epoch is at 1 s unless the setup says otherwise
    int64_t bufferStartNs;                             // 4800 frames = 100 ms at 48 kHz
    std::vector<Piece> expected;
};

class RetimerTable : public ::testing::TestWithParam<RetimeCase> {};

TEST_P(RetimerTable, CutsTheBufferToTheTakeAndStampsRecordedTime) {
    const auto& c = GetParam();
    RecordingClock clock;
    c.clockSetup(clock);
    const auto input = stereo(4800, c.bufferStartNs);
    const auto out = RecordingSampleRetimer::audioBuffers(input, kHostClockSource, clock);
    ASSERT_EQ(out.size(), c.expected.size());
    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].frameCount, c.expected[i].frames);
        EXPECT_EQ(out[i].presentationTime->convertedTo(1'000'000'000).value, c.expected[i].recordedNs);
        EXPECT_EQ(out[i].format.bytesPerFrame, 8u);
        EXPECT_EQ(sampleAt(out[i], 0, 0), static_cast<float>(c.expected[i].firstSourceFrame * 10));
        EXPECT_EQ(sampleAt(out[i], out[i].frameCount - 1, 1),
                  static_cast<float>((c.expected[i].firstSourceFrame + c.expected[i].frames - 1) * 10 + 1));
    }
}

const auto epochAt1s = [](RecordingClock& c) { c.start(host(1 * sec)); };

INSTANTIATE_TEST_SUITE_P(
    Cases, RetimerTable,
    ::testing::Values(
        RetimeCase{"whole", epochAt1s, 1 * sec, {{0, 4800, 0}}},
        RetimeCase{"beforeTheFirstFrame", [](RecordingClock&) {}, 1 * sec, {}},
        RetimeCase{"wholyBeforeTheEpoch", epochAt1s, 500 * ms, {}},
        RetimeCase{"epochInside", epochAt1s, 950 * ms, {{2400, 2400, 0}}},
        RetimeCase{"pauseBeginsInside",
                   [](RecordingClock& c) { c.start(host(1 * sec)); c.pause(host(1050 * ms)); }, 1 * sec,
                   {{0, 2400, 0}}},
        RetimeCase{"spansAWholePause",
                   [](RecordingClock& c) {
                       c.start(host(1 * sec));
                       c.pause(host(1030 * ms));
                       c.resume(host(1060 * ms));
                   },
                   1 * sec, {{0, 1440, 0}, {2880, 1920, 30 * ms}}},
        RetimeCase{"wholyInsideAPause",
                   [](RecordingClock& c) {
                       c.start(host(1 * sec));
                       c.pause(host(1010 * ms));
                       c.resume(host(2 * sec));
                   },
                   1100 * ms, {}},
        RetimeCase{"pauseEndingAtTheBufferStart",
                   [](RecordingClock& c) {
                       c.start(host(1 * sec));
                       c.pause(host(1100 * ms));
                       c.resume(host(1200 * ms));
                   },
                   1200 * ms, {{0, 4800, 100 * ms}}},
        RetimeCase{"stopInside",
                   [](RecordingClock& c) { c.start(host(1 * sec)); c.stop(host(1080 * ms)); }, 1 * sec,
                   {{0, 3840, 0}}},
        RetimeCase{"afterTheStop",
                   [](RecordingClock& c) { c.start(host(1 * sec)); c.stop(host(1080 * ms)); }, 1100 * ms, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingSampleRetimer, PlanarChannelsComeOutInterleavedWithTheSameValues) {
    RecordingClock clock;
    clock.start(host(0));
    AudioSampleBuffer planar;
    planar.format = AudioStreamDescription::interleavedFloat32(48000, 2);
    planar.format.formatFlags |= AudioStreamDescription::flagIsNonInterleaved;
    planar.format.bytesPerFrame = planar.format.bytesPerPacket = 4;
    planar.frameCount = 3;
    planar.presentationTime = MediaTime{0, 1000};
    for (float base : {0.f, 100.f}) {
        std::vector<uint8_t> bytes(12);
        const float v[] = {base + 1, base + 2, base + 3};
        std::memcpy(bytes.data(), v, 12);
        planar.buffers.push_back({1, bytes});
    }
    const auto out = RecordingSampleRetimer::audioBuffers(planar, kHostClockSource, clock);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].format.formatFlags & AudioStreamDescription::flagIsNonInterleaved, 0u);
    EXPECT_EQ(out[0].format.bytesPerFrame, 8u);
    const float expected[] = {1, 101, 2, 102, 3, 103};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sampleAt(out[0], i / 2, i % 2), expected[i]);
}

TEST(RecordingSampleRetimer, RefusesWhatIsNotUsablePCM) {
    RecordingClock clock;
    clock.start(host(0));
    struct Bad {
        const char* name;
        std::function<void(AudioSampleBuffer&)> spoil;
        Reason reason;
    };
    const Bad cases[] = {
        {"fewerChannelsListedThanDeclared", [](auto& b) { b.buffers[0].channels = 1; }, Reason::unsupportedAudio},
        {"dataShorterThanItsCount", [](auto& b) { b.buffers[0].bytes.resize(10); }, Reason::unsupportedAudio},
        {"noSamples", [](auto& b) { b.frameCount = 0; }, Reason::unsupportedAudio},
        {"compressed", [](auto& b) { b.format.formatID = AudioStreamDescription::mpeg4AAC; }, Reason::unsupportedAudio},
        {"twelveBit", [](auto& b) { b.format.bitsPerChannel = 12; }, Reason::unsupportedAudio},
        {"noTime", [](auto& b) { b.presentationTime.reset(); }, Reason::invalidTime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = stereo(16, 0);
        c.spoil(b);
        try {
            RecordingSampleRetimer::audioBuffers(b, kHostClockSource, clock);
            ADD_FAILURE() << "accepted";
        } catch (const RecordingSampleRetimer::RetimingError& e) {
            EXPECT_EQ(e.reason(), c.reason);
            EXPECT_EQ(e.userDescription(), "A capture sample could not be synchronized safely.");
        }
    }
}

TEST(RecordingSampleRetimer, ASourceClockThatCannotConvertIsAnInvalidTime) {
    struct Broken final : SourceClock {
        HostTime hostTime(MediaTime) const override { return HostTime::invalid(); }
    } broken;
    RecordingClock clock;
    clock.start(host(0));
    try {
        RecordingSampleRetimer::audioBuffers(stereo(16, 0), broken, clock);
        ADD_FAILURE() << "accepted";
    } catch (const RecordingSampleRetimer::RetimingError& e) {
        EXPECT_EQ(e.reason(), Reason::invalidTime);
    }
}

TEST(RecordingSampleRetimer, UnsignedSamplesAreRetimedButGetNoSilence) {
    RecordingClock clock;
    clock.start(host(0));
    auto b = stereo(16, 0);
    b.format.formatFlags = AudioStreamDescription::flagIsPacked;   // unsigned integer
    EXPECT_EQ(RecordingSampleRetimer::audioBuffers(b, kHostClockSource, clock).size(), 1u);
    EXPECT_THROW(RecordingSampleRetimer::silence(b.format, 16, {0, 1}), RecordingSampleRetimer::RetimingError);
}

// At 100 Hz a frame lasts 10 ms, so the tolerance of a millionth of a frame is 10 ns: a take that
// starts 5 ns after frame 5 of the buffer puts the boundary inside it.
TEST(RecordingSampleRetimer, ABoundaryWithinTheToleranceLandsOnTheFrameAndKeepsTheRestOfTheBuffer) {
    RecordingClock clock;
    const int64_t bufferStart = 2 * sec;
    clock.start(host(bufferStart + 5 * 10 * ms + 5));
    const auto out = RecordingSampleRetimer::audioBuffers(stereo(100, bufferStart, 100), kHostClockSource, clock);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].frameCount, 95);
    EXPECT_EQ(out[0].presentationTime->value, 0);
    EXPECT_EQ(sampleAt(out[0], 0, 0), 50.f);
}

TEST(RecordingSampleRetimer, SilenceIsZeroFramesOfTheGivenFormat) {
    const auto format = AudioStreamDescription::interleavedInt16(48000, 2);
    EXPECT_THROW(RecordingSampleRetimer::silence(format, 0, {0, 1}), RecordingSampleRetimer::RetimingError);
    const auto s = RecordingSampleRetimer::silence(format, 4096, {4096, 48000});
    EXPECT_EQ(s.frameCount, 4096);
    EXPECT_EQ(s.presentationTime, (MediaTime{4096, 48000}));
    ASSERT_EQ(s.buffers.size(), 1u);
    EXPECT_EQ(s.buffers[0].bytes, std::vector<uint8_t>(4096 * 4, 0));
}

}  // namespace
}  // namespace vorlane
