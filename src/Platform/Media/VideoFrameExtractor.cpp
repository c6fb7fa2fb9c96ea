#include "Platform/Media/VideoFrameExtractor.h"

#include "Platform/Imaging/ImageOps.h"
#include "Platform/Log.h"
#include "Platform/Media/KeyFramePictures.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/VideoDecoder.h"
#include "Platform/Media/VideoFrameConverter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace vorlane {

namespace {
constexpr double kDefaultFrameRate = 60;
// Decoders kept where their last extractions left them: a scrub back and forth between a few places
// would read on from one of them instead of seeking and decoding the run from its key frame again.
// One: on random scrubs (the preview benchmark) three cost a third more processor time a scrub and a
// slower exact frame, each seek falling on a decoder idle the longest.
constexpr std::size_t kParkedDecoders = 1;
// Key frames' pictures kept, to show at once when a seek lands on one of them again.
constexpr std::size_t kCachedKeyFrames = 8;
// A parked decoder this far behind the time asked shows where it stands while it reads on.
constexpr double kReadOnStandInSeconds = 0.25;
// Requests at most this far ahead of the last one are taken for a drag forward, which reads on
// from where the decoder stands; any other request is a jump, after which the decoder stops at the
// frame asked for (VideoDecoder::AfterTarget::stop).
constexpr double kDragStepSeconds = 1.0;
// A request before the last one by at most kDragStepSeconds is taken for a drag back: the frames
// this far before it are all decoded and kept, for the next steps back to be served from them.
constexpr double kDragBackKeptSeconds = 0.5;
}

struct VideoFrameExtractor::State {
    struct Parked {
        std::unique_ptr<VideoDecoder> decoder;
        uint64_t lastUse = 0;
    };
    struct KeyFramePicture {
        double keyFrame = 0;   // the index's time of the key frame a seek lands on
        Image picture;         // the first frame decoded after landing there
        MediaTime shown;
        uint64_t lastUse = 0;
    };
    std::filesystem::path file;
    std::vector<Parked> decoders;   // the first opened with the extractor, the others when wanted
    uint64_t uses = 0;
    std::vector<double> keyFrameTimes;   // from the file's index; empty without one
    std::optional<double> lastAsked;     // the time of the last extraction, seconds
    std::vector<KeyFramePicture> keyFrames;
    VideoFrameConverter converter;
    std::unique_ptr<KeyFramePictures> smallPictures;   // with keepKeyFramePictures
    VideoFrameConverter enlarger{1};   // the small pictures to RGBA (a scaler of its own)
    ImagePool pool{4};
    ImageSize videoSize;
    double frameRate = kDefaultFrameRate;
    MediaTime duration;

    // The decoder to extract `seconds` with: one that reads on to it from where it stands, else a new
    // one while fewer than kParkedDecoders are open (`opened` is then set), else the one used longest
    // ago (it seeks).
    VideoDecoder& decoderFor(double seconds, bool& opened) {
        opened = false;
        Parked* chosen = nullptr;
        for (Parked& parked : decoders)
            if (parked.decoder->readsOnTo(seconds)) {
                chosen = &parked;
                break;
            }
        if (!chosen && decoders.size() < kParkedDecoders) {
            decoders.push_back({std::make_unique<VideoDecoder>(file, 0, VideoDecoder::Seeking::frequent), 0});
            chosen = &decoders.back();
            opened = true;
        }
        if (!chosen)
            chosen = &*std::min_element(decoders.begin(), decoders.end(),
                                        [](const Parked& a, const Parked& b) { return a.lastUse < b.lastUse; });
        chosen->lastUse = ++uses;
        return *chosen->decoder;
    }

    // The key frame a seek to `seconds` lands on, when the index lists one that ends before that time.
    std::optional<double> keyFrameBefore(double seconds) const {
        const auto after = std::upper_bound(keyFrameTimes.begin(), keyFrameTimes.end(), seconds);
        if (after == keyFrameTimes.begin()) return std::nullopt;
        const double keyFrame = *(after - 1);
        if (keyFrame + 1 / frameRate > seconds + 1e-9) return std::nullopt;
        return keyFrame;
    }

