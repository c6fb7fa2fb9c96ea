#include "Platform/Media/ExportEncoders.h"

#include "Platform/Media/AacEncoder.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/GifPaletteStage.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/RgbaToYuv.h"
#include "Platform/Media/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace vorlane {

namespace {

[[noreturn]] void fail(const std::string& what, int code = 0) {
    throw MediaError(MediaError::Reason::encodeFailed, code ? what + ": " + ffmpegErrorText(code) : what);
}

void check(int code, const char* what) {
    if (code < 0) fail(what, code);
}

bool isProRes(ExportVideoFormat::Codec codec) {
    return codec == ExportVideoFormat::Codec::proRes422 || codec == ExportVideoFormat::Codec::proRes4444;
}

struct FormatContextDeleter {
    void operator()(AVFormatContext* context) const noexcept {
        if (!context) return;
        if (context->pb && !(context->oformat->flags & AVFMT_NOFILE)) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;

// Opens the muxer of `formatName` writing to an existing file through the file protocol only.
OutputPtr openOutput(const std::filesystem::path& file, const char* formatName) {
    AVFormatContext* raw = nullptr;
    check(avformat_alloc_output_context2(&raw, nullptr, formatName, nullptr), "cannot make the muxer");
    OutputPtr output(raw);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + file.string();
    const int opened = avio_open2(&output->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    av_dict_free(&options);
    check(opened, "cannot open the export file");
    return output;
}

}  // namespace

int ExportVideoFormat::encodedWidth() const { return codec == Codec::proRes4444 ? width : width & ~1; }
int ExportVideoFormat::encodedHeight() const { return codec == Codec::proRes4444 ? height : height & ~1; }

const char* ExportVideoFormat::defaultPreset(Codec codec) {
    switch (codec) {
    case Codec::h264: return "veryfast";
    case Codec::hevc: return "veryfast";
    case Codec::proRes422:
    case Codec::proRes4444: return "";
    }
    return "";
}

namespace {

// The stream's pixel format and colour description, shared by the encoder and the converters.
struct StreamPixels {
    AVPixelFormat format = AV_PIX_FMT_YUV420P;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    YuvLayout layout = YuvLayout::yuv420p;
    YuvMatrix yuvMatrix;   // BT.709 unless the colour space names another
};

StreamPixels streamPixelsOf(const ExportVideoFormat& format) {
    StreamPixels p;
    switch (format.codec) {
    case ExportVideoFormat::Codec::h264:
    case ExportVideoFormat::Codec::hevc:
        p.format = AV_PIX_FMT_YUV420P;
        p.layout = YuvLayout::yuv420p;
        break;
    case ExportVideoFormat::Codec::proRes422:
        p.format = AV_PIX_FMT_YUV422P10LE;
        p.layout = YuvLayout::yuv422p10;
        break;
    case ExportVideoFormat::Codec::proRes4444:
        p.format = AV_PIX_FMT_YUVA444P10LE;
        p.layout = YuvLayout::yuva444p10;
        break;
    }
    switch (format.colorTags) {
    case ExportVideoFormat::ColorTags::none: p.matrix = AVCOL_SPC_BT709; break;
    case ExportVideoFormat::ColorTags::bt709:
        p.primaries = AVCOL_PRI_BT709;
        p.transfer = AVCOL_TRC_BT709;
        p.matrix = AVCOL_SPC_BT709;
        break;
    case ExportVideoFormat::ColorTags::displayP3:
        p.primaries = AVCOL_PRI_SMPTE432;
        p.transfer = AVCOL_TRC_BT709;
        p.matrix = AVCOL_SPC_BT709;
        break;
    case ExportVideoFormat::ColorTags::bt2020:
        p.primaries = AVCOL_PRI_BT2020;
        p.transfer = AVCOL_TRC_BT709;
        p.matrix = AVCOL_SPC_BT2020_NCL;
        p.yuvMatrix = {0.2627, 0.0593};
        break;
    }
    return p;
}

void checkFormat(const ExportVideoFormat& format) {
    if (format.width < 2 || format.height < 2 || format.width > Image::kMaxSide || format.height > Image::kMaxSide)
        fail("the export size is not possible");
    if (!std::isfinite(format.frameRate) || format.frameRate <= 0 || format.frameRate > 1000)
        fail("the export frame rate is not possible");
}

}  // namespace

// ---- frames in the encoder's format ------------------------------------------------------------------

EncoderFrame& EncoderFrame::operator=(EncoderFrame&& other) noexcept {
    if (this != &other) {
        av_frame_free(&m_frame);
        m_frame = other.m_frame;
        other.m_frame = nullptr;
    }
    return *this;
}

EncoderFrame::~EncoderFrame() { av_frame_free(&m_frame); }

EncoderFrame EncoderFrame::share() const {
    EncoderFrame copy;
    if (m_frame) {
        copy.m_frame = av_frame_clone(m_frame);
        if (!copy.m_frame) throw std::bad_alloc();
    }
    return copy;
}

bool EncoderFrame::hasSamePixels(const EncoderFrame& other) const {
    if (!m_frame || !other.m_frame) return !m_frame && !other.m_frame;
    const AVFrame& a = *m_frame;
    const AVFrame& b = *other.m_frame;
    if (a.format != b.format || a.width != b.width || a.height != b.height) return false;
    const auto* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(a.format));
    if (!descriptor) return false;
    for (int plane = 0; plane < 4 && a.data[plane]; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        const int rows = chroma ? AV_CEIL_RSHIFT(a.height, descriptor->log2_chroma_h) : a.height;
        const int bytes = av_image_get_linesize(static_cast<AVPixelFormat>(a.format), a.width, plane);
        if (!b.data[plane] || bytes < 0) return false;
        for (int y = 0; y < rows; ++y)
            if (std::memcmp(a.data[plane] + static_cast<std::ptrdiff_t>(y) * a.linesize[plane],
                            b.data[plane] + static_cast<std::ptrdiff_t>(y) * b.linesize[plane], static_cast<std::size_t>(bytes)) != 0)
                return false;
    }
    return true;
}

double EncoderFrame::psnr(const EncoderFrame& other) const {
    if (!m_frame || !other.m_frame) return 0;
    const AVFrame& a = *m_frame;
    const AVFrame& b = *other.m_frame;
    if (a.format != b.format || a.width != b.width || a.height != b.height) return 0;
    const auto* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(a.format));
    if (!descriptor) return 0;
    const int depth = descriptor->comp[0].depth;
    const bool wide = depth > 8;
    double squared = 0, samples = 0;
    for (int plane = 0; plane < 4 && a.data[plane]; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        const int rows = chroma ? AV_CEIL_RSHIFT(a.height, descriptor->log2_chroma_h) : a.height;
        const int columns = chroma ? AV_CEIL_RSHIFT(a.width, descriptor->log2_chroma_w) : a.width;
        if (!b.data[plane]) return 0;
        for (int y = 0; y < rows; ++y) {
            const uint8_t* p = a.data[plane] + static_cast<std::ptrdiff_t>(y) * a.linesize[plane];
            const uint8_t* q = b.data[plane] + static_cast<std::ptrdiff_t>(y) * b.linesize[plane];
            for (int x = 0; x < columns; ++x) {
                const double d = wide ? double(reinterpret_cast<const uint16_t*>(p)[x]) - reinterpret_cast<const uint16_t*>(q)[x]
                                      : double(p[x]) - q[x];
                squared += d * d;
            }
            samples += columns;
        }
    }
    if (squared == 0) return std::numeric_limits<double>::infinity();
    const double peak = double((1 << depth) - 1);
    return 10 * std::log10(peak * peak * samples / squared);
}

// The planes of every frame of one format, shared by the converters serving one encoder: one pool per
// plane, the most recently returned buffer handed out first, so that the planes in use stay as few
// as the frames in flight (and stay warm) however many threads convert. av_buffer_pool is
// thread-safe.
struct ExportFramePlanes {
    int linesizes[4] = {};
    AVBufferPool* pools[4] = {};
    int count = 0;

