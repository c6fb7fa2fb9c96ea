#pragma once

#include "Core/Geometry.h"
#include "Core/NormalizedPoint.h"
#include "Core/Uuid.h"
#include "Generators/SmartGeneration/Types/IntentSpan.h"
#include "Models/MouseRecording.h"
#include "Models/UIElementInfo.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorlane {

// What a focus region stands for. Only an active element carries a payload: the element itself.
namespace FocusSources {
struct ActiveElement {
    UIElementInfo element;
    bool operator==(const ActiveElement&) const = default;
};
struct CursorPosition {
    bool operator==(const CursorPosition&) const = default;
};
struct CaretPosition {
    bool operator==(const CaretPosition&) const = default;
};
struct ClickTarget {
    bool operator==(const ClickTarget&) const = default;
};
struct Saliency {
    bool operator==(const Saliency&) const = default;
};
}  // namespace FocusSources

using FocusSource = std::variant<FocusSources::ActiveElement, FocusSources::CursorPosition,
                                 FocusSources::CaretPosition, FocusSources::ClickTarget, FocusSources::Saliency>;

// A place that drew attention during a scene.
struct FocusRegion {
    double time = 0;   // s
    // For an active element its recorded frame (accessibility points, as the recorder stored it);
    // for every other source normalised frame units.
    Rect region;
    float confidence = 0;   // 0…1
    FocusSource source = FocusSources::CursorPosition{};

    const UIElementInfo* activeElement() const {
        const auto* element = std::get_if<FocusSources::ActiveElement>(&source);
        return element ? &element->element : nullptr;
    }
    bool isCursorPosition() const { return std::holds_alternative<FocusSources::CursorPosition>(source); }

    bool operator==(const FocusRegion&) const = default;
};

// A stretch of the recording with one primary intent and the places that drew attention in it.
struct CameraScene {
    Uuid id;
    double startTime = 0;   // s
    double endTime = 0;     // s
    UserIntent primaryIntent;
    std::vector<FocusRegion> focusRegions;   // in the order added
    std::optional<std::string> appContext;   // application identifier of the stretch; carried, not read
    // The interface change that followed the action; the only field changed after a scene is made.
    std::optional<UIStateSample::ContextChange> contextChange;

    bool operator==(const CameraScene&) const = default;
};

// How close a shot is, carrying its zoom (a wide shot shows the whole frame).
struct ShotType {
    enum class Kind { closeUp, medium, wide };
    Kind kind = Kind::wide;
    double zoom = 1;   // closeUp and medium only

    // Above 2 a close-up, above 1 a medium shot, otherwise wide.
    static ShotType forZoom(double zoom) {
        if (zoom > 2) return {Kind::closeUp, zoom};
        if (zoom > 1) return {Kind::medium, zoom};
        return {Kind::wide, 1};
    }
    bool operator==(const ShotType&) const = default;
};

// What decided a planned zoom. The planner never chooses `saliency`: saliency only moves centres.
enum class ZoomSource { element, saliency, activityBBox, singleEvent, intentMidpoint };

// The framing the shot planner chose for one scene.
struct ShotPlan {
    CameraScene scene;
    ShotType shotType;
    double idealZoom = 1;
    NormalizedPoint idealCenter{0.5, 0.5};
    ZoomSource zoomSource = ZoomSource::intentMidpoint;
    bool inherited = false;   // an idle scene took over the shot before it

    bool operator==(const ShotPlan&) const = default;
};

}  // namespace vorlane
