#pragma once

#include "Core/Uuid.h"
#include "Generators/ContinuousCamera/CameraSimulationError.h"
#include "Generators/SegmentCamera/SegmentSpringConfig.h"
#include "Timeline/Segments.h"

#include <unordered_map>
#include <vector>

namespace vorlane::SegmentSpringSimulator {

// Replays a camera track through one pair of damped springs (centre and zoom): during each segment
// they chase its end view and carry their momentum into the next. The springs answer more slowly in
// long segments and faster when the pointer was moving quickly as the segment began; a segment that
// holds one view damps the carried momentum. Pure; runs on the thread of the renderer's spring cache.
//
// Returns the segments in the same order with the same identifiers and times, each continuous with
// its samples: one at its start, then one per 1/tickRate s up to its end (the last at the end time).
// `cursorSpeeds` holds the pointer speed at each segment's start in frame units per second; a
// segment without one counts as slow. Throws CameraSimulationError for a tick rate that is not a
// finite positive number, a segment time that is not finite, or more than
// kMaxCameraSimulationSamples samples in all.
std::vector<CameraSegment> simulate(const std::vector<CameraSegment>& segments, const Config& config,
                                    const std::unordered_map<Uuid, double>& cursorSpeeds);

}  // namespace vorlane::SegmentSpringSimulator