    // The kept picture of that key frame.
    const KeyFramePicture* keptKeyFrameFor(double seconds) {
        const std::optional<double> keyFrame = keyFrameBefore(seconds);
        if (!keyFrame) return nullptr;
        const double halfFrame = 0.5 / frameRate;
        for (KeyFramePicture& kept : keyFrames)
            if (std::fabs(kept.keyFrame - *keyFrame) < halfFrame) {
                kept.lastUse = ++uses;
                return &kept;
            }
        return nullptr;
    }

    // A small picture at the video's size: turned to RGBA at its own size, then enlarged (much
    // cheaper than swscale's enlarging conversion).
    Image enlarged(const DecodedVideoFrame& small) {
        Image picture = enlarger.convert(small);
        if (picture.size() == videoSize) return picture;
        Image full = pool.acquire(videoSize);
        imaging::resize(picture, full);
        return full;
    }

    // The nearest small key-frame picture not after `seconds`, after `notBefore` when given. Also
    // for a time the key frame itself shows: with frame threads even that frame takes a while
    // after a seek.
    std::optional<DecodedVideoFrame> smallPictureBefore(double seconds, std::optional<double> notBefore = {}) const {
        if (!smallPictures) return std::nullopt;
        std::optional<DecodedVideoFrame> picture = smallPictures->before(seconds + 1e-9);
        if (picture && notBefore && picture->time() <= *notBefore) return std::nullopt;
        return picture;
    }

    void keepKeyFrame(double seconds, const Image& picture, MediaTime shown) {
        const std::optional<double> keyFrame = keyFrameBefore(seconds);
        if (!keyFrame) return;
        if (keyFrames.size() >= kCachedKeyFrames) {
            auto oldest = std::min_element(keyFrames.begin(), keyFrames.end(),
                                           [](const KeyFramePicture& a, const KeyFramePicture& b) { return a.lastUse < b.lastUse; });
            keyFrames.erase(oldest);
        }
        keyFrames.push_back({*keyFrame, picture.share(), shown, ++uses});
    }
};

VideoFrameExtractor::VideoFrameExtractor(const std::filesystem::path& file) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.file = file;
    s.decoders.push_back({std::make_unique<VideoDecoder>(file, 0, VideoDecoder::Seeking::frequent), 0});
    VideoDecoder& decoder = *s.decoders.front().decoder;
    s.keyFrameTimes = decoder.keyFrameTimes();
    const VideoTrackInfo& track = decoder.track();
    s.videoSize = {static_cast<int>(std::lround(track.displaySize.width)),
                   static_cast<int>(std::lround(track.displaySize.height))};
    if (s.videoSize.isEmpty()) {
        throw MediaError(MediaError::Reason::noVideoTrack, "the video track of " + file.string() + " has no size");
    }
    s.frameRate = track.nominalFrameRate > 0 ? track.nominalFrameRate : kDefaultFrameRate;
    s.duration = MediaTime::fromSeconds(decoder.fileDuration().value_or(track.endTime().value_or(0)));
    Log::exporting().debug("VideoFrameExtractor: videoSize=%ldx%ld, frameRate=%f, rotation=%ld", long{s.videoSize.width},
                           long{s.videoSize.height}, s.frameRate, static_cast<long>(track.rotation) * 90);
}

VideoFrameExtractor::~VideoFrameExtractor() = default;

ImageSize VideoFrameExtractor::videoSize() const { return m_state->videoSize; }
double VideoFrameExtractor::frameRate() const { return m_state->frameRate; }
MediaTime VideoFrameExtractor::duration() const { return m_state->duration; }

void VideoFrameExtractor::keepKeyFramePictures() {
    std::lock_guard lock(m_decoding);
    State& s = *m_state;
    if (!s.smallPictures && !s.keyFrameTimes.empty())
        s.smallPictures = std::make_unique<KeyFramePictures>(s.file, s.keyFrameTimes);
}

