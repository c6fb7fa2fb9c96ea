#include "Project/WebcamSettings.h"

#include "Core/Json.h"

namespace vorlane {

namespace {

constexpr EnumName<CanvasAspect> kCanvasAspectNames[] = {
    {CanvasAspect::source, "source"},
    {CanvasAspect::landscape, "landscape"},
    {CanvasAspect::square, "square"},
    {CanvasAspect::portrait, "portrait"},
};
constexpr EnumName<CanvasContentMode> kCanvasContentModeNames[] = {
    {CanvasContentMode::fit, "fit"},
    {CanvasContentMode::fill, "fill"},
};
constexpr EnumName<WebcamPosition> kWebcamPositionNames[] = {
    {WebcamPosition::topLeft, "topLeft"},
    {WebcamPosition::topRight, "topRight"},
    {WebcamPosition::bottomLeft, "bottomLeft"},
    {WebcamPosition::bottomRight, "bottomRight"},
};
constexpr EnumName<WebcamShape> kWebcamShapeNames[] = {
    {WebcamShape::circle, "circle"},
    {WebcamShape::roundedRectangle, "roundedRectangle"},
};
constexpr EnumName<WebcamLayout> kWebcamLayoutNames[] = {
    {WebcamLayout::overlay, "overlay"},
    {WebcamLayout::splitTopBottom, "splitTopBottom"},
    {WebcamLayout::splitLeftRight, "splitLeftRight"},
};

}  // namespace

const char* rawValue(CanvasAspect value) { return enumName(value, kCanvasAspectNames); }
const char* rawValue(CanvasContentMode value) { return enumName(value, kCanvasContentModeNames); }
const char* rawValue(WebcamPosition value) { return enumName(value, kWebcamPositionNames); }
const char* rawValue(WebcamShape value) { return enumName(value, kWebcamShapeNames); }
const char* rawValue(WebcamLayout value) { return enumName(value, kWebcamLayoutNames); }

std::optional<CanvasAspect> canvasAspectFromRawValue(std::string_view raw) {
    return enumFromName(raw, kCanvasAspectNames);
}
std::optional<CanvasContentMode> canvasContentModeFromRawValue(std::string_view raw) {
    return enumFromName(raw, kCanvasContentModeNames);
}
std::optional<WebcamPosition> webcamPositionFromRawValue(std::string_view raw) {
    return enumFromName(raw, kWebcamPositionNames);
}
std::optional<WebcamShape> webcamShapeFromRawValue(std::string_view raw) {
    return enumFromName(raw, kWebcamShapeNames);
}
std::optional<WebcamLayout> webcamLayoutFromRawValue(std::string_view raw) {
    return enumFromName(raw, kWebcamLayoutNames);
}

Json toJson(CanvasAspect value) { return rawValue(value); }
Json toJson(CanvasContentMode value) { return rawValue(value); }
Json toJson(WebcamPosition value) { return rawValue(value); }
Json toJson(WebcamShape value) { return rawValue(value); }
Json toJson(WebcamLayout value) { return rawValue(value); }

CanvasAspect readCanvasAspect(const JsonReader& in) { return readEnum(in, kCanvasAspectNames); }
CanvasContentMode readCanvasContentMode(const JsonReader& in) { return readEnum(in, kCanvasContentModeNames); }
WebcamPosition readWebcamPosition(const JsonReader& in) { return readEnum(in, kWebcamPositionNames); }
WebcamShape readWebcamShape(const JsonReader& in) { return readEnum(in, kWebcamShapeNames); }
WebcamLayout readWebcamLayout(const JsonReader& in) { return readEnum(in, kWebcamLayoutNames); }

Json toJson(const WebcamSettings& value) {
    Json out{{"isEnabled", value.isEnabled},
             {"position", toJson(value.position)},
             {"shape", toJson(value.shape)},
             {"size", value.size},
             {"mirrored", value.mirrored},
             {"layout", toJson(value.layout)},
             {"cameraFirst", value.cameraFirst},
             {"screenContentMode", toJson(value.screenContentMode)},
             {"splitRatio", value.splitRatio}};
    json::putOptional(out, "customCenter", value.customCenter, [](const NormalizedPoint& p) { return toJson(p); });
    return out;
}

WebcamSettings readWebcamSettings(const JsonReader& in) {
    if (!in.isObject()) in.fail("expected an object");
    WebcamSettings out;
    if (auto v = in.optionalBoolean("isEnabled")) out.isEnabled = *v;
    if (auto v = in.optional("position")) out.position = readWebcamPosition(*v);
    if (auto v = in.optional("shape")) out.shape = readWebcamShape(*v);
    if (auto v = in.optionalNumber("size")) out.size = *v;
    if (auto v = in.optionalBoolean("mirrored")) out.mirrored = *v;
    if (auto v = in.optional("layout")) out.layout = readWebcamLayout(*v);
    if (auto v = in.optionalBoolean("cameraFirst")) out.cameraFirst = *v;
    if (auto v = in.optional("screenContentMode")) out.screenContentMode = readCanvasContentMode(*v);
    if (auto v = in.optional("customCenter")) out.customCenter = readNormalizedPoint(*v);
    if (auto v = in.optionalNumber("splitRatio")) out.splitRatio = *v;
    return out;
}

}  // namespace vorlane
