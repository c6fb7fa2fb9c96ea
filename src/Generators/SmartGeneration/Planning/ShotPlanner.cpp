#include "Generators/SmartGeneration/Planning/ShotPlanner.h"

#include "Generators/SmartGeneration/Planning/ViewClamp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlane::ShotPlanner {

namespace {

using Kind = UserIntent::Kind;

constexpr double kNormalisedLow = -0.1;    // a frame within these bounds is taken as normalised already
constexpr double kNormalisedHigh = 1.1;
constexpr double kSmallestExtent = 0.01;   // areas this small or smaller decide no zoom
constexpr double kSaliencyWeight = 0.3;    // how far the salient spot pulls the activity centre

NormalizedPoint midPoint(const Rect& r) { return {r.midX(), r.midY()}; }

// The side of the padded square that holds the rectangle.
double extentOf(const Rect& r, double padding) {
    return std::max(r.size.width + 2 * padding, r.size.height + 2 * padding);
}

struct Framing {
    const ShotSettings& settings;
    ZoomRange range;

    double limited(double zoom) const { return limitZoom(zoom, settings.minZoom, settings.maxZoom); }
    // The zoom that makes an area of this extent fill the target share of the view, kept in range.
    double fit(double extent) const {
        return limited(std::min(range.upper, std::max(range.lower, settings.targetAreaCoverage / extent)));
    }
};

const FocusRegion* firstActiveElementRegion(const CameraScene& scene) {
    for (const FocusRegion& region : scene.focusRegions)
        if (region.activeElement()) return &region;
    return nullptr;
}

std::optional<Rect> nearestUIStateElementFrame(std::span<const UnifiedEvent> events, Size screenBounds) {
    const UIElementInfo* found = nullptr;
    for (const UnifiedEvent& event : events) {
        const UIStateSample* sample = event.uiState();
        if (sample && sample->elementInfo) {
            found = &*sample->elementInfo;
            break;
        }
    }
    if (!found) {
        for (const UnifiedEvent& event : events) {
            if (event.click() && event.metadata.elementInfo) {
                found = &*event.metadata.elementInfo;
                break;
            }
        }
    }
    if (!found) return std::nullopt;
    return normalizeFrame(found->frame, screenBounds);
}

// Where the activity of an intent happened: drag ends for drags, clicks for clicking and navigating,
// every event otherwise (and when that selection is empty). Event order.
std::vector<NormalizedPoint> relevantPositions(const UserIntent& intent, std::span<const UnifiedEvent> events) {
    std::vector<NormalizedPoint> points;
    if (intent.kind == Kind::dragging) {
        for (const UnifiedEvent& event : events)
            if (event.dragStart() || event.dragEnd()) points.push_back(event.position);
    } else if (intent.kind == Kind::clicking || intent.kind == Kind::navigating) {
        for (const UnifiedEvent& event : events)
            if (event.click()) points.push_back(event.position);
    }
    if (points.empty()) {
        points.reserve(events.size());
        for (const UnifiedEvent& event : events) points.push_back(event.position);
    }
    return points;
}

// The padded box around the points, cut to the frame; the zero rectangle for no points.
Rect computeBoundingBox(const std::vector<NormalizedPoint>& positions, double padding) {
    if (positions.empty()) return {};
    double minX = positions.front().x, maxX = minX, minY = positions.front().y, maxY = minY;
    for (const NormalizedPoint& p : positions) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const double x0 = std::max(minX - padding, 0.0), y0 = std::max(minY - padding, 0.0);
    const double x1 = std::min(maxX + padding, 1.0), y1 = std::min(maxY + padding, 1.0);
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

// The salient spot of the analysed frame nearest the middle of the scene (the earlier frame on a
// tie), turned from the analysis' top-left origin to the frame's bottom-left one.
std::optional<NormalizedPoint> nearestSaliencyCenter(const CameraScene& scene,
                                                     std::span<const FrameAnalysis> frameAnalysis) {
    const double middle = (scene.startTime + scene.endTime) / 2;
    const FrameAnalysis* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const FrameAnalysis& record : frameAnalysis) {
        if (!record.saliencyCenter) continue;
        const double distance = std::abs(record.time - middle);
        if (!best || distance < bestDistance || (distance == bestDistance && record.time < best->time)) {
            best = &record;
            bestDistance = distance;
        }
    }
    if (!best) return std::nullopt;
    return NormalizedPoint{best->saliencyCenter->x, 1 - best->saliencyCenter->y};
}

struct ZoomDecision {
    double zoom = 1;
    ZoomSource source = ZoomSource::intentMidpoint;
};

ZoomDecision chooseZoom(const CameraScene& scene, std::span<const UnifiedEvent> events, Size screenBounds,
                        const Framing& framing, double padding) {
    if (const FocusRegion* elementRegion = firstActiveElementRegion(scene)) {
        if (const auto frame = normalizeFrame(elementRegion->region, screenBounds)) {
            const double extent = extentOf(*frame, padding);
            if (extent > kSmallestExtent) return {framing.fit(extent), ZoomSource::element};
        }
    } else if (const auto frame = nearestUIStateElementFrame(events, screenBounds)) {
        const double extent = extentOf(*frame, padding);
        if (extent > kSmallestExtent) return {framing.fit(extent), ZoomSource::element};
    }

    const std::vector<NormalizedPoint> points = relevantPositions(scene.primaryIntent, events);
    if (points.size() >= 2) {
        const Rect box = computeBoundingBox(points, padding);
        const double extent = std::max(box.size.width, box.size.height);
        if (extent > kSmallestExtent) return {framing.fit(extent), ZoomSource::activityBBox};
    } else if (points.size() == 1) {
        return {framing.limited(framing.range.lower), ZoomSource::singleEvent};
    }
    return {framing.limited((framing.range.lower + framing.range.upper) / 2), ZoomSource::intentMidpoint};
}

// A following interface change: a much larger element backs the zoom off (by 1/√ratio, at most by
// half), a modal opening frames at the range's lower end.
double adjustForContextChange(double zoom, const CameraScene& scene, const Framing& framing) {
    if (!scene.contextChange) return zoom;
    using ChangeKind = UIStateSample::ContextChange::Kind;
    switch (scene.contextChange->kind) {
        case ChangeKind::expansion: {
            const double factor = std::max(1 / std::sqrt(scene.contextChange->ratio), 0.5);
            return framing.limited(std::min(framing.range.upper, std::max(framing.range.lower, zoom * factor)));
        }
        case ChangeKind::modalOpened: return framing.limited(framing.range.lower);
        case ChangeKind::contraction:
        case ChangeKind::none: return zoom;
    }
    return zoom;
}

NormalizedPoint typingCenter(const CameraScene& scene, std::span<const UnifiedEvent> events, Size screenBounds,
                             double zoom, double padding) {
    NormalizedPoint desired{0.5, 0.5};
    if (!events.empty()) {
        desired = events.front().position;
        for (const UnifiedEvent& event : events) {
            if (!event.metadata.caretBounds) continue;
            if (const auto caret = normalizeFrame(*event.metadata.caretBounds, screenBounds)) desired = midPoint(*caret);
            break;
        }
    } else {
        for (auto it = scene.focusRegions.rbegin(); it != scene.focusRegions.rend(); ++it) {
            if (it->isCursorPosition()) {
                desired = midPoint(it->region);
                break;
            }
        }
    }
    if (const FocusRegion* elementRegion = firstActiveElementRegion(scene)) {
        if (const auto element = normalizeFrame(elementRegion->region, screenBounds))
            desired = constrainCenterToShowElement(desired, *element, zoom, padding);
    }
    return clampCenterToView(desired, zoom);
}

NormalizedPoint activityCenter(const CameraScene& scene, std::span<const UnifiedEvent> events, Size screenBounds,
                               std::span<const FrameAnalysis> frameAnalysis, double zoom) {
    std::vector<NormalizedPoint> points = relevantPositions(scene.primaryIntent, events);
    if (points.empty()) {
        // An element's region is in recorded points: its middle counts only once it is normalised,
        // otherwise a centre in points would pin the camera to a corner of the frame.
        for (const FocusRegion& region : scene.focusRegions) {
            if (!region.activeElement()) {
                points.push_back(midPoint(region.region));
            } else if (const auto frame = normalizeFrame(region.region, screenBounds)) {
                points.push_back(midPoint(*frame));
            }
        }
    }
    if (points.empty()) return {0.5, 0.5};

    NormalizedPoint mean{0, 0};
    for (const NormalizedPoint& p : points) {
        mean.x += p.x;
        mean.y += p.y;
    }
    mean.x /= static_cast<double>(points.size());
    mean.y /= static_cast<double>(points.size());

    NormalizedPoint center = mean;
    if (!firstActiveElementRegion(scene)) {
        if (const auto salient = nearestSaliencyCenter(scene, frameAnalysis)) {
            center = {(1 - kSaliencyWeight) * mean.x + kSaliencyWeight * salient->x,
                      (1 - kSaliencyWeight) * mean.y + kSaliencyWeight * salient->y};
        }
    }
    return clampCenterToView(center, zoom);
}

}  // namespace

