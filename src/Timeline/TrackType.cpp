#include "Timeline/TrackType.h"

#include "Core/Json.h"

namespace vorlane {

namespace {
constexpr EnumName<TrackType> kNames[] = {
    {TrackType::transform, "transform"}, {TrackType::cursor, "cursor"}, {TrackType::keystroke, "keystroke"},
    {TrackType::audio, "audio"},         {TrackType::mask, "mask"},     {TrackType::highlight, "highlight"},
    {TrackType::cuts, "cuts"},           {TrackType::captions, "captions"},
};
}  // namespace

const char* rawValue(TrackType type) { return enumName(type, kNames); }
std::optional<TrackType> trackTypeFromRawValue(std::string_view raw) { return enumFromName(raw, kNames); }
Json toJson(TrackType type) { return rawValue(type); }
TrackType readTrackType(const JsonReader& in) { return readEnum(in, kNames); }

}  // namespace vorlane
