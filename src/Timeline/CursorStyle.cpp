#include "Timeline/CursorStyle.h"

#include "Core/Json.h"
#include "Core/L10n.h"

namespace vorlane {

namespace {

constexpr EnumName<CursorStyle> kNames[] = {
    {CursorStyle::arrow, "arrow"},
    {CursorStyle::pointer, "pointer"},
    {CursorStyle::iBeam, "iBeam"},
    {CursorStyle::crosshair, "crosshair"},
    {CursorStyle::openHand, "openHand"},
    {CursorStyle::closedHand, "closedHand"},
    {CursorStyle::contextMenu, "contextMenu"},
};

}  // namespace

const char* rawValue(CursorStyle style) { return enumName(style, kNames); }

std::optional<CursorStyle> cursorStyleFromRawValue(std::string_view raw) { return enumFromName(raw, kNames); }

std::string displayName(CursorStyle style) {
    switch (style) {
    case CursorStyle::arrow: return L10n::string("cursor_style.arrow", "Arrow");
    case CursorStyle::pointer: return L10n::string("cursor_style.pointer", "Pointer");
    case CursorStyle::iBeam: return L10n::string("cursor_style.ibeam", "I-Beam");
    case CursorStyle::crosshair: return L10n::string("cursor_style.crosshair", "Crosshair");
    case CursorStyle::openHand: return L10n::string("cursor_style.open_hand", "Open Hand");
    case CursorStyle::closedHand: return L10n::string("cursor_style.closed_hand", "Closed Hand");
    case CursorStyle::contextMenu: return L10n::string("cursor_style.context_menu", "Context Menu");
    }
    return {};
}

Json toJson(CursorStyle style) { return rawValue(style); }

CursorStyle readCursorStyle(const JsonReader& in) { return readEnum(in, kNames); }

}  // namespace vorlane
