#pragma once

// The few decisions that belong to the editor screen itself, as plain functions of the model's
// values: which region segment and whether the camera window can be edited on the canvas at the
// playhead, the speed the preview shows, the generation badge's percentage, and what a key press
// does. Main thread (they hold no state).

#include "Project/MediaAsset.h"
#include "Project/VorlaneProject.h"
#include "Project/WebcamSettings.h"
#include "Timeline/Segments.h"
#include "Timeline/Timeline.h"
#include "Timeline/TrackType.h"
#include "ViewModels/SegmentSelection.h"

#include <cstdint>
#include <optional>

namespace vorlane {

// The region segment whose boxes can be edited on the canvas now.
struct ActiveRegionSelection {
    RegionSegment segment;
    TrackType kind = TrackType::mask;   // mask or highlight
};

// Present only while exactly one mask or highlight segment is selected, it is found in the first
// track of its kind, and the playhead lies in it (start inside, end outside).
std::optional<ActiveRegionSelection> activeRegionSelection(const Timeline& timeline, const SegmentSelection& selection,
                                                  double currentTime);

// Whether the camera recording is on screen at the playhead, so that its window can be dragged:
// the take has a camera file; the playhead, the camera's start offset (not negative) and its length
// (its own, else what the screen video leaves after the offset; above 0) are finite; the playhead is
// in no hidden span and inside [offset, offset + length).
bool cameraWindowEditable(const MediaAsset& media, double currentTime);

// The camera window settings the canvas may edit now: the project's, while the camera window is
// editable at the playhead (cameraWindowEditable); none otherwise.
std::optional<WebcamSettings> editableCameraSettings(const VorlaneProject& project, double currentTime);

// The speed the preview shows: the timeline's, 1 when absent, held to 1…2.
double previewSpeed(const Timeline& timeline);

// The badge's whole percentage of a generation's progress: × 100, halves away from zero, not
// clamped (0.005 gives 1, 1.2 gives 120). The caller passes finite fractions.
int64_t autoZoomPercent(double progress);

// What the editor does with a key press that reaches the application.
enum class EditorKeyAction {
    passOn,            // the key goes to the focused control as usual
    togglePlayback,    // Space
    deleteSelection,   // Backspace or Delete: the region box, else the selected segments
};

struct EditorKeyPress {
    enum class Key { space, backspace, forwardDelete, other };
    Key key = Key::other;
    bool ctrl = false;               // Ctrl held (the only modifier Space looks at)
    bool saving = false;             // a save runs
    bool modalOpen = false;          // a sheet, dialog or message box is up
    bool textInputFocused = false;   // the focus is in a text or number field
};

// Keys pass while saving, under a modal dialog and into a text field; Space toggles unless Ctrl is
// held (Shift, Alt and auto-repeats toggle); the delete keys act with any modifier.
EditorKeyAction editorKeyAction(const EditorKeyPress& press);

}  // namespace vorlane
