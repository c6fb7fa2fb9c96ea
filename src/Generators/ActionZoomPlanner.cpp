#include "Generators/ActionZoomPlanner.h"

#include <algorithm>
#include <cmath>

namespace vorlane::ActionZoomPlanner {

namespace {

constexpr double kStep = 1.0 / 30;            // s of cut-free time between decisions
constexpr double kActionZoom = 1.8;
constexpr double kLead = 0.6;                 // s a zoom-in from rest starts before its action
constexpr double kShortestZoomIn = 0.2;       // s
constexpr double kRetargetWindow = 1.0;       // s: only an action this close can move a zoomed view
constexpr double kNearFraction = 0.6;         // of the half view: no retarget needed closer than this
constexpr double kImminent = 0.4;             // s: retarget whatever the pointer does; shortest retarget
constexpr double kFarPan = 0.45;              // centre distance above which a move detours
constexpr double kDetourZoom = 1.3;
constexpr double kAwayTime = 1.5;             // s the pointer stays out of view before a zoom-out
constexpr double kSettledDistance = 0.03;
constexpr double kQuietAhead = 3.0;           // s: no zoom-out with an action this close ahead
constexpr double kZoomOutDuration = 0.8;      // s
constexpr double kClickStep = 0.001;          // s the resting path jumps before a click
constexpr double kInterpolationFloor = 1e-9;  // s
constexpr double kShortestSegment = 1e-6;     // s; segments this short or shorter are dropped

constexpr TransformValue kIdentity{1, {0.5, 0.5}};

// Compared exactly: only a planned zoom-out returns to this view.
bool isIdentity(const TransformValue& view) {
    return view.zoom == 1 && view.center.x == 0.5 && view.center.y == 0.5;
}

bool isInsideFrame(NormalizedPoint p) { return p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1; }

// Each coordinate kept where a view of that zoom still lies inside the frame.
NormalizedPoint clampedCenter(NormalizedPoint p, double zoom) {
    const double low = 0.5 / zoom;
    const double high = 1 - 0.5 / zoom;
    return {std::clamp(p.x, low, high), std::clamp(p.y, low, high)};
}

double distance(NormalizedPoint a, NormalizedPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Source time with the cuts taken out. The kept ranges come from the cuts in order of their lower
// bounds; the in-cut test and the cut-free time use a merged union and running sums, which give the
// same answers as walking every cut and every kept range, in logarithmic time per query.
class VideoTime {
public:
    VideoTime(const std::vector<TimeRange>& cuts, double durationSeconds) {
        // A range whose upper bound lies below its lower bound (or holds a NaN) contains no time.
        std::vector<TimeRange> sorted;
        sorted.reserve(cuts.size());
        for (const TimeRange& cut : cuts)
            if (cut.lower <= cut.upper) sorted.push_back(cut);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const TimeRange& a, const TimeRange& b) { return a.lower < b.lower; });

        double cursor = 0;
        for (const TimeRange& cut : sorted) {
            if (cursor < cut.upper) {
                if (cursor < cut.lower) m_kept.push_back({cursor, cut.lower});
                cursor = cut.upper;
            }
        }
        if (durationSeconds > cursor) m_kept.push_back({cursor, durationSeconds});

        m_keptBefore.reserve(m_kept.size());
        double sum = 0;
        for (const TimeRange& range : m_kept) {
            m_keptBefore.push_back(sum);
            sum += range.upper - range.lower;
        }

        for (const TimeRange& cut : sorted) {
            if (!m_cutUnion.empty() && cut.lower <= m_cutUnion.back().upper)
                m_cutUnion.back().upper = std::max(m_cutUnion.back().upper, cut.upper);
            else
                m_cutUnion.push_back(cut);
        }
    }

    // Both ends of a cut belong to it.
    bool isInCut(double t) const {
        const auto it = std::partition_point(m_cutUnion.begin(), m_cutUnion.end(),
                                             [t](const TimeRange& cut) { return cut.upper < t; });
        return it != m_cutUnion.end() && it->lower <= t;
    }

    // The sum over the kept ranges of max(0, min(upper, t) − lower), added in range order.
    double cutFree(double t) const {
        const auto it = std::partition_point(m_kept.begin(), m_kept.end(),
                                             [t](const TimeRange& range) { return range.upper <= t; });
        const auto index = static_cast<std::size_t>(it - m_kept.begin());
        if (it == m_kept.end()) {
            return m_kept.empty() ? 0 : m_keptBefore.back() + (m_kept.back().upper - m_kept.back().lower);
        }
        return m_keptBefore[index] + std::max(0.0, t - it->lower);
    }

