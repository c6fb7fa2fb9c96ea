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

// The springs as a segment begins (before a hold damps them).
struct SpringState {
    double zoom = 1;
    NormalizedPoint centre{0.5, 0.5};
    double velocityX = 0;
    double velocityY = 0;
    double zoomVelocity = 0;
};

// A replay without pointer speeds, kept by the editor so that an edit is replayed from the segment it
// touched instead of from the start of a long track.
struct Replay {
    Config config;
    std::vector<CameraSegment> segments;    // what was replayed
    std::vector<CameraSegment> simulated;   // simulate()'s answer for it
    std::vector<SpringState> openings;      // the springs as each segment began
    std::vector<std::size_t> replayed;      // indices whose samples this replay computed (not taken over)
};

// simulate(segments, config, {}) reusing `previous` (null: none): a segment equal to the one at the same
// index of the previous replay, which its springs begin as they began then (within 1e-12 of a frame),
// keeps its samples (moved out of `previous`, which is spent); every other segment is simulated. The
// samples differ from a replay from scratch by no more than that tolerance carried through the springs.
// Throws as simulate() does, leaving `previous` untouched.
Replay replay(const std::vector<CameraSegment>& segments, const Config& config, Replay* previous);

}  // namespace vorlane::SegmentSpringSimulator
