#include "Platform/Media/VideoWriter.h"

#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/FileDescriptorOutput.h"
#include "Platform/UserDefaults.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <string>

namespace vorlane {

namespace {

constexpr AVRational nanoBase{1, 1'000'000'000};
constexpr AVRational streamBase{1, 90000};

[[noreturn]] void failStart(const std::string& what, int code) {
    throw VideoWriterError(VideoWriterError::Reason::failedToStart, what + ": " + ffmpegErrorText(code));
}

struct BufferPoolDeleter {
    void operator()(AVBufferPool* pool) const noexcept { av_buffer_pool_uninit(&pool); }
};

}  // namespace

// Converts BGRA frames to 4:2:0 and encodes them; packets go to a sink. Used by the writer's encoder
// thread and by the calibration. Not thread-safe.
class ScreenVideoEncoder {
public:
    using PacketSink = std::function<void(AVPacket&)>;

    ScreenVideoEncoder(const VideoWriterConfiguration& c, bool globalHeader) : m_width(c.width & ~1), m_height(c.height & ~1) {
        if (m_width < 2 || m_height < 2) throw VideoWriterError(VideoWriterError::Reason::failedToStart, "frame too small");
        const char* name = c.videoCodec == ScreenVideoCodec::hevc ? "libx265" : "libx264";
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec) throw VideoWriterError(VideoWriterError::Reason::failedToStart, std::string(name) + " is missing");
        m_context.reset(avcodec_alloc_context3(codec));
        if (!m_context) throw std::bad_alloc();
        AVCodecContext* e = m_context.get();
        e->width = m_width;
        e->height = m_height;
        e->pix_fmt = AV_PIX_FMT_YUV420P;
        e->time_base = streamBase;
        e->framerate = {std::max(c.frameRate, 1), 1};
        e->gop_size = std::max(c.keyFrameInterval, 1);
        e->max_b_frames = 0;
        e->bit_rate = c.videoBitRate;
        e->color_primaries = AVCOL_PRI_BT709;
        e->color_trc = AVCOL_TRC_BT709;
        e->colorspace = AVCOL_SPC_BT709;
        e->color_range = AVCOL_RANGE_MPEG;
        e->thread_count = 0;
        if (globalHeader) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const std::string keyint = std::to_string(e->gop_size);
        AVDictionary* raw = nullptr;
        if (c.videoCodec == ScreenVideoCodec::hevc) {
            e->codec_tag = MKTAG('h', 'v', 'c', '1');
            e->profile = FF_PROFILE_HEVC_MAIN;
            av_dict_set(&raw, "preset", "ultrafast", 0);
            av_dict_set(&raw, "x265-params",
                        ("keyint=" + keyint + ":min-keyint=" + keyint +
                         ":scenecut=0:open-gop=0:bframes=0:log-level=error").c_str(), 0);
        } else {
            e->profile = FF_PROFILE_H264_HIGH;
            // A take is encoded live beside the capture, the camera and whatever else the machine
            // runs: ultrafast keeps up with 1080p60 on two loaded cores where veryfast falls behind
            // and drops frames. The file is an intermediate at a high bit rate that the export
            // encodes again, so the speed is worth more than the few bits it saves.
            av_dict_set(&raw, "preset", "ultrafast", 0);
            av_dict_set(&raw, "x264-params",
                        ("keyint=" + keyint + ":min-keyint=" + keyint + ":scenecut=0:bframes=0:open-gop=0").c_str(), 0);
        }
        AvDictionaryPtr options(raw);
        raw = options.release();
        const int rc = avcodec_open2(e, codec, &raw);
        options.reset(raw);
        if (rc < 0) failStart(std::string("cannot open ") + name, rc);

        m_frameBytes = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, m_width, m_height, 64);
        m_pool.reset(av_buffer_pool_init(static_cast<std::size_t>(m_frameBytes) + 64, av_buffer_allocz));
        m_yuv = makeAvFrame();
        m_bgra = makeAvFrame();
        m_packet = makeAvPacket();
        if (!m_pool) throw std::bad_alloc();
    }

    const AVCodecContext& context() const { return *m_context; }

