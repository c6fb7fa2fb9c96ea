#include "Platform/Media/VideoFrameExtractor.h"

#include "Platform/Log.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/VideoDecoder.h"
#include "Platform/Media/VideoFrameConverter.h"

#include <cmath>

namespace vorlane {

namespace {
constexpr double kDefaultFrameRate = 60;
}

struct VideoFrameExtractor::State {
    std::filesystem::path file;
    std::unique_ptr<VideoDecoder> decoder;
    VideoFrameConverter converter;
    ImagePool pool{4};
    ImageSize videoSize;
    double frameRate = kDefaultFrameRate;
    MediaTime duration;
};

VideoFrameExtractor::VideoFrameExtractor(const std::filesystem::path& file) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.file = file;
    s.decoder = std::make_unique<VideoDecoder>(file, 0, VideoDecoder::Seeking::frequent);
    const VideoTrackInfo& track = s.decoder->track();
    s.videoSize = {static_cast<int>(std::lround(track.displaySize.width)),
                   static_cast<int>(std::lround(track.displaySize.height))};
    if (s.videoSize.isEmpty()) {
        throw MediaError(MediaError::Reason::noVideoTrack, "the video track of " + file.string() + " has no size");
    }
    s.frameRate = track.nominalFrameRate > 0 ? track.nominalFrameRate : kDefaultFrameRate;
    s.duration = MediaTime::fromSeconds(s.decoder->fileDuration().value_or(track.endTime().value_or(0)));
    Log::exporting().debug("VideoFrameExtractor: videoSize=%ldx%ld, frameRate=%f, rotation=%ld", long{s.videoSize.width},
                           long{s.videoSize.height}, s.frameRate, static_cast<long>(track.rotation) * 90);
}

VideoFrameExtractor::~VideoFrameExtractor() = default;

ImageSize VideoFrameExtractor::videoSize() const { return m_state->videoSize; }
double VideoFrameExtractor::frameRate() const { return m_state->frameRate; }
MediaTime VideoFrameExtractor::duration() const { return m_state->duration; }

void VideoFrameExtractor::cancelAllExtractions() { m_cancelGeneration.fetch_add(1, std::memory_order_acq_rel); }

Image VideoFrameExtractor::extractFrame(MediaTime time) { return extractFrame(time, {}); }

Image VideoFrameExtractor::extractFrame(MediaTime time, const NearbyFrame& nearby) {
    const uint64_t generation = m_cancelGeneration.load(std::memory_order_acquire);
    const auto cancelled = [&] { return m_cancelGeneration.load(std::memory_order_acquire) != generation; };
    const auto fail = [&](const std::string& why) {
        return MediaError(MediaError::Reason::frameExtractionFailed,
                          "no frame of " + m_state->file.string() + " at " + std::to_string(time.seconds()) + " s: " + why);
    };
    if (time.timescale <= 0) throw fail("no time");

    std::lock_guard lock(m_decoding);
    if (cancelled()) throw fail("cancelled");
    State& s = *m_state;
    // A cancel stops the decoding under way between two frames, not only before the next call.
    s.decoder->setInterruptCheck(cancelled);
    std::optional<DecodedVideoFrame> frame;
    try {
        VideoDecoder::LandingFrame landed;
        if (nearby) {
            landed = [&](const DecodedVideoFrame& keyFrame) {
                if (!cancelled()) nearby(s.converter.convert(keyFrame, s.videoSize), keyFrame.mediaTime());
            };
        }
        frame = s.decoder->frameAt(time.seconds(), landed);
        // A time just past the last frame's end lies within the tolerance of it; so does any time up
        // to the end of a file whose sound runs on after its picture (the last picture stays).
        if (!frame) frame = s.decoder->frameAt((time - kTolerance).seconds());
        if (!frame && time <= s.duration + kTolerance) frame = s.decoder->lastDecodedFrame();
    } catch (const MediaError&) {
        s.decoder->setInterruptCheck(nullptr);
        if (cancelled()) throw fail("cancelled");
        throw;
    }
    s.decoder->setInterruptCheck(nullptr);
    if (cancelled()) throw fail("cancelled");
    if (!frame) throw fail("past the end");
    return s.converter.convert(*frame, s.videoSize, &s.pool);
}

}  // namespace vorlane