    // Walks the kept ranges, spending each one's length; a time on the end of a kept range maps to
    // that end. Past the last range: its end; with nothing kept: the time itself.
    double toSource(double cutFreeTime) const {
        if (m_kept.empty()) return cutFreeTime;
        for (const TimeRange& range : m_kept) {
            const double length = range.upper - range.lower;
            if (cutFreeTime <= length) return range.lower + cutFreeTime;
            cutFreeTime -= length;
        }
        return m_kept.back().upper;
    }

private:
    std::vector<TimeRange> m_kept;         // ascending, disjoint
    std::vector<double> m_keptBefore;      // length of the kept ranges before each one
    std::vector<TimeRange> m_cutUnion;     // ascending, merged closed ranges
};

struct PathSample {
    double time = 0;   // cut-free seconds
    NormalizedPoint position;
};

class MousePath {
public:
    explicit MousePath(std::vector<PathSample> samples) : m_samples(std::move(samples)) {}

    // The pointer rests on each click until just before the next one.
    static std::vector<PathSample> resting(const std::vector<const ClickEventData*>& clicks) {
        std::vector<PathSample> samples;
        if (clicks.empty()) return samples;
        samples.reserve(clicks.size() * 2);
        samples.push_back({clicks.front()->time, clicks.front()->position});
        for (std::size_t i = 1; i < clicks.size(); ++i) {
            const ClickEventData& previous = *clicks[i - 1];
            const ClickEventData& click = *clicks[i];
            samples.push_back({std::max(previous.time, click.time - kClickStep), previous.position});
            samples.push_back({click.time, click.position});
        }
        return samples;
    }

    NormalizedPoint at(double t) const {
        if (m_samples.empty()) return {0.5, 0.5};
        if (t <= m_samples.front().time) return m_samples.front().position;
        if (t >= m_samples.back().time) return m_samples.back().position;
        std::size_t lo = 0;
        std::size_t hi = m_samples.size() - 1;
        while (hi - lo > 1) {
            const std::size_t mid = (lo + hi) / 2;
            if (m_samples[mid].time <= t)
                lo = mid;
            else
                hi = mid;
        }
        const PathSample& a = m_samples[lo];
        const PathSample& b = m_samples[hi];
        const double f = (t - a.time) / std::max(kInterpolationFloor, b.time - a.time);
        return {a.position.x + (b.position.x - a.position.x) * f, a.position.y + (b.position.y - a.position.y) * f};
    }

    bool isSettled(double t) const {
        const NormalizedPoint p = at(t);
        for (const double lookBack : {0.1, 0.2, 0.3}) {
            if (distance(p, at(t - lookBack)) >= kSettledDistance) return false;
        }
        return true;
    }

private:
    std::vector<PathSample> m_samples;   // ascending time
};

struct Action {
    double time = 0;   // cut-free seconds
    NormalizedPoint point;
};

struct PlannedSegment {
    double start = 0;   // cut-free seconds
    double end = 0;
    TransformValue from;
    TransformValue to;
};

// The virtual camera while planning: the view it holds or is moving to, and the time its last move
// ends (no decision is taken before then).
struct Plan {
    double duration = 0;
    std::vector<PlannedSegment> segments;
    TransformValue view = kIdentity;
    double free = 0;

    void move(const TransformValue& target, double from, double until) {
        const TransformValue current = view;
        if (!isIdentity(current)) {
            // Keeps the zoomed stretch continuous between two moves.
            if (free < from) segments.push_back({free, from, current, current});
            if (!isIdentity(target) && distance(current.center, target.center) > kFarPan) {
                const double middle = (from + until) / 2;
                const TransformValue wide{
                    kDetourZoom,
                    clampedCenter({(current.center.x + target.center.x) / 2, (current.center.y + target.center.y) / 2},
                                  kDetourZoom)};
                segments.push_back({from, middle, current, wide});
                segments.push_back({middle, until, wide, target});
                view = target;
                free = until;
                return;
            }
        }
        segments.push_back({from, until, current, target});
        view = target;
        free = until;
    }

