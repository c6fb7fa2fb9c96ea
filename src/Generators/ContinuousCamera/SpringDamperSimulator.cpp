#include "Generators/ContinuousCamera/SpringDamperSimulator.h"

#include "Generators/ContinuousCamera/DampedSpringStep.h"
#include "Generators/SmartGeneration/Planning/ViewClamp.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vorlane {

namespace {

using Kind = UserIntent::Kind;

constexpr double kUnzoomed = 1.001;          // at or below this zoom the whole frame shows: no dead zone
constexpr double kSmallestBand = 0.001;      // a fade band this narrow is no band
constexpr double kSmallestBlend = 0.001;     // s; a shorter urgency blend is a switch
constexpr double kBoundarySlack = 0.03;      // how far the centre may stand outside its valid range
constexpr double kBoundaryAtRest = 0.0001;   // offsets this small are left alone
constexpr double kBoundaryPull = 0.3;        // share of the stiffness that pulls the centre back

struct CameraState {
    double positionX = 0.5;
    double positionY = 0.5;
    double zoom = 1;
    double velocityX = 0;
    double velocityY = 0;
    double zoomVelocity = 0;
    bool deadZoneActive = false;   // hysteresis memory of the last tick
};

double sign(double v) { return v < 0 ? -1.0 : 1.0; }

double multiplierFor(const ContinuousCameraSettings& settings, WaypointUrgency urgency) {
    const auto it = settings.urgencyMultipliers.find(urgency);
    return it == settings.urgencyMultipliers.end() ? 1.0 : it->second;
}

// Keeps the zoom within its limits and pulls a centre that left its valid range back softly; the
// centre may stand up to kBoundarySlack outside for a few ticks.
void clampState(CameraState& state, const ContinuousCameraSettings& settings, double dt) {
    if (state.zoom < settings.minZoom) {
        state.zoom = settings.minZoom;
        state.zoomVelocity = std::max(state.zoomVelocity, 0.0);
    } else if (state.zoom > settings.maxZoom) {
        state.zoom = settings.maxZoom;
        state.zoomVelocity = std::min(state.zoomVelocity, 0.0);
    }
    const NormalizedPoint valid = clampCenterToView({state.positionX, state.positionY}, state.zoom);
    const double k = settings.boundaryStiffness;
    const auto axis = [&](double& position, double& velocity, double validPosition) {
        const double offset = position - validPosition;
        const double distance = std::abs(offset);
        if (!(distance > kBoundaryAtRest)) return;
        const double g = std::min(distance / kBoundarySlack, 1.0);
        velocity = offset * k * -kBoundaryPull * dt + std::max(1 - 0.5 * dt * k * g, 0.0) * velocity;
        if (distance > kBoundarySlack) position = validPosition + kBoundarySlack * sign(offset);
    };
    axis(state.positionX, state.velocityX, valid.x);
    axis(state.positionY, state.velocityY, valid.y);
}

// The next action after a time, read with a cursor that only moves forward when the spans are sorted
// by start (as the classifier makes them); otherwise the plain search.
class NextActionFinder {
public:
    explicit NextActionFinder(const std::vector<IntentSpan>& spans)
        : m_spans(spans), m_sorted(std::is_sorted(spans.begin(), spans.end(), [](const auto& a, const auto& b) {
              return a.startTime < b.startTime;
          })) {}

    std::optional<double> after(double time) {
        if (!m_sorted) return AdaptiveResponse::findNextActionTime(time, m_spans);
        while (m_next < m_spans.size() && (!(m_spans[m_next].startTime > time) || isPassive(m_spans[m_next])))
            ++m_next;
        if (m_next == m_spans.size()) return std::nullopt;
        return m_spans[m_next].startTime;
    }