    ExportFramePlanes(AVPixelFormat format, int width, int height) {
        constexpr int kAlign = 64;
        check(av_image_fill_linesizes(linesizes, format, FFALIGN(width, kAlign)), "cannot lay out a frame");
        ptrdiff_t strides[4];
        for (int i = 0; i < 4; ++i) strides[i] = linesizes[i];
        std::size_t sizes[4] = {};
        check(av_image_fill_plane_sizes(sizes, format, height, strides), "cannot lay out a frame");
        for (int i = 0; i < 4 && sizes[i] > 0; ++i) {
            pools[i] = av_buffer_pool_init(sizes[i] + 64, nullptr);   // slack for SIMD readers that over-read
            if (!pools[i]) {
                release();
                throw std::bad_alloc();
            }
            count = i + 1;
        }
    }
    ~ExportFramePlanes() { release(); }
    ExportFramePlanes(const ExportFramePlanes&) = delete;
    ExportFramePlanes& operator=(const ExportFramePlanes&) = delete;

    void release() {
        for (AVBufferPool*& pool : pools) av_buffer_pool_uninit(&pool);   // freed once the last buffer is back
    }
};

struct ExportFrameConverter::State {
    ExportVideoFormat format;
    StreamPixels pixels;
    int width = 0;    // encoded: rounded down to even
    int height = 0;
    // A frame the encoder still holds keeps its buffers; the rest come back.
    std::shared_ptr<ExportFramePlanes> planes;
    std::vector<PixelRect> widened;   // convertOver's, kept for its room
};

ExportFrameConverter::ExportFrameConverter(const ExportVideoFormat& format) : m_state(std::make_unique<State>()) {
    checkFormat(format);
    State& s = *m_state;
    s.format = format;
    s.pixels = streamPixelsOf(format);
    s.width = format.encodedWidth();
    s.height = format.encodedHeight();
    s.planes = std::make_shared<ExportFramePlanes>(s.pixels.format, s.width, s.height);
}

ExportFrameConverter::ExportFrameConverter(std::unique_ptr<State> state) : m_state(std::move(state)) {}

ExportFrameConverter::~ExportFrameConverter() = default;

std::unique_ptr<ExportFrameConverter> ExportFrameConverter::sibling() const {
    return std::unique_ptr<ExportFrameConverter>(new ExportFrameConverter(std::make_unique<State>(*m_state)));
}

EncoderFrame ExportFrameConverter::blankFrame() const {
    const State& s = *m_state;
    EncoderFrame result;
    result.m_frame = av_frame_alloc();
    if (!result.m_frame) throw std::bad_alloc();
    AVFrame& out = *result.m_frame;
    out.format = s.pixels.format;
    out.width = s.width;
    out.height = s.height;
    const ExportFramePlanes& planes = *s.planes;
    for (int i = 0; i < planes.count; ++i) {
        out.buf[i] = av_buffer_pool_get(planes.pools[i]);
        if (!out.buf[i]) throw std::bad_alloc();
        out.data[i] = out.buf[i]->data;
        out.linesize[i] = planes.linesizes[i];
    }
    out.color_range = AVCOL_RANGE_MPEG;
    out.colorspace = s.pixels.matrix;
    out.color_primaries = s.pixels.primaries;
    out.color_trc = s.pixels.transfer;
    return result;
}

EncoderFrame ExportFrameConverter::convert(const Image& frame) {
    State& s = *m_state;
    if (frame.width() != s.format.width || frame.height() != s.format.height) fail("a frame of another size");
    EncoderFrame result = blankFrame();
    // The caller's pixels cropped to the encoded size: an odd column or row is dropped.
    convertRgbaToYuv(frame, s.width, s.height, s.pixels.layout, s.pixels.yuvMatrix, result.m_frame->data,
                     result.m_frame->linesize);
    return result;
}

EncoderFrame ExportFrameConverter::convertChanged(const Image& frame, const EncoderFrame& earlier,
                                                  std::span<const PixelRect> areas) {
    State& s = *m_state;
    if (frame.width() != s.format.width || frame.height() != s.format.height) fail("a frame of another size");
    const ExportFramePlanes& planes = *s.planes;
    const AVFrame* before = earlier.m_frame;
    if (!before || before->format != s.pixels.format || before->width != s.width || before->height != s.height)
        fail("a frame of another format");
    for (int i = 0; i < planes.count; ++i)
        if (!before->buf[i] || before->linesize[i] != planes.linesizes[i]) fail("a frame of another format");
    EncoderFrame result = blankFrame();
    AVFrame& out = *result.m_frame;
    for (int i = 0; i < planes.count; ++i)
        std::memcpy(out.data[i], before->data[i], std::min(out.buf[i]->size, before->buf[i]->size));
    // Widened to whole chroma samples (2 × 2 pixels, or 2 across for 4:2:2) and cut to the encoded size.
    const int stepX = s.pixels.layout == YuvLayout::yuva444p10 ? 1 : 2;
    const int stepY = s.pixels.layout == YuvLayout::yuv420p ? 2 : 1;
    for (const PixelRect& area : areas) {
        int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
        int x1 = std::min(area.x + std::max(area.width, 0), s.width), y1 = std::min(area.y + std::max(area.height, 0), s.height);
        if (x0 >= x1 || y0 >= y1) continue;
        x0 -= x0 % stepX;
        y0 -= y0 % stepY;
        x1 = std::min((x1 + stepX - 1) / stepX * stepX, s.width);
        y1 = std::min((y1 + stepY - 1) / stepY * stepY, s.height);
        convertRgbaToYuv(frame, x0, y0, x1 - x0, y1 - y0, s.pixels.layout, s.pixels.yuvMatrix, out.data, out.linesize);
    }
    return result;
}

namespace {

// The pixels of `area` (on the 4:2:0 grid) of an 8-bit 4:2:0 limited-range frame, read as RGB with
// `matrix` (each pixel with the chroma sample that covers it, so that converting them back gives
// that sample again), with the premultiplied pixels of `layer` composed over them, written opaque
// into `layer`.
void composeOverYuv420(const AVFrame& source, YuvMatrix matrix, const PixelRect& area, Image& layer) {
    const double kg = 1 - matrix.kr - matrix.kb;
    const float ys = 255.0F / 219, cs = 255.0F / 224;
    const auto rv = static_cast<float>(2 * (1 - matrix.kr) * cs);
    const auto gu = static_cast<float>(2 * matrix.kb * (1 - matrix.kb) / kg * cs);
    const auto gv = static_cast<float>(2 * matrix.kr * (1 - matrix.kr) / kg * cs);
    const auto bu = static_cast<float>(2 * (1 - matrix.kb) * cs);
    auto clamp8 = [](float value) { return static_cast<uint32_t>(std::clamp(value + 0.5F, 0.0F, 255.0F)); };
    for (int y = area.y; y < area.y + area.height; ++y) {
        const uint8_t* yRow = source.data[0] + static_cast<std::ptrdiff_t>(y) * source.linesize[0];
        const uint8_t* uRow = source.data[1] + static_cast<std::ptrdiff_t>(y / 2) * source.linesize[1];
        const uint8_t* vRow = source.data[2] + static_cast<std::ptrdiff_t>(y / 2) * source.linesize[2];
        uint8_t* out = layer.row(y);
        for (int x = area.x; x < area.x + area.width; ++x) {
            uint8_t* p = out + 4 * x;
            const uint32_t alpha = p[3];
            if (alpha == 255) continue;
            const float luma = (static_cast<float>(yRow[x]) - 16) * ys;
            const float u = static_cast<float>(uRow[x / 2]) - 128, v = static_cast<float>(vRow[x / 2]) - 128;
            const uint32_t rgb[3] = {clamp8(luma + rv * v), clamp8(luma - gu * u - gv * v), clamp8(luma + bu * u)};
            const uint32_t keep = 255 - alpha;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::min<uint32_t>(255, p[c] + (rgb[c] * keep + 127) / 255));
            p[3] = 255;
        }
    }
}

}  // namespace

