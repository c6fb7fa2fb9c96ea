#pragma once

#include "Core/JsonFwd.h"

namespace vorlane {

// Switches and tunes the blur the frame renderer draws while the virtual camera zooms or pans. The
// renderer measures the camera's zoom and pan speeds per output frame, takes the speed above the
// matching threshold times `intensity` as the radius, caps it at `maxRadius` and skips tiny radii.
struct MotionBlurSettings {
    bool enabled = true;
    double intensity = 0.2;       // radius per unit of speed above the threshold
    double zoomThreshold = 1.0;   // zoom speed at or below which no zoom blur is drawn
    double panThreshold = 0.25;   // pan speed at or below which no pan blur is drawn
    double maxRadius = 10.0;      // pixels

    bool operator==(const MotionBlurSettings&) const = default;   // a stored NaN never equals itself
};

// {"enabled":true,"intensity":0.2,"zoomThreshold":1.0,"panThreshold":0.25,"maxRadius":10.0};
// all five keys are required on reading.
Json toJson(const MotionBlurSettings& value);
MotionBlurSettings readMotionBlurSettings(const JsonReader& in);

}  // namespace vorlane
