#pragma once

#include "Models/CaptureMeta.h"
#include "Models/MouseRecording.h"

#include <cstdint>

namespace vorlane {

// What a synthetic take looks like. The defaults make a busy minute on a 1440 × 900 point screen
// captured at scale 2.
struct SyntheticTakeOptions {
    double durationSeconds = 60;
    uint32_t seed = 1;                 // the same seed gives the same take, event for event
    double moveRateHz = 120;           // pointer samples per second, for the whole take
    Size capturePoints{1440, 900};
    double scaleFactor = 2;
    double uiStateIntervalSeconds = 1;
};

// A recorded take as the input recorder would hand it over: the pointer sampled at `moveRateHz`
// while it travels between targets and rests; clicks (left and right) with the element under the
// pointer; drags (a long left press while the pointer moves, also listed as drag events); bursts of
// typing with characters, shortcuts and modifiers; scrolls; and a UI-state sample every interval with
// the element under the pointer and, while typing, the caret. Times are seconds of recorded time,
// positions whole points (as an X11 pointer gives them) from the bottom-left corner of the capture
// bounds. Deterministic for a seed.
MouseRecording makeSyntheticTake(const SyntheticTakeOptions& options = {});

// The capture metadata that goes with it: a whole display at the origin.
CaptureMeta syntheticCaptureMeta(const SyntheticTakeOptions& options = {});

}  // namespace vorlane
