#pragma once

#include "Core/Uuid.h"
#include "Generators/RecordedEvents.h"
#include "Timeline/Segments.h"
#include "Timeline/TimeRange.h"

#include <vector>

namespace vorlane {

// The camera track of the automatic zoom mode: the view zooms in to 1.8 shortly before clicks and
// typed keys, follows the next action while zoomed (detouring through 1.3 when it lies far away), and
// zooms out once the pointer has left the view and come to rest with no action ahead.
//
// Planning happens in cut-free time (source time with the cut ranges removed), one decision every
// 1/30 s, so the camera moves as the viewer will see it; the segments come back in source seconds.
// Pure; called on the main thread.
namespace ActionZoomPlanner {

// `clicks`: presses count (left or right button down) when inside the frame and outside every cut.
// `typingTimes`: source seconds of every key-down. `positions`: the pointer samples (only time and
// position are read); none means the pointer is taken to rest on each click. `cuts`: closed source
// ranges the edit removes, in any order, possibly overlapping. Returns manual segments in increasing
// time order, each with a new identifier; an empty list when nothing calls for a zoom.
std::vector<CameraSegment> segments(const std::vector<ClickEventData>& clicks,
                                    const std::vector<double>& typingTimes,
                                    const std::vector<MousePositionData>& positions,
                                    const std::vector<TimeRange>& cuts, double durationSeconds,
                                    const UuidSource& newId = randomUuidSource());

}  // namespace ActionZoomPlanner
}  // namespace vorlane
