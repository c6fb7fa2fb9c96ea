#include "Platform/Media/SystemAudioWriter.h"

#include "Core/L10n.h"
#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Platform/Media/AacEncoder.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/FileDescriptorOutput.h"
#include "Platform/Media/MediaError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace vorlane {

namespace {

constexpr int fileRate = 48000;
constexpr int64_t fileBitRate = 128000;
constexpr std::size_t queueLimit = 2000;   // buffers; about 20 s of 10 ms buffers

class AudioWriterError : public VorlaneError {
public:
    using VorlaneError::VorlaneError;
};

[[noreturn]] void failStart(const std::string& what, int code = 0) {
    const std::string detail = code ? what + ": " + ffmpegErrorText(code) : what;
    throw AudioWriterError(L10n::string("recording.error.audio_writer_start_failed_without_detail",
                                        "Failed to start audio writer"),
                           detail);
}

AVSampleFormat sampleFormatOf(const AudioStreamDescription& f) {
    if (f.isFloat() && f.bitsPerChannel == 32) return AV_SAMPLE_FMT_FLT;
    if (f.isFloat() && f.bitsPerChannel == 64) return AV_SAMPLE_FMT_DBL;
    if (f.isSignedInteger() && f.bitsPerChannel == 16) return AV_SAMPLE_FMT_S16;
    if (f.isSignedInteger() && f.bitsPerChannel == 32) return AV_SAMPLE_FMT_S32;
    if (!f.isFloat() && !f.isSignedInteger() && f.bitsPerChannel == 8) return AV_SAMPLE_FMT_U8;
    return AV_SAMPLE_FMT_NONE;
}

}  // namespace

// One AAC file: resampling to 48 kHz planar float, then the shared AAC encoder and the MPEG-4 audio muxer.
class AacFileEncoder {
public:
    AacFileEncoder(const std::filesystem::path& file, int channels) : m_file(file) {
        m_fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) throw FileAccessError(file, "create", errno);
        try {
            open(channels);
        } catch (...) {
            release();
            std::error_code ignored;
            std::filesystem::remove(m_file, ignored);
            throw;
        }
    }
    ~AacFileEncoder() { release(); }

    // Appends interleaved frames in `format`.
    void append(const AudioStreamDescription& format, const uint8_t* data, int64_t frames) {
        prepareResampler(format);
        const uint8_t* in[1] = {data};
        while (frames > 0) {
            const int chunk = static_cast<int>(std::min<int64_t>(frames, 8192));
            const int capacity = static_cast<int>(swr_get_out_samples(m_swr, chunk));
            ensureScratch(capacity);
            const int got = swr_convert(m_swr, m_scratch.data(), capacity, in, chunk);
            if (got < 0) throw AudioWriterError(failedText(), "resampling: " + ffmpegErrorText(got));
            queue(got);
            in[0] += static_cast<std::size_t>(chunk) * format.bytesPerFrame;
            frames -= chunk;
        }
    }

    void finish() {
        const std::string failed = "Audio could not be finalized. The source file has been kept.";
        if (m_swr) {
            const int capacity = static_cast<int>(swr_get_out_samples(m_swr, 0)) + 16;
            ensureScratch(capacity);
            const int got = swr_convert(m_swr, m_scratch.data(), capacity, nullptr, 0);
            if (got > 0) queue(got);
        }
        int rc = 0;
        try {
            m_aac->finish(sink());
        } catch (const MediaError& e) {
            throw AudioWriterError(failed, e.what());
        }
        if (m_writeError < 0) rc = m_writeError;
        if (rc >= 0) rc = av_write_trailer(m_format);
        avio_flush(m_io);
        if (rc < 0 || m_io->error < 0) throw AudioWriterError(failed, ffmpegErrorText(rc < 0 ? rc : m_io->error));
        if (::fsync(m_fd) != 0) throw AudioWriterError(failed, std::strerror(errno));
    }

    void discard() {
        release();
        std::error_code ignored;
        std::filesystem::remove(m_file, ignored);
    }

