#include "Timeline/ZoomMode.h"

#include "Core/Json.h"

namespace vorlane {

namespace {
constexpr EnumName<ZoomMode> kNames[] = {
    {ZoomMode::off, "off"},
    {ZoomMode::pressAndHold, "pressAndHold"},
    {ZoomMode::automatic, "automatic"},
};
}  // namespace

const char* rawValue(ZoomMode mode) { return enumName(mode, kNames); }
std::optional<ZoomMode> zoomModeFromRawValue(std::string_view raw) { return enumFromName(raw, kNames); }

ZoomMode zoomModeForNewRecordings(std::optional<std::string_view> storedValue) {
    if (!storedValue) return ZoomMode::off;
    return zoomModeFromRawValue(*storedValue).value_or(ZoomMode::off);
}

Json toJson(ZoomMode mode) { return rawValue(mode); }
ZoomMode readZoomMode(const JsonReader& in) { return readEnum(in, kNames); }

}  // namespace vorlane
