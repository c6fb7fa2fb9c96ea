#include "Generators/HoldZoomPlanner.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vorlane::HoldZoomPlanner {

namespace {

constexpr double kMinimumHold = 0.8;        // s
constexpr double kStillnessRadius = 0.01;   // normalised distance
constexpr double kHoldZoom = 2.0;
constexpr double kZoomInDuration = 0.5;     // s, also the glide between holds
constexpr double kLinger = 3.0;             // s after the release
constexpr double kZoomOutDuration = 0.6;    // s
constexpr double kShortestSegment = 1e-6;   // s; segments this short or shorter are dropped

constexpr TransformValue kIdentity{1, {0.5, 0.5}};

struct Hold {
    double start = 0;   // press, source seconds
    double end = 0;     // release
    NormalizedPoint position;
};

double distance(NormalizedPoint a, NormalizedPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::vector<Hold> holds(const std::vector<ClickEventData>& clicks, const std::vector<MousePositionData>& positions) {
    std::vector<const ClickEventData*> sorted;
    sorted.reserve(clicks.size());
    for (const ClickEventData& click : clicks) sorted.push_back(&click);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ClickEventData* a, const ClickEventData* b) { return a->time < b->time; });

    std::vector<Hold> result;
    std::optional<ClickEventData> pending;
    for (const ClickEventData* click : sorted) {
        if (click->clickType == ClickEventData::ClickType::leftDown) {
            pending = *click;   // a later press replaces an unreleased one
            continue;
        }
        if (click->clickType != ClickEventData::ClickType::leftUp || !pending) continue;
        const ClickEventData press = *pending;
        pending.reset();
        if (click->time - press.time < kMinimumHold) continue;

        double farthest = distance(click->position, press.position);
        for (const MousePositionData& sample : positions) {
            if (sample.time >= press.time && sample.time <= click->time)
                farthest = std::max(farthest, distance(sample.position, press.position));
        }
        if (farthest <= kStillnessRadius) result.push_back({press.time, click->time, press.position});
    }
    return result;
}

// Quadratic ease-in-out held within 0…1.
double easeInOut(double p) {
    double value;
    if (p < 0)
        value = 0;
    else if (p >= 1)
        value = 1;
    else if (p < 0.5)
        value = 2 * p * p;
    else
        value = -1 + (4 - 2 * p) * p;
    return std::clamp(value, 0.0, 1.0);
}

struct PlannedSegment {
    double start = 0;
    double end = 0;
    TransformValue from;
    TransformValue to;
};

}  // namespace

std::vector<CameraSegment> segments(const std::vector<ClickEventData>& clicks,
                                    const std::vector<MousePositionData>& positions, double durationSeconds,
                                    const UuidSource& newId) {
    const double d = durationSeconds;
    const auto clip = [d](double t) { return std::min(t, d); };

    std::vector<PlannedSegment> planned;
    bool zoomed = false;
    double release = 0;   // when the linger on the current hold ends
    NormalizedPoint center{0.5, 0.5};
    for (const Hold& hold : holds(clicks, positions)) {
        if (hold.start >= d) continue;
        const TransformValue target{kHoldZoom, hold.position};
        if (!zoomed) {
            planned.push_back({clip(hold.start), clip(hold.start + kZoomInDuration), kIdentity, target});
        } else if (hold.start < release) {
            planned.back().end = hold.start;   // the linger on the previous hold ends at this press
            planned.push_back({clip(hold.start), clip(hold.start + kZoomInDuration), {kHoldZoom, center}, target});
        } else {
            // The zoom-out has begun (or finished): turn back from wherever it has got to.
            const double zoomOutEnd = std::min(hold.start, release + kZoomOutDuration);
            const double f = easeInOut((zoomOutEnd - release) / kZoomOutDuration);
            const TransformValue reached = TransformValue{kHoldZoom, center}.interpolated(kIdentity, f);
            planned.push_back({clip(release), clip(zoomOutEnd), {kHoldZoom, center}, reached});
            planned.push_back({clip(hold.start), clip(hold.start + kZoomInDuration), reached, target});
        }
        planned.push_back({clip(hold.start + kZoomInDuration), clip(hold.end + kLinger), target, target});
        release = hold.end + kLinger;
        center = hold.position;
        zoomed = true;
    }
    if (zoomed) planned.push_back({clip(release), clip(release + kZoomOutDuration), {kHoldZoom, center}, kIdentity});

    std::vector<CameraSegment> result;
    for (const PlannedSegment& segment : planned) {
        if (segment.end - segment.start <= kShortestSegment) continue;
        result.push_back(CameraSegment{newId(), segment.start, segment.end,
                                       CameraSegmentKind::manual(segment.from, segment.to)});
    }
    return result;
}

}  // namespace vorlane::HoldZoomPlanner
