#pragma once

#include "Core/NormalizedPoint.h"
#include "Models/UIElementInfo.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace vorlane {

// The recorded input of one take as the generators and the renderer read it: times in seconds from
// the start of the recording, positions normalised to the frame with y up.

struct MousePositionData {
    double time = 0;   // s
    NormalizedPoint position;
    std::optional<std::string> appBundleID;   // identifier of the application under the pointer
    std::optional<UIElementInfo> elementInfo;
    bool operator==(const MousePositionData&) const = default;
};

struct ClickEventData {
    // A press and its release are two events.
    enum class ClickType { leftDown, leftUp, rightDown, rightUp, doubleClick };

    double time = 0;   // s
    NormalizedPoint position;
    ClickType clickType = ClickType::leftDown;
    std::optional<std::string> appBundleID;
    std::optional<UIElementInfo> elementInfo;   // the element that was pressed
    bool operator==(const ClickEventData&) const = default;
};

struct KeyboardEventData {
    enum class EventType { keyDown, keyUp };

    // The modifier keys held, as bits of one word. Producers set no bit but these four.
    struct ModifierFlags {
        uint64_t rawValue = 0;

        static constexpr uint64_t shift = 1;
        static constexpr uint64_t control = 2;
        static constexpr uint64_t option = 4;
        static constexpr uint64_t command = 8;

        constexpr ModifierFlags() = default;
        constexpr explicit ModifierFlags(uint64_t raw) : rawValue(raw) {}
        constexpr ModifierFlags(std::initializer_list<uint64_t> members) {
            for (uint64_t m : members) rawValue |= m;
        }

        constexpr bool contains(uint64_t member) const { return member != 0 && (rawValue & member) == member; }
        constexpr bool isEmpty() const { return rawValue == 0; }
        constexpr bool isSubset(ModifierFlags of) const { return (rawValue & ~of.rawValue) == 0; }
        constexpr void insert(uint64_t member) { rawValue |= member; }
        constexpr void remove(uint64_t member) { rawValue &= ~member; }
        constexpr ModifierFlags operator|(ModifierFlags o) const { return ModifierFlags(rawValue | o.rawValue); }
        constexpr ModifierFlags operator&(ModifierFlags o) const { return ModifierFlags(rawValue & o.rawValue); }
        constexpr ModifierFlags operator^(ModifierFlags o) const { return ModifierFlags(rawValue ^ o.rawValue); }
        constexpr bool operator==(const ModifierFlags&) const = default;
    };

    double time = 0;        // s
    uint16_t keyCode = 0;   // classic virtual key code (Models/VirtualKeyCode.h)
    EventType eventType = EventType::keyDown;
    ModifierFlags modifiers;
    std::optional<std::string> character;   // the text the key produced
    bool operator==(const KeyboardEventData&) const = default;
};

struct DragEventData {
    enum class DragType { selection, move, resize };

    double startTime = 0;   // s
    double endTime = 0;     // s
    NormalizedPoint startPosition;
    NormalizedPoint endPosition;
    DragType dragType = DragType::selection;
    bool operator==(const DragEventData&) const = default;
};

// What the generators consume: one take's duration, frame rate, pointer path, clicks, key events and
// drags. Implementations are immutable once built and may be read from any thread.
class MouseDataSource {
public:
    virtual ~MouseDataSource() = default;

    virtual double duration() const = 0;    // s
    virtual double frameRate() const = 0;   // frames per second of the take's video
    virtual const std::vector<MousePositionData>& positions() const = 0;   // in time order
    virtual const std::vector<ClickEventData>& clicks() const = 0;
    virtual const std::vector<KeyboardEventData>& keyboardEvents() const = 0;
    virtual const std::vector<DragEventData>& dragEvents() const = 0;
};

}  // namespace vorlane
