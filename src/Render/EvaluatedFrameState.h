#pragma once

// What one output frame shows, from the frame evaluator to the compositor and its overlays: plain
// values that hold no references into the timeline and may be copied across threads freely.

#include "Core/Geometry.h"
#include "Core/NormalizedPoint.h"
#include "Models/ClickType.h"
#include "Timeline/CursorStyle.h"
#include "Timeline/Segments.h"

#include <optional>
#include <string>
#include <vector>

namespace vorlane {

// The camera of a frame.
struct TransformState {
    double zoom = 1;                    // magnification of the source; at least 1 as evaluated
    NormalizedPoint center{0.5, 0.5};   // looked-at point of the source, origin bottom left, 0…1
    double zoomVelocity = 0;            // zoom units per second, never negative
    double panVelocity = 0;             // normalised units per second, never negative
    double panDirection = 0;            // radians, atan2(dy, dx) with y up

    // The frame without camera move: the compositor only scales the source then. A moving camera
    // differs from it even at zoom 1.
    static constexpr TransformState identity() { return {}; }
    bool isIdentity() const { return *this == identity(); }

    bool operator==(const TransformState&) const = default;
};

struct CursorState {
    NormalizedPoint position{0.5, 0.5};   // hotspot on the source, 0…1, origin bottom left
    CursorStyle style = CursorStyle::arrow;
    double scale = 2.5;                   // size factor from the cursor track, at least 0.5 as evaluated
    bool visible = false;
    bool isClicking = false;              // a button is held at this time
    std::optional<ClickType> clickType;   // the held button, left winning over right
    double velocity = 0;                  // always 0 as evaluated
    double movementDirection = 0;         // always 0 as evaluated
    double clickScaleModifier = 1;        // click feedback size factor, at least 0.1 as evaluated

    // The cursor of a timeline without an enabled cursor track: not drawn.
    static const CursorState& hidden();

    bool operator==(const CursorState&) const = default;
};

struct ActiveKeystroke {
    std::string displayText;
    double opacity = 1;        // 0…1 after the fades
    double progress = 0;       // 0…1, the share of the segment elapsed
    NormalizedPoint position;  // measured from the TOP-left corner, y downwards, as the pill overlay places it
    bool operator==(const ActiveKeystroke&) const = default;
};

struct ActiveRegion {
    std::vector<Rect> boxes;   // normalised source coordinates, origin bottom left
    RegionStyle style = RegionStyle::blur;
    double strength = 1;
    double opacity = 1;        // 0…1 after the fades
    bool operator==(const ActiveRegion&) const = default;
};

struct ActiveCaption {
    std::string text;   // trimmed, never empty
    double opacity = 1; // 0…1 after the fades
    bool operator==(const ActiveCaption&) const = default;
};

struct EvaluatedFrameState {
    double time = 0;   // the source time evaluated, seconds
    TransformState transform;
    CursorState cursor;
    std::vector<ActiveKeystroke> keystrokes;   // in keystroke-track order
    std::vector<ActiveRegion> regions;         // highlight regions first, then mask regions, each in track order
    std::optional<ActiveCaption> caption;
    bool operator==(const EvaluatedFrameState&) const = default;
};

}  // namespace vorlane
