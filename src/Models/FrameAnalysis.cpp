#include "Models/FrameAnalysis.h"

#include "Core/Json.h"
#include "Core/JsonWriter.h"

namespace vorlane {

Json toJson(const FrameAnalysis& value) {
    Json out{{"time", value.time},
             {"changeAmount", value.changeAmount},
             {"motionVector", Json::array({value.motionVector.dx, value.motionVector.dy})},
             {"isScrolling", value.isScrolling},
             {"similarity", value.similarity}};
    json::putOptional(out, "saliencyCenter", value.saliencyCenter, [](const Point& p) { return toJson(p); });
    return out;
}

void writeJson(json::TextWriter& out, const FrameAnalysis& value) {
    auto pair = [&out](double a, double b) {
        out.beginArray();
        out.number(a);
        out.number(b);
        out.endArray();
    };
    out.beginObject();
    out.key("changeAmount");
    out.number(value.changeAmount);
    out.key("isScrolling");
    out.boolean(value.isScrolling);
    out.key("motionVector");
    pair(value.motionVector.dx, value.motionVector.dy);
    if (value.saliencyCenter) {
        out.key("saliencyCenter");
        pair(value.saliencyCenter->x, value.saliencyCenter->y);
    }
    out.key("similarity");
    out.number(value.similarity);
    out.key("time");
    out.number(value.time);
    out.endObject();
}

FrameAnalysis readFrameAnalysis(const JsonReader& in) {
    FrameAnalysis out;
    out.time = in.number("time");
    out.changeAmount = in.number("changeAmount");
    const Point motion = readPoint(in["motionVector"]);
    out.motionVector = {motion.x, motion.y};
    out.isScrolling = in.boolean("isScrolling");
    out.similarity = in.number("similarity");
    if (auto centre = in.optional("saliencyCenter")) out.saliencyCenter = readPoint(*centre);
    return out;
}

}  // namespace vorlane
