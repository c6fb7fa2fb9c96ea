#pragma once

#include "Core/HostTime.h"
#include "Platform/Capture/CapturedFrame.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace vorlane {

// Where the pointer is in a stream's picture, from the stream's cursor metadata.
struct StreamCursorSample {
    bool visible = false;
    int x = 0;   // stream pixels, top-left origin: the hotspot's place
    int y = 0;
    int streamWidth = 0;   // the picture the position is in, stream pixels
    int streamHeight = 0;
    // A new cursor image, when the stream sends one: premultiplied BGRA, `hotspot` inside it.
    int imageWidth = 0;
    int imageHeight = 0;
    int hotspotX = 0;
    int hotspotY = 0;
    std::vector<uint8_t> imageBGRA;
    HostTime hostTime;
};

// Reads one PipeWire video stream (a node of the screen-cast portal) on PipeWire's own thread:
// shared-memory buffers in a BGRA-like format are copied once into pooled BGRA buffers, stamped on
// the host clock when they arrive, and handed on. A buffer whose picture did not change (the same
// pixels as the last frame, or no picture at all, as when only the cursor moved) gives no frame.
class PipeWireScreenStream {
public:
    using FrameHandler = std::function<void(const CapturedFrame&)>;
    using CursorHandler = std::function<void(const StreamCursorSample&)>;
    // The stream ended by itself (the desktop stopped sharing, PipeWire went away).
    using StopHandler = std::function<void(std::exception_ptr)>;

    struct Options {
        int frameRate = 60;       // the most frames a second asked of the source
        int bufferCount = 8;      // frames that may be out of the reader at once
        bool wantsCursorMetadata = false;
        std::chrono::milliseconds formatTimeout = std::chrono::seconds(10);
        // How long open() then waits for the first picture (no error when none came).
        std::chrono::milliseconds firstFrameTimeout = std::chrono::seconds(3);
    };

    PipeWireScreenStream();
    ~PipeWireScreenStream();
    PipeWireScreenStream(const PipeWireScreenStream&) = delete;
    PipeWireScreenStream& operator=(const PipeWireScreenStream&) = delete;

    // Connects to the PipeWire remote `fd` (taken over, closed by the reader) and the node `nodeId`,
    // and waits until the stream's format is agreed and its first picture came. Frames that arrive before start() are not
    // handed on; the latest of them is kept and handed on first by start(). Throws
    // WaylandCaptureError (streamFailed, timedOut).
    void open(int fd, uint32_t nodeId, const Options& options);
    int width() const;
    int height() const;

    // Starts handing frames and cursor samples to the handlers, on PipeWire's thread.
    void start(FrameHandler onFrame, CursorHandler onCursor, StopHandler onStop);
    // Returns once no handler runs any more. Idempotent; never throws.
    void stop();

    struct Statistics {
        int64_t buffers = 0;               // buffers that came from the stream
        int64_t idleBuffers = 0;           // ...whose picture had not changed
        int64_t frames = 0;                // frames handed on
        int64_t framesWithoutBuffer = 0;   // changed pictures dropped: every pooled frame was still out
        int64_t cursorSamples = 0;
    };
    Statistics statistics() const;
    // Per buffer, the time the reader's thread spent on it (compare, copy, hand-off): wall and the
    // thread's own CPU, in nanoseconds; the most recent 8192, for benchmarks.
    struct Work {
        int64_t wallNs = 0;
        int64_t cpuNs = 0;
    };
    std::vector<Work> recentWork() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vorlane
