#include "Timeline/TransformValue.h"

namespace vorlane {

TransformValue TransformValue::interpolated(const TransformValue& to, double fraction) const {
    // a·(1 − f) + b·f lands exactly on both ends.
    const auto blend = [fraction](double a, double b) { return a * (1 - fraction) + b * fraction; };
    return {blend(zoom, to.zoom), {blend(center.x, to.center.x), blend(center.y, to.center.y)}};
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
