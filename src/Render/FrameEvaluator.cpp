#include "Render/FrameEvaluator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlane {

namespace {

constexpr double kNoTime = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinimumDuration = 0.001;   // s: the shortest span any division here uses

NormalizedPoint clampedToUnit(NormalizedPoint p) { return {std::clamp(p.x, 0.0, 1.0), std::clamp(p.y, 0.0, 1.0)}; }

double smoothstep(double x) { return x * x * (3 - 2 * x); }

// Keeps the indices of the overlays active at one time; reused per thread so that evaluating a
// frame allocates nothing but the arrays it returns.
std::vector<uint32_t>& scratchIndices() {
    thread_local std::vector<uint32_t> indices;
    indices.clear();
    return indices;
}

// Leading and trailing white space and line breaks, including the Unicode spaces, removed.
std::string trimmed(const std::string& text) {
    auto spaceLengthAt = [&](std::size_t at) -> std::size_t {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
        auto next = [&](std::size_t k) { return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0; };
        if (c == 0xC2 && (next(1) == 0x85 || next(1) == 0xA0)) return 2;                          // NEL, no-break space
        if (c == 0xE1 && next(1) == 0x9A && next(2) == 0x80) return 3;                             // ogham space
        if (c == 0xE2 && next(1) == 0x80 && (next(2) <= 0x8A || next(2) == 0xA8 || next(2) == 0xA9 || next(2) == 0xAF))
            return 3;                                                                              // U+2000–200A, 2028, 2029, 202F
        if (c == 0xE2 && next(1) == 0x81 && next(2) == 0x9F) return 3;                             // U+205F
        if (c == 0xE3 && next(1) == 0x80 && next(2) == 0x80) return 3;                             // ideographic space
        return 0;
    };
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t length = spaceLengthAt(begin);
        if (length == 0) break;
        begin += length;
    }
    // From the end: step back over whole characters (continuation bytes are 10xxxxxx).
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const std::size_t length = spaceLengthAt(start);
        if (length == 0 || start + length != end) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace

// ---- segment intervals -----------------------------------------------------------------------

template <class Segment> void FrameEvaluator::SegmentIntervals::build(const std::vector<Segment>& segments) {
    m_byStart.clear();
    m_byStart.reserve(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& segment = segments[i];
        // A time NaN can never be active; leaving it out keeps the ordering strict.
        if (std::isnan(segment.startTime) || std::isnan(segment.endTime)) continue;
        m_byStart.push_back({segment.startTime, segment.endTime, static_cast<uint32_t>(i)});
    }
    std::stable_sort(m_byStart.begin(), m_byStart.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });
    m_maxEnd.resize(m_byStart.size());
    double maxEnd = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < m_byStart.size(); ++i) m_maxEnd[i] = maxEnd = std::max(maxEnd, m_byStart[i].end);
}

template <class Visit>
void FrameEvaluator::SegmentIntervals::forEachActive(double t, double lead, Visit&& visit) const {
    // Every segment that may start (less its lead) by t; the exact test follows for each.
    const double latestStart = lead > 0 ? t + lead + 1e-6 : t;
    auto candidate = std::upper_bound(m_byStart.begin(), m_byStart.end(), latestStart,
                                      [](double time, const Entry& entry) { return time < entry.start; });
    for (auto j = static_cast<std::size_t>(candidate - m_byStart.begin()); j-- > 0;) {
        if (m_maxEnd[j] <= t) break;   // nothing that starts this early is still running
        const Entry& entry = m_byStart[j];
        if (entry.start - lead <= t && t < entry.end) visit(static_cast<std::size_t>(entry.index));
    }
}

std::optional<std::size_t> FrameEvaluator::SegmentIntervals::firstActive(double t) const {
    std::optional<std::size_t> first;
    forEachActive(t, 0, [&](std::size_t index) {
        if (!first || index < *first) first = index;
    });
    return first;
}

