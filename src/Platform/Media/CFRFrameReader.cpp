#include "Platform/Media/CFRFrameReader.h"

#include "Platform/Media/VideoDecoder.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>

namespace vorlane {

namespace {

// Whether two decoded frames carry exactly the same pixels: the same layout and every byte of every
// plane's visible rows equal (the padding at the end of a row is not compared). Stops at the first
// difference, so a changed picture costs little; an unchanged one costs one pass over both.
bool samePixels(const AVFrame& a, const AVFrame& b) {
    if (a.format != b.format || a.width != b.width || a.height != b.height || a.color_range != b.color_range ||
        a.colorspace != b.colorspace || a.hw_frames_ctx || b.hw_frames_ctx)
        return false;
    const auto* description = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(a.format));
    if (!description || (description->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL)))
        return false;
    const int planes = av_pix_fmt_count_planes(static_cast<AVPixelFormat>(a.format));
    for (int plane = 0; plane < planes; ++plane) {
        const int rowBytes = av_image_get_linesize(static_cast<AVPixelFormat>(a.format), a.width, plane);
        const bool chroma = plane == 1 || plane == 2;
        const int rows = chroma ? AV_CEIL_RSHIFT(a.height, description->log2_chroma_h) : a.height;
        if (rowBytes <= 0 || !a.data[plane] || !b.data[plane]) return false;
        if (a.data[plane] == b.data[plane] && a.linesize[plane] == b.linesize[plane]) continue;
        for (int y = 0; y < rows; ++y)
            if (std::memcmp(a.data[plane] + static_cast<ptrdiff_t>(y) * a.linesize[plane],
                            b.data[plane] + static_cast<ptrdiff_t>(y) * b.linesize[plane],
                            static_cast<std::size_t>(rowBytes)) != 0)
                return false;
    }
    return true;
}

}  // namespace

struct CFRFrameReader::Held {
    DecodedVideoFrame frame;      // a reference to the decoder's buffer
    std::optional<Image> image;   // converted on the first request that returns it
    uint64_t picture = 0;         // see pictureNumber
    MediaTime time() const { return frame.mediaTime(); }
};

void CFRFrameReader::hold(std::unique_ptr<Held> next) {
    if (m_held && m_held->frame.rotation() == next->frame.rotation() &&
        samePixels(m_held->frame.avFrame(), next->frame.avFrame())) {
        next->picture = m_held->picture;
        if (!next->image) next->image = std::move(m_held->image);
    } else {
        next->picture = ++m_pictures;
    }
    m_held = std::move(next);
}

CFRFrameReader::CFRFrameReader(std::unique_ptr<SequentialFrameReader> source) : m_source(std::move(source)) {}
CFRFrameReader::~CFRFrameReader() = default;

CFRFrameReader::Held* CFRFrameReader::advance(MediaTime time) {
    if (m_lastRequested && time - *m_lastRequested > kRestartJump) {
        m_held.reset();
        m_lookahead.reset();
        try {
            m_source->startReading(time);
        } catch (const MediaError&) {
            // The source is stopped; this request finds nothing, a later jump tries again.
        }
    }
    m_lastRequested = time;
    const MediaTime target = time + kTolerance;

    if (m_lookahead && target >= m_lookahead->time()) hold(std::move(m_lookahead));
    if (!m_lookahead) {
        while (auto next = m_source->nextDecodedFrame()) {
            auto read = std::make_unique<Held>(Held{std::move(*next), std::nullopt, 0});
            if (read->time() <= target) {
                hold(std::move(read));
            } else {
                m_lookahead = std::move(read);
                break;
            }
        }
    }
    return m_held.get();
}

std::optional<TimedImage> CFRFrameReader::frame(MediaTime time) {
    Held* held = advance(time);
    if (!held) return std::nullopt;
    if (!held->image) {
        try {
            held->image = m_source->convert(held->frame);
        } catch (const MediaError&) {
            return std::nullopt;
        }
    }
    m_returnedPicture = held->picture;
    return TimedImage{time, held->image->share()};
}

std::optional<DecodedVideoFrame> CFRFrameReader::decodedFrame(MediaTime time) {
    Held* held = advance(time);
    if (!held) return std::nullopt;
    m_returnedPicture = held->picture;
    return held->frame.share();
}

void CFRFrameReader::restart(MediaTime time) {
    m_held.reset();
    m_lookahead.reset();
    m_source->startReading(time);
}

void CFRFrameReader::stop() {
    m_held.reset();
    m_lookahead.reset();
    m_source->stopReading();
}

}  // namespace vorlane
