#pragma once

#include "Core/Geometry.h"
#include "Platform/Capture/CapturedFrame.h"
#include "Core/HostTime.h"
#include "Core/PixelBuffer.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace vorlane {

// What to grab: a rectangle of the root window (a display or a region of it), or one window's own
// pixels through Composite, even where other windows cover it.
struct ScreenCaptureSource {
    enum class Kind { rootArea, window };
    Kind kind = Kind::rootArea;
    Rect rootPixels;            // rootArea: the rectangle, root pixels with a top-left origin
    uint32_t windowId = 0;      // window: the client window
    int frameRate = 60;
    // rootArea: the top-level windows of this process are left out of every frame (the pixels of
    // the windows beneath them are put in their place).
    bool excludeOwnWindows = true;
    // Frames that may be out of the capture at once (held by the writer, queued or being grabbed).
    // With all of them out, a change waits for the next tick and the skipped grab is counted.
    int bufferCount = 8;
};

// Grabs the screen on a thread of its own at most `frameRate` times a second, and only when DAMAGE
// says something changed since the last frame: an idle screen gives no frames. The X server writes
// each frame through XShm straight into a pooled buffer of shared memory, which is handed to the
// frame handler on the capture thread without a copy. The capture thread does the grab and the
// hand-off only; the list of top-level windows (to leave the program's own out) is kept up to date
// by a thread of its own.
class X11ScreenCapture {
public:
    using FrameHandler = std::function<void(const CapturedFrame&)>;
    // The capture ended by itself (the X server went away, the window was destroyed).
    using StopHandler = std::function<void(std::exception_ptr)>;

    // Connects to `displayName` (DISPLAY when null) and checks for SHM, Composite, DAMAGE and XFixes.
    // Throws X11Error.
    explicit X11ScreenCapture(const char* displayName = nullptr);
    ~X11ScreenCapture();
    X11ScreenCapture(const X11ScreenCapture&) = delete;
    X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

    // Throws X11Error when the source cannot be captured. One capture per object at a time.
    void start(const ScreenCaptureSource& source, FrameHandler onFrame, StopHandler onStop);
    // Returns once the capture thread has ended and no handler runs any more. Idempotent.
    void stop();

    struct Statistics {
        int64_t ticks = 0;        // frame periods looked at
        int64_t idleTicks = 0;    // nothing had changed
        int64_t frames = 0;       // frames handed on
        int64_t framesWithoutBuffer = 0;   // changed ticks not grabbed: every buffer was still out
    };
    Statistics statistics() const;

    // The pointer's current shape as XFixes reports it: ARGB pixels (premultiplied), hotspot, name.
    struct CursorImage {
        int width = 0;
        int height = 0;
        int hotspotX = 0;
        int hotspotY = 0;
        std::string name;
        std::vector<uint32_t> argb;
    };
    CursorImage cursorImage() const;

private:
    struct State;
    void run(std::stop_token stop);

    std::unique_ptr<State> m_state;
    std::jthread m_thread;
};

}  // namespace vorlane
