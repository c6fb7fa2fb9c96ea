#pragma once

#include "Core/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vorlane {

// Kinds of input event, numbered like the classic desktop event types, so that a mask of them reads
// like the masks the event recorder is written with (left and right mouse-down: bits 1 and 3).
enum class InputEventType : uint8_t {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    keyDown = 10,
    keyUp = 11,
    scrollWheel = 22,
    otherMouseDown = 25,
    otherMouseUp = 26,
    otherMouseDragged = 27,
};

using InputEventMask = uint64_t;
constexpr InputEventMask inputEventMask(InputEventType type) { return InputEventMask{1} << static_cast<uint8_t>(type); }
template <class... Types> constexpr InputEventMask inputEventMask(InputEventType first, Types... rest) {
    return inputEventMask(first) | inputEventMask(rest...);
}

// Modifier keys held during a key event, at the bit positions of the classic event flags the key
// records are read from. Super is the command key, Alt the option key; X11 has no Fn flag.
namespace ModifierFlag {
inline constexpr uint32_t capsLock = 1u << 16;
inline constexpr uint32_t shift = 1u << 17;
inline constexpr uint32_t control = 1u << 18;
inline constexpr uint32_t option = 1u << 19;
inline constexpr uint32_t command = 1u << 20;
inline constexpr uint32_t function = 1u << 23;
}  // namespace ModifierFlag

// One input event of any client, in the program's terms.
struct InputEvent {
    InputEventType type = InputEventType::mouseMoved;
    // When it happened: the server's timestamp on the host clock (CLOCK_MONOTONIC nanoseconds).
    int64_t hostTimeNs = 0;
    // The pointer when the event was handled, in global points (bottom-left origin of the primary
    // display, y up).
    Point location;

    // Mouse buttons: the X button number (1 left, 2 middle, 3 right, 8 and up extra buttons).
    uint8_t button = 0;

    // Scroll wheel, in lines: positive deltaY scrolls up (wheel away from the user), positive deltaX
    // scrolls left. Wheel notches are whole lines and not precise.
    double scrollDeltaX = 0;
    double scrollDeltaY = 0;
    bool hasPreciseScrollingDeltas = false;

    // Keys.
    uint16_t keyCode = 0;                    // classic virtual key code (A = 0, Return = 36)
    std::optional<std::string> characters;   // UTF-8 text the key types, at most 4 UTF-16 units
    uint32_t modifierFlags = 0;              // ModifierFlag bits
};

}  // namespace vorlane
