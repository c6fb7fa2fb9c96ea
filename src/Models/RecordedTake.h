#pragma once

// A take's recorded input as one value: the metadata, the move, click and key streams in the
// generators' terms, the UI states, and the pointer path raw and smoothed. Read once per open
// project (off the main thread) and handed, shared and immutable, to validation, generation and
// rendering, so no part of the program reads or smooths the streams a second time.

#include "Models/EventStreamAdapter.h"
#include "Models/EventStreamRecords.h"
#include "Models/MouseRecording.h"
#include "Models/RenderMouseButtonEvent.h"
#include "Models/RenderMousePosition.h"

#include <memory>
#include <optional>
#include <vector>

namespace vorlane {

struct RecordedTake {
    // None for a project without recorded input (an imported video, or metadata without a pixel size).
    std::optional<StrandRecordingMetadata> metadata;
    // Moves, clicks, keys and drags in time order; null exactly when `metadata` is none.
    std::shared_ptr<const EventStreamAdapter> streams;
    std::vector<UIStateSample> uiStates;                // time order
    std::vector<RenderMousePosition> rawPath;           // every recorded position, time order, velocity 0
    std::vector<RenderMouseButtonEvent> buttonEvents;   // presses and releases, time order
    // The raw path smoothed on the take's frame grid without the cursor spring (the one smoothing
    // function, Generators/SmartGeneration/PointerSmoothing.h): what generation reads, and what the
    // renderer draws when no spring is asked for and its own sampling rate is the same.
    std::vector<RenderMousePosition> smoothedPath;
    double smoothedFrameRate = 0;   // the frame rate `smoothedPath` was made for

    bool hasRecordedInput() const noexcept { return streams != nullptr; }
};

// Every position of `source` as it is (velocity 0), in its order.
std::vector<RenderMousePosition> rawPointerPath(const MouseDataSource& source);

// The clicks of `source` sorted by time (stable) as presses and releases; a double click is a left
// press and a left release 0.05 s later.
std::vector<RenderMouseButtonEvent> buttonTransitions(const MouseDataSource& source);

}  // namespace vorlane
