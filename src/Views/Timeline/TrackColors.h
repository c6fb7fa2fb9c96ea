#pragma once

// The colour of each kind of timeline track, for its header icon and its segment blocks: one token
// per kind with a value for each appearance.

#include "DesignSystem/DesignColors.h"
#include "Timeline/TrackType.h"

namespace vorlane {

struct TrackColors {
    TrackColors() = delete;

    static const AdaptiveColor& color(TrackType type);
    // The yellow of the trim window's handles.
    static const AdaptiveColor& trimHandle();
};

}  // namespace vorlane
