#include "Platform/Media/VideoFrameConverter.h"

#include "Platform/Media/MediaError.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "Platform/Imaging/OpenCvBridge.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {

struct ScalerKey {
    int sourceWidth = 0, sourceHeight = 0, sourceFormat = -1;
    int colorSpace = -1, colorRange = -1;
    int targetWidth = 0, targetHeight = 0;
    bool operator==(const ScalerKey&) const = default;
};

int swsMatrixFor(AVColorSpace space) {
    switch (space) {
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    default: return SWS_CS_ITU709;   // declared BT.709, or nothing declared: screen video is HD
    }
}

bool isFullRangeFormat(AVPixelFormat format) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P: return true;
    default: return false;
    }
}

// The pixels belong to an Image that outlives the conversion; FFmpeg only needs a reference to
// hold while swscale runs.
void keepPixels(void*, uint8_t*) {}

}  // namespace

struct VideoFrameConverter::State {
    int threadCount = 0;
    SwsContextPtr scaler;
    ScalerKey key;
    AvFramePtr target = makeAvFrame();
    Image upright;   // scratch for a turned picture before it is rotated
    SwsContextPtr reducer;   // for reduce(), kept apart from the scaler to RGBA
    ScalerKey reducerKey;

    void prepare(const AVFrame& source, ImageSize targetSize) {
        const ScalerKey wanted{source.width, source.height, source.format, source.colorspace, source.color_range,
                               targetSize.width, targetSize.height};
        if (scaler && wanted == key) return;
        scaler.reset();
        const auto sourceFormat = static_cast<AVPixelFormat>(source.format);
        const bool shrinking = targetSize.width < source.width || targetSize.height < source.height;
        SwsContextPtr context(sws_alloc_context());
        if (!context) throw std::bad_alloc();
        av_opt_set_int(context.get(), "srcw", source.width, 0);
        av_opt_set_int(context.get(), "srch", source.height, 0);
        av_opt_set_int(context.get(), "src_format", sourceFormat, 0);
        av_opt_set_int(context.get(), "dstw", targetSize.width, 0);
        av_opt_set_int(context.get(), "dsth", targetSize.height, 0);
        av_opt_set_int(context.get(), "dst_format", AV_PIX_FMT_RGBA, 0);
        av_opt_set_int(context.get(), "sws_flags", shrinking ? SWS_AREA : SWS_BILINEAR, 0);
        av_opt_set_int(context.get(), "threads", threadCount, 0);
        const int initialised = sws_init_context(context.get(), nullptr, nullptr);
        if (initialised < 0) {
            const char* formatName = av_get_pix_fmt_name(sourceFormat);
            throw MediaError(MediaError::Reason::conversionFailed,
                             std::string("cannot convert ") + (formatName ? formatName : "unknown") +
                                 " pictures: " + ffmpegErrorText(initialised));
        }
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(sourceFormat);
        if (descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_RGB)) {
            const int fullRange = (source.color_range == AVCOL_RANGE_JPEG || isFullRangeFormat(sourceFormat)) ? 1 : 0;
            sws_setColorspaceDetails(context.get(), sws_getCoefficients(swsMatrixFor(source.colorspace)), fullRange,
                                     sws_getCoefficients(SWS_CS_ITU709), 1, 0, 1 << 16, 1 << 16);
        }
        scaler = std::move(context);
        key = wanted;
    }

    void scaleInto(const AVFrame& source, Image& picture) {
        prepare(source, picture.size());
        av_frame_unref(target.get());
        target->format = AV_PIX_FMT_RGBA;
        target->width = picture.width();
        target->height = picture.height();
        target->data[0] = picture.data();
        target->linesize[0] = static_cast<int>(picture.stride());
        target->buf[0] = av_buffer_create(picture.data(), picture.stride() * static_cast<std::size_t>(picture.height()),
                                          keepPixels, nullptr, 0);
        if (!target->buf[0]) throw std::bad_alloc();
        const int scaled = sws_scale_frame(scaler.get(), target.get(), &source);
        av_frame_unref(target.get());
        if (scaled < 0) {
            throw MediaError(MediaError::Reason::conversionFailed, "scaling failed: " + ffmpegErrorText(scaled));
        }
    }
};