bool ExportFrameConverter::takesAsDecoded(const DecodedVideoFrame& frame) const {
    const State& s = *m_state;
    const AVFrame& in = frame.avFrame();
    return s.pixels.layout == YuvLayout::yuv420p && in.format == AV_PIX_FMT_YUV420P && !in.hw_frames_ctx &&
           frame.rotation() == QuarterTurn::none && in.width == s.width && in.height == s.height &&
           s.format.width == s.width && s.format.height == s.height &&
           (in.color_range == AVCOL_RANGE_MPEG || in.color_range == AVCOL_RANGE_UNSPECIFIED) &&
           (in.colorspace == AVCOL_SPC_BT709 || in.colorspace == AVCOL_SPC_UNSPECIFIED) && s.pixels.matrix == AVCOL_SPC_BT709;
}

EncoderFrame ExportFrameConverter::convertOver(const DecodedVideoFrame& source, Image& overlays,
                                               std::span<const PixelRect> areas) {
    State& s = *m_state;
    if (!takesAsDecoded(source)) fail("a decoded frame of another format");
    if (overlays.width() != s.width || overlays.height() != s.height) fail("a frame of another size");
    const AVFrame& in = source.avFrame();
    EncoderFrame result = blankFrame();
    AVFrame& out = *result.m_frame;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? s.height : s.height / 2;
        const int bytes = plane == 0 ? s.width : s.width / 2;
        const std::ptrdiff_t from = in.linesize[plane], to = out.linesize[plane];
        if (from == to) {
            std::memcpy(out.data[plane], in.data[plane], static_cast<std::size_t>(to) * static_cast<std::size_t>(rows - 1) + static_cast<std::size_t>(bytes));
        } else {
            for (int y = 0; y < rows; ++y) std::memcpy(out.data[plane] + y * to, in.data[plane] + y * from, static_cast<std::size_t>(bytes));
        }
    }
    // Widened to whole chroma samples (2 × 2 pixels) and cut to the frame. All are composed before any
    // is wiped: overlapping areas see the overlays of both.
    std::vector<PixelRect>& widened = s.widened;
    widened.clear();
    for (const PixelRect& area : areas) {
        int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
        int x1 = std::min(area.x + std::max(area.width, 0), s.width), y1 = std::min(area.y + std::max(area.height, 0), s.height);
        if (x0 >= x1 || y0 >= y1) continue;
        x0 -= x0 % 2;
        y0 -= y0 % 2;
        x1 = std::min((x1 + 1) / 2 * 2, s.width);
        y1 = std::min((y1 + 1) / 2 * 2, s.height);
        widened.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    for (const PixelRect& area : widened) {
        composeOverYuv420(in, s.pixels.yuvMatrix, area, overlays);
        convertRgbaToYuv(overlays, area.x, area.y, area.width, area.height, s.pixels.layout, s.pixels.yuvMatrix, out.data,
                         out.linesize);
    }
    for (const PixelRect& area : widened)
        for (int y = area.y; y < area.y + area.height; ++y)
            std::memset(overlays.row(y) + 4 * area.x, 0, 4 * static_cast<std::size_t>(area.width));
    return result;
}