    // Converts a BGRA buffer into `out`, a 4:2:0 frame from the pool. The appending thread's side:
    // only one thread converts at a time, and converting touches nothing the encoding uses.
    void convert(const PixelBuffer& buffer, AVFrame& out) {
        prepareConverter(buffer.width(), buffer.height());
        av_frame_unref(m_bgra.get());
        m_bgra->format = AV_PIX_FMT_BGRA;
        m_bgra->width = m_sourceWidth;
        m_bgra->height = m_sourceHeight;
        m_bgra->data[0] = const_cast<uint8_t*>(buffer.data());
        m_bgra->linesize[0] = static_cast<int>(buffer.bytesPerRow());

        av_frame_unref(&out);
        out.buf[0] = av_buffer_pool_get(m_pool.get());
        if (!out.buf[0]) throw std::bad_alloc();
        av_image_fill_arrays(out.data, out.linesize, out.buf[0]->data, AV_PIX_FMT_YUV420P, m_width, m_height, 64);
        out.format = AV_PIX_FMT_YUV420P;
        out.width = m_width;
        out.height = m_height;
        out.color_primaries = AVCOL_PRI_BT709;
        out.color_trc = AVCOL_TRC_BT709;
        out.colorspace = AVCOL_SPC_BT709;
        out.color_range = AVCOL_RANGE_MPEG;
        const int rc = sws_scale_frame(m_sws.get(), &out, m_bgra.get());
        m_bgra->data[0] = nullptr;
        if (rc < 0) throw VideoWriterError(VideoWriterError::Reason::failedToAppend, "colour conversion: " + ffmpegErrorText(rc));
    }

    // Encodes a converted frame; the encoder thread's side.
    void encode(AVFrame& converted, int64_t pts, const PacketSink& sink) {
        converted.pts = pts;
        const int rc = avcodec_send_frame(m_context.get(), &converted);
        if (rc < 0) throw VideoWriterError(VideoWriterError::Reason::failedToAppend, "encoder: " + ffmpegErrorText(rc));
        drain(sink);
    }

    void encode(const PixelBuffer& buffer, int64_t pts, const PacketSink& sink) {
        convert(buffer, *m_yuv);
        encode(*m_yuv, pts, sink);
    }

    void flush(const PacketSink& sink) {
        const int rc = avcodec_send_frame(m_context.get(), nullptr);
        if (rc < 0 && rc != AVERROR_EOF)
            throw VideoWriterError(VideoWriterError::Reason::failedToFinish, "encoder: " + ffmpegErrorText(rc));
        drain(sink);
    }

private:
    void drain(const PacketSink& sink) {
        for (;;) {
            const int rc = avcodec_receive_packet(m_context.get(), m_packet.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) throw VideoWriterError(VideoWriterError::Reason::failedToAppend, "encoder: " + ffmpegErrorText(rc));
            sink(*m_packet);
            av_packet_unref(m_packet.get());
        }
    }

    void prepareConverter(int width, int height) {
        const int w = std::min(width, m_width), h = std::min(height, m_height);
        if (m_sws && w == m_sourceWidth && h == m_sourceHeight) return;
        // A source of another size (a window that changed size) is scaled to the movie's size.
        m_sourceWidth = width == m_width + 1 ? m_width : width;
        m_sourceHeight = height == m_height + 1 ? m_height : height;
        SwsContext* sws = sws_alloc_context();
        if (!sws) throw std::bad_alloc();
        m_sws.reset(sws);
        av_opt_set_int(sws, "srcw", m_sourceWidth, 0);
        av_opt_set_int(sws, "srch", m_sourceHeight, 0);
        av_opt_set_int(sws, "src_format", AV_PIX_FMT_BGRA, 0);
        av_opt_set_int(sws, "dstw", m_width, 0);
        av_opt_set_int(sws, "dsth", m_height, 0);
        av_opt_set_int(sws, "dst_format", AV_PIX_FMT_YUV420P, 0);
        av_opt_set_int(sws, "sws_flags", SWS_BILINEAR, 0);
        av_opt_set_int(sws, "threads", std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency() / 2), 4), 0);
        if (sws_init_context(sws, nullptr, nullptr) < 0)
            throw VideoWriterError(VideoWriterError::Reason::failedToAppend, "colour converter");
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    }

    int m_width;
    int m_height;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    int m_frameBytes = 0;
    AvCodecContextPtr m_context;
    SwsContextPtr m_sws;
    std::unique_ptr<AVBufferPool, BufferPoolDeleter> m_pool;
    AvFramePtr m_yuv;
    AvFramePtr m_bgra;
    AvPacketPtr m_packet;

