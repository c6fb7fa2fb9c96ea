#include "Generators/HoldZoomPlanner.h"

#include <algorithm>
#include <cmath>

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

bool isSortedByTime(const std::vector<MousePositionData>& positions) {
    for (std::size_t i = 1; i < positions.size(); ++i)
        if (!(positions[i - 1].time <= positions[i].time)) return false;   // a NaN counts as out of order
    return true;
}

// The largest distance from `origin` of the pointer samples timed from `from` to `to` (both ends
// included), or `start` when there is none larger. A sorted list (as sources deliver it) is searched by
// halving, which keeps an hour of long presses from scanning the whole path for each.
double farthestSample(const std::vector<MousePositionData>& positions, bool sorted, double from, double to,
                      NormalizedPoint origin, double start) {
    double farthest = start;
    if (sorted) {
        auto it = std::partition_point(positions.begin(), positions.end(),
                                       [from](const MousePositionData& p) { return p.time < from; });
        for (; it != positions.end() && it->time <= to; ++it) farthest = std::max(farthest, distance(it->position, origin));
        return farthest;
    }
    for (const MousePositionData& sample : positions)
        if (sample.time >= from && sample.time <= to) farthest = std::max(farthest, distance(sample.position, origin));
    return farthest;
}

std::vector<Hold> holds(const std::vector<ClickEventData>& clicks, const std::vector<MousePositionData>& positions) {
    const bool pathSorted = isSortedByTime(positions);
    std::vector<const ClickEventData*> ordered;
    ordered.reserve(clicks.size());
    for (const ClickEventData& click : clicks) ordered.push_back(&click);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ClickEventData* a, const ClickEventData* b) { return a->time < b->time; });

    std::vector<Hold> result;
    const ClickEventData* pending = nullptr;
    for (const ClickEventData* click : ordered) {
        if (click->clickType == ClickEventData::ClickType::leftDown) {
            pending = click;   // a later press replaces an unreleased one
            continue;
        }
        if (click->clickType != ClickEventData::ClickType::leftUp || !pending) continue;
        const ClickEventData& press = *pending;
        pending = nullptr;
        if (click->time - press.time < kMinimumHold) continue;

        const double farthest = farthestSample(positions, pathSorted, press.time, click->time, press.position,
                                               distance(click->position, press.position));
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