const FrameEvaluator::ButtonHistory::Entry* FrameEvaluator::ButtonHistory::latestAt(double t) const {
    auto after = std::upper_bound(entries.begin(), entries.end(), t,
                                  [](double time, const Entry& entry) { return time < entry.timestamp; });
    return after == entries.begin() ? nullptr : &*(after - 1);
}

// ---- construction and entry ------------------------------------------------------------------

FrameEvaluator::FrameEvaluator(Timeline timeline, Positions rawMousePositions, Positions smoothedMousePositions,
                               ButtonEvents mouseButtonEvents, double frameRate, double scaleFactor,
                               Size screenBoundsPixel, bool isWindowMode,
                               std::shared_ptr<const SpringSimulationCache> springCache)
    : m_timeline(std::move(timeline)),
      m_rawMousePositions(rawMousePositions ? std::move(rawMousePositions)
                                            : std::make_shared<const std::vector<RenderMousePosition>>()),
      m_smoothedMousePositions(smoothedMousePositions ? std::move(smoothedMousePositions)
                                                      : std::make_shared<const std::vector<RenderMousePosition>>()),
      m_mouseButtonEvents(mouseButtonEvents ? std::move(mouseButtonEvents)
                                            : std::make_shared<const std::vector<RenderMouseButtonEvent>>()),
      m_frameRate(frameRate), m_scaleFactor(scaleFactor), m_screenBoundsPixel(screenBoundsPixel),
      m_isWindowMode(isWindowMode), m_springCache(std::move(springCache)) {
    m_cameraTrack = m_timeline.cameraTrack();
    m_cursorTrack = m_timeline.cursorTrackV2();
    m_keystrokeTrack = m_timeline.keystrokeTrackV2();
    m_highlightTrack = m_timeline.highlightTrack();
    m_maskTrack = m_timeline.maskTrack();
    m_captionTrack = m_timeline.captionTrack();
    if (m_cameraTrack) m_cameraIntervals.build(m_cameraTrack->segments);
    if (m_cursorTrack) m_cursorIntervals.build(m_cursorTrack->segments);
    if (m_keystrokeTrack) m_keystrokeIntervals.build(m_keystrokeTrack->segments);
    if (m_highlightTrack) m_highlightIntervals.build(m_highlightTrack->segments);
    if (m_maskTrack) m_maskIntervals.build(m_maskTrack->segments);
    if (m_captionTrack) m_captionIntervals.build(m_captionTrack->segments);

    for (const auto& event : *m_mouseButtonEvents) {
        ButtonHistory& history = event.clickType == ClickType::left ? m_leftButton : m_rightButton;
        ButtonHistory::Entry entry{event.timestamp, event.isDown, kNoTime, kNoTime};
        if (!history.entries.empty()) {
            entry.lastPress = history.entries.back().lastPress;
            entry.lastRelease = history.entries.back().lastRelease;
        }
        (event.isDown ? entry.lastPress : entry.lastRelease) = event.timestamp;
        history.entries.push_back(entry);
    }
}

EvaluatedFrameState FrameEvaluator::evaluate(double sourceSeconds) const {
    EvaluatedFrameState state;
    state.time = sourceSeconds;
    state.cursor = evaluateCursor(sourceSeconds);
    state.transform = evaluateTransform(sourceSeconds);
    state.keystrokes = evaluateKeystrokes(sourceSeconds);
    state.regions = activeHighlightRegions(sourceSeconds);
    auto masks = activeMaskRegions(sourceSeconds);
    if (state.regions.empty()) {
        state.regions = std::move(masks);
    } else {
        state.regions.insert(state.regions.end(), std::make_move_iterator(masks.begin()),
                             std::make_move_iterator(masks.end()));
    }
    state.caption = evaluateCaption(sourceSeconds);
    return state;
}

// ---- camera ----------------------------------------------------------------------------------

NormalizedPoint FrameEvaluator::clampedInsideCrop(NormalizedPoint center, double zoom) const {
    // The crop of a zoomed frame stays inside the source.
    const double half = 0.5 / zoom;
    return {std::clamp(center.x, half, 1 - half), std::clamp(center.y, half, 1 - half)};
}