// ---- video ----------------------------------------------------------------------------------------

struct ExportVideoEncoder::State {
    ExportVideoFormat format;
    OutputPtr output;
    AVStream* stream = nullptr;
    AvCodecContextPtr codec;
    std::unique_ptr<ExportFrameConverter> converter;   // for frames handed in as Images
    AvPacketPtr packet;
    int64_t frames = 0;
    bool headerWritten = false;
    bool finished = false;

    // The soundtrack, encoded on the thread that feeds it. The muxer is shared: every write to it
    // takes muxLock. The pace lock guards `frames` for the soundtrack's wait.
    std::unique_ptr<AacEncoder> audio;
    AVStream* audioStream = nullptr;
    bool audioFinished = false;
    std::mutex muxLock;
    std::mutex paceLock;
    std::condition_variable_any paced;

    void write(AVPacket& out) {
        std::lock_guard lock(muxLock);
        check(av_interleaved_write_frame(output.get(), &out), "cannot write the export file");
    }

    AacEncoder::PacketSink audioSink() {
        return [this](AVPacket& out) {
            av_packet_rescale_ts(&out, AVRational{1, ExportVideoEncoder::kAudioRate}, audioStream->time_base);
            out.stream_index = audioStream->index;
            write(out);
        };
    }

    void drain(bool flushing) {
        for (;;) {
            const int received = avcodec_receive_packet(codec.get(), packet.get());
            if (received == AVERROR(EAGAIN) || (flushing && received == AVERROR_EOF)) return;
            check(received, "the encoder failed");
            // Every packet with its duration, or an MPEG-4 file comes out one frame short.
            if (packet->duration == 0) packet->duration = 1;
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            write(*packet);
        }
    }
};

