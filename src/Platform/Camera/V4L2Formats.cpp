#include "Platform/Camera/V4L2Formats.h"

#include "Platform/Camera/CameraCapture.h"
#include "Platform/Media/FFmpegHandles.h"

#include <linux/videodev2.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace vorlane {

namespace {

bool supported(uint32_t format) { return format == V4L2_PIX_FMT_MJPEG || format == V4L2_PIX_FMT_YUYV; }

CameraError decodeError(const std::string& detail) {
    return CameraError("The camera stopped. The screen recording continues.", "camera frame: " + detail);
}

}  // namespace

std::optional<V4L2FrameSize> chooseCameraFormat(const std::vector<V4L2FrameSize>& offered) {
    std::optional<V4L2FrameSize> best;
    auto rank = [](const V4L2FrameSize& f) {
        const int64_t area = int64_t(f.width) * f.height;
        const int64_t target = 1280LL * 720;
        const bool exact = f.width == 1280 && f.height == 720;
        const bool fits = f.width <= 1280 && f.height <= 720;
        // Lower is better: exact, then the largest that fits, then the smallest above.
        const int64_t sizeRank = exact ? 0 : fits ? 1 + (target - area) : (int64_t(1) << 40) + area;
        return std::pair(sizeRank, f.pixelFormat == V4L2_PIX_FMT_MJPEG ? 0 : 1);
    };
    for (const auto& f : offered) {
        if (!supported(f.pixelFormat) || f.width <= 0 || f.height <= 0) continue;
        if (!best || rank(f) < rank(*best)) best = f;
    }
    return best;
}

std::optional<int64_t> v4l2MonotonicTimestamp(const timeval& timestamp, uint32_t bufferFlags) {
    if ((bufferFlags & V4L2_BUF_FLAG_TIMESTAMP_MASK) != V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC) return std::nullopt;
    if (timestamp.tv_sec == 0 && timestamp.tv_usec == 0) return std::nullopt;
    if (timestamp.tv_sec < 0 || timestamp.tv_usec < 0 || timestamp.tv_usec >= 1'000'000) return std::nullopt;
    return int64_t(timestamp.tv_sec) * 1'000'000'000 + int64_t(timestamp.tv_usec) * 1000;
}

struct CameraFrameDecoder::State {
    uint32_t pixelFormat = 0;
    int width = 0;
    int height = 0;
    std::size_t bytesPerLine = 0;
    std::shared_ptr<PixelBufferPool> pool;
    AvCodecContextPtr codec;
    AvPacketPtr packet;
    AvFramePtr frame;
    SwsContext* sws = nullptr;   // cached by sws_getCachedContext
    int swsFormat = -1;
};

CameraFrameDecoder::CameraFrameDecoder(uint32_t pixelFormat, int width, int height, std::size_t bytesPerLine)
    : m_state(std::make_unique<State>()) {
    auto& s = *m_state;
    if (!supported(pixelFormat) || width <= 0 || height <= 0 || width > 8192 || height > 8192)
        throw decodeError("unsupported format or size");
    s.pixelFormat = pixelFormat;
    s.width = width;
    s.height = height;
    s.bytesPerLine = bytesPerLine ? bytesPerLine : static_cast<std::size_t>(width) * 2;
    s.pool = PixelBufferPool::make(width, height);
    s.frame = makeAvFrame();
    if (pixelFormat == V4L2_PIX_FMT_MJPEG) {
        const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
        if (!decoder) throw decodeError("no MJPEG decoder");
        s.codec.reset(avcodec_alloc_context3(decoder));
        if (!s.codec) throw std::bad_alloc();
        s.codec->thread_count = 1;
        if (avcodec_open2(s.codec.get(), decoder, nullptr) < 0) throw decodeError("cannot open the MJPEG decoder");
        s.packet = makeAvPacket();
    }
}

CameraFrameDecoder::~CameraFrameDecoder() {
    if (m_state->sws) sws_freeContext(m_state->sws);
}

PixelBufferRef CameraFrameDecoder::decode(const uint8_t* data, std::size_t bytes) {
    auto& s = *m_state;
    const uint8_t* srcData[4] = {nullptr, nullptr, nullptr, nullptr};
    int srcStride[4] = {0, 0, 0, 0};
    AVPixelFormat srcFormat;
    int srcWidth = s.width, srcHeight = s.height;
    if (s.pixelFormat == V4L2_PIX_FMT_YUYV) {
        if (bytes < s.bytesPerLine * static_cast<std::size_t>(s.height - 1) + static_cast<std::size_t>(s.width) * 2)
            throw decodeError("short YUYV buffer");
        srcData[0] = data;
        srcStride[0] = static_cast<int>(s.bytesPerLine);
        srcFormat = AV_PIX_FMT_YUYV422;
    } else {
        if (bytes == 0 || bytes > static_cast<std::size_t>(INT32_MAX)) throw decodeError("empty MJPEG buffer");
        av_packet_unref(s.packet.get());
        s.packet->data = const_cast<uint8_t*>(data);
        s.packet->size = static_cast<int>(bytes);
        av_frame_unref(s.frame.get());
        if (avcodec_send_packet(s.codec.get(), s.packet.get()) < 0 ||
            avcodec_receive_frame(s.codec.get(), s.frame.get()) < 0)
            throw decodeError("corrupt MJPEG frame");
        s.packet->data = nullptr;
        s.packet->size = 0;
        if (s.frame->width != s.width || s.frame->height != s.height) throw decodeError("MJPEG frame of another size");
        for (int i = 0; i < 4; ++i) {
            srcData[i] = s.frame->data[i];
            srcStride[i] = s.frame->linesize[i];
        }
        srcFormat = static_cast<AVPixelFormat>(s.frame->format);
        // Cameras send full-range JPEG; swscale names those formats apart.
        if (srcFormat == AV_PIX_FMT_YUVJ420P) srcFormat = AV_PIX_FMT_YUV420P;
        if (srcFormat == AV_PIX_FMT_YUVJ422P) srcFormat = AV_PIX_FMT_YUV422P;
        if (srcFormat == AV_PIX_FMT_YUVJ444P) srcFormat = AV_PIX_FMT_YUV444P;
    }
    const bool fullRange = s.pixelFormat == V4L2_PIX_FMT_MJPEG;
    s.sws = sws_getCachedContext(s.sws, srcWidth, srcHeight, srcFormat, s.width, s.height, AV_PIX_FMT_BGRA,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.sws) throw decodeError("cannot convert the frame");
    if (s.swsFormat != static_cast<int>(srcFormat)) {
        // BT.601 is what UVC cameras send (JPEG and YUYV alike); MJPEG is full range.
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
        sws_setColorspaceDetails(s.sws, coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
        s.swsFormat = static_cast<int>(srcFormat);
    }
    PixelBufferRef out = s.pool->acquire();
    uint8_t* dst[4] = {out->data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {static_cast<int>(out->bytesPerRow()), 0, 0, 0};
    if (sws_scale(s.sws, srcData, srcStride, 0, srcHeight, dst, dstStride) != s.height) throw decodeError("conversion failed");
    return out;
}

}  // namespace vorlane
