#include "Models/CaptureMeta.h"

#include "Core/Json.h"

namespace vorlane {

CaptureMeta CaptureMeta::forImportedVideo(Size pixelSize) {
    constexpr double kFullHdPixelCount = 1920.0 * 1080.0;
    CaptureMeta meta;
    meta.scaleFactor = pixelSize.width * pixelSize.height >= kFullHdPixelCount ? 2.0 : 1.0;
    meta.boundsPt = Rect{{0, 0}, {pixelSize.width / meta.scaleFactor, pixelSize.height / meta.scaleFactor}};
    return meta;
}

Json toJson(const CaptureMeta& meta) {
    Json out = Json::object();
    json::putOptional(out, "displayID", meta.displayID);
    out["boundsPt"] = toJson(meta.boundsPt);
    out["scaleFactor"] = meta.scaleFactor;
    return out;
}

CaptureMeta readCaptureMeta(const JsonReader& in) {
    CaptureMeta meta;
    meta.displayID = in.optionalInteger<uint32_t>("displayID");
    meta.boundsPt = readRect(in["boundsPt"]);
    meta.scaleFactor = in.number("scaleFactor");
    return meta;
}

}  // namespace vorlane
