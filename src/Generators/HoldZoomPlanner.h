#pragma once

#include "Core/Uuid.h"
#include "Generators/RecordedEvents.h"
#include "Timeline/Segments.h"

#include <vector>

namespace vorlane {

// The camera track of the press-and-hold zoom mode: pressing and holding the left button still for
// at least 0.8 s zooms the view to 2.0 on the press point; it stays there until 3 s after the release,
// glides to the next hold if that starts earlier, and otherwise zooms back out. Works in source
// seconds (cuts play no part). Pure; called on the main thread.
namespace HoldZoomPlanner {

// Manual segments in increasing time order, each with a new identifier; empty without holds.
// Centres are the press positions as recorded (not clamped).
std::vector<CameraSegment> segments(const std::vector<ClickEventData>& clicks,
                                    const std::vector<MousePositionData>& positions, double durationSeconds,
                                    const UuidSource& newId = randomUuidSource());

}  // namespace HoldZoomPlanner
}  // namespace vorlane
