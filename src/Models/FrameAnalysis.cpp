#include "Models/FrameAnalysis.h"

#include "Core/Json.h"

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
