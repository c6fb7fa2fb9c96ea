#include "Timeline/TransformValue.h"

#include "Core/Json.h"
#include "Core/JsonBuilding.h"

namespace vorlane {

TransformValue TransformValue::interpolated(const TransformValue& to, double fraction) const {
    // a·(1 − f) + b·f lands exactly on both ends.
    const auto blend = [fraction](double a, double b) { return a * (1 - fraction) + b * fraction; };
    return {blend(zoom, to.zoom), {blend(center.x, to.center.x), blend(center.y, to.center.y)}};
}

Json toJson(const TransformValue& value) {
    return json::ObjectBuilder().put("zoom", value.zoom).put("center", toJson(value.center)).take();
}

TransformValue readTransformValue(const JsonReader& in) {
    return {in.number("zoom"), readNormalizedPoint(in["center"])};
}

Json toJson(const TimedTransform& value) {
    return json::ObjectBuilder().put("time", value.time).put("transform", toJson(value.transform)).take();
}

TimedTransform readTimedTransform(const JsonReader& in) {
    return {in.number("time"), readTransformValue(in["transform"])};
}

}  // namespace vorlane