ExportVideoEncoder::ExportVideoEncoder(const std::filesystem::path& file, const ExportVideoFormat& format)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.format = format;
    checkFormat(format);
    const StreamPixels pixels = streamPixelsOf(format);

    const bool proRes = isProRes(format.codec);
    s.output = openOutput(file, proRes ? "mov" : "mp4");
    // prores_aw is several times faster than prores_ks but refuses odd widths, which 4444 (no chroma
    // subsampling) can have: those go to prores_ks.
    const char* encoderName = format.codec == ExportVideoFormat::Codec::h264   ? "libx264"
                              : format.codec == ExportVideoFormat::Codec::hevc ? "libx265"
                              : format.encodedWidth() % 2 != 0                 ? "prores_ks"
                                                                               : "prores_aw";
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    if (!encoder) fail(std::string("this FFmpeg has no ") + encoderName);
    s.codec.reset(avcodec_alloc_context3(encoder));
    if (!s.codec) throw std::bad_alloc();

    const AVRational rate = av_d2q(format.frameRate, 1'000'000);
    AVCodecContext& c = *s.codec;
    c.width = format.encodedWidth();
    c.height = format.encodedHeight();
    c.time_base = av_inv_q(rate);   // one tick per frame: no two frames share one
    c.framerate = rate;
    c.sample_aspect_ratio = {1, 1};
    c.thread_count = 0;
    c.color_range = AVCOL_RANGE_MPEG;
    c.pix_fmt = pixels.format;
    c.color_primaries = pixels.primaries;
    c.color_trc = pixels.transfer;
    c.colorspace = pixels.matrix;
    switch (format.codec) {
    case ExportVideoFormat::Codec::h264:
        c.profile = FF_PROFILE_H264_HIGH;
        c.bit_rate = format.bitRate;
        av_opt_set(c.priv_data, "preset", format.effectivePreset().c_str(), 0);
        av_opt_set(c.priv_data, "profile", "high", 0);
        break;
    case ExportVideoFormat::Codec::hevc:
        c.profile = FF_PROFILE_HEVC_MAIN;
        c.bit_rate = format.bitRate;
        c.codec_tag = MKTAG('h', 'v', 'c', '1');
        av_opt_set(c.priv_data, "preset", format.effectivePreset().c_str(), 0);
        av_opt_set(c.priv_data, "x265-params", "log-level=error", 0);
        break;
    case ExportVideoFormat::Codec::proRes422:
        c.profile = 2;   // standard 422
        break;
    case ExportVideoFormat::Codec::proRes4444:
        c.profile = 4;   // 4444, alpha kept
        av_opt_set(c.priv_data, "profile", "4444", 0);   // prores_ks reads its own option
        break;
    }
    if (s.output->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(&c, encoder, nullptr), "cannot start the encoder");

    s.stream = avformat_new_stream(s.output.get(), nullptr);
    if (!s.stream) throw std::bad_alloc();
    check(avcodec_parameters_from_context(s.stream->codecpar, &c), "cannot describe the stream");
    s.stream->time_base = c.time_base;
    s.stream->avg_frame_rate = rate;
    if (format.audioTrack) {
        s.audio = std::make_unique<AacEncoder>(kAudioRate, kAudioChannels);
        s.audioStream = avformat_new_stream(s.output.get(), nullptr);
        if (!s.audioStream) throw std::bad_alloc();
        s.audio->describe(*s.audioStream);
    }
    check(avformat_write_header(s.output.get(), nullptr), "cannot write the file header");
    s.headerWritten = true;
    s.packet = makeAvPacket();
}

