#include "Project/MotionBlurSettings.h"

#include "Core/Json.h"

namespace vorlane {

Json toJson(const MotionBlurSettings& value) {
    return Json{{"enabled", value.enabled},
                {"intensity", value.intensity},
                {"zoomThreshold", value.zoomThreshold},
                {"panThreshold", value.panThreshold},
                {"maxRadius", value.maxRadius}};
}

MotionBlurSettings readMotionBlurSettings(const JsonReader& in) {
    MotionBlurSettings out;
    out.enabled = in.boolean("enabled");
    out.intensity = in.number("intensity");
    out.zoomThreshold = in.number("zoomThreshold");
    out.panThreshold = in.number("panThreshold");
    out.maxRadius = in.number("maxRadius");
    return out;
}

}  // namespace vorlane
