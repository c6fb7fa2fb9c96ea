#pragma once

// A press or drag on the timeline's ruler, as the editor screen wires it: the playhead moves to the
// time at once (so the ruler and the line follow the pointer without waiting for a frame), then a
// seek of the preview to that time starts as a task of its own on the main thread. Successive reports
// start independent seeks: none waits for or cancels another. Main thread.

#include <qcoro/qcorotask.h>

#include <functional>

class QObject;

namespace vorlane {

struct TimelineSeeking {
    // Sets the playhead time (the editor model's current time).
    std::function<void(double seconds)> setCurrentTime;
    // Moves the preview to a time; awaited, its result is not used. A failure is logged.
    std::function<QCoro::Task<void>(double seconds)> seek;
};

// The ruler's tap action over `seeking`. The seek is started from the event loop, after the call has
// returned; it is skipped when `context` is gone by then. Either member may be absent.
std::function<void(double seconds)> rulerTapAction(QObject* context, TimelineSeeking seeking);

}  // namespace vorlane