bool VideoFrameExtractor::keyFramePicturesFinished() const {
    std::lock_guard lock(m_decoding);
    return m_state->smallPictures && m_state->smallPictures->finished();
}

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
    bool opened = false;
    VideoDecoder& decoder = s.decoderFor(time.seconds(), opened);
    // A cancel stops the decoding under way between two frames, not only before the next call.
    decoder.setInterruptCheck(cancelled);
    std::optional<DecodedVideoFrame> frame;
    try {
        VideoDecoder::LandingFrame landed;
        // A decoder opened now decodes from the start of the file, as a seek there would.
        const bool readsOn = !opened && decoder.readsOnTo(time.seconds());
        if (nearby && !readsOn) {
            landed = [&](const DecodedVideoFrame& keyFrame) {
                if (cancelled()) return;
                Image picture = s.converter.convert(keyFrame, s.videoSize);
                s.keepKeyFrame(time.seconds(), picture, keyFrame.mediaTime());
                nearby(std::move(picture), keyFrame.mediaTime());
            };
            if (const State::KeyFramePicture* kept = s.keptKeyFrameFor(time.seconds())) {
                // Seen before: shown before the decoder has even landed.
                nearby(kept->picture.share(), kept->shown);
                landed = nullptr;
            } else if (std::optional<DecodedVideoFrame> small = s.smallPictureBefore(time.seconds())) {
                // Decoded in the background after the file opened: shown before the seek. A long
                // take keeps only every n-th key frame's: the one the seek lands on then follows.
                nearby(s.enlarged(*small), small->mediaTime());
                const std::optional<double> keyFrame = s.keyFrameBefore(time.seconds());
                if (!keyFrame || small->time() + 0.5 / s.frameRate >= *keyFrame) landed = nullptr;
            } else if (opened) {
                // The key frame first, shown, then on to the time asked.
                if (const std::optional<double> keyFrame = s.keyFrameBefore(time.seconds()))
                    if (const std::optional<DecodedVideoFrame> first = decoder.frameAt(*keyFrame)) landed(*first);
                landed = nullptr;
            }
        } else if (nearby) {
            // Reading on from a parked decoder far behind: its own frame until the one asked for, or
            // a small key-frame picture nearer to the time.
            // (A decoder that has shown nothing yet, as for the first picture of a take, shows none.)
            const std::optional<DecodedVideoFrame> standing = decoder.lastDecodedFrame();
            if (standing && standing->time() + kReadOnStandInSeconds < time.seconds()) {
                if (std::optional<DecodedVideoFrame> small = s.smallPictureBefore(time.seconds(), standing->time()))
                    nearby(s.enlarged(*small), small->mediaTime());
                else
                    nearby(s.converter.convert(*standing, s.videoSize), standing->mediaTime());
            }
        }
        // A jump's seek decodes up to the frame asked for and stops there: the decoder's threads
        // would otherwise take frames past it first, which only a drag forward reads on into.
        const bool jump = !s.lastAsked || time.seconds() < *s.lastAsked || time.seconds() - *s.lastAsked > kDragStepSeconds;
        const bool dragBack = s.lastAsked && time.seconds() < *s.lastAsked && *s.lastAsked - time.seconds() <= kDragStepSeconds;
        s.lastAsked = time.seconds();
        frame = decoder.frameAt(time.seconds(), landed,
                                jump ? VideoDecoder::AfterTarget::stop : VideoDecoder::AfterTarget::readOn,
                                dragBack ? kDragBackKeptSeconds : 0);
        // A time just past the last frame's end lies within the tolerance of it; so does any time up
        // to the end of a file whose sound runs on after its picture (the last picture stays).
        if (!frame) frame = decoder.frameAt((time - kTolerance).seconds());
        if (!frame && time <= s.duration + kTolerance) frame = decoder.lastDecodedFrame();
    } catch (const MediaError&) {
        decoder.setInterruptCheck(nullptr);
        if (cancelled()) throw fail("cancelled");
        throw;
    }
    decoder.setInterruptCheck(nullptr);
    if (cancelled()) throw fail("cancelled");
    if (!frame) throw fail("past the end");
    return s.converter.convert(*frame, s.videoSize, &s.pool);
}

}  // namespace vorlane
