#include "Platform/Media/AudioFileReader.h"

#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/MediaError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace vorlane {

namespace {

struct SwrDeleter {
    void operator()(SwrContext* context) const noexcept { swr_free(&context); }
};
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;

struct ChannelLayout {
    AVChannelLayout layout{};
    ChannelLayout() = default;
    explicit ChannelLayout(const AVChannelLayout& from) {
        if (from.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&from) == 0) {
            av_channel_layout_default(&layout, std::max(1, from.nb_channels));
        } else if (av_channel_layout_copy(&layout, &from) < 0) {
            throw std::bad_alloc();
        }
    }
    explicit ChannelLayout(int channels) { av_channel_layout_default(&layout, channels); }
    ChannelLayout(const ChannelLayout&) = delete;
    ChannelLayout& operator=(const ChannelLayout&) = delete;
    ~ChannelLayout() { av_channel_layout_uninit(&layout); }
};

constexpr int kMaxChannels = 64;

}  // namespace

struct AudioFileReader::State {
    std::filesystem::path file;
    MediaInputLimits limits;
    AvInputPtr input;
    AvCodecContextPtr decoder;
    AvPacketPtr packet = makeAvPacket();
    AvFramePtr frame = makeAvFrame();
    int streamIndex = -1;
    int sourceRate = 0;
    int sourceChannels = 0;
    int outputRate = 0;
    int outputChannels = 0;
    std::optional<int64_t> declaredLength;
    std::optional<int64_t> limit;   // frames to deliver at most: the container's exact length
    int64_t delivered = 0;

    SwrPtr resampler;
    int resamplerRate = 0;
    int resamplerFormat = -1;
    int resamplerChannels = 0;

    std::vector<std::vector<float>> pending;   // converted samples not yet handed out
    std::size_t pendingStart = 0;
    std::vector<std::vector<float>> scratch;   // swr output, reused
    bool demuxerDone = false;
    bool decoderDone = false;
    // After a seek: the frame asked for, until the first decoded frame has shown where decoding
    // resumed; then the frames still to drop before it.
    std::optional<int64_t> seekTarget;
    int64_t discard = 0;

    [[noreturn]] void fail(MediaError::Reason reason, const std::string& what, int code) const {
        throw MediaError(reason, what + " in " + file.string() + ": " + ffmpegErrorText(code));
    }

