#pragma once

#include "Core/JsonFwd.h"

#include <array>
#include <optional>
#include <string_view>

namespace vorlane {

// How the camera track is filled automatically.
enum class ZoomMode {
    off,            // no automatic zoom: the camera track is left without segments
    pressAndHold,   // zoom-ins where the user pressed and held the mouse button
    automatic,      // zoom-ins that follow the clicks and the typing
};

inline constexpr std::array kAllZoomModes = {ZoomMode::off, ZoomMode::pressAndHold, ZoomMode::automatic};

// The user-defaults key that holds the raw value of the mode for new recordings.
inline constexpr const char* kZoomModeForNewRecordingsKey = "zoomModeForNewRecordings";

const char* rawValue(ZoomMode mode);
std::optional<ZoomMode> zoomModeFromRawValue(std::string_view raw);
// The mode for new recordings from the stored preference: a missing value or any string that is not
// exactly a raw value gives off.
ZoomMode zoomModeForNewRecordings(std::optional<std::string_view> storedValue);

// JSON form: the raw value; any other string fails.
Json toJson(ZoomMode mode);
ZoomMode readZoomMode(const JsonReader& in);

}  // namespace vorlane