ExportVideoEncoder::~ExportVideoEncoder() = default;

int64_t ExportVideoEncoder::framesWritten() const { return m_state->frames; }
const ExportVideoFormat& ExportVideoEncoder::format() const { return m_state->format; }

void ExportVideoEncoder::append(const Image& frame) {
    State& s = *m_state;
    if (s.finished) fail("the export file is already finished");
    if (!s.converter) s.converter = std::make_unique<ExportFrameConverter>(s.format);
    append(s.converter->convert(frame));
}

void ExportVideoEncoder::append(EncoderFrame frame) {
    State& s = *m_state;
    if (s.finished) fail("the export file is already finished");
    AVFrame* picture = frame.m_frame;
    if (!picture || picture->width != s.codec->width || picture->height != s.codec->height ||
        picture->format != s.codec->pix_fmt)
        fail("a frame of another size");
    picture->pts = s.frames;
    picture->pkt_duration = 1;
    // The encoder takes its own reference; the planes go back to their pool when it lets go.
    check(avcodec_send_frame(s.codec.get(), picture), "the encoder refused a frame");
    if (s.audio) {
        {
            std::lock_guard lock(s.paceLock);
            ++s.frames;
        }
        s.paced.notify_all();
    } else {
        ++s.frames;
    }
    s.drain(false);
}

