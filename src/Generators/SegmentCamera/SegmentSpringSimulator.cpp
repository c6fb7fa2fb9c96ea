#include "Generators/SegmentCamera/SegmentSpringSimulator.h"

#include "Generators/ContinuousCamera/DampedSpringStep.h"
#include "Generators/SmartGeneration/Planning/ViewClamp.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vorlane::SegmentSpringSimulator {

namespace {

constexpr double kHoldTolerance = 0.001;       // start and end views this close make a hold
constexpr double kHoldMomentumKept = 0.3;      // share of the carried velocity a hold keeps
constexpr double kSlowPointer = 0.3;           // frame units per second at or below which responses stay
constexpr double kFastPointer = 0.8;           // at or above which they halve
constexpr double kFastestResponse = 0.15;      // s
constexpr double kCentreResponsePerSecond = 0.4;   // centre response grows with the segment: 0.4 × length
constexpr double kZoomResponsePerSecond = 0.45;
// Segment times at most this many ticks from 0: beyond, adding one tick to a time would lose most of
// the tick (or all of it, and the sampling would never end). 2^40 ticks are centuries at any rate.
constexpr double kLatestTick = 1099511627776.0;

// The view a segment starts from: a manual segment's start, a path's first sample, or the whole frame.
TransformValue firstView(const CameraSegment& segment) {
    if (const auto* manual = segment.kind.asManual()) return manual->startTransform;
    const auto& transforms = segment.kind.asContinuous()->transforms;
    return transforms.empty() ? TransformValue{} : transforms.front().transform;
}

// The view a segment ends on, which its springs chase.
TransformValue lastView(const CameraSegment& segment) {
    if (const auto* manual = segment.kind.asManual()) return manual->endTransform;
    const auto& transforms = segment.kind.asContinuous()->transforms;
    return transforms.empty() ? TransformValue{} : transforms.back().transform;
}

bool holdsOneView(const CameraSegment& segment) {
    const auto* manual = segment.kind.asManual();
    if (!manual) return false;
    const TransformValue& a = manual->startTransform;
    const TransformValue& b = manual->endTransform;
    return std::abs(a.zoom - b.zoom) <= kHoldTolerance && std::abs(a.center.x - b.center.x) <= kHoldTolerance &&
           std::abs(a.center.y - b.center.y) <= kHoldTolerance;
}

// 1 for a slow (or unknown) pointer, falling linearly to 0.5 for a fast one.
double speedFactor(const std::unordered_map<Uuid, double>& cursorSpeeds, const Uuid& id) {
    const auto it = cursorSpeeds.find(id);
    if (it == cursorSpeeds.end() || it->second <= kSlowPointer) return 1;
    if (it->second >= kFastPointer) return 0.5;
    return 1 - (it->second - kSlowPointer);
}

// Checks the whole input before anything is reserved; gives the number of samples of each segment
// to reserve.
std::vector<std::size_t> checkedSampleCounts(const std::vector<CameraSegment>& segments, double tickRate) {
    if (!(std::isfinite(tickRate) && tickRate > 0))
        throw CameraSimulationError(CameraSimulationError::Reason::tickRate,
                                    "Segment spring simulation refused a tick rate of " + std::to_string(tickRate));
    std::vector<std::size_t> counts;
    counts.reserve(segments.size());
    double total = 0;
    for (const CameraSegment& segment : segments) {
        if (!std::isfinite(segment.startTime) || !std::isfinite(segment.endTime) ||
            std::max(std::abs(segment.startTime), std::abs(segment.endTime)) * tickRate > kLatestTick)
            throw CameraSimulationError(CameraSimulationError::Reason::duration,
                                        "Segment spring simulation refused a segment from " +
                                            std::to_string(segment.startTime) + " s to " +
                                            std::to_string(segment.endTime) + " s");
        const double count = std::max(std::floor((segment.endTime - segment.startTime) * tickRate), 1.0) + 1;
        total += count;
        if (!(total <= static_cast<double>(kMaxCameraSimulationSamples)))
            throw CameraSimulationError(CameraSimulationError::Reason::sampleCount,
                                        "Segment spring simulation refused a track of more than " +
                                            std::to_string(kMaxCameraSimulationSamples) + " samples");
        counts.push_back(static_cast<std::size_t>(count));
    }
    return counts;
}

// Replays one segment from `state`, which it leaves as the segment ends.
CameraSegment replaySegment(const CameraSegment& segment, std::size_t sampleCount, SpringState& state,
                            const Config& config, double factor) {
    const double dt = 1 / config.tickRate;
    const TransformValue goal = lastView(segment);
    const double targetZoom = goal.zoom;
    const NormalizedPoint targetCentre = clampCenterToView(goal.center, targetZoom);

    if (holdsOneView(segment)) {
        state.velocityX *= kHoldMomentumKept;
        state.velocityY *= kHoldMomentumKept;
        state.zoomVelocity *= kHoldMomentumKept;
    }

    const double length = segment.endTime - segment.startTime;
    const double centreResponse =
        std::max(kFastestResponse, factor * std::max(config.positionResponse, kCentreResponsePerSecond * length));
    const double zoomResponse =
        std::max(kFastestResponse, factor * std::max(config.zoomResponse, kZoomResponsePerSecond * length));
    const DampedSpringStep centreSpring(centreResponse, config.positionDampingRatio, dt);
    const DampedSpringStep zoomSpring(zoomResponse, config.zoomDampingRatio, dt);

    std::vector<TimedTransform> samples;
    samples.reserve(sampleCount);
    samples.push_back({segment.startTime, {state.zoom, state.centre}});
    for (double t = segment.startTime + dt; t <= segment.endTime + dt / 2; t += dt) {
        double offsetX = state.centre.x - targetCentre.x;
        double offsetY = state.centre.y - targetCentre.y;
        centreSpring.advance(offsetX, state.velocityX);
        centreSpring.advance(offsetY, state.velocityY);

        double zoomOffset = state.zoom - targetZoom;
        zoomSpring.advance(zoomOffset, state.zoomVelocity);
        state.zoom = limitZoom(targetZoom + zoomOffset, config.minZoom, config.maxZoom);
        state.centre = clampCenterToView({targetCentre.x + offsetX, targetCentre.y + offsetY}, state.zoom);

        samples.push_back({std::min(t, segment.endTime), {state.zoom, state.centre}});
    }
    return CameraSegment{segment.id, segment.startTime, segment.endTime, CameraSegmentKind::continuous(std::move(samples))};
}

SpringState openingState(const std::vector<CameraSegment>& segments) {
    SpringState state;
    const TransformValue opening = firstView(segments.front());
    state.zoom = opening.zoom;
    state.centre = opening.center;
    return state;
}

constexpr double kSameOpening = 1e-12;   // of a frame: far below a pixel of any picture

bool sameOpening(const SpringState& a, const SpringState& b) {
    const auto near = [](double x, double y) { return std::abs(x - y) <= kSameOpening; };
    return near(a.zoom, b.zoom) && near(a.centre.x, b.centre.x) && near(a.centre.y, b.centre.y) &&
           near(a.velocityX, b.velocityX) && near(a.velocityY, b.velocityY) && near(a.zoomVelocity, b.zoomVelocity);
}

}  // namespace