    static bool isPassive(const IntentSpan& span) {
        return span.intent.kind == Kind::reading || span.intent.kind == Kind::idle;
    }

private:
    const std::vector<IntentSpan>& m_spans;
    bool m_sorted;
    std::size_t m_next = 0;
};

std::optional<double> earliest(std::optional<double> a, std::optional<double> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

// The moment the opening hold ends; nothing when the user never acts.
std::optional<double> releaseTime(const std::vector<MousePositionData>& positions,
                                  const std::vector<ClickEventData>& clicks,
                                  const std::vector<KeyboardEventData>& keys, const std::vector<DragEventData>& drags,
                                  const std::vector<IntentSpan>& spans, const StartupCameraSettings& startup) {
    std::optional<double> release;
    for (const ClickEventData& click : clicks) release = earliest(release, click.time);
    for (const DragEventData& drag : drags) release = earliest(release, drag.startTime);
    release = earliest(release, StartupCameraPolicy::earliestTypingTime(spans));
    release = earliest(release, StartupCameraPolicy::earliestKeyboardTime(keys));
    release = earliest(release, StartupCameraPolicy::earliestDeliberateMotionTime(positions, startup));
    return release;
}

}  // namespace

namespace StartupCameraPolicy {

std::optional<double> earliestTypingTime(const std::vector<IntentSpan>& spans) {
    std::optional<double> first;
    for (const IntentSpan& span : spans)
        if (span.intent.kind == Kind::typing) first = earliest(first, span.startTime);
    return first;
}

std::optional<double> earliestKeyboardTime(const std::vector<KeyboardEventData>& keyEvents) {
    using Flags = KeyboardEventData::ModifierFlags;
    std::optional<double> first;
    for (const KeyboardEventData& key : keyEvents) {
        if (key.eventType != KeyboardEventData::EventType::keyDown) continue;
        if (key.modifiers.contains(Flags::control) || key.modifiers.contains(Flags::option) ||
            key.modifiers.contains(Flags::command))
            continue;
        first = earliest(first, key.time);
    }
    return first;
}

std::optional<double> earliestDeliberateMotionTime(const std::vector<MousePositionData>& positions,
                                                   const StartupCameraSettings& settings) {
    if (positions.empty()) return std::nullopt;
    const MousePositionData& first = positions.front();
    const double windowEnd = first.time + settings.deliberateMotionWindow;
    for (const MousePositionData& sample : positions) {
        if (!(sample.time <= windowEnd)) continue;
        const double travel = distanceBetween(sample.position, first.position);
        if (travel > settings.jitterDistance && travel >= settings.deliberateMotionDistance) return sample.time;
    }
    return std::nullopt;
}

}  // namespace StartupCameraPolicy

namespace AdaptiveResponse {

std::optional<double> findNextActionTime(double time, const std::vector<IntentSpan>& spans) {
    for (const IntentSpan& span : spans)
        if (span.startTime > time && !NextActionFinder::isPassive(span)) return span.startTime;
    return std::nullopt;
}

double followResponse(std::optional<double> nextAction, const DeadZoneSettings& deadZone) {
    if (!nextAction) return deadZone.maxResponse;
    const double n = *nextAction;
    if (n <= deadZone.responseFastThreshold) return deadZone.minResponse;
    if (n >= deadZone.responseSlowThreshold) return deadZone.maxResponse;
    return deadZone.minResponse + (deadZone.maxResponse - deadZone.minResponse) *
                                      (n - deadZone.responseFastThreshold) /
                                      (deadZone.responseSlowThreshold - deadZone.responseFastThreshold);
}

}  // namespace AdaptiveResponse

namespace SpringDamperSimulator {

DeadZoneStep deadZoneTarget(NormalizedPoint centre, double zoom, NormalizedPoint pointer, bool typing, bool wasActive,
                            const DeadZoneSettings& deadZone) {
    if (zoom <= kUnzoomed) return {clampCenterToView({0.5, 0.5}, zoom), false};
    const double h = 0.5 / zoom;
    const double safe = h * (typing ? deadZone.safeZoneFractionTyping : deadZone.safeZoneFraction);
    const double margin = deadZone.hysteresisMargin * safe;
    const double dx = pointer.x - centre.x;
    const double dy = pointer.y - centre.y;
    const double reach = std::max(std::abs(dx), std::abs(dy));
    const bool on = wasActive ? reach >= safe - margin : reach > safe + margin;
    if (!on) return {clampCenterToView(centre, zoom), false};

    const double correction = typing ? deadZone.correctionFractionTyping : deadZone.correctionFraction;
    const double band = deadZone.gradientBandWidth * h;
    const auto axis = [&](double current, double offset, double pointerCoordinate) {
        const double distance = std::abs(offset);
        if (distance <= safe) return current;
        double goal = pointerCoordinate - (1 - correction) * sign(offset) * safe;
        if (band > kSmallestBand && distance < safe + band) {
            const double g = (distance - safe) / band;
            goal = current + (goal - current) * (g * g * (3 - 2 * g));
        }
        return goal;
    };
    return {clampCenterToView({axis(centre.x, dx, pointer.x), axis(centre.y, dy, pointer.y)}, zoom), true};
}

namespace {

void checkTiming(double tickRate, double duration) {
    if (!(std::isfinite(tickRate) && tickRate > 0))
        throw CameraSimulationError(CameraSimulationError::Reason::tickRate,
                                    "Camera simulation refused a tick rate of " + std::to_string(tickRate));
    if (!std::isfinite(duration))
        throw CameraSimulationError(CameraSimulationError::Reason::duration,
                                    "Camera simulation refused a duration of " + std::to_string(duration) + " s");
}

// The number of samples a run of a positive duration makes: one per tick and one at 0. Refuses what
// no run can make.
double checkedSampleCount(double tickRate, double duration) {
    const double sampleCount = std::floor(tickRate * duration) + 1;
    if (!(sampleCount <= static_cast<double>(kMaxCameraSimulationSamples)))
        throw CameraSimulationError(CameraSimulationError::Reason::sampleCount,
                                    "Camera simulation refused " + std::to_string(duration) + " s at " +
                                        std::to_string(tickRate) + " samples per second");
    return sampleCount;
}

// One run of the camera: its state, the waypoint it steers to with the urgency blend, and the
// intent span the pointer is in. Advanced one tick at a time, in increasing time.
class CameraRun {
public:
    CameraRun(const SimulationInput& input, const ContinuousCameraSettings& settings, double dt)
        : m_input(input), m_settings(settings), m_dt(dt), m_nextAction(input.intentSpans) {
        const auto& waypoints = input.zoomWaypoints;
        const StartupCameraSettings& startup = settings.startup;
        const double initialZoom = waypoints.empty() ? 1.0 : waypoints.front().targetZoom;
        NormalizedPoint openingCenter = startup.initialCenter;
        if (startup.enabled) {
            m_release = releaseTime(input.cursorPositions, input.clickEvents, input.keyboardEvents, input.dragEvents,
                                    input.intentSpans, startup);
        } else {
            openingCenter = input.cursorPositions.front().position;
        }
        m_holdCenter = clampCenterToView(openingCenter, initialZoom);
        m_state.positionX = m_holdCenter.x;
        m_state.positionY = m_holdCenter.y;
        m_state.zoom = initialZoom;
        clampState(m_state, settings, dt);
        m_blendStartMultiplier =
            multiplierFor(settings, waypoints.empty() ? WaypointUrgency::lazy : waypoints.front().urgency);
    }