TransformState FrameEvaluator::finished(TransformState state) const {
    state.zoom = std::max(state.zoom, 1.0);
    state.center = clampedToUnit(state.center);
    return state;
}

TransformState FrameEvaluator::evaluateTransform(double t) const {
    if (!m_cameraTrack || !m_cameraTrack->isEnabled) return TransformState::identity();
    const auto index = m_cameraIntervals.firstActive(t);
    if (!index) return TransformState::identity();   // between camera segments the frame is not zoomed
    const CameraSegment& segment = m_cameraTrack->segments[*index];

    if (const auto* continuous = segment.kind.asContinuous()) {
        if (continuous->transforms.empty()) return TransformState::identity();
        return evaluateContinuousTransform(t, continuous->transforms);
    }
    const auto* manual = segment.kind.asManual();
    if (m_springCache) {
        // One snapshot for this evaluation: the editor may republish the cache meanwhile.
        const auto entries = m_springCache->snapshot();
        const auto it = entries->paths.find(segment.id);
        if (it != entries->paths.end() && !it->second->empty()) return evaluateContinuousTransform(t, *it->second);
    }
    return evaluateManualTransform(t, segment, manual->startTransform, manual->endTransform);
}

TransformState FrameEvaluator::evaluateContinuousTransform(double t, std::span<const TimedTransform> s) const {
    const std::size_t n = s.size();
    if (n == 0) return TransformState::identity();
    if (t <= s[0].time) return transformStateFromSample(s[0], n > 1 ? &s[1] : nullptr);
    if (t >= s[n - 1].time) return transformStateFromSample(s[n - 1], n > 1 ? &s[n - 2] : nullptr);

    std::size_t lo = 0, hi = n - 1;
    while (lo < hi - 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (t >= s[mid].time) lo = mid;
        else hi = mid;
    }
    const TransformValue& a = s[lo].transform;
    const TransformValue& b = s[hi].transform;
    const double dt = s[hi].time - s[lo].time;
    const double u = dt > 0 ? (t - s[lo].time) / dt : 0;

    TransformState state;
    state.zoom = a.zoom + (b.zoom - a.zoom) * u;
    state.center = {a.center.x + (b.center.x - a.center.x) * u, a.center.y + (b.center.y - a.center.y) * u};
    if (!m_isWindowMode && state.zoom > 1) state.center = clampedInsideCrop(state.center, state.zoom);

    const double dx = b.center.x - a.center.x;
    const double dy = b.center.y - a.center.y;
    state.zoomVelocity = dt > 0 ? std::abs(b.zoom - a.zoom) / dt : 0;
    state.panVelocity = dt > 0 ? std::hypot(dx, dy) / dt : 0;
    state.panDirection = std::atan2(dy, dx);
    return finished(state);
}

TransformState FrameEvaluator::transformStateFromSample(const TimedTransform& sample,
                                                        const TimedTransform* velocitySample) const {
    TransformState state;
    state.zoom = sample.transform.zoom;
    state.center = sample.transform.center;
    if (!m_isWindowMode && state.zoom > 1) state.center = clampedInsideCrop(state.center, state.zoom);

    if (velocitySample && velocitySample->time != sample.time) {
        const double dt = velocitySample->time - sample.time;
        const double dx = velocitySample->transform.center.x - sample.transform.center.x;
        const double dy = velocitySample->transform.center.y - sample.transform.center.y;
        state.panVelocity = std::hypot(dx, dy) / std::abs(dt);
        state.panDirection = std::atan2(dy, dx);
        state.zoomVelocity = std::abs((velocitySample->transform.zoom - sample.transform.zoom) / dt);
    }
    return finished(state);
}

