#pragma once

#include "Core/JsonFwd.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane {

// The cursor image a cursor segment draws.
enum class CursorStyle { arrow, pointer, iBeam, crosshair, openHand, closedHand, contextMenu };

inline constexpr std::array kAllCursorStyles = {
    CursorStyle::arrow,    CursorStyle::pointer,    CursorStyle::iBeam,      CursorStyle::crosshair,
    CursorStyle::openHand, CursorStyle::closedHand, CursorStyle::contextMenu,
};

const char* rawValue(CursorStyle style);
std::optional<CursorStyle> cursorStyleFromRawValue(std::string_view raw);
// Localized in the current application language, looked up on every call.
std::string displayName(CursorStyle style);

// JSON form: the raw value; any other string fails.
Json toJson(CursorStyle style);
CursorStyle readCursorStyle(const JsonReader& in);

}  // namespace vorlane
