#pragma once

// The arithmetic of the preview pane and its canvas editors, apart from the widgets so that every
// rule can be checked in a table: where the canvas sits, what the transport's labels and steps are,
// and what each drag on the canvas does to the boxes, the camera window and the split line.
//
// Two coordinate systems meet here. The canvas ("view") has its origin at the top left, y down, in
// points. The project's geometry is normalised to the frame, origin at the bottom left, y up: a
// canvas point (x, y) is (x ÷ W, 1 − y ÷ H). Region boxes are in normalised source coordinates and
// reach the canvas through the source-to-output transform of the preview time.
//
// Every drag result is computed from the state at the drag's start plus the drag's total movement,
// never from the previous step. Pure functions; any thread.

#include "Core/Geometry.h"
#include "Project/RenderSettings.h"
#include "Project/WebcamSettings.h"
#include "Render/AffineTransform.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vorlane::CanvasEditing {

// ---- the pane -------------------------------------------------------------------------------------

inline constexpr double kDefaultAspect = 16.0 / 9.0;
inline constexpr double kCanvasSideMargin = 24;   // at least this much free left and right
inline constexpr double kCanvasTopMargin = 18;    // and above and below

// The output's aspect ratio: the output size of `videoSize` under `settings` (or `videoSize`
// itself without settings), at least 0.01; 16:9 without a video size or with an output of no height.
double canvasAspect(std::optional<Size> videoSize, const RenderSettings* settings);
// The canvas inside an area of `area` points: the aspect kept, the margins left free, never below
// 1 × 1 point of room.
Size canvasSize(Size area, double aspect);

// "m:ss" of whole seconds (truncated; minutes not wrapped into hours); negative → "0:00"; a time
// that is not finite or does not fit in 64 bits → "--:--".
std::string formatTime(double seconds);

// The playhead after a step of `frames` frames (the buttons step −1 and +1): a frame rate below 1
// steps whole seconds; the result stays within 0…duration.
double frameStepTarget(double currentTime, double frames, double frameRate, double duration);

// The slider's upper bound: the duration, at least 0.001.
double scrubRangeEnd(double duration);

inline constexpr std::array<double, 5> kSpeedTable{1.0, 1.2, 1.3, 1.5, 2.0};
// "%g×": 1.5 → "1.5×", 1.0 → "1×".
std::string speedLabel(double speed);
// An entry of the speed menu: "Normal" for 1, else its speed label.
std::string speedEntryTitle(double speed);
// The table entry equal to `speed`, if any (1.25 selects none).
std::optional<std::size_t> speedEntryIndex(double speed);

// The slider's scrub: open from the start of a drag on it to its end.
struct TransportScrub {
    std::optional<double> target;   // the latest time chosen while the scrub is open
    bool resumes = false;           // playback ran when it opened and restarts when it closes
    bool operator==(const TransportScrub&) const = default;
};

// ---- region boxes -----------------------------------------------------------------------------------

enum class Corner { topLeft, topRight, bottomLeft, bottomRight };
inline constexpr std::array kAllCorners{Corner::topLeft, Corner::topRight, Corner::bottomLeft, Corner::bottomRight};

inline constexpr double kDrawMinimumDistance = 4;
inline constexpr double kMoveMinimumDistance = 3;
inline constexpr double kResizeMinimumDistance = 1;
inline constexpr double kCornerHitSide = 22;
inline constexpr double kCornerHandleSide = 10;

std::optional<AffineTransform> inverted(const AffineTransform& transform);

// A box (normalised source) as a canvas rectangle (origin top left, y down, points).
Rect boxToView(const Rect& box, const AffineTransform& transform, Size canvas);
// A canvas point as a normalised source point; none when the transform cannot be inverted or the
// canvas is empty.
std::optional<Point> viewToSource(Point view, const AffineTransform& transform, Size canvas);
// A drag's total translation (canvas points, y down) as a normalised source delta: only the
// transform's scale terms count; (0, 0) for a zero scale or an empty canvas.
Point translationToSourceDelta(double tx, double ty, const AffineTransform& transform, Size canvas);

// The box drawn from `start` to `current` (canvas points), in either direction, clamped; none when
// the transform cannot be inverted.
std::optional<Rect> drawnBox(Point start, Point current, const AffineTransform& transform, Size canvas);
// `base` moved by `delta`, stopped at the frame's edges, size kept.
Rect movedBox(const Rect& base, Point delta);
// `base` with `corner` moved by `delta` and the opposite corner fixed; flips past the opposite
// corner; clamped.
Rect resizedBox(const Rect& base, Corner corner, Point delta);
// Where `corner` of a canvas rectangle lies (top and left as seen on screen).
Point cornerPoint(const Rect& viewRect, Corner corner);

// ---- the camera window ---------------------------------------------------------------------------

inline constexpr double kCameraMoveMinimumDistance = 3;
inline constexpr double kCameraResizeMinimumDistance = 2;
inline constexpr double kCameraNudgeStep = 0.02;   // of the canvas width or height
inline constexpr double kCameraSizeStep = 0.02;
inline constexpr double kCameraHandleSide = 18;
inline constexpr double kCameraHandleHitSide = 28;
inline constexpr double kCameraHandleInset = 4;    // the handle's centre, up and left of the corner

// The window on the canvas, y up (WebcamGeometry::frame).
Rect cameraWindow(const WebcamSettings& settings, Size canvas);
// The window's rectangle on screen (origin top left, y down).
Rect cameraWindowOnScreen(const WebcamSettings& settings, Size canvas);
// The centre of the resize handle on screen.
Point cameraHandleCentre(const WebcamSettings& settings, Size canvas);
// `settings` with the window centred as near `centre` (canvas points, y up) as the margin allows;
// the stored centre is the clamped one.
WebcamSettings placeCamera(WebcamSettings settings, Point centre, Size canvas);
// The window moved from its rectangle at drag start by the total translation (y down).
WebcamSettings movedCamera(const WebcamSettings& settings, const Rect& start, double tx, double ty, Size canvas);
// The window resized along its diagonal, its on-screen top-left corner fixed, 10–50 % of the
// shorter side.
WebcamSettings resizedCamera(const WebcamSettings& settings, const Rect& start, double tx, double ty, Size canvas);
// A nudge by fractions of the canvas (y up).
WebcamSettings nudgedCamera(const WebcamSettings& settings, double x, double y, Size canvas);
// The size stepped by `delta`, limited to 0.1…0.5 (centre untouched).
WebcamSettings steppedCameraSize(WebcamSettings settings, double delta);

// ---- the split line -------------------------------------------------------------------------------

inline constexpr double kSplitBandHeight = 22;
inline constexpr double kSplitMinimumDistance = 1;

// The ratio for a pointer at `pointerY` points below the canvas's top: 0.3…0.7, an even split
// within 0.02 of the middle, 0.5 for a location that is not finite.
double splitRatioAt(double pointerY, double canvasHeight);
// The top part's share in whole percent, halves away from zero.
int64_t splitPercent(double ratio);
// "50/50" for exactly 0.5, else "62%".
std::string splitLabel(double ratio);

}  // namespace vorlane::CanvasEditing