    TimedTransform sample(double t) const { return {t, {m_state.zoom, {m_state.positionX, m_state.positionY}}}; }

    // Moves the camera to time `t` with the pointer at `pointer`.
    void tick(double t, NormalizedPoint pointer) {
        const bool cut = advanceWaypoint(t);
        const CameraWaypoint* waypoint = m_input.zoomWaypoints.empty() ? nullptr : &m_input.zoomWaypoints[m_waypointIndex];
        const double targetZoom = waypoint ? waypoint->targetZoom : 1.0;
        if (cut) {
            m_state.zoom = targetZoom;
            m_state.zoomVelocity = 0;
        }
        const double multiplier = urgencyMultiplier(t, waypoint);

        // Computed every tick: the hysteresis memory follows the pointer even while another mode steers.
        const DeadZoneStep follow = deadZoneTarget({m_state.positionX, m_state.positionY}, m_state.zoom, pointer,
                                                   isTyping(t), m_state.deadZoneActive, m_settings.deadZone);
        m_state.deadZoneActive = follow.active;

        NormalizedPoint centreTarget;
        double centreResponse = 0;
        double centreDamping = m_settings.positionDampingRatio;
        if (waypoint && std::abs(m_state.zoom - targetZoom) > m_settings.zoomSettleThreshold) {
            centreTarget = clampCenterToView(waypoint->targetCenter, targetZoom);
            centreResponse = multiplier * m_settings.zoomResponse;
            centreDamping = m_settings.zoomDampingRatio;
        } else if (m_settings.startup.enabled && (!m_release || *m_release > t)) {
            centreTarget = m_holdCenter;
            centreResponse = m_settings.positionResponse;
        } else {
            centreTarget = follow.target;
            centreResponse = AdaptiveResponse::followResponse(m_nextAction.after(t), m_settings.deadZone);
        }
        stepCentre(centreTarget, centreResponse, centreDamping);
        if (!cut) stepZoom(targetZoom, multiplier * m_settings.zoomResponse);
        clampState(m_state, m_settings, m_dt);
    }

private:
    // Follows the waypoints up to `t` (half a tick early); true when an immediate one was passed.
    bool advanceWaypoint(double t) {
        const auto& waypoints = m_input.zoomWaypoints;
        if (waypoints.empty()) return false;
        bool cut = false;
        const std::size_t before = m_waypointIndex;
        while (m_waypointIndex + 1 < waypoints.size() && waypoints[m_waypointIndex + 1].time <= t + m_dt / 2) {
            ++m_waypointIndex;
            if (waypoints[m_waypointIndex].urgency == WaypointUrgency::immediate) cut = true;
        }
        if (m_waypointIndex != before) {
            m_blendStartMultiplier = multiplierFor(m_settings, waypoints[before].urgency);
            m_blendStartTime = t;
        }
        return cut;
    }