public:
    // The muxer side, owned here so the writer's thread has one object to work with.
    struct Output {
        int fd = -1;
        AVFormatContext* format = nullptr;
        AVStream* stream = nullptr;
        AVIOContext* io = nullptr;
        AvPacketPtr held;          // the last packet, kept until the next one gives its duration
        bool headerWritten = false;
        int64_t framesWritten = 0;
    } out;
};

VideoWriter::VideoWriter(std::filesystem::path outputURL, VideoWriterConfiguration configuration)
    : m_outputURL(std::move(outputURL)), m_configuration(std::move(configuration)) {
    const int fd = ::open(m_outputURL.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw FileAccessError(m_outputURL, "create", errno);
    auto removeOnFailure = [&] {
        ::close(fd);
        std::error_code ignored;
        std::filesystem::remove(m_outputURL, ignored);
    };
    try {
        m_encoder = std::make_unique<ScreenVideoEncoder>(m_configuration, true);
        auto& o = m_encoder->out;
        o.fd = fd;
        if (avformat_alloc_output_context2(&o.format, nullptr, "mov", nullptr) < 0 || !o.format) throw std::bad_alloc();
        o.io = makeFileDescriptorOutput(&o.fd);
        o.format->pb = o.io;
        o.format->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_FLUSH_PACKETS;
        o.stream = avformat_new_stream(o.format, nullptr);
        if (!o.stream) throw std::bad_alloc();
        avcodec_parameters_from_context(o.stream->codecpar, &m_encoder->context());
        o.stream->time_base = streamBase;
        o.held = makeAvPacket();
    } catch (...) {
        if (m_encoder) {
            auto& o = m_encoder->out;
            freeFileDescriptorOutput(o.io);
            if (o.format) avformat_free_context(o.format);
            o.format = nullptr;
            o.fd = -1;
        }
        removeOnFailure();
        throw;
    }
    Log::recording().info("Video writer: %s %ldx%ld at %ld fps, %ld bit/s",
                          m_configuration.videoCodec == ScreenVideoCodec::hevc ? "HEVC (libx265, hvc1)" : "H.264 (libx264)",
                          m_configuration.width, m_configuration.height, m_configuration.frameRate,
                          m_configuration.videoBitRate);
}

VideoWriter::~VideoWriter() {
    bool running;
    {
        std::lock_guard lock(m_mutex);
        running = m_thread.joinable();
    }
    if (running) endEncoding(true, std::nullopt);
    if (m_encoder) {
        auto& o = m_encoder->out;
        if (o.io) {
            avio_flush(o.io);
            freeFileDescriptorOutput(o.io);
        }
        if (o.format) avformat_free_context(o.format);
        if (o.fd >= 0) ::close(o.fd);
        // A writer that never started leaves no empty file behind to block the next take's name.
        if (!o.headerWritten) {
            std::error_code ignored;
            std::filesystem::remove(m_outputURL, ignored);
        }
    }
}

void VideoWriter::startWriting(std::optional<MediaTime> at) {
    if (!m_encoder) throw VideoWriterError(VideoWriterError::Reason::writerNotInitialized);
    auto& o = m_encoder->out;
    AVDictionary* raw = nullptr;
    av_dict_set(&raw, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    av_dict_set(&raw, "min_frag_duration", "2000000", 0);
    AvDictionaryPtr options(raw);
    raw = options.release();
    const int rc = avformat_write_header(o.format, &raw);
    options.reset(raw);
    if (rc < 0) failStart("cannot write the movie header", rc);
    avio_flush(o.io);
    o.headerWritten = true;
    std::lock_guard lock(m_mutex);
    if (at) m_sessionStarted = true;
    m_isWriting = true;
    m_thread = std::thread([this] { encodeLoop(); });
}

VideoFrameAppendResult VideoWriter::appendVideoPixelBuffer(const PixelBufferRef& buffer, MediaTime presentationTime) {
    std::unique_lock lock(m_mutex);
    if (!m_isWriting || !buffer) return VideoFrameAppendResult::failed(std::make_exception_ptr(
                                          VideoWriterError(VideoWriterError::Reason::notWriting)));
    if (m_encoderError) {
        const auto error = m_encoderError;
        lock.unlock();
        if (onFrameDropped) onFrameDropped();
        return VideoFrameAppendResult::failed(error);
    }
    const MediaTime ns = presentationTime.convertedTo(nanoBase.den);
    const int64_t pts = av_rescale_q_rnd(ns.value, nanoBase, streamBase,
                                         static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    // Two times on one tick of the movie's time base cannot both be frames: the later one goes.
    if (m_lastQueuedPts && pts <= *m_lastQueuedPts) {
        lock.unlock();
        if (onFrameDropped) onFrameDropped();
        return VideoFrameAppendResult::dropped();
    }
    m_sessionStarted = true;
    // The colour conversion runs here, on the appending thread, while the encoder thread encodes
    // the frames before it: the two stages overlap instead of adding up.
    FramePtr converted;
    if (!m_spareFrames.empty()) {
        converted = std::move(m_spareFrames.back());
        m_spareFrames.pop_back();
    }
    lock.unlock();
    try {
        if (!converted) converted.reset(av_frame_alloc());
        if (!converted) throw std::bad_alloc();
        m_encoder->convert(*buffer, *converted);
    } catch (...) {
        Log::recording().error("Failed to append pixel buffer");
        lock.lock();
        if (!m_encoderError) m_encoderError = std::current_exception();
        const auto error = m_encoderError;
        m_changed.notify_all();
        lock.unlock();
        if (onFrameDropped) onFrameDropped();
        return VideoFrameAppendResult::failed(error);
    }
    lock.lock();
    const auto start = std::chrono::steady_clock::now();
    long waits = 0;
    while (m_queue.size() >= queueCapacity && m_isWriting && !m_encoderError) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(100)) {
            recycle(std::move(converted));
            lock.unlock();
            Log::recording().error("Frame wait timeout (%ld retries)", waits);
            if (onFrameDropped) onFrameDropped();
            return VideoFrameAppendResult::dropped();
        }
        m_changed.wait_for(lock, std::chrono::milliseconds(1));
        ++waits;
    }
    if (!m_isWriting)
        return VideoFrameAppendResult::failed(std::make_exception_ptr(VideoWriterError(VideoWriterError::Reason::notWriting)));
    if (m_encoderError) {
        const auto error = m_encoderError;
        lock.unlock();
        if (onFrameDropped) onFrameDropped();
        return VideoFrameAppendResult::failed(error);
    }
    m_queue.push_back({std::move(converted), pts});
    m_lastQueuedPts = pts;
    m_changed.notify_all();
    return VideoFrameAppendResult::appended();
}

void VideoWriter::FrameDeleter::operator()(AVFrame* frame) const noexcept { av_frame_free(&frame); }

void VideoWriter::recycle(FramePtr frame) {
    if (!frame) return;
    av_frame_unref(frame.get());
    if (m_spareFrames.size() < queueCapacity + 1) m_spareFrames.push_back(std::move(frame));
}

void VideoWriter::encodeLoop() {
    auto& o = m_encoder->out;
    const int64_t defaultDuration = av_rescale_q(1, {1, std::max(m_configuration.frameRate, 1)}, streamBase);
    auto writeHeld = [&](int64_t duration) {
        o.held->duration = std::max<int64_t>(duration, 1);
        o.held->stream_index = o.stream->index;
        const int rc = av_write_frame(o.format, o.held.get());
        av_packet_unref(o.held.get());
        if (rc < 0) throw VideoWriterError(VideoWriterError::Reason::failedToAppend, "cannot write the movie: " + ffmpegErrorText(rc));
        ++o.framesWritten;
    };
    const ScreenVideoEncoder::PacketSink sink = [&](AVPacket& packet) {
        av_packet_rescale_ts(&packet, m_encoder->context().time_base, o.stream->time_base);
        if (o.held->data) writeHeld(packet.pts - o.held->pts);
        av_packet_move_ref(o.held.get(), &packet);
    };

    for (;;) {
        Item item;
        bool keep = true;
        std::optional<int64_t> endPts;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return !m_queue.empty() || m_ending; });
            if (m_queue.empty() || (m_ending && !m_keepOnEnd) || m_encoderError) {
                if (!m_ending) {   // failed: wait for the end, throwing frames away
                    m_queue.clear();
                    m_changed.notify_all();
                    continue;
                }
                keep = m_keepOnEnd && !m_encoderError;
                endPts = m_endPts;
                m_queue.clear();
                lock.unlock();
                if (!keep) return;
                try {
                    m_encoder->flush(sink);
                    if (o.held->data) {
                        const int64_t last = o.held->pts;
                        writeHeld(endPts && *endPts > last ? *endPts - last : defaultDuration);
                    }
                    int rc = av_write_trailer(o.format);
                    avio_flush(o.io);
                    if (rc < 0 || o.io->error < 0)
                        throw VideoWriterError(VideoWriterError::Reason::failedToFinish,
                                               ffmpegErrorText(rc < 0 ? rc : o.io->error));
                    if (::fsync(o.fd) != 0)
                        throw VideoWriterError(VideoWriterError::Reason::failedToFinish, std::strerror(errno));
                } catch (...) {
                    std::lock_guard relock(m_mutex);
                    m_encoderError = std::current_exception();
                }
                return;
            }
            item = std::move(m_queue.front());
            m_queue.pop_front();
            m_changed.notify_all();
        }
        try {
            m_encoder->encode(*item.frame, item.pts, sink);
            std::lock_guard lock(m_mutex);
            recycle(std::move(item.frame));
        } catch (...) {
            Log::recording().error("Failed to append pixel buffer");
            std::lock_guard lock(m_mutex);
            m_encoderError = std::current_exception();
            m_queue.clear();
            m_changed.notify_all();
        }
    }
}

