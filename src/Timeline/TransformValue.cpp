#include "Timeline/TransformValue.h"

#include "Core/Json.h"
#include "Core/JsonBuilding.h"
#include "Core/JsonWriter.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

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

void writeJson(json::TextWriter& out, const TimedTransform& value) {
    const double numbers[] = {value.time, value.transform.center.x, value.transform.center.y, value.transform.zoom};
    const bool finite = std::all_of(std::begin(numbers), std::end(numbers), [](double v) { return std::isfinite(v); });
    if (!out.isPretty() && finite) {
        // The compact text in one piece; the keys in the sorted order of the document form.
        static constexpr std::string_view parts[] = {R"({"time":)", R"(,"transform":{"center":{"x":)", R"(,"y":)",
                                                     R"(},"zoom":)"};
        char text[256];
        char* end = text;
        for (std::size_t i = 0; i < 4; ++i) {
            end = std::copy(parts[i].begin(), parts[i].end(), end);
            end = json::formatNumber(end, numbers[i]);
        }
        *end++ = '}';
        *end++ = '}';
        out.rawValue(std::string_view(text, static_cast<std::size_t>(end - text)));
        return;
    }
    out.beginObject();
    out.key("time");
    out.number(value.time);
    out.key("transform");
    out.beginObject();
    out.key("center");
    out.beginObject();
    out.key("x");
    out.number(value.transform.center.x);
    out.key("y");
    out.number(value.transform.center.y);
    out.endObject();
    out.key("zoom");
    out.number(value.transform.zoom);
    out.endObject();
    out.endObject();
}

}  // namespace vorlane
