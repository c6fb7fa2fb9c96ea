#include "Platform/Media/AacEncoder.h"

#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/MediaError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <string>
#include <vector>

namespace vorlane {

namespace {

[[noreturn]] void fail(const std::string& what, int code = 0) {
    throw MediaError(MediaError::Reason::encodeFailed, code ? what + ": " + ffmpegErrorText(code) : what);
}

struct FifoDeleter {
    void operator()(AVAudioFifo* fifo) const noexcept { av_audio_fifo_free(fifo); }
};

}  // namespace

struct AacEncoder::State {
    AvCodecContextPtr codec;
    std::unique_ptr<AVAudioFifo, FifoDeleter> fifo;
    AvFramePtr frame = makeAvFrame();
    AvPacketPtr packet = makeAvPacket();
    AvPacketPtr held = makeAvPacket();   // the newest packet, handed out once the next one exists
    bool holding = false;
    int64_t framesQueued = 0;   // frames in the fifo or sent to the encoder
    int64_t framesSent = 0;     // frames sent to the encoder
    std::vector<std::vector<float>> planes;   // interleaved input taken apart
    bool finished = false;

    int frameSize() const { return codec->frame_size > 0 ? codec->frame_size : 1024; }

    void drain(const PacketSink& sink, bool last) {
        for (;;) {
            const int received = avcodec_receive_packet(codec.get(), packet.get());
            if (received == AVERROR(EAGAIN)) return;
            if (received == AVERROR_EOF) break;
            if (received < 0) fail("AAC encoding failed", received);
            if (holding) {
                sink(*held);
                av_packet_unref(held.get());
            }
            av_packet_move_ref(held.get(), packet.get());
            holding = true;
        }
        if (last && holding) {
            // The encoder's last packet does not always say how many frames it ends with, and the
            // container takes the length from it.
            if (held->pts != AV_NOPTS_VALUE && framesSent > held->pts) held->duration = framesSent - held->pts;
            holding = false;
            sink(*held);
            av_packet_unref(held.get());
        }
    }

    // Sends whole encoder frames from the fifo; with `all`, the short rest too.
    void encodeFrames(const PacketSink& sink, bool all) {
        const int size = frameSize();
        while (av_audio_fifo_size(fifo.get()) >= size || (all && av_audio_fifo_size(fifo.get()) > 0)) {
            const int n = std::min(size, av_audio_fifo_size(fifo.get()));
            av_frame_unref(frame.get());
            frame->nb_samples = n;
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->sample_rate = codec->sample_rate;
            if (av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) < 0) throw std::bad_alloc();
            if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
            if (av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(frame->data), n) < n)
                fail("the AAC input queue lost samples");
            frame->pts = framesSent;
            framesSent += n;
            const int sent = avcodec_send_frame(codec.get(), frame.get());
            if (sent < 0) fail("AAC encoding failed", sent);
            drain(sink, false);
        }
    }
};

AacEncoder::AacEncoder(int sampleRate, int channels, int64_t bitRate) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder) fail("no AAC encoder in this FFmpeg");
    s.codec.reset(avcodec_alloc_context3(encoder));
    if (!s.codec) throw std::bad_alloc();
    AVCodecContext* c = s.codec.get();
    c->sample_rate = sampleRate;
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&c->ch_layout, channels);
    c->bit_rate = bitRate;
    c->time_base = {1, sampleRate};
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(c, encoder, nullptr);
    if (opened < 0)
        fail("the AAC encoder refuses " + std::to_string(sampleRate) + " Hz, " + std::to_string(channels) + " channels",
             opened);
    s.fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, 4096));
    if (!s.fifo) throw std::bad_alloc();
}

AacEncoder::~AacEncoder() = default;

const AVCodecContext& AacEncoder::context() const { return *m_state->codec; }
int AacEncoder::sampleRate() const { return m_state->codec->sample_rate; }
int AacEncoder::channels() const { return m_state->codec->ch_layout.nb_channels; }
int64_t AacEncoder::framesIn() const { return m_state->framesQueued; }

void AacEncoder::describe(AVStream& stream) const {
    const int described = avcodec_parameters_from_context(stream.codecpar, m_state->codec.get());
    if (described < 0) fail("cannot describe the audio stream", described);
    stream.time_base = m_state->codec->time_base;
}

void AacEncoder::appendPlanar(const float* const* planes, int64_t frames, const PacketSink& sink) {
    State& s = *m_state;
    if (s.finished) fail("audio after the end of the AAC stream");
    const int channels = this->channels();
    std::vector<const float*> at(planes, planes + channels);
    while (frames > 0) {
        const int chunk = static_cast<int>(std::min<int64_t>(frames, 1 << 16));
        if (av_audio_fifo_write(s.fifo.get(), reinterpret_cast<void**>(const_cast<float**>(at.data())), chunk) < chunk)
            throw std::bad_alloc();
        s.framesQueued += chunk;
        for (auto& plane : at) plane += chunk;
        frames -= chunk;
        s.encodeFrames(sink, false);
    }
}

void AacEncoder::appendInterleaved(const float* samples, int64_t frames, const PacketSink& sink) {
    State& s = *m_state;
    const int channels = this->channels();
    if (channels == 1) {
        appendPlanar(&samples, frames, sink);
        return;
    }
    s.planes.resize(static_cast<std::size_t>(channels));
    std::vector<const float*> pointers(static_cast<std::size_t>(channels));
    while (frames > 0) {
        const auto chunk = static_cast<std::size_t>(std::min<int64_t>(frames, 8192));
        for (int c = 0; c < channels; ++c) {
            std::vector<float>& plane = s.planes[static_cast<std::size_t>(c)];
            plane.resize(chunk);
            for (std::size_t i = 0; i < chunk; ++i) plane[i] = samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
            pointers[static_cast<std::size_t>(c)] = plane.data();
        }
        appendPlanar(pointers.data(), static_cast<int64_t>(chunk), sink);
        samples += chunk * static_cast<std::size_t>(channels);
        frames -= static_cast<int64_t>(chunk);
    }
}

void AacEncoder::finish(const PacketSink& sink) {
    State& s = *m_state;
    if (s.finished) return;
    s.finished = true;
    s.encodeFrames(sink, true);
    const int sent = avcodec_send_frame(s.codec.get(), nullptr);
    if (sent < 0) fail("AAC encoding failed", sent);
    s.drain(sink, true);
}

}  // namespace vorlane
