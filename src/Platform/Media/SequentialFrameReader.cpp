#include "Platform/Media/SequentialFrameReader.h"

#include "Platform/Media/VideoDecoder.h"
#include "Platform/Media/VideoFrameConverter.h"

#include <cmath>
#include <deque>

namespace vorlane {

namespace {

// A file that declares no rate (or 0) is read as a screen recording: 60 frames a second.
constexpr double kDefaultFrameRate = 60;

enum class PassState { stopped, reading, finished };

}  // namespace

struct SequentialFrameReader::State {
    std::filesystem::path file;
    std::unique_ptr<VideoDecoder> decoder;
    VideoFrameConverter converter;
    ImagePool pool;
    ImageSize videoSize;
    double frameRate = kDefaultFrameRate;
    MediaTime duration;
    MediaTime currentTime;

    PassState pass = PassState::stopped;
    MediaTime end;                             // frames starting here or later are not handed out
    std::deque<DecodedVideoFrame> queued;      // decoded while starting the pass, not yet handed out
    std::optional<MediaError> error;

    State(const std::filesystem::path& path, const Options& options)
        : file(path), converter(options.converterThreads), pool(options.pooledImages) {}
};

SequentialFrameReader::SequentialFrameReader(const std::filesystem::path& file, Options options)
    : m_state(std::make_unique<State>(file, options)) {
    State& s = *m_state;
    s.decoder = std::make_unique<VideoDecoder>(file, options.decoderThreads);
    const VideoTrackInfo& track = s.decoder->track();
    s.videoSize = {static_cast<int>(std::lround(track.displaySize.width)),
                   static_cast<int>(std::lround(track.displaySize.height))};
    if (s.videoSize.isEmpty()) {
        throw MediaError(MediaError::Reason::noVideoTrack, "the video track of " + file.string() + " has no size");
    }
    s.frameRate = track.nominalFrameRate > 0 ? track.nominalFrameRate : kDefaultFrameRate;
    const std::optional<double> seconds = s.decoder->fileDuration();
    const std::optional<double> trackEnd = track.endTime();
    s.duration = MediaTime::fromSeconds(seconds.value_or(trackEnd.value_or(0)));
}

SequentialFrameReader::~SequentialFrameReader() = default;

ImageSize SequentialFrameReader::videoSize() const { return m_state->videoSize; }
double SequentialFrameReader::frameRate() const { return m_state->frameRate; }
MediaTime SequentialFrameReader::duration() const { return m_state->duration; }
MediaTime SequentialFrameReader::currentTime() const { return m_state->currentTime; }
const std::optional<MediaError>& SequentialFrameReader::readerError() const { return m_state->error; }

MediaTime SequentialFrameReader::timeOf(const DecodedVideoFrame& frame) { return frame.mediaTime(); }

void SequentialFrameReader::startReading(MediaTime from, std::optional<MediaTime> to) {
    State& s = *m_state;
    stopReading();
    s.end = to.value_or(s.duration);
    s.currentTime = from;
    if (from < s.end) {
        try {
            // Seeks to the key frame before `from` and decodes up to it. The decoder's rule counts a
            // frame starting a hair after a time as on screen there; this pass starts with the last
            // frame that starts at or before `from` exactly, so the frames are compared here.
            auto frame = s.decoder->frameAt(from.seconds() - 2 * kFrameBoundarySlackSeconds);
            while (frame && frame->mediaTime() <= from) {
                s.queued.clear();
                s.queued.push_back(std::move(*frame));
                frame = s.decoder->nextFrame();
            }
            if (frame) s.queued.push_back(std::move(*frame));
        } catch (const std::exception& cause) {
            s.queued.clear();
            throw MediaError::readStartFailed(&cause);
        }
    }
    // An empty range, or a start past the last frame: the pass is over before it begins.
    s.pass = s.queued.empty() ? PassState::finished : PassState::reading;
}

std::optional<DecodedVideoFrame> SequentialFrameReader::nextDecodedFrame() {
    State& s = *m_state;
    if (s.pass != PassState::reading) return std::nullopt;
    std::optional<DecodedVideoFrame> frame;
    if (!s.queued.empty()) {
        frame = std::move(s.queued.front());
        s.queued.pop_front();
    } else {
        try {
            frame = s.decoder->nextFrame();
        } catch (const MediaError& error) {
            s.error = error;   // the pass ends; the error stays readable until the next start or stop
        }
        if (!frame && !s.error) {
            if (auto failure = s.decoder->readFailure()) {
                s.error = MediaError(MediaError::Reason::decodeFailed,
                                     "reading " + s.file.string() + " stopped early: " + *failure);
            }
        }
    }
    if (!frame || !(frame->mediaTime() < s.end)) {
        s.pass = PassState::finished;
        return std::nullopt;
    }
    s.currentTime = frame->mediaTime();
    return frame;
}

std::optional<TimedImage> SequentialFrameReader::nextFrame() {
    std::optional<DecodedVideoFrame> frame = nextDecodedFrame();
    if (!frame) return std::nullopt;
    try {
        return TimedImage{frame->mediaTime(), convert(*frame)};
    } catch (const MediaError& error) {
        m_state->error = error;
        m_state->pass = PassState::finished;
        return std::nullopt;
    }
}

Image SequentialFrameReader::convert(const DecodedVideoFrame& frame) {
    return m_state->converter.convert(frame, m_state->videoSize, &m_state->pool);
}

void SequentialFrameReader::stopReading() {
    State& s = *m_state;
    s.pass = PassState::stopped;
    s.queued.clear();
    s.error.reset();
}

}  // namespace vorlane
