#pragma once

// Small builders for the camera tests: timeline events, intent spans, scenes and shot plans.

#include "GeneratorFixtures.h"

#include "Generators/SmartGeneration/Planning/CameraScene.h"
#include "Generators/SmartGeneration/Types/EventTimeline.h"
#include "Generators/SmartGeneration/Types/IntentSpan.h"

#include <optional>
#include <string>
#include <vector>

namespace vorlane::testsupport {

using Intent = UserIntent::Kind;

inline UnifiedEvent clickEvent(double time, double x, double y, std::optional<UIElementInfo> info = std::nullopt) {
    UnifiedEvent event;
    event.time = time;
    event.kind = EventKinds::Click{click(time, x, y)};
    event.position = {x, y};
    event.metadata.elementInfo = std::move(info);
    return event;
}

inline UnifiedEvent moveEvent(double time, double x, double y, std::optional<std::string> app = std::nullopt) {
    UnifiedEvent event;
    event.time = time;
    event.position = {x, y};
    event.metadata.appBundleID = std::move(app);
    return event;
}

inline UnifiedEvent keyEvent(double time, double x, double y) {
    UnifiedEvent event;
    event.time = time;
    event.kind = EventKinds::KeyDown{keyDown(time, 0, "a")};
    event.position = {x, y};
    return event;
}

inline UnifiedEvent uiStateEvent(double time, double x, double y, std::optional<UIElementInfo> info,
                                 std::optional<Rect> caret = std::nullopt) {
    UnifiedEvent event;
    event.time = time;
    event.kind = EventKinds::UIStateChange{uiSample(time, info, {x, y}, caret)};
    event.position = {x, y};
    event.metadata.elementInfo = std::move(info);
    event.metadata.caretBounds = caret;
    return event;
}

inline UnifiedEvent dragEvent(double time, double x, double y, bool start) {
    UnifiedEvent event;
    event.time = time;
    const DragEventData drag{time, time, {x, y}, {x, y}, DragEventData::DragType::move};
    if (start) {
        event.kind = EventKinds::DragStart{drag};
    } else {
        event.kind = EventKinds::DragEnd{drag};
    }
    event.position = {x, y};
    return event;
}

inline IntentSpan span(double start, double end, UserIntent intent, NormalizedPoint focus = {0.5, 0.5}) {
    IntentSpan s;
    s.startTime = start;
    s.endTime = end;
    s.intent = intent;
    s.confidence = 0.9f;
    s.focusPosition = focus;
    return s;
}

inline IntentSpan span(double start, double end, Intent kind, NormalizedPoint focus = {0.5, 0.5}) {
    return span(start, end, UserIntent::of(kind), focus);
}

inline UserIntent typingIn(TypingContext context = TypingContext::textField) { return UserIntent::typing(context); }

inline FocusRegion cursorRegion(double time, NormalizedPoint at, double side = 0.1) {
    return FocusRegion{time, Rect{{at.x - side / 2, at.y - side / 2}, {side, side}}, 0.9f, FocusSources::CursorPosition{}};
}

inline FocusRegion elementRegion(double time, Rect frame) {
    return FocusRegion{time, frame, 0.9f, FocusSources::ActiveElement{element("AXButton", std::nullopt, frame)}};
}

inline CameraScene scene(double start, double end, UserIntent intent, std::vector<FocusRegion> regions = {}) {
    CameraScene s;
    s.id = Uuid::random();
    s.startTime = start;
    s.endTime = end;
    s.primaryIntent = intent;
    s.focusRegions = std::move(regions);
    return s;
}

inline CameraScene scene(double start, double end, Intent kind, std::vector<FocusRegion> regions = {}) {
    return scene(start, end, UserIntent::of(kind), std::move(regions));
}

inline ShotPlan shotPlan(CameraScene planned, double zoom, NormalizedPoint centre,
                         ZoomSource source = ZoomSource::singleEvent) {
    return ShotPlan{std::move(planned), ShotType::forZoom(zoom), zoom, centre, source, false};
}

inline UIStateSample::ContextChange change(UIStateSample::ContextChange::Kind kind, double ratio = 0) {
    return {kind, ratio, kind == UIStateSample::ContextChange::Kind::modalOpened ? "AXSheet" : ""};
}

}  // namespace vorlane::testsupport