ZoomRange zoomRange(const UserIntent& intent, const ShotSettings& settings) {
    switch (intent.kind) {
        case Kind::typing:
            switch (intent.typingContext) {
                case TypingContext::codeEditor: return settings.typingCodeZoomRange;
                case TypingContext::textField: return settings.typingTextFieldZoomRange;
                case TypingContext::terminal: return settings.typingTerminalZoomRange;
                case TypingContext::richTextEditor: return settings.typingRichTextZoomRange;
            }
            return settings.typingTextFieldZoomRange;
        case Kind::dragging: return settings.draggingZoomRange;
        case Kind::clicking: return settings.clickingZoomRange;
        case Kind::navigating: return settings.navigatingZoomRange;
        case Kind::reading: return settings.readingZoomRange;
        case Kind::scrolling: return settings.scrollingZoomRange;
        case Kind::switching: return {settings.switchingZoom, settings.switchingZoom};
        case Kind::idle: return {settings.idleZoom, settings.idleZoom};
    }
    return {settings.idleZoom, settings.idleZoom};
}

std::vector<ShotPlan> plan(const std::vector<CameraScene>& scenes, Size screenBounds, const EventTimeline& timeline,
                           std::span<const FrameAnalysis> frameAnalysis, const ShotSettings& settings) {
    const double padding = settings.workAreaPadding;
    std::vector<ShotPlan> plans;
    plans.reserve(scenes.size());
    for (const CameraScene& scene : scenes) {
        const std::span<const UnifiedEvent> events = timeline.events(scene.startTime, scene.endTime);
        const Framing framing{settings, zoomRange(scene.primaryIntent, settings)};

        const ZoomDecision decision = chooseZoom(scene, events, screenBounds, framing, padding);
        const double zoom = adjustForContextChange(decision.zoom, scene, framing);
        const NormalizedPoint center = scene.primaryIntent.kind == Kind::typing
                                           ? typingCenter(scene, events, screenBounds, zoom, padding)
                                           : activityCenter(scene, events, screenBounds, frameAnalysis, zoom);
        plans.push_back(ShotPlan{scene, ShotType::forZoom(zoom), zoom, center, decision.source, false});
    }
    resolveIdleScenes(plans, settings);
    return plans;
}

