#pragma once

#include "Core/Geometry.h"
#include "Core/NormalizedPoint.h"
#include "Generators/ContinuousCamera/ShotSettings.h"
#include "Generators/SmartGeneration/Planning/CameraScene.h"
#include "Generators/SmartGeneration/Types/EventTimeline.h"
#include "Models/FrameAnalysis.h"

#include <optional>
#include <span>
#include <vector>

namespace vorlane {

// Decides for each scene how far the camera zooms and why (an interface element, the spread of the
// pointer's activity, a single event, or the intent's usual zoom) and where it points (the caret, the
// centre of the activity, nudged towards the frame's salient spot). Idle scenes then take over a
// relaxed copy of the shot before them. Normalised frame units throughout. Pure; any thread.
namespace ShotPlanner {

// One plan per scene, in scene order. `screenBounds` divides element and caret frames that are not
// already normalised (the pixel size of the screen recording); `frameAnalysis` may be empty.
std::vector<ShotPlan> plan(const std::vector<CameraScene>& scenes, Size screenBounds, const EventTimeline& timeline,
                           std::span<const FrameAnalysis> frameAnalysis, const ShotSettings& settings);

// The centre nearest `desiredCenter` at which the element, padded, fits the view at `zoom`; the
// element's centre on an axis where it is larger than the view. Zoom 1 or below leaves it as it is.
NormalizedPoint constrainCenterToShowElement(NormalizedPoint desiredCenter, Rect elementBounds, double zoom,
                                             double padding);

// The zooms an intent is framed with: per typing context, per activity, and the fixed switching and
// idle zooms as ranges of one value.
ZoomRange zoomRange(const UserIntent& intent, const ShotSettings& settings);

// The steps of plan, exposed for checking each rule alone.

// Idle plans after a non-idle one take its centre and zoom source with the zoom above 1 scaled by
// `idleZoomDecay`, marked inherited; idle plans before the first non-idle one stay. Two plans or more.
void resolveIdleScenes(std::vector<ShotPlan>& plans, const ShotSettings& settings);

// A rectangle within −0.1…1.1 on both axes is already normalised; otherwise it is divided by the
// screen size (no axis flipped) and kept when its origin then lies within −0.1…1.1.
std::optional<Rect> normalizeFrame(const Rect& frame, Size screenBounds);

}  // namespace ShotPlanner
}  // namespace vorlane