TransformState FrameEvaluator::evaluateManualTransform(double t, const CameraSegment& segment,
                                                       const TransformValue& startTransform,
                                                       const TransformValue& endTransform) const {
    const double d = std::max(segment.endTime - segment.startTime, kMinimumDuration);
    const double p = (t - segment.startTime) / d;

    // Quadratic ease-in-out and its slope.
    double e = 0, slope = 0;
    if (p >= 1) {
        e = 1;
    } else if (p >= 0) {
        if (p < 0.5) {
            e = 2 * p * p;
            slope = 4 * p;
        } else {
            e = (4 - 2 * p) * p - 1;
            slope = 4 - 4 * p;
        }
        e = std::clamp(e, 0.0, 1.0);
    }

    const double z0 = startTransform.zoom, z1 = endTransform.zoom;
    const NormalizedPoint c0 = startTransform.center, c1 = endTransform.center;
    TransformState state;
    state.zoom = z0 + (z1 - z0) * e;
    if (m_isWindowMode) {
        // The zoomed content moves linearly on the canvas, not the centre.
        const double divisor = std::max(state.zoom, 0.001);
        state.center = {(z0 * c0.x + e * (z1 * c1.x - z0 * c0.x)) / divisor,
                        (z0 * c0.y + e * (z1 * c1.y - z0 * c0.y)) / divisor};
    } else {
        state.center = {c0.x + (c1.x - c0.x) * e, c0.y + (c1.y - c0.y) * e};
        if (state.zoom > 1) state.center = clampedInsideCrop(state.center, state.zoom);
    }
    const double dx = c1.x - c0.x;
    const double dy = c1.y - c0.y;
    state.zoomVelocity = std::abs((z1 - z0) * slope / d);
    state.panVelocity = std::hypot(dx, dy) * std::abs(slope) / d;
    state.panDirection = std::atan2(dy, dx);
    return finished(state);
}

// ---- cursor ----------------------------------------------------------------------------------

CursorState FrameEvaluator::evaluateCursor(double t) const {
    if (!m_cursorTrack || !m_cursorTrack->isEnabled) return CursorState::hidden();
    const ClickState click = checkClickState(t);
    const double modifier = computeClickScaleModifier(t);
    const auto index = m_cursorIntervals.firstActive(t);
    const CursorSegment* segment = index ? &m_cursorTrack->segments[*index] : nullptr;

    CursorState state;
    state.position = clampedToUnit(interpolateMousePosition(t));
    state.style = segment ? segment->style : CursorStyle::arrow;
    state.visible = segment ? segment->visible : true;
    state.scale = std::max(m_cursorTrack->scale, 0.5);   // the segment's own scale does not enter
    state.isClicking = click.isClicking;
    state.clickType = click.clickType;
    state.velocity = 0;
    state.movementDirection = 0;
    state.clickScaleModifier = std::max(modifier, 0.1);
    return state;
}

const std::vector<RenderMousePosition>& FrameEvaluator::cursorSamples() const {
    const bool smooth = !m_cursorTrack || m_cursorTrack->useSmoothCursor;
    return smooth ? *m_smoothedMousePositions : *m_rawMousePositions;
}

NormalizedPoint FrameEvaluator::interpolateMousePosition(double t) const {
    const auto& samples = cursorSamples();
    if (samples.size() > 1) {
        const auto [index, u] = findInterpolationParameters(samples, t);
        return catmullRomInterpolate(samples, index, u);
    }
    if (samples.size() == 1) return samples[0].position;
    return {0.5, 0.5};
}

std::pair<std::size_t, double> FrameEvaluator::findInterpolationParameters(const std::vector<RenderMousePosition>& p,
                                                                           double t) const {
    const std::size_t n = p.size();
    auto fraction = [](double numerator, double denominator) {
        return std::clamp(numerator / std::max(denominator, kMinimumDuration), 0.0, 1.0);
    };
    if (n < 2) return {0, 0.0};
    // Two or three samples: one curve piece from the first to the second spans the whole time.
    if (n <= 3) return {0, fraction(t - p[0].timestamp, p[n - 1].timestamp - p[0].timestamp)};
    if (t <= p[1].timestamp) return {0, fraction(t - p[0].timestamp, p[1].timestamp - p[0].timestamp)};
    if (t >= p[n - 2].timestamp) return {n - 3, 1.0};   // rests on the second-to-last sample

    std::size_t lo = 1, hi = n - 2;
    while (lo < hi - 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (p[mid].timestamp <= t) lo = mid;
        else hi = mid;
    }
    return {lo, fraction(t - p[lo].timestamp, p[hi].timestamp - p[lo].timestamp)};
}