    // Opens the file's best audio track and its decoder; the other tracks are skipped.
    AVStream* open() {
        input = openMediaInput(file, limits);
        const AVCodec* codec = nullptr;
        streamIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (streamIndex == AVERROR_DECODER_NOT_FOUND) {
            throw MediaError(MediaError::Reason::unsupportedCodec, "no decoder for the audio of " + file.string());
        }
        if (streamIndex < 0) throw MediaError(MediaError::Reason::noAudioTrack, "no audio track in " + file.string());
        AVStream* stream = input->streams[streamIndex];
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            if (static_cast<int>(i) != streamIndex) input->streams[i]->discard = AVDISCARD_ALL;
        }
        decoder.reset(avcodec_alloc_context3(codec));
        if (!decoder) throw std::bad_alloc();
        int result = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
        if (result < 0) fail(MediaError::Reason::unsupportedCodec, "cannot set up the audio decoder", result);
        decoder->pkt_timebase = stream->time_base;
        result = avcodec_open2(decoder.get(), codec, nullptr);
        if (result < 0) fail(MediaError::Reason::unsupportedCodec, "cannot open the audio decoder", result);
        return stream;
    }

    std::size_t pendingFrames() const { return pending.empty() ? 0 : pending[0].size() - pendingStart; }

    void buildResampler(const AVFrame& source) {
        const ChannelLayout in(source.ch_layout);
        const ChannelLayout out(outputChannels);
        SwrContext* raw = nullptr;
        int made = swr_alloc_set_opts2(&raw, const_cast<AVChannelLayout*>(&out.layout), AV_SAMPLE_FMT_FLTP, outputRate, const_cast<AVChannelLayout*>(&in.layout),
                                       static_cast<AVSampleFormat>(source.format), source.sample_rate, 0, nullptr);
        SwrPtr context(raw);
        if (made < 0) fail(MediaError::Reason::decodeFailed, "cannot convert the audio", made);
        const int inChannels = in.layout.nb_channels;
        if (inChannels != outputChannels && (inChannels == 1 || outputChannels == 1) && inChannels <= kMaxChannels &&
            outputChannels <= kMaxChannels) {
            // Mono spreads to every channel at unity; a mono mix is the plain mean.
            std::vector<double> matrix(static_cast<std::size_t>(inChannels * outputChannels));
            const double weight = (outputChannels == 1) ? 1.0 / inChannels : 1.0;
            std::fill(matrix.begin(), matrix.end(), weight);
            made = swr_set_matrix(context.get(), matrix.data(), inChannels);
            if (made < 0) fail(MediaError::Reason::decodeFailed, "cannot set the channel mix", made);
        }
        made = swr_init(context.get());
        if (made < 0) fail(MediaError::Reason::decodeFailed, "cannot convert the audio", made);
        resampler = std::move(context);
        resamplerRate = source.sample_rate;
        resamplerFormat = source.format;
        resamplerChannels = inChannels;
    }

    // Runs `count` input frames (or a flush with nullptr) through the converter into `pending`.
    void convert(const uint8_t* const* data, int count) {
        const int room = swr_get_out_samples(resampler.get(), count);
        if (room < 0) fail(MediaError::Reason::decodeFailed, "cannot convert the audio", room);
        std::vector<uint8_t*> outputs(static_cast<std::size_t>(outputChannels));
        for (int c = 0; c < outputChannels; ++c) {
            auto& buffer = scratch[static_cast<std::size_t>(c)];
            if (buffer.size() < static_cast<std::size_t>(room) + 16) buffer.resize(static_cast<std::size_t>(room) + 16);
            outputs[static_cast<std::size_t>(c)] = reinterpret_cast<uint8_t*>(buffer.data());
        }
        const int made = swr_convert(resampler.get(), outputs.data(), room + 16,
                                     const_cast<const uint8_t**>(data), count);
        if (made < 0) fail(MediaError::Reason::decodeFailed, "cannot convert the audio", made);
        if (pendingStart > 0 && pendingStart >= pendingFrames()) {
            for (auto& channel : pending) channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(pendingStart));
            pendingStart = 0;
        }
        for (int c = 0; c < outputChannels; ++c) {
            const auto& buffer = scratch[static_cast<std::size_t>(c)];
            pending[static_cast<std::size_t>(c)].insert(pending[static_cast<std::size_t>(c)].end(), buffer.begin(),
                                                        buffer.begin() + made);
        }
    }

    void flushResampler() {
        if (resampler) convert(nullptr, 0);
    }

    void take(const AVFrame& decoded) {
        if (decoded.nb_samples <= 0) return;
        if (!resampler || decoded.sample_rate != resamplerRate || decoded.format != resamplerFormat ||
            decoded.ch_layout.nb_channels != resamplerChannels) {
            flushResampler();
            buildResampler(decoded);
        }
        std::optional<int64_t> resumedAt;
        if (seekTarget) resumedAt = outputFrameOf(decoded);
        convert(decoded.extended_data, decoded.nb_samples);
        if (seekTarget) {
            // A frame without a time is taken to start where the seek asked.
            const int64_t target = *seekTarget;
            const int64_t start = resumedAt.value_or(target);
            seekTarget.reset();
            if (start < target) {
                discard = target - start;
            } else if (start > target) {
                // The file has a hole before the first frame after the seek: it plays as silence.
                const auto gap = static_cast<std::size_t>(std::min<int64_t>(start - target, outputRate));
                for (auto& channel : pending) channel.insert(channel.begin() + static_cast<std::ptrdiff_t>(pendingStart), gap, 0.0f);
            }
        }
        if (discard > 0) {
            const auto dropped = std::min(static_cast<std::size_t>(discard), pendingFrames());
            pendingStart += dropped;
            discard -= static_cast<int64_t>(dropped);
        }
    }

    // The output frame at which a decoded frame starts, from its time stamp; none without one.
    std::optional<int64_t> outputFrameOf(const AVFrame& decoded) const {
        const int64_t stamp = decoded.best_effort_timestamp != AV_NOPTS_VALUE ? decoded.best_effort_timestamp : decoded.pts;
        if (stamp == AV_NOPTS_VALUE) return std::nullopt;
        const AVStream* stream = input->streams[streamIndex];
        const int64_t origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        return av_rescale_q_rnd(stamp - origin, stream->time_base, AVRational{1, outputRate},
                                static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    }

    // Decodes until at least `wanted` frames wait or the track ends.
    void fill(std::size_t wanted) {
        while (pendingFrames() < wanted && !decoderDone) {
            const int received = avcodec_receive_frame(decoder.get(), frame.get());
            if (received == 0) {
                take(*frame);
                av_frame_unref(frame.get());
                continue;
            }
            if (received == AVERROR_EOF) {
                decoderDone = true;
                flushResampler();
                break;
            }
            if (received != AVERROR(EAGAIN)) fail(MediaError::Reason::decodeFailed, "decoding failed", received);
            if (demuxerDone) {
                // A decoder that asks for more after the flush packet has nothing left.
                decoderDone = true;
                flushResampler();
                break;
            }
            const int readResult = av_read_frame(input.get(), packet.get());
            if (readResult == AVERROR_EOF) {
                demuxerDone = true;
                avcodec_send_packet(decoder.get(), nullptr);
                continue;
            }
            if (readResult < 0) fail(MediaError::Reason::decodeFailed, "reading failed", readResult);
            if (packet->stream_index == streamIndex) {
                const int sent = avcodec_send_packet(decoder.get(), packet.get());
                // A damaged packet is skipped; the rest of the track still plays.
                if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
                    av_packet_unref(packet.get());
                    fail(MediaError::Reason::decodeFailed, "decoding failed", sent);
                }
            }
            av_packet_unref(packet.get());
        }
    }
};

