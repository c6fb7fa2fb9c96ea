#pragma once

#include "Core/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace vorlane {

// A display as the capture layer offers it: its identifier and its size in points.
struct CaptureDisplay {
    uint32_t displayID = 0;
    double width = 0;    // points
    double height = 0;   // points
    bool operator==(const CaptureDisplay&) const = default;
};

// A window as the capture layer offers it: its identifier and its frame in points in the window
// list's coordinates, origin at the top-left corner of the primary display, y down (a global frame
// flipped about the primary display's height).
struct CaptureWindow {
    uint32_t windowID = 0;
    Rect frame;
    bool operator==(const CaptureWindow&) const = default;
};

// A rectangle where y runs the other way over a span of `height`: global points (bottom-left origin
// of the primary display) to the window list's coordinates and back, with the primary's height.
inline Rect flippedAbout(const Rect& rect, double height) {
    return {{rect.origin.x, height - rect.origin.y - rect.size.height}, rect.size};
}

// What a take records: a whole display, one window, or a rectangle (points) of a display.
// Identified by id(): two targets are equal exactly when their ids are.
class CaptureTarget {
public:
    struct Region {
        Rect rect;   // points on the display
        CaptureDisplay display;
    };

    static CaptureTarget display(CaptureDisplay display) { return CaptureTarget(display); }
    static CaptureTarget window(CaptureWindow window) { return CaptureTarget(window); }
    static CaptureTarget region(Rect rect, CaptureDisplay display) { return CaptureTarget(Region{rect, display}); }

    const std::variant<CaptureDisplay, CaptureWindow, Region>& value() const { return m_value; }

    // The size of the target's rectangle as positive whole points (the integer part, toward zero):
    // what the capture engine multiplies by the scale factor. Zero for a size that is not finite.
    int64_t width() const;
    int64_t height() const;
    // False when the rectangle's size is not finite: such a target cannot be captured.
    bool isValid() const;

    // "display-1", "window-42", "region-2-0.0-25.0-640.0-360.0" (display, then x, y, width, height in
    // the shortest decimal form that reads back, with at least one digit after the point).
    std::string id() const;

    friend bool operator==(const CaptureTarget& a, const CaptureTarget& b) { return a.id() == b.id(); }

private:
    template <class T> explicit CaptureTarget(T value) : m_value(std::move(value)) {}
    Size size() const;

    std::variant<CaptureDisplay, CaptureWindow, Region> m_value;
};

// The capture toolbar's choice between a whole screen and one window.
enum class CaptureMode { entireScreen, window };
// The capture toolbar's phase: choosing the target, or controlling a running take.
enum class ToolbarPhase { selecting, recording };

}  // namespace vorlane

template <> struct std::hash<vorlane::CaptureTarget> {
    std::size_t operator()(const vorlane::CaptureTarget& target) const { return std::hash<std::string>{}(target.id()); }
};
