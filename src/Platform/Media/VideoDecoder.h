#pragma once

#include "Core/MediaTime.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Media/FFmpegHandles.h"
#include "Platform/Media/MediaProbe.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

// One decoded picture of a video track, holding a reference to the decoder's buffer (no copy).
// Turn it into an Image with VideoFrameConverter. May be handed to another thread.
class DecodedVideoFrame {
public:
    DecodedVideoFrame(AvFramePtr frame, MediaTime time, QuarterTurn rotation);
    DecodedVideoFrame(DecodedVideoFrame&&) noexcept;
    DecodedVideoFrame& operator=(DecodedVideoFrame&&) noexcept;
    ~DecodedVideoFrame();

    // Presentation time from the start of the file, in the stream's own ticks.
    MediaTime mediaTime() const { return m_time; }
    double time() const { return m_time.seconds(); }
    QuarterTurn rotation() const { return m_rotation; }
    ImageSize storedSize() const;             // pixels as coded
    ImageSize displaySize() const;            // pixels once turned upright
    const AVFrame& avFrame() const { return *m_frame; }   // for Platform code
    // Another reference to the same decoded buffers, not a copy: read it, never write into it.
    DecodedVideoFrame share() const;

private:
    AvFramePtr m_frame;
    MediaTime m_time;
    QuarterTurn m_rotation = QuarterTurn::none;
};

// Decodes the first video track of a file in presentation order, and seeks to the exact frame on
// screen at a time. Decoding uses FFmpeg's own threads (one per core). Not thread-safe: one thread
// at a time, which may change between calls.
class VideoDecoder {
public:
    // How the decoder is used. `frequent`: random access, where most requests seek; a seek then
    // leaves the frames the decoding threads had begun past the last target to a second decoder
    // instance that finishes and drops them in the background, instead of waiting for them (the
    // price: that instance's frame buffers too); and the frames decoded in the run of frames the
    // last seeks landed in are kept (within 24 MB of pixels, those nearest the last target), so
    // that a request back within that run whose frame was decoded is served without seeking.
    enum class Seeking { occasional, frequent };

    // Opens `file`. `threadCount` 0 lets FFmpeg use one thread per core; callers that run several
    // decoders at once share the cores out. Throws MediaError (cannotOpen, notAMovie,
    // noVideoTrack, unsupportedCodec).
    explicit VideoDecoder(const std::filesystem::path& file, int threadCount = 0,
                          Seeking seeking = Seeking::occasional);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // The header facts of the track being decoded (its shortest frame duration is not measured).
    const VideoTrackInfo& track() const;
    // The file's duration, seconds, when it declares one.
    std::optional<double> fileDuration() const;
    // Times of the key frames the file's index lists, seconds, increasing; empty without an index.
    std::vector<double> keyFrameTimes() const;

    // FFmpeg's words for the last read or decoding error that ended the video early or cost a
    // frame (a cut-off or damaged file), as opposed to the end of the file; nullopt while none
    // occurred since the last seek.
    std::optional<std::string> readFailure() const;

    // The frame after the last one delivered, or nullopt after the last frame. Throws MediaError.
    std::optional<DecodedVideoFrame> nextFrame();

    // The frame on screen at `seconds`: the last frame whose time is not after it (the first frame
    // for earlier times). nullopt when `seconds` lies past the end of the last frame. Reads on
    // from the current position when the target is ahead within the same run of frames, and seeks
    // (to the key frame before the target, then decodes up to it) otherwise; asking for the same
    // frame again costs nothing. Throws MediaError.
    // `landed`, when given, sees the first frame of the run a seek landed on (the key frame before
    // the target) as soon as it is decoded, when it ends before the target: a nearby picture
    // to show while the decoder goes on to the target. It is not called when no seek was needed.
    using LandingFrame = std::function<void(const DecodedVideoFrame&)>;
    // What a seek's decoding does once every frame that can be on screen at the target is handed to
    // the decoder. `readOn`: goes on feeding it the frames after (its threads begin them), so that a
    // later request ahead reads on from there. `stop`: ends the input there, so that the decoder
    // finishes the frames it has at once instead of filling its threads with frames past the target
    // first (references decoded before the target that only frames after it need are not sent
    // either, and the frame at the target is handed over without waiting for the one after it);
    // the next request other than the same frame then seeks (nextFrame reads on after a seek
    // of its own). For random access, where the next request is rarely just ahead.
    enum class AfterTarget { readOn, stop };
    // `keepBackSeconds` (Seeking::frequent, when the frame has to be decoded): every frame that shows
    // within that span before the target is decoded on the way (none skipped) and kept with the run
    // (within 96 MB of pixels, those nearest the target), so that a drag back through the span is
    // served from them without seeking. For a request a little before the last one.
    std::optional<DecodedVideoFrame> frameAt(double seconds, const LandingFrame& landed = {},
                                             AfterTarget afterSeek = AfterTarget::readOn, double keepBackSeconds = 0);

    // The first frame of the run of frames a seek to `seconds` lands on (the key frame before it),
    // without decoding on to the time; it is then the frame nextFrame gives. Always seeks. Throws
    // MediaError.
    std::optional<DecodedVideoFrame> firstFrameOfRun(double seconds);

    // Whether frameAt(seconds) would be served from where the decoder stands (the frame on screen
    // now, or decoding on to it) rather than by a seek.
    bool readsOnTo(double seconds);

    // The frame nextFrame or frameAt stopped at: after frameAt past the end, the last frame.
    std::optional<DecodedVideoFrame> lastDecodedFrame() const;

    // Asked before each decoding step; when it answers true, the call under way throws
    // MediaError(decodeFailed) and the decoder stays usable from where it stopped. Called on the
    // decoding thread.
    void setInterruptCheck(std::function<bool()> interrupted);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
