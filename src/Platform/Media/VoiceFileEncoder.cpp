#include "Platform/Media/VoiceFileEncoder.h"

#include "Core/L10n.h"
#include "Platform/AtomicFile.h"
#include "Platform/Media/FFmpegHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vorlane {

namespace {

int writeToFd(void* opaque, uint8_t* data, int size) {
    const int fd = *static_cast<int*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, static_cast<std::size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return AVERROR(errno);
        }
        done += static_cast<int>(n);
    }
    return size;
}

int64_t seekFd(void* opaque, int64_t offset, int whence) {
    const int fd = *static_cast<int*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? st.st_size : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

}  // namespace

AudioEncodingError::AudioEncodingError(std::string logText)
    : VorlaneError(L10n::string("voice.error.encode", "The cleaned-up voice could not be written."), std::move(logText)) {}

struct VoiceFileEncoder::State {
    std::filesystem::path file;
    int fd = -1;
    int rate = 0;
    AvCodecContextPtr codec;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVStream* stream = nullptr;
    AvFramePtr frame = makeAvFrame();
    AvPacketPtr packet = makeAvPacket();
    AvPacketPtr held = makeAvPacket();   // the newest packet, written once the next one exists
    bool holding = false;
    std::vector<float> pending;   // samples short of a whole encoder frame
    int64_t framesQueued = 0;
    bool finished = false;

    ~State() {
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (format) avformat_free_context(format);
        if (fd >= 0) ::close(fd);
    }

    [[noreturn]] void fail(const std::string& what, int code) const {
        throw AudioEncodingError(what + " (" + file.string() + "): " + ffmpegErrorText(code));
    }

    int frameSize() const { return codec->frame_size > 0 ? codec->frame_size : 1024; }

    void write(AVPacket& out) {
        out.stream_index = stream->index;
        av_packet_rescale_ts(&out, codec->time_base, stream->time_base);
        const int written = av_interleaved_write_frame(format, &out);
        if (written < 0) fail("writing the voice failed", written);
    }

    // The encoder's last packet does not always say exactly how many frames it ends with; the
    // container takes the file's length from it, so the last packet is held back and closed at the
    // number of frames that went in.
    void drain(bool last = false) {
        for (;;) {
            const int received = avcodec_receive_packet(codec.get(), packet.get());
            if (received == AVERROR(EAGAIN)) return;
            if (received == AVERROR_EOF) break;
            if (received < 0) fail("AAC encoding failed", received);
            if (holding) write(*held);
            av_packet_unref(held.get());
            av_packet_move_ref(held.get(), packet.get());
            holding = true;
        }
        if (last && holding) {
            if (held->pts != AV_NOPTS_VALUE && framesQueued > held->pts) held->duration = framesQueued - held->pts;
            write(*held);
            holding = false;
        }
    }

    void encode(const float* samples, int count) {
        av_frame_unref(frame.get());
        frame->nb_samples = count;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = rate;
        av_channel_layout_default(&frame->ch_layout, 1);
        if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
        std::memcpy(frame->data[0], samples, static_cast<std::size_t>(count) * sizeof(float));
        frame->pts = framesQueued;
        framesQueued += count;
        const int sent = avcodec_send_frame(codec.get(), frame.get());
        if (sent < 0) fail("AAC encoding failed", sent);
        drain();
    }
};

VoiceFileEncoder::VoiceFileEncoder(const std::filesystem::path& file, int sampleRate) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.file = file;
    s.rate = sampleRate;
    s.fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (s.fd < 0) throw FileAccessError(file, "create", errno);
    try {
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!encoder) throw AudioEncodingError("no AAC encoder in this FFmpeg");
        s.codec.reset(avcodec_alloc_context3(encoder));
        if (!s.codec) throw std::bad_alloc();
        AVCodecContext* c = s.codec.get();
        c->sample_rate = sampleRate;
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&c->ch_layout, 1);
        c->bit_rate = kBitRate;
        c->time_base = {1, sampleRate};
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int result = avcodec_open2(c, encoder, nullptr);
        if (result < 0) s.fail("the AAC encoder refuses " + std::to_string(sampleRate) + " Hz", result);

        result = avformat_alloc_output_context2(&s.format, nullptr, "ipod", nullptr);
        if (result < 0 || !s.format) s.fail("no MPEG-4 audio muxer", result);
        auto* buffer = static_cast<uint8_t*>(av_malloc(1 << 16));
        if (!buffer) throw std::bad_alloc();
        s.io = avio_alloc_context(buffer, 1 << 16, 1, &s.fd, nullptr, writeToFd, seekFd);
        if (!s.io) {
            av_free(buffer);
            throw std::bad_alloc();
        }
        s.format->pb = s.io;
        s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
        s.format->url = av_strdup("voice.m4a");   // names the container for the muxer's checks
        s.stream = avformat_new_stream(s.format, nullptr);
        if (!s.stream) throw std::bad_alloc();
        avcodec_parameters_from_context(s.stream->codecpar, c);
        s.stream->time_base = c->time_base;
        result = avformat_write_header(s.format, nullptr);
        if (result < 0) s.fail("cannot write the voice's header", result);
    } catch (...) {
        m_state.reset();
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        throw;
    }
}

VoiceFileEncoder::~VoiceFileEncoder() = default;

int64_t VoiceFileEncoder::framesWritten() const { return m_state->framesQueued + static_cast<int64_t>(m_state->pending.size()); }

void VoiceFileEncoder::append(std::span<const float> samples) {
    State& s = *m_state;
    if (s.finished) throw AudioEncodingError("append after finish");
    const auto size = static_cast<std::size_t>(s.frameSize());
    std::size_t at = 0;
    if (!s.pending.empty()) {
        const std::size_t take = std::min(size - s.pending.size(), samples.size());
        s.pending.insert(s.pending.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(take));
        at = take;
        if (s.pending.size() < size) return;
        s.encode(s.pending.data(), static_cast<int>(size));
        s.pending.clear();
    }
    while (samples.size() - at >= size) {
        s.encode(samples.data() + at, static_cast<int>(size));
        at += size;
    }
    s.pending.assign(samples.begin() + static_cast<std::ptrdiff_t>(at), samples.end());
}

void VoiceFileEncoder::finish() {
    State& s = *m_state;
    if (s.finished) return;
    s.finished = true;
    if (!s.pending.empty()) s.encode(s.pending.data(), static_cast<int>(s.pending.size()));
    s.pending.clear();
    const int sent = avcodec_send_frame(s.codec.get(), nullptr);
    if (sent < 0) s.fail("AAC encoding failed", sent);
    s.drain(true);
    const int trailer = av_write_trailer(s.format);
    if (trailer < 0) s.fail("cannot finish the voice file", trailer);
    avio_flush(s.io);
    if (s.io->error < 0) s.fail("writing the voice failed", s.io->error);
    if (::fsync(s.fd) != 0) throw AudioEncodingError("fsync " + s.file.string() + ": " + std::strerror(errno));
}

}  // namespace vorlane
