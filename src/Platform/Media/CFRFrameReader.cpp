#include "Platform/Media/CFRFrameReader.h"

#include "Platform/Media/VideoDecoder.h"

namespace vorlane {

struct CFRFrameReader::Held {
    DecodedVideoFrame frame;      // a reference to the decoder's buffer
    std::optional<Image> image;   // converted on the first request that returns it
    MediaTime time() const { return frame.mediaTime(); }
};

CFRFrameReader::CFRFrameReader(std::unique_ptr<SequentialFrameReader> source) : m_source(std::move(source)) {}
CFRFrameReader::~CFRFrameReader() = default;

std::optional<TimedImage> CFRFrameReader::frame(MediaTime time) {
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

    if (m_lookahead && target >= m_lookahead->time()) m_held = std::move(m_lookahead);
    if (!m_lookahead) {
        while (auto next = m_source->nextDecodedFrame()) {
            auto read = std::make_unique<Held>(Held{std::move(*next), std::nullopt});
            if (read->time() <= target) {
                m_held = std::move(read);
            } else {
                m_lookahead = std::move(read);
                break;
            }
        }
    }
    if (!m_held) return std::nullopt;
    if (!m_held->image) {
        try {
            m_held->image = m_source->convert(m_held->frame);
        } catch (const MediaError&) {
            return std::nullopt;
        }
    }
    return TimedImage{time, m_held->image->share()};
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
