#pragma once

#include "Core/MediaTime.h"
#include "Platform/Media/SequentialFrameReader.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace vorlane {

// Answers, for a rising sequence of times, which frame of a SequentialFrameReader is on screen at
// each: the latest frame at or before the time (sample and hold), so that a caller asking at a
// constant rate gets a constant-rate stream from a variable-rate recording. A frame is decoded
// once, and converted into an Image only when it is returned. A decoded frame whose pixels are
// exactly those of the frame held before it (a still screen recorded at a constant rate) is the same
// picture: it keeps that frame's conversion and its picture number.
//
// Times are measured with a nanosecond of tolerance, so a request at a frame's own time returns
// that frame. A request before the first frame returns nothing and keeps that frame for the
// first request that reaches it. A forward jump of more than one second restarts the source at
// the new time instead of decoding through the gap. Requests that go backward are not detected:
// callers that move back call restart() first.
//
// Owns its source. Not thread-safe: one thread at a time.
class CFRFrameReader {
public:
    static constexpr MediaTime kTolerance{1, MediaTime::kNanosecondTimescale};
    static constexpr MediaTime kRestartJump{1, 1};   // a forward jump beyond this restarts the source

    // The owner starts the source (startReading) before the first request.
    explicit CFRFrameReader(std::unique_ptr<SequentialFrameReader> source);
    ~CFRFrameReader();
    CFRFrameReader(const CFRFrameReader&) = delete;
    CFRFrameReader& operator=(const CFRFrameReader&) = delete;

    SequentialFrameReader& source() { return *m_source; }
    const SequentialFrameReader& source() const { return *m_source; }

    // The frame on screen at `time`, stamped with `time` itself (not the frame's own time); nullopt
    // before the first frame. A restart forced by a jump that fails leaves the source stopped, so
    // the request finds nothing (a later jump tries again).
    std::optional<TimedImage> frame(MediaTime time);
    // The same frame as decoded, shared with the reader and not converted (for a caller that takes
    // the decoder's pixels as they are); nullopt where frame() finds nothing. Counts pictures as
    // frame() does: the two may be mixed in one rising sequence of times.
    std::optional<DecodedVideoFrame> decodedFrame(MediaTime time);
    // Which picture the last frame() returned: equal numbers, equal pixels. The number grows
    // whenever another picture comes on screen, also after a restart, never otherwise; 0 before the
    // first picture.
    uint64_t pictureNumber() const { return m_returnedPicture; }
    // Drops the held and look-ahead frames and restarts the source at `time`, to the end of the file;
    // the last requested time stays. Throws what the source's startReading throws.
    void restart(MediaTime time);
    // Drops the held and look-ahead frames and stops the source; the last requested time stays.
    void stop();

private:
    struct Held;
    std::unique_ptr<SequentialFrameReader> m_source;
    std::unique_ptr<Held> m_held;        // at or before the last requested time
    std::unique_ptr<Held> m_lookahead;   // the first frame read after it
    std::optional<MediaTime> m_lastRequested;
    uint64_t m_pictures = 0;          // pictures numbered so far
    uint64_t m_returnedPicture = 0;   // of the last frame returned

    void hold(std::unique_ptr<Held> next);
    Held* advance(MediaTime time);   // the frame on screen at `time`, or null
};

}  // namespace vorlane