std::exception_ptr VideoWriter::endEncoding(bool keep, std::optional<int64_t> endPts) {
    {
        std::lock_guard lock(m_mutex);
        m_isWriting = false;
        m_ending = true;
        m_keepOnEnd = keep;
        m_endPts = endPts;
        m_changed.notify_all();
    }
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard lock(m_mutex);
    m_closed = true;
    return m_encoderError;
}

std::filesystem::path VideoWriter::finishWriting(std::optional<MediaTime> at) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_isWriting) throw VideoWriterError(VideoWriterError::Reason::notWriting);
    }
    std::optional<int64_t> endPts;
    if (at && at->timescale > 0 && at->value > 0)
        endPts = av_rescale_q_rnd(at->convertedTo(nanoBase.den).value, nanoBase, streamBase, AV_ROUND_NEAR_INF);
    if (const auto error = endEncoding(true, endPts)) {
        try {
            std::rethrow_exception(error);
        } catch (const VideoWriterError& e) {
            if (e.reason() == VideoWriterError::Reason::failedToFinish) throw;
            throw VideoWriterError(VideoWriterError::Reason::failedToFinish, e.what());
        } catch (const std::exception& e) {
            throw VideoWriterError(VideoWriterError::Reason::failedToFinish, e.what());
        }
    }
    return m_outputURL;
}