AudioFileReader::AudioFileReader(const std::filesystem::path& file) : AudioFileReader(file, Options{}) {}

AudioFileReader::AudioFileReader(const std::filesystem::path& file, Options options)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.file = file;
    s.limits = {options.formats, options.probeBytes};
    AVStream* stream = s.open();

    s.sourceRate = s.decoder->sample_rate;
    s.sourceChannels = s.decoder->ch_layout.nb_channels;
    if (s.sourceRate <= 0 || s.sourceChannels <= 0 || s.sourceChannels > kMaxChannels) {
        throw MediaError(MediaError::Reason::unsupportedCodec, "unusable audio format in " + file.string());
    }
    s.outputRate = options.sampleRate.value_or(s.sourceRate);
    s.outputChannels = options.channelCount.value_or(std::min(s.sourceChannels, options.maxChannelCount.value_or(kMaxChannels)));
    if (s.outputRate <= 0 || s.outputRate > 768000 || s.outputChannels <= 0 || s.outputChannels > kMaxChannels) {
        throw MediaError(MediaError::Reason::unsupportedCodec, "unusable output audio format");
    }
    s.pending.assign(static_cast<std::size_t>(s.outputChannels), {});
    s.scratch.assign(static_cast<std::size_t>(s.outputChannels), {});

    double seconds = -1;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    } else if (s.input->duration != AV_NOPTS_VALUE && s.input->duration > 0) {
        seconds = static_cast<double>(s.input->duration) / AV_TIME_BASE;
    }
    if (seconds >= 0 && seconds < 1e7) s.declaredLength = static_cast<int64_t>(seconds * s.outputRate + 0.5);
    // An MPEG-4 file states its exact length in its edit list; the decoder adds the encoder's
    // padding of the last packet, which is cut off here.
    const bool mpeg4 = std::string_view(s.input->iformat->name).find("mp4") != std::string_view::npos;
    if (mpeg4 && stream->duration != AV_NOPTS_VALUE && stream->duration > 0) s.limit = s.declaredLength;
}

AudioFileReader::~AudioFileReader() = default;

