#include "Platform/Media/VoiceFileEncoder.h"

#include "Core/L10n.h"
#include "Platform/AtomicFile.h"
#include "Platform/Media/AacEncoder.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/FileDescriptorOutput.h"
#include "Platform/Media/MediaError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorlane {

AudioEncodingError::AudioEncodingError(std::string logText)
    : VorlaneError(L10n::string("voice.error.encode", "The cleaned-up voice could not be written."), std::move(logText)) {}

struct VoiceFileEncoder::State {
    std::filesystem::path file;
    int fd = -1;
    std::unique_ptr<AacEncoder> aac;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVStream* stream = nullptr;
    bool finished = false;

    ~State() {
        freeFileDescriptorOutput(io);
        if (format) avformat_free_context(format);
        if (fd >= 0) ::close(fd);
    }

    [[noreturn]] void fail(const std::string& what, int code) const {
        throw AudioEncodingError(what + " (" + file.string() + "): " + ffmpegErrorText(code));
    }

    AacEncoder::PacketSink sink() {
        return [this](AVPacket& packet) {
            packet.stream_index = stream->index;
            av_packet_rescale_ts(&packet, AVRational{1, aac->sampleRate()}, stream->time_base);
            const int written = av_interleaved_write_frame(format, &packet);
            if (written < 0) fail("writing the voice failed", written);
        };
    }
};

VoiceFileEncoder::VoiceFileEncoder(const std::filesystem::path& file, int sampleRate) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.file = file;
    s.fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (s.fd < 0) throw FileAccessError(file, "create", errno);
    try {
        try {
            s.aac = std::make_unique<AacEncoder>(sampleRate, 1, kBitRate);
        } catch (const MediaError& e) {
            throw AudioEncodingError(e.what() + std::string(" (") + file.string() + ")");
        }
        int result = avformat_alloc_output_context2(&s.format, nullptr, "ipod", nullptr);
        if (result < 0 || !s.format) s.fail("no MPEG-4 audio muxer", result);
        s.io = makeFileDescriptorOutput(&s.fd);
        s.format->pb = s.io;
        s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
        s.format->url = av_strdup("voice.m4a");   // names the container for the muxer's checks
        s.stream = avformat_new_stream(s.format, nullptr);
        if (!s.stream) throw std::bad_alloc();
        s.aac->describe(*s.stream);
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

int64_t VoiceFileEncoder::framesWritten() const { return m_state->aac->framesIn(); }

void VoiceFileEncoder::append(std::span<const float> samples) {
    State& s = *m_state;
    if (s.finished) throw AudioEncodingError("append after finish");
    try {
        s.aac->appendInterleaved(samples.data(), static_cast<int64_t>(samples.size()), s.sink());
    } catch (const MediaError& e) {
        throw AudioEncodingError(e.what() + std::string(" (") + s.file.string() + ")");
    }
}

void VoiceFileEncoder::finish() {
    State& s = *m_state;
    if (s.finished) return;
    s.finished = true;
    try {
        s.aac->finish(s.sink());
    } catch (const MediaError& e) {
        throw AudioEncodingError(e.what() + std::string(" (") + s.file.string() + ")");
    }
    const int trailer = av_write_trailer(s.format);
    if (trailer < 0) s.fail("cannot finish the voice file", trailer);
    avio_flush(s.io);
    if (s.io->error < 0) s.fail("writing the voice failed", s.io->error);
    if (::fsync(s.fd) != 0) throw AudioEncodingError("fsync " + s.file.string() + ": " + std::strerror(errno));
}

}  // namespace vorlane