void VideoWriter::cancelWriting(bool preserveFile) {
    bool sessionStarted;
    {
        std::lock_guard lock(m_mutex);
        sessionStarted = m_sessionStarted;
        if (m_closed) {
            if (!preserveFile) {
                std::error_code ec;
                std::filesystem::remove(m_outputURL, ec);
            }
            return;
        }
    }
    if (!m_encoder) return;
    if (preserveFile) {
        if (sessionStarted) endEncoding(true, std::nullopt);
        return;
    }
    endEncoding(false, std::nullopt);
    std::error_code ec;
    std::filesystem::remove(m_outputURL, ec);
    if (ec) Log::recording().error("Could not discard recording: %s", ec.message());
}

// ---- Calibration ---------------------------------------------------------------------------

double measureEncoderThroughput(ScreenVideoCodec codec, int width, int height, int frameRate, int frames, double maxSeconds) {
    VideoWriterConfiguration c;
    c.width = width;
    c.height = height;
    c.frameRate = frameRate;
    c.keyFrameInterval = frameRate;
    c.videoCodec = codec;
    c.videoBitRate = static_cast<int64_t>(std::max(frameRate / 60.0, 1.0) * 20'000'000);
    ScreenVideoEncoder encoder(c, false);
    auto pool = PixelBufferPool::make(width, height);
    std::vector<PixelBufferRef> pictures;
    // Screen-like pictures: flat gradients with a block of detail that moves from frame to frame.
    for (int i = 0; i < 4; ++i) {
        auto b = pool->acquire();
        const int blockX = (width / 5) * i, blockY = height / 3;
        for (int y = 0; y < height; ++y) {
            uint8_t* row = b->row(y);
            for (int x = 0; x < width; ++x) {
                const bool detail = x >= blockX && x < blockX + width / 4 && y >= blockY && y < blockY + height / 4;
                row[4 * x] = detail ? static_cast<uint8_t>((x * 7) ^ (y * 13)) : static_cast<uint8_t>(200 - y / 8);
                row[4 * x + 1] = detail ? static_cast<uint8_t>(x + y) : static_cast<uint8_t>(180 - y / 10);
                row[4 * x + 2] = detail ? static_cast<uint8_t>(y * 3) : static_cast<uint8_t>(160 + x / 32);
                row[4 * x + 3] = 255;
            }
        }
        pictures.push_back(b);
    }
    int64_t packets = 0;
    const auto sink = [&](AVPacket&) { ++packets; };
    const int64_t step = av_rescale_q(1, {1, frameRate}, streamBase);
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::duration<double>(maxSeconds);
    int encoded = 0;
    while (encoded < frames && (encoded < 4 || std::chrono::steady_clock::now() - start < budget)) {
        encoder.encode(*pictures[static_cast<size_t>(encoded) % pictures.size()], encoded * step, sink);
        ++encoded;
    }
    encoder.flush(sink);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds > 0 ? encoded / seconds : 0;
}