int AudioFileReader::sampleRate() const { return m_state->outputRate; }
int AudioFileReader::channelCount() const { return m_state->outputChannels; }
int AudioFileReader::sourceSampleRate() const { return m_state->sourceRate; }
int AudioFileReader::sourceChannelCount() const { return m_state->sourceChannels; }
std::optional<int64_t> AudioFileReader::declaredLength() const { return m_state->declaredLength; }

int64_t AudioFileReader::read(std::vector<std::vector<float>>& channels, int64_t maxFrames) {
    State& s = *m_state;
    channels.resize(static_cast<std::size_t>(s.outputChannels));
    if (maxFrames <= 0) {
        for (auto& channel : channels) channel.clear();
        return 0;
    }
    if (s.limit) maxFrames = std::min(maxFrames, std::max<int64_t>(0, *s.limit - s.delivered));
    if (maxFrames > 0) s.fill(static_cast<std::size_t>(maxFrames));
    const std::size_t count = std::min(s.pendingFrames(), static_cast<std::size_t>(std::max<int64_t>(0, maxFrames)));
    s.delivered += static_cast<int64_t>(count);
    for (int c = 0; c < s.outputChannels; ++c) {
        const auto& from = s.pending[static_cast<std::size_t>(c)];
        auto& to = channels[static_cast<std::size_t>(c)];
        to.assign(from.begin() + static_cast<std::ptrdiff_t>(s.pendingStart),
                  from.begin() + static_cast<std::ptrdiff_t>(s.pendingStart + count));
    }
    s.pendingStart += count;
    if (s.pendingStart == (s.pending.empty() ? 0 : s.pending[0].size())) {
        for (auto& channel : s.pending) channel.clear();
        s.pendingStart = 0;
    }
    return static_cast<int64_t>(count);
}

void AudioFileReader::seek(int64_t frame) {
    State& s = *m_state;
    frame = std::max<int64_t>(0, frame);
    AVStream* stream = s.input->streams[s.streamIndex];
    const int64_t origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // Resume a little early: a decoder of overlapping blocks (AAC, Opus) needs one block before the
    // first sample it gives exactly.
    constexpr int64_t kPreRollMicroseconds = 50'000;
    const int64_t wanted = av_rescale_q(frame, AVRational{1, s.outputRate}, AV_TIME_BASE_Q) - kPreRollMicroseconds;
    if (wanted <= 0) {
        // Near the start: from the top again, so that the encoder's priming is dropped as on the
        // first read (a demuxer seeks to the first sample of time 0, after the priming packet).
        s.open();
    } else {
        const int64_t stamp = origin + av_rescale_q(wanted, AV_TIME_BASE_Q, stream->time_base);
        const int result = av_seek_frame(s.input.get(), s.streamIndex, stamp, AVSEEK_FLAG_BACKWARD);
        if (result < 0) s.fail(MediaError::Reason::decodeFailed, "cannot position the audio", result);
        avcodec_flush_buffers(s.decoder.get());
    }
    s.resampler.reset();
    s.resamplerRate = 0;
    s.resamplerFormat = -1;
    s.resamplerChannels = 0;
    for (auto& channel : s.pending) channel.clear();
    s.pendingStart = 0;
    s.demuxerDone = false;
    s.decoderDone = false;
    s.seekTarget = frame;
    s.discard = 0;
    s.delivered = frame;
}

std::vector<float> AudioFileReader::readAllMono() {
    std::vector<float> mono;
    if (m_state->declaredLength && *m_state->declaredLength < (int64_t{1} << 31)) {
        mono.reserve(static_cast<std::size_t>(*m_state->declaredLength) + 4096);
    }
    std::vector<std::vector<float>> channels;
    const float scale = 1.0f / static_cast<float>(channelCount());
    for (;;) {
        const int64_t got = read(channels, 65536);
        if (got == 0) break;
        const std::size_t base = mono.size();
        mono.resize(base + static_cast<std::size_t>(got));
        for (int64_t i = 0; i < got; ++i) {
            float sum = 0;
            for (const auto& channel : channels) sum += channel[static_cast<std::size_t>(i)];
            mono[base + static_cast<std::size_t>(i)] = sum * scale;
        }
    }
    return mono;
}

}  // namespace vorlane
