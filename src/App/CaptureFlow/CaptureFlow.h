#pragma once

#include "Models/CaptureTarget.h"

#include <qcoro/qcorotask.h>

namespace vorlane {

// The capture flow the application state opens and drives: the floating toolbar with its set-up
// panel, selection overlay and countdown. One exists from the first opening of the flow until the
// flow tells the application state it was dismissed. Main thread.
class CaptureFlow {
public:
    virtual ~CaptureFlow() = default;
    // Refreshes the displays and windows through the application state; when that leaves an error
    // message, dismisses itself. Otherwise hides the studio window for the capture and shows the
    // toolbar, set-up panel, microphone meter and selection overlay.
    virtual QCoro::Task<void> showToolbar() = 0;
    // Closes every panel, overlay and countdown, shows the studio window again and tells the
    // application state it was dismissed.
    virtual void cancel() = 0;
    // Chooses the display under the pointer and goes on to the countdown and the start.
    virtual void recordScreenUnderPointer() = 0;
    // Stops the take through the application state, then closes and tells it it was dismissed.
    virtual void stopRecording() = 0;
    virtual ToolbarPhase toolbarPhase() const = 0;
};

}  // namespace vorlane
