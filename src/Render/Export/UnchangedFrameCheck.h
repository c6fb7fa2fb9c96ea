#pragma once

// Tells, for the output frames of an export in order, whether a frame shows exactly what the frame
// before it showed, so that the export hands the previous frame to the encoder again instead of
// composing and converting the same pixels once more. A screen recording is mostly still: the same
// decoded picture stays on screen for many output frames while the camera rests and no overlay
// changes.
//
// A frame repeats the previous one only when everything the compositor draws from is equal: the
// screen picture (its number from the constant-rate reader: equal numbers, equal pixels), the camera
// picture (the same, or none for both), and every value of the evaluated state but its time (camera
// zoom, centre and velocities, cursor, keystroke pills with their progress and fades, regions,
// caption with its fade). Nothing repeats across a cut. The check compares values only: it never
// looks at pixels.
//
// A frame whose screen layer is the previous frame's, where only the overlays changed, is told
// apart too: the export then draws only the overlays again.
//
// One instance per export run, used by its reading thread.

#include "Render/EvaluatedFrameState.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vorlane {

class UnchangedFrameCheck {
public:
    // What one output frame is drawn from.
    struct Shown {
        uint64_t picture = 0;                 // the screen picture's number
        std::optional<uint64_t> camera;       // the camera picture's number; none when no camera picture is drawn
        std::size_t keptRange = 0;            // the part of the edit between two cuts the frame lies in
        TransformState screen;                // the camera the screen layer is drawn with (Renderer::screenTransform)
    };

    // Whether this frame shows the same as the frame given last time; then remembers this one.
    // The first frame never repeats.
    bool repeatsPrevious(const Shown& shown, const EvaluatedFrameState& state);
    // Whether the frame given last has the screen layer of the frame before it (the same screen
    // picture, kept range, screen camera and regions): then only what is laid over it (the cursor,
    // pills, the camera window, the caption) may differ. False for the first frame.
    bool sameScreenAsPrevious() const { return m_sameScreen; }

private:
    struct Previous {
        Shown shown;
        EvaluatedFrameState state;
    };
    std::optional<Previous> m_previous;
    bool m_sameScreen = false;
};

}  // namespace vorlane