NormalizedPoint FrameEvaluator::catmullRomInterpolate(const std::vector<RenderMousePosition>& p, std::size_t i,
                                                      double u) const {
    // A cardinal spline piece from p1 to p2 with tangent factor 0.2 (Catmull-Rom uses 0.5): a
    // gentler curve that overshoots the recorded path less.
    const std::size_t n = p.size();
    const NormalizedPoint& p0 = p[i > 0 ? i - 1 : 0].position;
    const NormalizedPoint& p1 = p[i].position;
    const NormalizedPoint& p2 = p[std::min(i + 1, n - 1)].position;
    const NormalizedPoint& p3 = p[std::min(i + 2, n - 1)].position;
    const double u2 = u * u;
    const double u3 = u2 * u;
    // In differences from p1, so that a pointer at rest (all four alike) gives p1 exactly, not p1 off
    // by a rounding that differs from one time to the next.
    auto axis = [&](double a0, double a1, double a2, double a3) {
        const double d0 = a0 - a1, d2 = a2 - a1, d3 = a3 - a1;
        return a1 + u * 0.2 * (d2 - d0) + u2 * (0.4 * d0 + 2.6 * d2 - 0.2 * d3) + u3 * (-0.2 * d0 - 1.8 * d2 + 0.2 * d3);
    };
    return {axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)};
}

FrameEvaluator::ClickState FrameEvaluator::checkClickState(double t) const {
    const auto* left = m_leftButton.latestAt(t);
    if (left && left->isDown) return {true, ClickType::left};
    const auto* right = m_rightButton.latestAt(t);
    if (right && right->isDown) return {true, ClickType::right};
    return {};
}

double FrameEvaluator::computeClickScaleModifier(double t) const {
    if (m_mouseButtonEvents->empty()) return 1;
    static const ClickFeedbackConfig builtIn{};   // used where no cursor segment covers the time
    const ClickFeedbackConfig* config = &builtIn;
    if (m_cursorTrack)
        if (const auto index = m_cursorIntervals.firstActive(t)) config = &m_cursorTrack->segments[*index].clickFeedback;

    const double left = computeScaleForButton(ClickType::left, t, *config);
    const double right = computeScaleForButton(ClickType::right, t, *config);
    return std::abs(left - 1) < std::abs(right - 1) ? right : left;   // the stronger effect; a tie gives left
}

double FrameEvaluator::computeScaleForButton(ClickType button, double t, const ClickFeedbackConfig& config) const {
    const ButtonHistory& history = button == ClickType::left ? m_leftButton : m_rightButton;
    const auto* latest = history.latestAt(t);
    if (!latest || std::isnan(latest->lastPress)) return 1;   // no press yet
    const double pressed = latest->lastPress;
    const double released = latest->lastRelease;

    if (std::isnan(released) || released < pressed) {
        // Held: ease out from 1 to the press scale.
        const double elapsed = t - pressed;
        if (elapsed >= config.mouseDownDuration) return config.mouseDownScale;
        const double p = std::clamp(elapsed / config.mouseDownDuration, 0.0, 1.0);
        return 1 + (config.mouseDownScale - 1) * (1 - (1 - p) * (1 - p));
    }
    // Released: from the press scale back to 1, however far the press had got; a spring may overshoot.
    const double elapsed = t - released;
    if (elapsed >= config.mouseUpDuration) return 1;
    return config.mouseDownScale +
           (1 - config.mouseDownScale) *
               config.mouseUpSpring.applyUnclamped(elapsed / config.mouseUpDuration, config.mouseUpDuration);
}

// ---- keystrokes, regions and captions --------------------------------------------------------

