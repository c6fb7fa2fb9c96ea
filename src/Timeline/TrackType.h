#pragma once

#include "Core/JsonFwd.h"

#include <array>
#include <optional>
#include <string_view>

namespace vorlane {

// The kinds of timeline track; corresponds one to one, in order, to the cases of AnySegmentTrack.
enum class TrackType { transform, cursor, keystroke, audio, mask, highlight, cuts, captions };

inline constexpr std::array kAllTrackTypes = {
    TrackType::transform, TrackType::cursor, TrackType::keystroke, TrackType::audio,
    TrackType::mask,      TrackType::highlight, TrackType::cuts,   TrackType::captions,
};

const char* rawValue(TrackType type);
std::optional<TrackType> trackTypeFromRawValue(std::string_view raw);

// JSON form: the raw value; any other string fails.
Json toJson(TrackType type);
TrackType readTrackType(const JsonReader& in);

}  // namespace vorlane
