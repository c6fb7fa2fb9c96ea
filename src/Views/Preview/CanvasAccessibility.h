#pragma once

// What assistive technology sees of the canvas editors: the camera window with its four moves and,
// while the resize handle shows, the handle "Resize camera", adjustable by size steps; each region
// box as an element of its own, "Box n", selected or not, with the action "Select". The split
// line's label and value are the widget's own.
//
// Installed once, before the first editor is shown. Main thread.

namespace vorlane {

void installCanvasAccessibility();

}  // namespace vorlane
