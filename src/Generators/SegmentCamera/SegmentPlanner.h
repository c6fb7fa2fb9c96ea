#pragma once

#include "Core/Uuid.h"
#include "Generators/RecordedEvents.h"
#include "Generators/SmartGeneration/Planning/CameraScene.h"
#include "Generators/SmartGeneration/Types/IntentSpan.h"
#include "Timeline/Segments.h"

#include <vector>

namespace vorlane {

// Segment mode's planning: scenes from the intent spans, neighbouring scenes that look at the same
// place merged, and the shot plans turned into a chain of manual camera segments (a quick transition
// where the framing changes noticeably, timed by when the pointer reaches the new framing, then a
// hold). Pure apart from new identifiers; any thread.
namespace SegmentPlanner {

// One scene per span, in span order, focused on the span's element (its recorded frame) or else on a
// small square around its focus position, at the middle of the span.
std::vector<CameraScene> scenesFromSpans(const std::vector<IntentSpan>& spans,
                                         const UuidSource& newId = randomUuidSource());

// A scene whose centre lies within 0.05 of the previous one's and that starts less than 0.5 s after
// it ends is folded into it. Fewer than two scenes come back unchanged.
std::vector<CameraScene> mergeScenes(const std::vector<CameraScene>& scenes);

// Manual segments over the planned scenes at the given zoom intensity; `mouseData` (may be null)
// times the transitions. Overlaps are pushed apart and a segment squeezed to nothing lasts 0.01 s.
std::vector<CameraSegment> buildSegments(const std::vector<ShotPlan>& plans, double zoomIntensity,
                                         const MouseDataSource* mouseData,
                                         const UuidSource& newId = randomUuidSource());

}  // namespace SegmentPlanner
}  // namespace vorlane
