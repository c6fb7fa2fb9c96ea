#include "Platform/AtomicFile.h"
#include "support/FfmpegProgram.h"
#include "Platform/Media/SystemAudioWriter.h"
#include "Platform/Media/VideoWriter.h"
#include "Platform/Media/Fixtures/TestMovieWriter.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace vorlane {
namespace {

constexpr int64_t ms = 1'000'000;

std::string run(const std::string& command) { return testsupport::commandOutput(command); }

std::string probe(const std::filesystem::path& file, const std::string& entries, const char* stream = "v:0") {
    std::string out = run("ffprobe -v error -select_streams " + std::string(stream) + " -show_entries " + entries +
                          " -of default=noprint_wrappers=1:nokey=1 '" + file.string() + "'");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// A BGRA picture with the frame number drawn as blocks along its top.
PixelBufferRef numberedFrame(PixelBufferPool& pool, int number) {
    auto b = pool.acquire();
    std::vector<uint8_t> rgb(static_cast<size_t>(b->width() * b->height() * 3), 40);
    fixtures::paintFrameNumber(number, rgb.data(), b->width() * 3, b->width(), b->height());
    for (int y = 0; y < b->height(); ++y)
        for (int x = 0; x < b->width(); ++x) {
            const uint8_t* s = &rgb[static_cast<size_t>((y * b->width() + x) * 3)];
            uint8_t* d = b->row(y) + x * 4;
            d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
        }
    return b;
}

// Every frame of the movie, decoded by the ffmpeg program: its time and the number drawn on it.
std::vector<std::pair<double, int>> decodedNumbers(const std::filesystem::path& file, int width, int height) {
    const std::string times = run("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 '" +
                                  file.string() + "'");
    const std::string raw = run("ffmpeg -v error -i '" + file.string() + "' -vsync passthrough -f rawvideo -pix_fmt rgba -");
    std::vector<std::pair<double, int>> out;
    std::istringstream lines(times);
    std::string line;
    const size_t frameBytes = static_cast<size_t>(width * height * 4);
    for (size_t i = 0; std::getline(lines, line) && (i + 1) * frameBytes <= raw.size();) {
        if (line.empty() || line[0] == ',') continue;   // side-data lines
        out.emplace_back(std::stod(line.substr(0, line.find(','))),
                         fixtures::readFrameNumber(reinterpret_cast<const uint8_t*>(raw.data()) + i * frameBytes,
                                                   static_cast<size_t>(width * 4), width, height));
        ++i;
    }
    return out;
}

VideoWriterConfiguration smallMovie(ScreenVideoCodec codec) {
    VideoWriterConfiguration c;
    c.width = 320;
    c.height = 180;
    c.frameRate = 30;
    c.keyFrameInterval = 30;
    c.videoBitRate = 2'000'000;
    c.videoCodec = codec;
    return c;
}

class VideoWriterCodecs : public ::testing::TestWithParam<ScreenVideoCodec> {};

TEST_P(VideoWriterCodecs, FramesLandAtTheirTimesAndTheFileEndsAtTheFinishTime) {
    av_log_set_level(AV_LOG_ERROR);
    TemporaryFolder folder;
    const auto file = folder.path() / "take.mov";
    VideoWriter writer(file, smallMovie(GetParam()));
    writer.startWriting(MediaTime{0, 1'000'000'000});
    auto pool = PixelBufferPool::make(320, 180);
    // Variable rate: a burst, an idle second, then frames again; two times on one tick of the file.
    const std::vector<int64_t> times{0, 33 * ms, 66 * ms, 100 * ms, 1100 * ms, 1133 * ms, 1166 * ms};
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(writer.appendVideoPixelBuffer(numberedFrame(*pool, static_cast<int>(i)), {times[i], 1'000'000'000}).kind,
                  VideoFrameAppendResult::Kind::appended);
    EXPECT_EQ(writer.appendVideoPixelBuffer(numberedFrame(*pool, 99), {1166 * ms + 3000, 1'000'000'000}).kind,
              VideoFrameAppendResult::Kind::dropped);
    EXPECT_EQ(writer.finishWriting(MediaTime{1500 * ms, 1'000'000'000}), file);

    EXPECT_EQ(probe(file, "stream=codec_name"), GetParam() == ScreenVideoCodec::hevc ? "hevc" : "h264");
    if (GetParam() == ScreenVideoCodec::hevc) {
        EXPECT_EQ(probe(file, "stream=codec_tag_string"), "hvc1");
    }
    EXPECT_NEAR(std::stod(probe(file, "format=duration")), 1.5, 0.02);
    const auto frames = decodedNumbers(file, 320, 180);
    ASSERT_EQ(frames.size(), times.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_NEAR(frames[i].first, static_cast<double>(times[i]) / 1e9, 0.001) << i;
        EXPECT_EQ(frames[i].second, static_cast<int>(i));
    }
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(Codecs, VideoWriterCodecs, ::testing::Values(ScreenVideoCodec::hevc, ScreenVideoCodec::h264),
                         [](const auto& info) { return info.param == ScreenVideoCodec::hevc ? "hevc" : "h264"; });

TEST(VideoWriter, KeepsAnExistingFileAndRefusesWorkOutsideItsSession) {
    TemporaryFolder folder;
    const auto existing = folder.path() / "there.mov";
    std::ofstream(existing) << "keep me";
    EXPECT_THROW(VideoWriter(existing, smallMovie(ScreenVideoCodec::h264)), FileAccessError);
    std::ifstream in(existing);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");

    const auto file = folder.path() / "take.mov";
    VideoWriter writer(file, smallMovie(ScreenVideoCodec::h264));
    auto pool = PixelBufferPool::make(320, 180);
    int dropped = 0;
    writer.onFrameDropped = [&] { ++dropped; };
    EXPECT_EQ(writer.appendVideoPixelBuffer(numberedFrame(*pool, 1), {0, 1}).kind, VideoFrameAppendResult::Kind::failed);
    writer.startWriting(std::nullopt);
    EXPECT_EQ(writer.appendVideoPixelBuffer(numberedFrame(*pool, 1), {1, 10}).kind, VideoFrameAppendResult::Kind::appended);
    writer.finishWriting(std::nullopt);
    EXPECT_EQ(writer.appendVideoPixelBuffer(numberedFrame(*pool, 2), {2, 10}).kind, VideoFrameAppendResult::Kind::failed);
    EXPECT_EQ(dropped, 0);
    try {
        writer.finishWriting(std::nullopt);
        ADD_FAILURE() << "second finish accepted";
    } catch (const VideoWriterError& e) {
        EXPECT_EQ(e.reason(), VideoWriterError::Reason::notWriting);
    }
}

TEST(VideoWriter, AWriterThatNeverStartedLeavesNoFile) {
    TemporaryFolder folder;
    const auto file = folder.path() / "take.mov";
    { VideoWriter writer(file, smallMovie(ScreenVideoCodec::h264)); }
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(VideoWriter, CancellingWithoutKeepingRemovesTheFile) {
    TemporaryFolder folder;
    const auto file = folder.path() / "take.mov";
    VideoWriter writer(file, smallMovie(ScreenVideoCodec::h264));
    writer.startWriting(MediaTime{0, 1});
    auto pool = PixelBufferPool::make(320, 180);
    writer.appendVideoPixelBuffer(numberedFrame(*pool, 1), {0, 1});
    writer.cancelWriting(false);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(VideoWriterConfiguration, ProfileLevels) {
    EXPECT_EQ(VideoWriterConfiguration::defaultProfileLevel(ScreenVideoCodec::hevc), "HEVC_Main_AutoLevel");
    EXPECT_EQ(VideoWriterConfiguration::defaultProfileLevel(ScreenVideoCodec::h264), "H264_High_AutoLevel");
}

// ---- System audio writer ---------------------------------------------------------------------

AudioSampleBuffer tone(int64_t frames, MediaTime at, int channels = 2) {
    AudioSampleBuffer b;
    b.format = AudioStreamDescription::interleavedFloat32(48000, static_cast<uint32_t>(channels));
    b.frameCount = frames;
    b.presentationTime = at;
    b.buffers.push_back({static_cast<uint32_t>(channels), std::vector<uint8_t>(static_cast<size_t>(frames * channels) * 4)});
    auto* f = reinterpret_cast<float*>(b.buffers[0].bytes.data());
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) f[i * channels + c] = 0.5f * std::sin(2 * M_PI * 440 * i / 48000.0);
    return b;
}

TEST(SystemAudioWriter, LeadingSilenceComesInChunksOf4096FromZero) {
    const auto chunks = SystemAudioWriter::leadingSilence(tone(16, {500, 1000}));
    ASSERT_EQ(chunks.size(), 6u);
    int64_t total = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].presentationTime, (MediaTime{total, 48000}));
        EXPECT_EQ(chunks[i].frameCount, i < 5 ? 4096 : 3520);
        total += chunks[i].frameCount;
    }
    EXPECT_EQ(total, 24000);
    EXPECT_TRUE(SystemAudioWriter::leadingSilence(tone(16, {0, 1})).empty());
    EXPECT_TRUE(SystemAudioWriter::leadingSilence(tone(16, {1, 1'000'000'000})).empty());   // rounds to no frame
    // The rate is rounded to the nearest whole number before the frames are counted.
    auto odd = tone(16, {1, 1});
    odd.format.sampleRate = 44100.4;
    EXPECT_EQ(SystemAudioWriter::leadingSilence(odd).back().presentationTime->timescale, 44100);
    odd.format.sampleRate = 44100.5;
    EXPECT_EQ(SystemAudioWriter::leadingSilence(odd).back().presentationTime->timescale, 44101);
}

TEST(SystemAudioWriter, TheFileStartsAtZeroFillsGapsAndEndsAtTheLastSample) {
    TemporaryFolder folder;
    const auto file = folder.path() / "take.system.m4a";
    SystemAudioWriter writer;
    std::vector<std::string> failures;
    writer.onFailure = [&](const std::string& m) { failures.push_back(m); };
    writer.startWriting(file, 2);
    writer.appendSampleBuffer(tone(24000, {500, 1000}));    // 0.5 s to 1.0 s
    writer.appendSampleBuffer(tone(24000, {1250, 1000}));   // a gap of 0.25 s, then to 1.75 s
    EXPECT_EQ(writer.stopWriting(), file);
    writer.appendSampleBuffer(tone(480, {2, 1}));           // after the stop: ignored
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(probe(file, "stream=codec_name,sample_rate,channels", "a:0"), "aac\n48000\n2");
    EXPECT_NEAR(std::stod(probe(file, "stream=duration", "a:0")), 1.75, 0.001);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The tone starts at 0.5 s: the first half second decodes to silence.
    const std::string pcm = run("ffmpeg -v error -i '" + file.string() + "' -ac 1 -f f32le -");
    const auto* s = reinterpret_cast<const float*>(pcm.data());
    const size_t n = pcm.size() / 4;
    ASSERT_GE(n, 84000u);
    auto peak = [&](size_t from, size_t to) {
        float p = 0;
        for (size_t i = from; i < to && i < n; ++i) p = std::max(p, std::fabs(s[i]));
        return p;
    };
    EXPECT_LT(peak(0, 23000), 0.01f);
    EXPECT_GT(peak(25000, 47000), 0.3f);
    EXPECT_LT(peak(49500, 59500), 0.01f);
    EXPECT_GT(peak(61000, 83000), 0.3f);
}

// The file ends at the last sample written, not at the millisecond before it: one 1024-frame buffer
// is 21.333 ms. Read by the ffmpeg program (the decoded samples) and ffprobe (the stream's length).
TEST(SystemAudioWriter, TheFileLastsExactlyAsLongAsTheSamplesWritten) {
    TemporaryFolder folder;
    const struct {
        const char* name;
        int channels;
        int buffers;   // of 1024 frames each
    } cases[] = {
        {"system audio, one buffer (off a millisecond)", 2, 1},
        {"microphone, one buffer", 1, 1},
        {"system audio, three buffers (64 ms)", 2, 3},
        {"microphone, seven buffers (149.333 ms)", 1, 7},
        {"microphone, fifteen buffers (320 ms)", 1, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder.path() / (std::to_string(c.channels) + "-" + std::to_string(c.buffers) + ".m4a");
        SystemAudioWriter writer;
        writer.startWriting(file, c.channels);
        for (int i = 0; i < c.buffers; ++i) writer.appendSampleBuffer(tone(1024, {i * 1024, 48000}, c.channels));
        ASSERT_EQ(writer.stopWriting(), file);
        const double written = c.buffers * 1024.0;
        const std::string pcm = run("ffmpeg -v error -i '" + file.string() + "' -ac 1 -f f32le -");
        EXPECT_NEAR(static_cast<double>(pcm.size() / 4), written, 1);
        EXPECT_NEAR(std::stod(probe(file, "stream=duration", "a:0")) * 48000, written, 1);
    }
}

TEST(SystemAudioWriter, AStopWithoutSamplesLeavesNoFileAndAnExistingFileIsKept) {
    TemporaryFolder folder;
    const auto file = folder.path() / "take.mic.m4a";
    {
        SystemAudioWriter writer;
        writer.startWriting(file, 1);
        EXPECT_FALSE(writer.stopWriting());
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    std::ofstream(file) << "keep me";
    SystemAudioWriter writer;
    EXPECT_THROW(writer.startWriting(file, 1), FileAccessError);
    EXPECT_EQ(std::filesystem::file_size(file), 7u);
}

}  // namespace
}  // namespace vorlane
