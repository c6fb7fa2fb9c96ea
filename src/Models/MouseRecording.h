#pragma once

#include "Core/Geometry.h"
#include "Core/Uuid.h"
#include "Models/ClickType.h"
#include "Models/UIElementInfo.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

// One take's input as the recorder collects it, handed over at the stop and written to the
// event-stream files when the project is made.
//
// Units shared by every record here:
// - times are seconds of the take's pause-free recorded time (RecordingClock);
// - pointer coordinates are points, unscaled, relative to the bottom-left corner of the capture bounds
//   given to the recorder, y up; not clipped (outside the captured area they go below 0 or beyond it);
// - accessibility rectangles (UIElementInfo::frame, caret bounds) are global points with the origin at
//   the top-left corner of the primary screen, y down.

enum class KeyEventType { keyDown, keyUp };
enum class DragType { selection, move, resize };
enum class ScrollDirection { up, down, left, right };

const char* rawValue(KeyEventType type);       // "keyDown", "keyUp"
const char* rawValue(DragType type);           // "selection", "move", "resize"
const char* rawValue(ScrollDirection direction);   // "up", "down", "left", "right"

struct MousePosition {
    double timestamp = 0;   // s
    double x = 0;           // points
    double y = 0;
    double velocity = 0;    // points per second since the previous sample; 0 when no time passed
    bool operator==(const MousePosition&) const = default;
};

struct MouseClickEvent {
    Uuid id;
    double timestamp = 0;   // s, at the press
    double x = 0;           // points, at the press
    double y = 0;
    ClickType type = ClickType::left;
    double duration = 0.05;   // s, press to release; never below 0.05
    std::optional<UIElementInfo> targetElement;   // under the pointer at the press
    bool operator==(const MouseClickEvent&) const = default;
};

struct ScrollEvent {
    Uuid id;
    double timestamp = 0;   // s
    double x = 0;           // points, pointer location when handled
    double y = 0;
    double deltaX = 0;      // as the input system reports them
    double deltaY = 0;
    bool isTrackpad = false;   // precise (smooth) scrolling
    bool operator==(const ScrollEvent&) const = default;
};

// The modifier keys held during a key event.
struct KeyModifiers {
    bool command = false;   // the Super (logo) key; Ctrl is `control`, Alt is `option`
    bool shift = false;
    bool option = false;
    bool control = false;
    bool function = false;
    bool capsLock = false;
    bool operator==(const KeyModifiers&) const = default;
};

struct KeyboardEvent {
    Uuid id;
    double timestamp = 0;   // s
    KeyEventType type = KeyEventType::keyDown;
    uint16_t keyCode = 0;   // classic virtual key code (Models/VirtualKeyCode.h)
    std::optional<std::string> character;   // at most 4 UTF-16 units; absent when the key types nothing
    KeyModifiers modifiers;
    bool operator==(const KeyboardEvent&) const = default;
};

struct DragEvent {
    Uuid id;
    double startTimestamp = 0;   // s
    double endTimestamp = 0;
    double startX = 0;           // points
    double startY = 0;
    double endX = 0;
    double endY = 0;
    DragType type = DragType::selection;
    bool operator==(const DragEvent&) const = default;
};

// The accessibility state under the pointer, sampled once a second during a take.
struct UIStateSample {
    // What changed between two samples, as the intent classifier asks.
    struct ContextChange {
        enum class Kind { expansion, contraction, modalOpened, none };
        Kind kind = Kind::none;
        double ratio = 0;   // expansion and contraction: the new element's area over the old
        std::string role;   // modalOpened: the role of the modal element
        bool operator==(const ContextChange&) const = default;
    };

    Uuid id;
    double timestamp = 0;   // s
    // Points as above in samples made during a take; in samples rebuilt from the UI-state stream,
    // frame coordinates 0…1 with the origin at the bottom left, y up.
    Point cursorPosition;
    std::optional<UIElementInfo> elementInfo;
    std::optional<Rect> caretBounds;   // accessibility coordinates

    // Called on the later sample. The size test comes first: an element that grew beyond `threshold`
    // times the previous area is an expansion, one that shrank below 1/threshold a contraction
    // (both strict); otherwise a modal role ("AXSheet", "AXDialog", "AXPopover", "AXMenu") under the
    // pointer where there was none is modalOpened. Without a previous sample, or without element
    // information on either side, none.
    ContextChange detectContextChange(const std::optional<UIStateSample>& previous, double threshold) const;

    bool operator==(const UIStateSample&) const = default;
};

struct MouseRecording {
    std::vector<MousePosition> positions;       // time order
    std::vector<MouseClickEvent> clicks;        // completion order
    std::vector<ScrollEvent> scrollEvents;      // arrival order
    std::vector<KeyboardEvent> keyboardEvents;  // arrival order
    std::vector<DragEvent> dragEvents;
    std::vector<UIStateSample> uiStateSamples;  // time order
    Rect screenBounds;                  // capture bounds given to the recorder: global points, bottom-left origin
    double recordingDuration = 0;       // s, recorded time at the stop
    int64_t frameRate = 60;             // always 60 as the recorder fills it
    double scaleFactor = 1;             // pixels per point of the capture
    // False when the capture could not tell where the pointer was (a Wayland desktop that draws it
    // into the frames): `positions` is then empty and the take has no pointer path to offer.
    bool pointerPathRecorded = true;
    std::chrono::system_clock::time_point createdAt;   // when the recording was assembled (the stop)

    // The recording of a stop without a start: every list empty, zero bounds and duration.
    static MouseRecording empty(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    bool operator==(const MouseRecording&) const = default;
};

}  // namespace vorlane