std::vector<ActiveKeystroke> FrameEvaluator::evaluateKeystrokes(double t) const {
    std::vector<ActiveKeystroke> out;
    if (!m_keystrokeTrack || !m_keystrokeTrack->isEnabled) return out;
    auto& indices = scratchIndices();
    m_keystrokeIntervals.forEachActive(t, 0, [&](std::size_t index) { indices.push_back(static_cast<uint32_t>(index)); });
    if (indices.empty()) return out;
    std::sort(indices.begin(), indices.end());

    out.reserve(indices.size());
    for (const uint32_t index : indices) {
        const KeystrokeSegment& segment = m_keystrokeTrack->segments[index];
        const double elapsed = t - segment.startTime;
        const double remaining = segment.endTime - t;
        double opacity = 1;
        if (segment.fadeInDuration > 0 && elapsed < segment.fadeInDuration) opacity = elapsed / segment.fadeInDuration;
        else if (segment.fadeOutDuration > 0 && remaining < segment.fadeOutDuration)
            opacity = remaining / segment.fadeOutDuration;
        const double progress = elapsed / std::max(segment.endTime - segment.startTime, kMinimumDuration);
        out.push_back({segment.displayText, std::clamp(opacity, 0.0, 1.0), std::clamp(progress, 0.0, 1.0),
                       segment.position});
    }
    return out;
}

std::vector<ActiveRegion> FrameEvaluator::activeHighlightRegions(double t) const {
    return activeRegions(m_highlightTrack, m_highlightIntervals, t);
}

std::vector<ActiveRegion> FrameEvaluator::activeMaskRegions(double t) const {
    return activeRegions(m_maskTrack, m_maskIntervals, t);
}

std::vector<ActiveRegion> FrameEvaluator::activeRegions(const RegionTrack* track, const SegmentIntervals& intervals,
                                                        double t) const {
    std::vector<ActiveRegion> out;
    if (!track || !track->isEnabled) return out;
    // A mask already covers the frame just before its segment starts: one recorded frame early.
    const double frameRate = m_frameRate > 1 ? m_frameRate : 1.0;
    const double lead = track->kind == TrackType::mask ? 1 / frameRate + 1e-9 : 0;

    auto& indices = scratchIndices();
    intervals.forEachActive(t, lead, [&](std::size_t index) { indices.push_back(static_cast<uint32_t>(index)); });
    if (indices.empty()) return out;
    std::sort(indices.begin(), indices.end());

    out.reserve(indices.size());
    for (const uint32_t index : indices) {
        const RegionSegment& segment = track->segments[index];
        double opacity = 1;
        if (segment.style == RegionStyle::dim || segment.style == RegionStyle::blurOutside) {
            const double fade = std::min(0.25 * (segment.endTime - segment.startTime), 0.3);
            if (fade > 0) {
                const double in = std::clamp((t - segment.startTime) / fade, 0.0, 1.0);
                const double out = std::clamp((segment.endTime - t) / fade, 0.0, 1.0);
                opacity = std::min(smoothstep(in), smoothstep(out));
            }
        }
        out.push_back({segment.boxes, segment.style, segment.strength, opacity});
    }
    return out;
}

std::optional<ActiveCaption> FrameEvaluator::evaluateCaption(double t) const {
    if (!m_captionTrack || !m_captionTrack->isEnabled) return std::nullopt;
    const auto index = m_captionIntervals.firstActive(t);
    if (!index) return std::nullopt;
    const CaptionSegment& segment = m_captionTrack->segments[*index];
    std::string text =
        trimmed(m_captionTrack->language == CaptionLanguage::english ? segment.english : segment.hinglish);
    if (text.empty()) return std::nullopt;   // later segments covering t are not consulted

    const double fade = std::min(0.5 * (segment.endTime - segment.startTime), 0.12);
    const double in = (t - segment.startTime) / fade;
    const double out = (segment.endTime - t) / fade;
    const double opacity = in < 1 ? std::max(std::min(in, out), 0.0) : out < 1 ? std::max(out, 0.0) : 1.0;
    return ActiveCaption{std::move(text), opacity};
}

}  // namespace vorlane