private:
    static std::string failedText() { return "Audio recording could not keep up. The screen recording continues."; }

    void open(int channels) {
        try {
            m_aac = std::make_unique<AacEncoder>(fileRate, channels, fileBitRate);
        } catch (const MediaError& e) {
            failStart(e.what());
        }
        if (avformat_alloc_output_context2(&m_format, nullptr, "ipod", nullptr) < 0 || !m_format) failStart("no MPEG-4 audio muxer");
        m_io = makeFileDescriptorOutput(&m_fd);
        m_format->pb = m_io;
        m_format->url = av_strdup(m_file.c_str());
        m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
        m_stream = avformat_new_stream(m_format, nullptr);
        if (!m_stream) throw std::bad_alloc();
        m_aac->describe(*m_stream);
        // The movie's own clock at the sample rate: at the muxer's default of 1000 the file's length
        // (its edit list) is cut to whole milliseconds, a third of a millisecond short for one buffer.
        AVDictionary* options = nullptr;
        av_dict_set_int(&options, "movie_timescale", fileRate, 0);
        const int rc = avformat_write_header(m_format, &options);
        av_dict_free(&options);
        if (rc < 0) failStart("cannot write the audio header", rc);
    }

    // Packets go to the file as they come; the first write error is kept for the end.
    AacEncoder::PacketSink sink() {
        return [this](AVPacket& packet) {
            if (m_writeError < 0) return;
            av_packet_rescale_ts(&packet, AVRational{1, fileRate}, m_stream->time_base);
            packet.stream_index = m_stream->index;
            const int rc = av_write_frame(m_format, &packet);
            if (rc < 0) m_writeError = rc;
        };
    }

    void prepareResampler(const AudioStreamDescription& format) {
        if (m_swr && format == m_inputFormat) return;
        if (m_swr) {   // a new input format: let what the old one holds out first
            const int capacity = static_cast<int>(swr_get_out_samples(m_swr, 0)) + 16;
            ensureScratch(capacity);
            const int got = swr_convert(m_swr, m_scratch.data(), capacity, nullptr, 0);
            if (got > 0) queue(got);
            swr_free(&m_swr);
        }
        const AVSampleFormat in = sampleFormatOf(format);
        if (in == AV_SAMPLE_FMT_NONE) throw AudioWriterError(failedText(), "unsupported sample format");
        AVChannelLayout inLayout{};
        av_channel_layout_default(&inLayout, static_cast<int>(format.channelsPerFrame));
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, m_aac->channels());
        const int rc = swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_FLTP, fileRate, &inLayout, in,
                                           static_cast<int>(std::lround(format.sampleRate)), 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (rc < 0 || swr_init(m_swr) < 0) throw AudioWriterError(failedText(), "cannot set up resampling");
        m_inputFormat = format;
    }

    void ensureScratch(int samples) {
        const int channels = m_aac->channels();
        if (static_cast<int>(m_planes.size()) == channels && m_scratchSamples >= samples) return;
        m_planes.assign(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(samples)));
        m_scratch.resize(static_cast<std::size_t>(channels));
        for (int c = 0; c < channels; ++c) m_scratch[static_cast<std::size_t>(c)] = reinterpret_cast<uint8_t*>(m_planes[static_cast<std::size_t>(c)].data());
        m_scratchSamples = samples;
    }

    void queue(int samples) {
        if (samples <= 0) return;
        std::vector<const float*> planes;
        for (const auto& plane : m_planes) planes.push_back(plane.data());
        try {
            m_aac->appendPlanar(planes.data(), samples, sink());
        } catch (const MediaError& e) {
            throw AudioWriterError(failedText(), e.what());
        }
        if (m_writeError < 0) throw AudioWriterError(failedText(), "AAC encoder: " + ffmpegErrorText(m_writeError));
    }

    void release() {
        if (m_swr) swr_free(&m_swr);
        if (m_io) avio_flush(m_io);
        freeFileDescriptorOutput(m_io);
        if (m_format) avformat_free_context(m_format);
        m_format = nullptr;
        m_aac.reset();
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    std::filesystem::path m_file;
    int m_fd = -1;
    std::unique_ptr<AacEncoder> m_aac;
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;
    AVStream* m_stream = nullptr;
    SwrContext* m_swr = nullptr;
    AudioStreamDescription m_inputFormat;
    std::vector<std::vector<float>> m_planes;
    std::vector<uint8_t*> m_scratch;
    int m_scratchSamples = 0;
    int m_writeError = 0;
};

SystemAudioWriter::SystemAudioWriter() = default;

SystemAudioWriter::~SystemAudioWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable()) m_thread.join();
    if (m_encoder) {
        try {
            if (m_hasSamples) m_encoder->finish();
            else m_encoder->discard();
        } catch (...) {
        }
    }
}

std::vector<AudioSampleBuffer> SystemAudioWriter::silenceChunks(const AudioStreamDescription& format, int64_t offset,
                                                                int64_t frames, int32_t rate) {
    std::vector<AudioSampleBuffer> out;
    for (int64_t done = 0; done < frames; done += silenceChunkFrames) {
        const int64_t n = std::min<int64_t>(silenceChunkFrames, frames - done);
        out.push_back(AudioSampleBuffer::zeroed(format, n, {offset + done, rate}));
    }
    return out;
}