    void finish() {
        if (!isIdentity(view) && free < duration) segments.push_back({free, duration, view, view});
        std::vector<PlannedSegment> kept;
        kept.reserve(segments.size());
        for (PlannedSegment segment : segments) {
            segment.end = std::min(segment.end, duration);
            if (segment.end - segment.start > kShortestSegment) kept.push_back(segment);
        }
        segments = std::move(kept);
    }
};

std::vector<PlannedSegment> simulate(const std::vector<Action>& actions, const MousePath& mouse, double duration) {
    Plan plan;
    plan.duration = duration;
    if (duration <= 0) {
        plan.finish();
        return plan.segments;
    }

    std::size_t actionIndex = 0;
    bool wasInside = true;
    double leavingTime = 0;
    for (double t = 0; t < duration; t += kStep) {
        while (actionIndex < actions.size() && actions[actionIndex].time < t) ++actionIndex;
        const Action* next = actionIndex < actions.size() ? &actions[actionIndex] : nullptr;

        if (t < plan.free) continue;

        if (isIdentity(plan.view)) {
            if (next && t >= next->time - kLead) {
                plan.move({kActionZoom, clampedCenter(next->point, kActionZoom)}, t,
                          std::max(next->time, t + kShortestZoomIn));
                wasInside = true;
                leavingTime = 0;
            }
            continue;
        }

        const double zoom = plan.view.zoom;
        const NormalizedPoint center = plan.view.center;
        const NormalizedPoint pointer = mouse.at(t);
        const double halfView = 1 / (2 * zoom);
        const bool inside = std::abs(pointer.x - center.x) <= halfView && std::abs(pointer.y - center.y) <= halfView;
        if (inside)
            leavingTime = 0;
        else if (wasInside)
            leavingTime = t;

        if (next && next->time - t <= kRetargetWindow) {
            const NormalizedPoint target = clampedCenter(next->point, kActionZoom);
            const double near = kNearFraction / (2 * zoom);
            const bool alreadyThere = zoom == kActionZoom && center == target;
            const bool actionNear =
                std::abs(next->point.x - center.x) <= near && std::abs(next->point.y - center.y) <= near;
            const bool pointerNear = std::abs(pointer.x - center.x) <= near && std::abs(pointer.y - center.y) <= near;
            if (!alreadyThere && !actionNear && !(pointerNear && next->time - t > kImminent)) {
                plan.move({kActionZoom, target}, t, std::max(next->time, t + kImminent));
                wasInside = true;
                leavingTime = 0;
                continue;
            }
        }

        wasInside = true;
        if (inside) continue;
        if (t - leavingTime < kAwayTime || !mouse.isSettled(t) || (next && t + kQuietAhead >= next->time)) {
            wasInside = false;
            continue;
        }
        plan.move(kIdentity, t, t + kZoomOutDuration);
        leavingTime = 0;
    }
    plan.finish();
    return plan.segments;
}

}  // namespace

std::vector<CameraSegment> segments(const std::vector<ClickEventData>& clicks, const std::vector<double>& typingTimes,
                                    const std::vector<MousePositionData>& positions,
                                    const std::vector<TimeRange>& cuts, double durationSeconds,
                                    const UuidSource& newId) {
    const VideoTime video(cuts, durationSeconds);

    std::vector<const ClickEventData*> usedClicks;
    for (const ClickEventData& click : clicks) {
        const bool press = click.clickType == ClickEventData::ClickType::leftDown ||
                           click.clickType == ClickEventData::ClickType::rightDown;
        if (press && isInsideFrame(click.position) && !video.isInCut(click.time)) usedClicks.push_back(&click);
    }
    std::stable_sort(usedClicks.begin(), usedClicks.end(),
                     [](const ClickEventData* a, const ClickEventData* b) { return a->time < b->time; });

    std::vector<PathSample> samples;
    if (positions.empty()) {
        samples = MousePath::resting(usedClicks);
    } else {
        samples.reserve(positions.size());
        for (const MousePositionData& sample : positions)
            if (!video.isInCut(sample.time)) samples.push_back({sample.time, sample.position});
    }
    for (PathSample& sample : samples) sample.time = video.cutFree(sample.time);
    std::stable_sort(samples.begin(), samples.end(),
                     [](const PathSample& a, const PathSample& b) { return a.time < b.time; });
    const MousePath mouse(std::move(samples));

    std::vector<Action> actions;
    actions.reserve(usedClicks.size() + typingTimes.size());
    for (const ClickEventData* click : usedClicks) actions.push_back({video.cutFree(click->time), click->position});
    for (const double keyTime : typingTimes) {
        if (video.isInCut(keyTime)) continue;
        const double time = video.cutFree(keyTime);
        const NormalizedPoint point = mouse.at(time);
        if (isInsideFrame(point)) actions.push_back({time, point});
    }
    // Clicks were appended first, so at equal times they come first.
    std::stable_sort(actions.begin(), actions.end(), [](const Action& a, const Action& b) { return a.time < b.time; });
    if (actions.empty()) return {};

    const std::vector<PlannedSegment> planned = simulate(actions, mouse, video.cutFree(durationSeconds));
    std::vector<CameraSegment> result;
    result.reserve(planned.size());
    for (const PlannedSegment& segment : planned) {
        result.push_back(CameraSegment{newId(), video.toSource(segment.start), video.toSource(segment.end),
                                       CameraSegmentKind::manual(segment.from, segment.to)});
    }
    return result;
}

}  // namespace vorlane::ActionZoomPlanner