VideoFrameConverter::VideoFrameConverter(int threadCount) : m_state(std::make_unique<State>()) {
    m_state->threadCount = std::max(threadCount, 0);
}

VideoFrameConverter::~VideoFrameConverter() = default;

ImageSize VideoFrameConverter::fittingSize(ImageSize size, int maxSide) {
    const int longer = std::max(size.width, size.height);
    if (maxSide <= 0 || longer <= maxSide) return size;
    const double scale = static_cast<double>(maxSide) / longer;
    return {std::max(1, static_cast<int>(std::lround(size.width * scale))),
            std::max(1, static_cast<int>(std::lround(size.height * scale)))};
}

DecodedVideoFrame VideoFrameConverter::reduce(const DecodedVideoFrame& frame, ImageSize storedSize) {
    State& s = *m_state;
    const AVFrame& source = frame.avFrame();
    const auto format = static_cast<AVPixelFormat>(source.format);
    const ScalerKey wanted{source.width, source.height, source.format, -1, -1, storedSize.width, storedSize.height};
    if (!s.reducer || !(wanted == s.reducerKey)) {
        s.reducer.reset(sws_getContext(source.width, source.height, format, storedSize.width, storedSize.height, format,
                                       SWS_AREA, nullptr, nullptr, nullptr));
        if (!s.reducer) throw MediaError(MediaError::Reason::conversionFailed, "cannot shrink pictures of this format");
        s.reducerKey = wanted;
    }
    AvFramePtr small = makeAvFrame();
    small->format = source.format;
    small->width = storedSize.width;
    small->height = storedSize.height;
    int result = av_frame_get_buffer(small.get(), 0);
    if (result >= 0) result = av_frame_copy_props(small.get(), &source);
    if (result >= 0) result = sws_scale_frame(s.reducer.get(), small.get(), &source);
    if (result < 0) throw MediaError(MediaError::Reason::conversionFailed, "shrinking failed: " + ffmpegErrorText(result));
    return DecodedVideoFrame(std::move(small), frame.mediaTime(), frame.rotation());
}

Image VideoFrameConverter::convert(const DecodedVideoFrame& frame, std::optional<ImageSize> size, ImagePool* pool) {
    State& s = *m_state;
    const ImageSize display = size.value_or(frame.displaySize());
    const auto acquire = [pool](ImageSize wanted) { return pool ? pool->acquire(wanted) : Image::allocate(wanted); };

    if (frame.rotation() == QuarterTurn::none) {
        Image picture = acquire(display);
        s.scaleInto(frame.avFrame(), picture);
        return picture;
    }

    const bool sideways = frame.rotation() != QuarterTurn::halfTurn;
    const ImageSize stored = sideways ? ImageSize{display.height, display.width} : display;
    if (s.upright.empty() || s.upright.size() != stored || !s.upright.isUniquelyOwned()) {
        s.upright = Image::allocate(stored);
    }
    s.scaleInto(frame.avFrame(), s.upright);
    Image picture = acquire(display);
    cv::Mat output = asMat(picture);
    const int code = frame.rotation() == QuarterTurn::clockwise90   ? cv::ROTATE_90_CLOCKWISE
                     : frame.rotation() == QuarterTurn::halfTurn    ? cv::ROTATE_180
                                                                    : cv::ROTATE_90_COUNTERCLOCKWISE;
    cv::rotate(asMat(s.upright), output, code);
    if (output.data != picture.data()) {
        throw MediaError(MediaError::Reason::conversionFailed, "rotation did not write into the picture");
    }
    return picture;
}

}  // namespace vorlane