    // The urgency multiplier of the waypoint, blended smoothly from the previous one's.
    double urgencyMultiplier(double t, const CameraWaypoint* waypoint) const {
        const double target = multiplierFor(m_settings, waypoint ? waypoint->urgency : WaypointUrgency::lazy);
        if (!(m_settings.urgencyBlendDuration > kSmallestBlend)) return target;
        const double q = (t - m_blendStartTime) / m_settings.urgencyBlendDuration;
        if (!(q < 1)) return target;
        return m_blendStartMultiplier + (target - m_blendStartMultiplier) * q * q * (3 - 2 * q);
    }

    bool isTyping(double t) {
        const auto& spans = m_input.intentSpans;
        while (m_spanIndex + 1 < spans.size() && spans[m_spanIndex].endTime <= t) ++m_spanIndex;
        return !spans.empty() && spans[m_spanIndex].intent.kind == Kind::typing;
    }

    void stepCentre(NormalizedPoint target, double response, double damping) {
        const DampedSpringStep spring(response, damping, m_dt);
        double offsetX = m_state.positionX - target.x;
        double offsetY = m_state.positionY - target.y;
        spring.advance(offsetX, m_state.velocityX);
        spring.advance(offsetY, m_state.velocityY);
        m_state.positionX = target.x + offsetX;
        m_state.positionY = target.y + offsetY;
    }

    void stepZoom(double targetZoom, double response) {
        const DampedSpringStep spring(response, m_settings.zoomDampingRatio, m_dt);
        double offset = m_state.zoom - targetZoom;
        spring.advance(offset, m_state.zoomVelocity);
        m_state.zoom = targetZoom + offset;
    }

    const SimulationInput& m_input;
    const ContinuousCameraSettings& m_settings;
    const double m_dt;
    NextActionFinder m_nextAction;
    CameraState m_state;
    NormalizedPoint m_holdCenter;
    std::optional<double> m_release = 0.0;
    double m_blendStartMultiplier = 1;
    double m_blendStartTime = 0;
    std::size_t m_waypointIndex = 0;
    std::size_t m_spanIndex = 0;
};

}  // namespace

std::vector<TimedTransform> simulate(const SimulationInput& input, const ContinuousCameraSettings& settings) {
    checkTiming(settings.tickRate, input.duration);
    const auto& pointer = input.cursorPositions;
    if (pointer.empty() || input.duration <= 0) return {};
    const double sampleCount = checkedSampleCount(settings.tickRate, input.duration);

    const double dt = 1 / settings.tickRate;
    CameraRun run(input, settings, dt);
    std::vector<TimedTransform> samples;
    samples.reserve(static_cast<std::size_t>(sampleCount));
    samples.push_back(run.sample(0));
    std::size_t pointerIndex = 0;
    for (double t = dt; t <= input.duration + dt / 2; t += dt) {
        while (pointerIndex + 1 < pointer.size() && pointer[pointerIndex + 1].time <= t) ++pointerIndex;
        run.tick(t, pointer[pointerIndex].position);
        samples.push_back(run.sample(t));
    }
    return samples;
}

std::vector<TimedTransform> simulate(const std::vector<MousePositionData>& cursorPositions,
                                     const std::vector<ClickEventData>& clickEvents,
                                     const std::vector<KeyboardEventData>& keyboardEvents,
                                     const std::vector<DragEventData>& dragEvents,
                                     const std::vector<CameraWaypoint>& zoomWaypoints,
                                     const std::vector<IntentSpan>& intentSpans, double duration,
                                     const ContinuousCameraSettings& settings) {
    return simulate(SimulationInput{cursorPositions, clickEvents, keyboardEvents, dragEvents, zoomWaypoints,
                                    intentSpans, duration},
                    settings);
}

}  // namespace SpringDamperSimulator
}  // namespace vorlane
