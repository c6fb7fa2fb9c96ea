#include "Timeline/TransformValue.h"

namespace vorlane {

TransformValue TransformValue::interpolated(const TransformValue& to, double fraction) const {
    return {zoom + (to.zoom - zoom) * fraction,
            {center.x + (to.center.x - center.x) * fraction, center.y + (to.center.y - center.y) * fraction}};
}

Json toJson(const TransformValue& value) { return Json{{"zoom", value.zoom}, {"center", toJson(value.center)}}; }

TransformValue readTransformValue(const JsonReader& in) {
    return {in.number("zoom"), readNormalizedPoint(in["center"])};
}

Json toJson(const TimedTransform& value) {
    return Json{{"time", value.time}, {"transform", toJson(value.transform)}};
}

TimedTransform readTimedTransform(const JsonReader& in) {
    return {in.number("time"), readTransformValue(in["transform"])};
}

}  // namespace vorlane
