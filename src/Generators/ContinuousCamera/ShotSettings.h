#pragma once

#include "Models/GenerationSettings.h"

namespace vorlane {

// A closed range of zoom factors, lower ≤ upper.
struct ZoomRange {
    double lower = 1;
    double upper = 1;
    bool operator==(const ZoomRange&) const = default;
};

// The zoom vocabulary of shot planning: a zoom range per kind of activity, the fixed switching and
// idle zooms, how a framed work area fills the view, and the limits of every planned zoom.
struct ShotSettings {
    ZoomRange typingCodeZoomRange{2.0, 2.5};
    ZoomRange typingTextFieldZoomRange{2.2, 2.8};
    ZoomRange typingTerminalZoomRange{1.6, 2.0};
    ZoomRange typingRichTextZoomRange{1.8, 2.2};
    ZoomRange clickingZoomRange{1.5, 2.5};
    ZoomRange navigatingZoomRange{1.5, 1.8};
    ZoomRange draggingZoomRange{1.3, 1.6};
    ZoomRange scrollingZoomRange{1.3, 1.5};
    ZoomRange readingZoomRange{1.0, 1.3};
    double switchingZoom = 1.0;
    double idleZoom = 1.0;
    double targetAreaCoverage = 0.7;   // fraction of the view a framed work area should fill
    double workAreaPadding = 0.08;     // added around a work area, normalised frame units
    double minZoom = 1.0;
    double maxZoom = 2.8;
    double idleZoomDecay = 0.5;        // fraction of the previous zoom above 1 an idle stretch keeps

    // Reads only the zoom group. Each range is formed from its min/max pair in whichever order the
    // pair was entered; a pair holding a NaN gives the range the other bound spans (both bounds the
    // finite one), or the default range when neither bound is a number.
    static ShotSettings from(const GenerationSettings& settings);

    bool operator==(const ShotSettings&) const = default;
};

}  // namespace vorlane
