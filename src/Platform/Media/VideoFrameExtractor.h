#pragma once

#include "Core/MediaTime.h"
#include "Platform/Imaging/Image.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

namespace vorlane {

// Opens one video file, reports its facts and renders single frames at any time: the random-access
// counterpart of SequentialFrameReader, for scrubbing and for learning a source's size and rate.
// A frame is the one on screen at the time asked (within kTolerance before or after it), upright,
// at the full upright size, from a pool. Pictures are not cached: every call converts a decoded
// frame, which the decoder keeps for a while when going back within the run of frames it decoded
// last (VideoDecoder::Seeking::frequent), and otherwise decodes, reading on from
// where a decoder stands when the time lies ahead of it in the same run of frames (each decoder stays
// parked where its last extraction left it; kParkedDecoders of them), seeking with the one used
// longest ago otherwise. The decoders are set up for frequent seeks: one does not wait for the frames
// its threads began past the last target (VideoDecoder::Seeking::frequent), and only the frame asked
// for is converted. A request a little before the last one (a drag back) has the decoder decode every
// frame of the half second before it and keep them, so that the next steps back are served from them.
// The pictures of the last key frames seeks landed on are kept, to be handed out
// at once as the nearby picture when a seek lands on one of them again; with keepKeyFramePictures,
// small pictures of all key frames (KeyFramePictures) give a nearby picture for any time before
// the decoder has even seeked.
//
// Thread-safe: extractions from several threads take turns.
class VideoFrameExtractor {
public:
    static constexpr MediaTime kTolerance{1, 600};

    // Throws MediaError (cannotOpen, notAMovie, noVideoTrack, unsupportedCodec).
    explicit VideoFrameExtractor(const std::filesystem::path& file);
    ~VideoFrameExtractor();
    VideoFrameExtractor(const VideoFrameExtractor&) = delete;
    VideoFrameExtractor& operator=(const VideoFrameExtractor&) = delete;

    ImageSize videoSize() const;   // upright, pixels
    double frameRate() const;      // nominal; 60 when the file declares none
    MediaTime duration() const;

    // A new picture for every call. Throws MediaError(frameExtractionFailed) for a time with no
    // frame (not finite, or past the end) and for a call that cancelAllExtractions overtook;
    // MediaError(decodeFailed, conversionFailed) when the file fails.
    Image extractFrame(MediaTime time);
    // The same; when the decoder has to seek and decode on from a key frame to reach the time,
    // `nearby` first gets that key frame's picture (and its time), converted at once, to be shown
    // while the exact frame is decoded. Called on the calling thread, before this returns.
    using NearbyFrame = std::function<void(Image picture, MediaTime shown)>;
    Image extractFrame(MediaTime time, const NearbyFrame& nearby);
    // Makes every extraction begun before this call end by throwing frameExtractionFailed, at the
    // latest once its decoding step is done; later calls are not affected. Thread-safe, never blocks.
    void cancelAllExtractions();

    // Starts decoding small pictures of the key frames in the background (once; later calls do
    // nothing): from then on an extraction that has to seek hands `nearby` the nearest one before
    // the time asked at once, enlarged to the video's size. Bounded in memory (KeyFramePictures).
    void keepKeyFramePictures();
    // Whether those pictures are all decoded (false before keepKeyFramePictures).
    bool keyFramePicturesFinished() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::atomic<uint64_t> m_cancelGeneration{0};
    mutable std::mutex m_decoding;   // one extraction at a time on the decoder
};

}  // namespace vorlane