std::vector<AudioSampleBuffer> SystemAudioWriter::leadingSilence(const AudioSampleBuffer& first) {
    if (!first.presentationTime || first.presentationTime->timescale <= 0 || first.presentationTime->value <= 0) return {};
    const auto rate = static_cast<int32_t>(std::lround(first.format.sampleRate));
    if (rate <= 0) return {};
    const int64_t frames = first.presentationTime->convertedTo(rate).value;
    if (frames <= 0) return {};
    return silenceChunks(first.format, 0, frames, rate);
}

void SystemAudioWriter::startWriting(const std::filesystem::path& file, int channels) {
    if (m_thread.joinable()) throw AudioWriterError(L10n::string("recording.error.audio_writer_start_failed_without_detail",
                                                                 "Failed to start audio writer"),
                                                    "already started");
    m_encoder = std::make_unique<AacFileEncoder>(file, channels);
    m_outputURL = file;
    m_isWriting = true;
    m_hasSamples = false;
    m_nextFrame = 0;
    m_thread = std::thread([this] { run(); });
}

void SystemAudioWriter::appendSampleBuffer(AudioSampleBuffer buffer) {
    std::lock_guard lock(m_mutex);
    if (m_stopping || !m_thread.joinable()) return;
    if (m_queue.size() >= queueLimit) return;   // the writer thread reports the backlog
    m_queue.push_back(std::move(buffer));
    m_changed.notify_all();
}

void SystemAudioWriter::run() {
    for (;;) {
        AudioSampleBuffer buffer;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return !m_queue.empty() || m_stopping; });
            if (m_queue.empty()) return;
            if (m_queue.size() >= queueLimit && m_isWriting) {
                m_queue.clear();
                m_isWriting = false;
                lock.unlock();
                if (onFailure) onFailure("Audio recording could not keep up. The screen recording continues.");
                continue;
            }
            buffer = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (!m_isWriting) continue;
        try {
            write(buffer);
        } catch (const std::exception& e) {
            m_isWriting = false;
            const auto* v = dynamic_cast<const VorlaneError*>(&e);
            Log::recording().error("Audio append failed: %s", e);
            if (onFailure) onFailure(v ? v->userDescription() : std::string(e.what()));
        }
    }
}

void SystemAudioWriter::write(const AudioSampleBuffer& buffer) {
    if (!buffer.presentationTime || buffer.presentationTime->timescale <= 0 || buffer.frameCount <= 0 ||
        buffer.buffers.size() != 1 || !buffer.format.isUsablePCM())
        return;
    const auto rate = static_cast<int32_t>(std::lround(buffer.format.sampleRate));
    const int64_t position = buffer.presentationTime->convertedTo(rate).value;
    int64_t skip = 0;
    if (position > m_nextFrame + 1) {
        // Leading silence of the file, or a gap between two buffers.
        for (const auto& s : silenceChunks(buffer.format, m_nextFrame, position - m_nextFrame, rate)) {
            m_encoder->append(s.format, s.buffers[0].bytes.data(), s.frameCount);
            m_nextFrame += s.frameCount;
            m_hasSamples = true;
        }
    } else if (position < m_nextFrame - 1) {
        skip = std::min(m_nextFrame - position, buffer.frameCount);
    }
    const int64_t frames = buffer.frameCount - skip;
    if (frames <= 0) return;
    const std::size_t bpf = buffer.format.bytesPerSample() * buffer.format.channelsPerFrame;
    if (buffer.buffers[0].bytes.size() < static_cast<std::size_t>(buffer.frameCount) * bpf) return;
    m_encoder->append(buffer.format.interleaved(), buffer.buffers[0].bytes.data() + static_cast<std::size_t>(skip) * bpf, frames);
    m_nextFrame += frames;
    m_hasSamples = true;
}

std::optional<std::filesystem::path> SystemAudioWriter::stopWriting() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable()) m_thread.join();
    if (!m_encoder) return std::nullopt;
    auto encoder = std::move(m_encoder);
    if (!m_hasSamples) {
        encoder->discard();
        return std::nullopt;
    }
    try {
        encoder->finish();
    } catch (const VorlaneError& e) {
        Log::recording().error("Audio finish failed: %s", e);
        if (onFailure) onFailure(e.userDescription());
        return std::nullopt;
    }
    return m_outputURL;
}

}  // namespace vorlane
