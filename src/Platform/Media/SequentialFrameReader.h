#pragma once

#include "Core/MediaTime.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Media/MediaError.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace vorlane {

class DecodedVideoFrame;

// One picture of a video with the time it is shown from. The Image may be shared with a reader
// that holds it for its next request: read it, never write into it.
struct TimedImage {
    MediaTime time;
    Image image;
};

// Decodes the first video track of a file forward from a start time and hands out its frames
// upright (the track's display matrix applied to size and pixels), as opaque RGBA Images from a
// pool, with their presentation times. Decoding uses frame and slice threads (one per core).
// Random access is the VideoFrameExtractor's job; CFRFrameReader turns the frames into a
// constant-rate stream.
//
// Not thread-safe: one thread at a time, which may change between calls.
class SequentialFrameReader {
public:
    struct Options {
        int decoderThreads = 0;   // 0: one per core
        int converterThreads = 0;   // swscale slice threads; 0: one per core
        std::size_t pooledImages = 8;   // idle pictures kept for reuse
    };

    // Opens `file` and reads its facts; does not start reading. Throws MediaError (cannotOpen,
    // notAMovie, noVideoTrack, unsupportedCodec).
    explicit SequentialFrameReader(const std::filesystem::path& file) : SequentialFrameReader(file, Options{}) {}
    SequentialFrameReader(const std::filesystem::path& file, Options options);
    ~SequentialFrameReader();
    SequentialFrameReader(const SequentialFrameReader&) = delete;
    SequentialFrameReader& operator=(const SequentialFrameReader&) = delete;

    ImageSize videoSize() const;   // the upright picture, pixels
    // The track's nominal rate, frames per second; 60 when the file declares none (or 0).
    double frameRate() const;
    MediaTime duration() const;    // of the file, from its start
    // The start of the current pass after startReading, then the time of the last frame handed out.
    MediaTime currentTime() const;

    // (Re)starts a pass over [from, to): the first frame is the one on screen at `from` (the first
    // frame of the file for earlier times), the last one starts before `to` (the end of the file
    // when absent). A failed start leaves the reader stopped and throws MediaError(readStartFailed).
    void startReading(MediaTime from, std::optional<MediaTime> to = std::nullopt);
    // The next frame of the pass, converted; nullopt without a pass, at its end, or once a read or
    // decoding error ended it (see readerError).
    std::optional<TimedImage> nextFrame();
    // Ends the pass; harmless without one.
    void stopReading();
    // What ended the current pass early (a damaged or cut-off file); nullopt without a pass, while
    // none occurred, and after the next start or stop.
    const std::optional<MediaError>& readerError() const;

    // For the readers of this folder: the next frame of the pass without converting it, and its
    // conversion when wanted (from the reader's pool).
    std::optional<DecodedVideoFrame> nextDecodedFrame();
    Image convert(const DecodedVideoFrame& frame);
    static MediaTime timeOf(const DecodedVideoFrame& frame);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
