#pragma once

// The preview's forward reader during playback: the recording's frames are decoded and converted on
// a thread of its own, a few frames ahead of the playback clock, so that the render queue only
// composes them and decoding the next frames overlaps with composing this one. It answers like
// CFRFrameReader: for a rising sequence of times, the latest frame at or before each (sample and
// hold, with a nanosecond of tolerance), stamped with the time asked; a forward jump of more than a
// second restarts the reading at the new time; callers that move back call restart() first.
//
// frame(), isRead(), restart() and stop() are for one thread at a time (the render queue).

#include "Core/MediaTime.h"
#include "Platform/Media/SequentialFrameReader.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <thread>

namespace vorlane {

class PlaybackReadAhead {
public:
    static constexpr std::size_t kDefaultDepth = 8;   // frames read ahead of the last one asked for

    // `reader` is started (startReading) by the owner, or stopped: nothing is shown until restart().
    explicit PlaybackReadAhead(std::unique_ptr<SequentialFrameReader> reader, std::size_t depth = kDefaultDepth);
    ~PlaybackReadAhead();
    PlaybackReadAhead(const PlaybackReadAhead&) = delete;
    PlaybackReadAhead& operator=(const PlaybackReadAhead&) = delete;

    // The frame on screen at `time`; nullopt before the first frame, after a stop, or when the
    // reading failed. Waits for the reading thread when that frame is not read yet.
    std::optional<TimedImage> frame(MediaTime time);
    // Whether frame(time) would answer at once, without waiting for the reading thread.
    bool isRead(MediaTime time) const;
    // Drops what was read and reads on from `time` (in the background: a start that fails shows as
    // no frames until the next restart).
    void restart(MediaTime time);
    // Drops what was read and stops reading.
    void stop();

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

}  // namespace vorlane
