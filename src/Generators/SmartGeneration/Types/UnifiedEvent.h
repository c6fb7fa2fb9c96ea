#pragma once

#include "Core/Geometry.h"
#include "Core/NormalizedPoint.h"
#include "Generators/RecordedEvents.h"
#include "Models/MouseRecording.h"
#include "Models/UIElementInfo.h"

#include <optional>
#include <string>
#include <variant>

namespace vorlane {

// What happened in one event of the event timeline, with its payload. The alternatives are in the
// order the pipeline lists event kinds.
namespace EventKinds {
struct Click {
    ClickEventData click;   // every click type: consumers filter
    bool operator==(const Click&) const = default;
};
struct KeyDown {
    KeyboardEventData key;
    bool operator==(const KeyDown&) const = default;
};
struct KeyUp {
    KeyboardEventData key;
    bool operator==(const KeyUp&) const = default;
};
struct DragStart {
    DragEventData drag;
    bool operator==(const DragStart&) const = default;
};
struct DragEnd {
    DragEventData drag;
    bool operator==(const DragEnd&) const = default;
};
struct Scroll {
    ScrollDirection direction = ScrollDirection::down;
    double magnitude = 0;
    bool operator==(const Scroll&) const = default;
};
struct UIStateChange {
    UIStateSample sample;
    bool operator==(const UIStateChange&) const = default;
};
struct MouseMove {
    bool operator==(const MouseMove&) const = default;
};
}  // namespace EventKinds

using EventKind = std::variant<EventKinds::Click, EventKinds::KeyDown, EventKinds::KeyUp, EventKinds::DragStart,
                               EventKinds::DragEnd, EventKinds::Scroll, EventKinds::UIStateChange,
                               EventKinds::MouseMove>;

// The application and accessibility context of an event, as far as it is known.
struct EventMetadata {
    // A click's or pointer sample's recorded identifier, or a UI state's application name normalised.
    std::optional<std::string> appBundleID;
    std::optional<UIElementInfo> elementInfo;   // the element under the pointer
    std::optional<Rect> caretBounds;            // UI states only
    bool operator==(const EventMetadata&) const = default;
};

// One event of a take's input in the smart-generation pipeline.
struct UnifiedEvent {
    double time = 0;   // s, on the time base of the recorded events
    EventKind kind = EventKinds::MouseMove{};
    NormalizedPoint position;   // normalised frame units
    EventMetadata metadata;

    // The payload when the event is of that kind; null otherwise.
    const ClickEventData* click() const {
        const auto* c = std::get_if<EventKinds::Click>(&kind);
        return c ? &c->click : nullptr;
    }
    const KeyboardEventData* keyDown() const {
        const auto* k = std::get_if<EventKinds::KeyDown>(&kind);
        return k ? &k->key : nullptr;
    }
    const KeyboardEventData* keyUp() const {
        const auto* k = std::get_if<EventKinds::KeyUp>(&kind);
        return k ? &k->key : nullptr;
    }
    const DragEventData* dragStart() const {
        const auto* d = std::get_if<EventKinds::DragStart>(&kind);
        return d ? &d->drag : nullptr;
    }
    const DragEventData* dragEnd() const {
        const auto* d = std::get_if<EventKinds::DragEnd>(&kind);
        return d ? &d->drag : nullptr;
    }
    const EventKinds::Scroll* scroll() const { return std::get_if<EventKinds::Scroll>(&kind); }
    const UIStateSample* uiState() const {
        const auto* u = std::get_if<EventKinds::UIStateChange>(&kind);
        return u ? &u->sample : nullptr;
    }
    bool isMouseMove() const { return std::holds_alternative<EventKinds::MouseMove>(kind); }

    // Anything the user did, as opposed to a pointer sample or a UI-state sample.
    bool isActionable() const { return !isMouseMove() && !uiState(); }

    bool operator==(const UnifiedEvent&) const = default;
};

}  // namespace vorlane