bool ExportVideoEncoder::appendAudio(std::span<const float> interleaved, std::stop_token stop) {
    State& s = *m_state;
    if (!s.audio || s.audioFinished) fail("this export file takes no more sound");
    const auto frames = static_cast<int64_t>(interleaved.size() / kAudioChannels);
    {
        std::unique_lock lock(s.paceLock);
        const double end = static_cast<double>(s.audio->framesIn() + frames) / kAudioRate;
        if (!s.paced.wait(lock, stop, [&] { return end <= static_cast<double>(s.frames) / s.format.frameRate + 1.0; }))
            return false;
    }
    s.audio->appendInterleaved(interleaved.data(), frames, s.audioSink());
    return true;
}

void ExportVideoEncoder::finishAudio() {
    State& s = *m_state;
    if (!s.audio || s.audioFinished) return;
    s.audioFinished = true;
    s.audio->finish(s.audioSink());
}

int64_t ExportVideoEncoder::audioFramesWritten() const { return m_state->audio ? m_state->audio->framesIn() : 0; }

void ExportVideoEncoder::finish() {
    State& s = *m_state;
    if (s.finished) return;
    check(avcodec_send_frame(s.codec.get(), nullptr), "the encoder cannot finish");
    s.drain(true);
    finishAudio();
    check(av_write_trailer(s.output.get()), "cannot finish the export file");
    check(avio_closep(&s.output->pb), "cannot close the export file");
    s.finished = true;
}

// ---- GIF --------------------------------------------------------------------------------------------

struct GifFileEncoder::State {
    ExportGifFormat format;
    OutputPtr output;
    AVStream* stream = nullptr;
    AvCodecContextPtr codec;
    std::unique_ptr<GifPaletteStage> palettes;
    AvPacketPtr packet;
    int64_t framesOut = 0;
    int64_t packetsOut = 0;
    bool finished = false;

    // Hundredths of a second at which frame `index` starts: rounded from the exact time, so the
    // delays (differences) average exactly to the frame rate.
    int64_t startCentiseconds(int64_t index) const {
        return static_cast<int64_t>(std::llround(static_cast<double>(index) * 100.0 / format.frameRate));
    }

