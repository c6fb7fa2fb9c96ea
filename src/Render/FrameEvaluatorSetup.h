#pragma once

#include "Render/FrameEvaluator.h"
#include "Timeline/Timeline.h"

#include <memory>
#include <optional>

namespace vorlane {

struct CaptureMeta;
struct RecordedTake;
class SpringSimulationCache;

// The pointer paths a frame evaluator reads, made from a project's recorded take for one timeline.
struct PointerPaths {
    FrameEvaluator::Positions raw;
    FrameEvaluator::Positions smoothed;   // re-made when an edit changes the cursor's smoothing
    FrameEvaluator::ButtonEvents buttons;
};

// The evaluator set-up from an open project, shared by the preview and the export so that both
// evaluate one frame alike. Thread-safe; run off the main thread (smoothing an hour's path is slow).
namespace FrameEvaluatorSetup {

// The cursor's spring, when the timeline's smart cursor track sets one.
std::optional<SpringCursorConfig> springOf(const Timeline& timeline);

// Every path of `take` for `timeline` at the recording's frame rate; a project without recorded
// input (`take` null) gets empty paths and shows no cursor. Throws what the smoothing throws.
PointerPaths pointerPaths(const RecordedTake* take, const Timeline& timeline, double sourceFrameRate);

// The smoothed path alone, for an edit that keeps the raw one.
FrameEvaluator::Positions smoothedPath(const RecordedTake* take, const Timeline& timeline, double sourceFrameRate);

// The evaluator of `timeline` over `paths`, with the capture's scale, size and mode.
std::shared_ptr<const FrameEvaluator> make(const Timeline& timeline, const PointerPaths& paths, double sourceFrameRate,
                                           const CaptureMeta& capture,
                                           std::shared_ptr<const SpringSimulationCache> springCache);

}  // namespace FrameEvaluatorSetup

}  // namespace vorlane