std::vector<CameraSegment> simulate(const std::vector<CameraSegment>& segments, const Config& config,
                                    const std::unordered_map<Uuid, double>& cursorSpeeds) {
    const std::vector<std::size_t> sampleCounts = checkedSampleCounts(segments, config.tickRate);
    std::vector<CameraSegment> result;
    if (segments.empty()) return result;
    result.reserve(segments.size());
    SpringState state = openingState(segments);
    for (std::size_t index = 0; index < segments.size(); ++index)
        result.push_back(replaySegment(segments[index], sampleCounts[index], state, config,
                                       speedFactor(cursorSpeeds, segments[index].id)));
    return result;
}

Replay replay(const std::vector<CameraSegment>& segments, const Config& config, Replay* previous) {
    const std::vector<std::size_t> sampleCounts = checkedSampleCounts(segments, config.tickRate);
    Replay result;
    result.config = config;
    result.segments = segments;
    if (segments.empty()) return result;
    if (previous && (previous->config != config || previous->openings.size() != previous->segments.size() ||
                     previous->simulated.size() != previous->segments.size()))
        previous = nullptr;
    result.simulated.reserve(segments.size());
    result.openings.reserve(segments.size());
    SpringState state = openingState(segments);
    for (std::size_t index = 0; index < segments.size(); ++index) {
        result.openings.push_back(state);
        const bool takeOver = previous && index < previous->segments.size() &&
                              segments[index] == previous->segments[index] &&
                              sameOpening(state, previous->openings[index]);
        if (takeOver) {
            result.simulated.push_back(std::move(previous->simulated[index]));
            // The springs end this segment as they did before; the next opening says exactly how.
            if (index + 1 < previous->openings.size()) {
                state = previous->openings[index + 1];
                continue;
            }
            if (index + 1 == segments.size()) break;
        }
        SpringState replayed = state;
        CameraSegment simulated = replaySegment(segments[index], sampleCounts[index], replayed, config, 1);
        if (!takeOver) {
            result.simulated.push_back(std::move(simulated));
            result.replayed.push_back(index);
        }
        state = replayed;
    }
    return result;
}

}  // namespace vorlane::SegmentSpringSimulator