void resolveIdleScenes(std::vector<ShotPlan>& plans, const ShotSettings& settings) {
    if (plans.size() < 2) return;
    std::optional<std::size_t> lastActive;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        ShotPlan& current = plans[i];
        if (current.scene.primaryIntent.kind != Kind::idle) {
            lastActive = i;
            continue;
        }
        if (!lastActive) continue;
        const ShotPlan& before = plans[*lastActive];
        const double zoom = (before.idealZoom - 1) * settings.idleZoomDecay + 1;
        current.shotType = ShotType::forZoom(zoom);
        current.idealZoom = zoom;
        current.idealCenter = before.idealCenter;
        current.zoomSource = before.zoomSource;
        current.inherited = true;
    }
}

std::optional<Rect> normalizeFrame(const Rect& frame, Size screenBounds) {
    if (frame.maxX() <= kNormalisedHigh && frame.maxY() <= kNormalisedHigh && frame.minX() >= kNormalisedLow &&
        frame.minY() >= kNormalisedLow)
        return frame;
    if (!(screenBounds.width > 0 && screenBounds.height > 0)) return std::nullopt;
    const Point origin{frame.origin.x / screenBounds.width, frame.origin.y / screenBounds.height};
    const auto inside = [](double v) { return v >= kNormalisedLow && v <= kNormalisedHigh; };
    if (!inside(origin.x) || !inside(origin.y)) return std::nullopt;
    return Rect{origin, {frame.size.width / screenBounds.width, frame.size.height / screenBounds.height}};
}

NormalizedPoint constrainCenterToShowElement(NormalizedPoint desiredCenter, Rect elementBounds, double zoom,
                                             double padding) {
    if (zoom <= 1) return desiredCenter;
    const double ex = std::max(elementBounds.minX() - padding, 0.0);
    const double ey = std::max(elementBounds.minY() - padding, 0.0);
    const double ew = std::min(elementBounds.size.width + 2 * padding, 1.0);
    const double eh = std::min(elementBounds.size.height + 2 * padding, 1.0);
    const double h = 0.5 / zoom;
    const auto axis = [h](double desired, double start, double length) {
        const double lo = start + length - h;
        const double hi = start + h;
        return lo <= hi ? std::clamp(desired, lo, hi) : start + length / 2;
    };
    return {axis(desiredCenter.x, ex, ew), axis(desiredCenter.y, ey, eh)};
}

}  // namespace vorlane::ShotPlanner