    void encodeOldest() {
        AvFramePtr mapped = palettes->pop();
        mapped->pts = startCentiseconds(framesOut++);
        check(avcodec_send_frame(codec.get(), mapped.get()), "the GIF encoder refused a frame");
        drain(false);
    }

    void drain(bool flushing) {
        for (;;) {
            const int received = avcodec_receive_packet(codec.get(), packet.get());
            if (received == AVERROR(EAGAIN) || (flushing && received == AVERROR_EOF)) return;
            check(received, "the GIF encoder failed");
            // Each frame's delay, in the GIF's hundredths: rounded from the exact start times.
            const int64_t index = packetsOut++;
            packet->pts = packet->dts = startCentiseconds(index);
            packet->duration = startCentiseconds(index + 1) - packet->pts;
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(output.get(), packet.get()), "cannot write the GIF file");
        }
    }
};

GifFileEncoder::GifFileEncoder(const std::filesystem::path& file, const ExportGifFormat& format)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.format = format;
    if (format.width < 1 || format.height < 1 || format.width > 65535 || format.height > 65535)
        fail("the GIF size is not possible");
    if (format.frameRate < 1 || format.frameRate > 100) fail("the GIF frame rate is not possible");
    s.output = openOutput(file, "gif");
    av_opt_set_int(s.output->priv_data, "loop", std::clamp(format.loopCount, 0, 65535), 0);

    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (!encoder) fail("this FFmpeg has no GIF encoder");
    s.codec.reset(avcodec_alloc_context3(encoder));
    if (!s.codec) throw std::bad_alloc();
    s.codec->width = format.width;
    s.codec->height = format.height;
    s.codec->pix_fmt = AV_PIX_FMT_PAL8;
    s.codec->time_base = {1, 100};   // the GIF's own unit of delay
    check(avcodec_open2(s.codec.get(), encoder, nullptr), "cannot start the GIF encoder");
    s.stream = avformat_new_stream(s.output.get(), nullptr);
    if (!s.stream) throw std::bad_alloc();
    check(avcodec_parameters_from_context(s.stream->codecpar, s.codec.get()), "cannot describe the GIF");
    s.stream->time_base = {1, 100};
    check(avformat_write_header(s.output.get(), nullptr), "cannot write the GIF header");

    const int threads = format.paletteThreads > 0 ? format.paletteThreads : std::max(1, availableCores() / 2);
    s.palettes = std::make_unique<GifPaletteStage>(format.width, format.height, threads);
    s.packet = makeAvPacket();
}

GifFileEncoder::~GifFileEncoder() = default;

int64_t GifFileEncoder::framesWritten() const { return m_state->framesOut; }

int64_t GifFileEncoder::palettesMade() const { return m_state->palettes->palettesMade(); }

void GifFileEncoder::append(const Image& frame) {
    State& s = *m_state;
    if (s.finished) fail("the GIF is already finished");
    if (frame.width() != s.format.width || frame.height() != s.format.height) fail("a frame of another size");
    s.palettes->push(frame);
    while (s.palettes->inFlight() > s.palettes->window()) s.encodeOldest();
}

void GifFileEncoder::finish() {
    State& s = *m_state;
    if (s.finished) return;
    while (s.palettes->inFlight() > 0) s.encodeOldest();
    check(avcodec_send_frame(s.codec.get(), nullptr), "the GIF encoder cannot finish");
    s.drain(true);
    // The muxer holds the last frame back to its trailer and gives it the delay named here.
    if (s.packetsOut > 0)
        av_opt_set_int(s.output->priv_data, "final_delay",
                       s.startCentiseconds(s.packetsOut) - s.startCentiseconds(s.packetsOut - 1), 0);
    check(av_write_trailer(s.output.get()), "cannot finish the GIF file");
    check(avio_closep(&s.output->pb), "cannot close the GIF file");
    s.finished = true;
}

}  // namespace vorlane
