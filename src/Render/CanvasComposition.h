#pragma once

// Where things go on the output canvas: the recording inside its padding, the camera window and the
// two parts of a split layout; and the drawing of the camera picture into them.
//
// Rectangles and sizes are in output pixels with the origin at the BOTTOM-LEFT corner and y growing
// upwards (the program's canvas convention). Images are top-down (row 0 is the top), so a rectangle
// (x, y, w, h) covers image rows H − y − h … H − y. Everything here is safe to call from several
// threads at once (the preview's render queue, export, the main thread).

#include "Core/Geometry.h"
#include "Platform/Imaging/Image.h"
#include "Project/WebcamSettings.h"

namespace vorlane {

namespace WebcamGeometry {

inline constexpr double kDefaultSize = 0.22;
inline constexpr double kMinSize = 0.1;
inline constexpr double kMaxSize = 0.5;
inline constexpr double kDefaultSplitRatio = 0.5;
inline constexpr double kMinSplitRatio = 0.3;
inline constexpr double kMaxSplitRatio = 0.7;
inline constexpr double kMarginFraction = 0.025;           // of the shorter side, kept around the window
inline constexpr double kRoundedCornerFraction = 0.18;     // corner radius ÷ the window's shorter side

// A split is drawn only for an enabled camera with `splitTopBottom` on a portrait output.
bool usesSplitLayout(const WebcamSettings& settings, Size output);
// The overlay camera window; the zero rectangle for an output without a finite, positive size.
Rect frame(const WebcamSettings& settings, Size output);
// The screen's part of a split, else the whole output.
Rect screenFrame(const WebcamSettings& settings, Size output);
// The camera's part of a split, else the overlay window.
Rect cameraFrame(const WebcamSettings& settings, Size output);
// Corner radius of the window's mask: half the width for a circle, 0.18 × the shorter side for a
// rounded rectangle.
double cornerRadius(const WebcamSettings& settings, const Rect& window);

}  // namespace WebcamGeometry

namespace CanvasComposition {

// A source of `source` size scaled into `output` inside `padding` (clamped to 0…half the shorter
// side), centred: `fit` shows it whole, `fill` covers the padded area and may overflow the output.
// The zero rectangle when a size is not finite and positive.
Rect contentRect(Size source, Size output, double padding, CanvasContentMode mode);

// Draws `camera` scaled to cover `target` (centred, cropped to it), flipped horizontally when
// `mirrored`, into `destination`: every pixel whose centre lies inside `target` is replaced. Used
// for the camera part of a split. Does nothing for an empty camera or target.
void fillCamera(const Image& camera, const Rect& target, bool mirrored, Image& destination);

// Composites the camera window over `frame` in place, `frame`'s size being the output size: the
// camera covers `WebcamGeometry::frame`, cut to a circle or rounded rectangle with anti-aliased
// edges; no border, no shadow. Leaves the frame as it was when the camera is disabled or empty or
// the window is empty. The layout is not consulted: the caller draws a split itself.
void overlay(const Image& camera, Image& frame, const WebcamSettings& settings);

}  // namespace CanvasComposition

}  // namespace vorlane
