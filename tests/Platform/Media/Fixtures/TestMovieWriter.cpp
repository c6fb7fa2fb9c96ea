#include "Platform/Media/Fixtures/TestMovieWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

namespace vorlane::fixtures {

namespace {

constexpr AVRational kVideoTimeBase{1, 6000};
constexpr int kSampleRate = 48000;
constexpr int kNumberBits = 12;

void check(int result, const char* what) {
    if (result >= 0) return;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof text);
    throw std::runtime_error(std::string(what) + ": " + text);
}

struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct OutputDeleter {
    void operator()(AVFormatContext* c) const {
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct SwsDeleter {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};

using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;

struct Track {
    Codec codec;
    AVStream* stream = nullptr;
    std::map<int64_t, int64_t> durations;   // packet duration by pts, codec time base
};

void drain(AVFormatContext* output, Track& track, bool flush) {
    if (flush) check(avcodec_send_frame(track.codec.get(), nullptr), "flush");
    Packet packet(av_packet_alloc());
    while (true) {
        const int result = avcodec_receive_packet(track.codec.get(), packet.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
        check(result, "encode");
        const auto found = track.durations.find(packet->pts);
        if (found != track.durations.end()) packet->duration = found->second;
        av_packet_rescale_ts(packet.get(), track.codec->time_base, track.stream->time_base);
        packet->stream_index = track.stream->index;
        check(av_interleaved_write_frame(output, packet.get()), "write");
    }
}

}  // namespace

std::vector<double> evenFrameTimes(int count, double rate) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) times.push_back(i / rate);
    return times;
}

void paintFrameNumber(int number, uint8_t* rgb, int stride, int width, int height) {
    const int block = width / kNumberBits;
    const int rows = std::min(block, height);
    for (int bit = 0; bit < kNumberBits; ++bit) {
        const uint8_t value = ((number >> bit) & 1) ? 255 : 0;
        for (int y = 0; y < rows; ++y) {
            for (int x = bit * block; x < (bit + 1) * block; ++x) {
                uint8_t* p = rgb + y * stride + x * 3;
                p[0] = p[1] = p[2] = value;
            }
        }
    }
}

int readFrameNumber(const uint8_t* rgba, std::size_t stride, int width, int height) {
    const int block = width / kNumberBits;
    const int y = std::min(block, height) / 2;
    int number = 0;
    for (int bit = 0; bit < kNumberBits; ++bit) {
        const uint8_t* p = rgba + y * stride + (bit * block + block / 2) * 4;
        if (p[1] > 128) number |= 1 << bit;
    }
    return number;
}

void writeTestMovie(const std::filesystem::path& file, const TestMovie& movie) {
    av_log_set_level(AV_LOG_ERROR);   // the encoders' statistics would drown the test output
    AVFormatContext* rawOutput = nullptr;
    check(avformat_alloc_output_context2(&rawOutput, nullptr, nullptr, file.c_str()), "output");
    std::unique_ptr<AVFormatContext, OutputDeleter> output(rawOutput);

    Track video;
    if (!movie.frameTimes.empty()) {
        const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
        if (!encoder) throw std::runtime_error("no libx264");
        video.codec.reset(avcodec_alloc_context3(encoder));
        AVCodecContext& c = *video.codec;
        c.width = movie.width;
        c.height = movie.height;
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        c.time_base = kVideoTimeBase;
        c.gop_size = movie.keyFrameInterval;
        c.max_b_frames = movie.maxBFrames;
        c.colorspace = AVCOL_SPC_BT709;
        c.color_primaries = AVCOL_PRI_BT709;
        c.color_trc = AVCOL_TRC_BT709;
        c.color_range = AVCOL_RANGE_MPEG;
        c.thread_count = 1;
        if (output->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(c.priv_data, "preset", "veryfast", 0);
        av_opt_set(c.priv_data, "crf", "16", 0);
        av_opt_set(c.priv_data, "x264-params", "scenecut=0", 0);
        check(avcodec_open2(&c, encoder, nullptr), "open video encoder");
        video.stream = avformat_new_stream(output.get(), nullptr);
        check(avcodec_parameters_from_context(video.stream->codecpar, &c), "video parameters");
        video.stream->time_base = c.time_base;
        if (movie.displayRotationClockwise != 0) {
            auto* matrix = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(video.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            av_display_rotation_set(matrix, movie.displayRotationClockwise);
        }
    }

    Track audio;
    if (movie.audioSeconds) {
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
        audio.codec.reset(avcodec_alloc_context3(encoder));
        AVCodecContext& c = *audio.codec;
        c.sample_rate = kSampleRate;
        c.sample_fmt = AV_SAMPLE_FMT_FLTP;
        c.bit_rate = 64000;
        av_channel_layout_default(&c.ch_layout, 1);
        c.time_base = {1, kSampleRate};
        if (output->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(&c, encoder, nullptr), "open audio encoder");
        audio.stream = avformat_new_stream(output.get(), nullptr);
        check(avcodec_parameters_from_context(audio.stream->codecpar, &c), "audio parameters");
        audio.stream->time_base = c.time_base;
    }

    check(avio_open(&output->pb, file.c_str(), AVIO_FLAG_WRITE), "create file");
    // The index goes first, as in files made for playback, so that a cut-off file keeps it.
    AVDictionary* options = nullptr;
    if (std::string(output->oformat->name) != "matroska") av_dict_set(&options, "movflags", "+faststart", 0);
    const int header = avformat_write_header(output.get(), &options);
    av_dict_free(&options);
    check(header, "header");

    if (video.codec) {
        AVCodecContext& c = *video.codec;
        std::unique_ptr<SwsContext, SwsDeleter> scaler(sws_getContext(movie.width, movie.height, AV_PIX_FMT_RGB24,
                                                                       movie.width, movie.height, AV_PIX_FMT_YUV420P,
                                                                       SWS_BILINEAR, nullptr, nullptr, nullptr));
        sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(SWS_CS_ITU709), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
        std::vector<uint8_t> rgb(static_cast<std::size_t>(movie.width) * movie.height * 3, 0);
        Frame frame(av_frame_alloc());
        const auto& times = movie.frameTimes;
        for (std::size_t i = 0; i < times.size(); ++i) {
            frame->format = c.pix_fmt;
            frame->width = c.width;
            frame->height = c.height;
            check(av_frame_get_buffer(frame.get(), 0), "frame buffer");
            std::fill(rgb.begin(), rgb.end(), uint8_t{0});
            if (movie.paint) movie.paint(static_cast<int>(i), rgb.data(), movie.width * 3);
            const uint8_t* planes[1] = {rgb.data()};
            const int strides[1] = {movie.width * 3};
            sws_scale(scaler.get(), planes, strides, 0, movie.height, frame->data, frame->linesize);
            frame->pts = std::llround(times[i] / av_q2d(c.time_base));
            const double next = i + 1 < times.size() ? times[i + 1] : times[i] + (i > 0 ? times[i] - times[i - 1] : 1.0 / 30);
            if (!movie.omitFrameDurations) video.durations[frame->pts] = std::llround(next / av_q2d(c.time_base)) - frame->pts;
            check(avcodec_send_frame(&c, frame.get()), "send video frame");
            av_frame_unref(frame.get());
            drain(output.get(), video, false);
        }
        drain(output.get(), video, true);
    }

    if (audio.codec) {
        AVCodecContext& c = *audio.codec;
        const int64_t total = std::llround(*movie.audioSeconds * kSampleRate);
        Frame frame(av_frame_alloc());
        for (int64_t done = 0; done < total;) {
            const int count = static_cast<int>(std::min<int64_t>(c.frame_size, total - done));
            frame->format = c.sample_fmt;
            frame->sample_rate = c.sample_rate;
            frame->nb_samples = count;
            check(av_channel_layout_copy(&frame->ch_layout, &c.ch_layout), "layout");
            check(av_frame_get_buffer(frame.get(), 0), "audio buffer");
            auto* samples = reinterpret_cast<float*>(frame->data[0]);
            for (int i = 0; i < count; ++i) samples[i] = 0.3f * std::sin(2 * M_PI * 440 * (done + i) / kSampleRate);
            frame->pts = done;
            audio.durations[done] = count;
            check(avcodec_send_frame(&c, frame.get()), "send audio frame");
            av_frame_unref(frame.get());
            drain(output.get(), audio, false);
            done += count;
        }
        drain(output.get(), audio, true);
    }

    check(av_write_trailer(output.get()), "trailer");
}

}  // namespace vorlane::fixtures