namespace {

std::string machineIdentity() {
    std::ifstream in("/etc/machine-id");
    std::string id;
    std::getline(in, id);
    if (id.empty()) id = "unknown";
    return id + "-" + std::to_string(std::thread::hardware_concurrency());
}

// Threads ready to run on the whole machine, from the kernel's own count (the load average lags by a
// minute): the smallest of a few samples 20 ms apart, so a passing burst does not count.
int runnableThreads() {
    int fewest = -1;
    for (int sample = 0; sample < 5; ++sample) {
        if (sample > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in("/proc/stat");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("procs_running ", 0) != 0) continue;
            const int n = std::atoi(line.c_str() + 14);
            fewest = fewest < 0 ? n : std::min(fewest, n);
        }
    }
    return fewest;
}

}  // namespace

bool machineIsBusy() {
    const int others = runnableThreads() - 1;   // the thread asking is running too
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return others >= cores;
}

ScreenVideoCodec chooseScreenCodec(int width, int height, int frameRate, UserDefaults* remembered) {
    // A machine whose cores are all taken already leaves the encoder a fraction of what the
    // calibration measured: the take sheds work in the encoder (its fastest setting) rather than
    // losing changed frames to a queue that never drains.
    if (machineIsBusy()) {
        Log::recording().info("Screen codec for %ldx%ld at %ld fps: H.264 (the machine is busy: every core has work)",
                              width, height, frameRate);
        return ScreenVideoCodec::h264;
    }

    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const std::string key = "screenEncoderCalibration/" + machineIdentity() + "/" + std::to_string(width) + "x" +
                            std::to_string(height) + "@" + std::to_string(frameRate);
    static std::map<std::string, double> thisProcess;
    std::optional<double> hevcRate;
    if (remembered) hevcRate = remembered->real(key);
    else if (auto found = thisProcess.find(key); found != thisProcess.end()) hevcRate = found->second;
    const bool measured = !hevcRate;
    if (!hevcRate) {
        try {
            hevcRate = measureEncoderThroughput(ScreenVideoCodec::hevc, width, height, frameRate, std::max(24, frameRate / 2), 1.0);
        } catch (const std::exception& e) {
            Log::recording().error("HEVC calibration failed: %s", e);
            hevcRate = 0.0;
        }
        if (remembered) remembered->setReal(key, *hevcRate);
        else thisProcess[key] = *hevcRate;
    }
    const ScreenVideoCodec codec = *hevcRate >= 1.5 * frameRate ? ScreenVideoCodec::hevc : ScreenVideoCodec::h264;
    Log::recording().info("Screen codec for %ldx%ld at %ld fps: %s (HEVC sustains %.1f fps%s)", width, height, frameRate,
                          codec == ScreenVideoCodec::hevc ? "HEVC" : "H.264", *hevcRate,
                          measured ? ", measured now" : ", remembered");
    return codec;
}

}  // namespace vorlane
