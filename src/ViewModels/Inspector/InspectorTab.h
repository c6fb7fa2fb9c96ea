#pragma once

// The inspector's seven categories, in rail order, with their fixed texts (never translated) and
// the category each kind of track belongs to.

#include "Timeline/TrackType.h"

#include <array>
#include <optional>
#include <string_view>

namespace vorlane {

enum class InspectorTab { appearance, zoom, cursor, camera, audio, captions, privacy };

inline constexpr std::array kAllInspectorTabs = {InspectorTab::appearance, InspectorTab::zoom,  InspectorTab::cursor,
                                                 InspectorTab::camera,     InspectorTab::audio, InspectorTab::captions,
                                                 InspectorTab::privacy};

// The case name: "appearance", "zoom", …
const char* rawValue(InspectorTab tab);
std::optional<InspectorTab> inspectorTabFromRawValue(std::string_view raw);

// The page header, the rail button's tooltip and its accessible name: "Appearance", "Zoom", …
const char* title(InspectorTab tab);
// Under the rail icon: "Style", "Zoom", "Cursor", "Camera", "Audio", "Text", "Mask".
const char* shortTitle(InspectorTab tab);
// The bundled symbol image of the rail button.
const char* iconName(InspectorTab tab);

// Where a segment of this kind of track is edited: zoom segments on Zoom, cursor and keystroke
// segments on Cursor, audio segments and cuts on Audio, masks and highlights on Privacy, captions on
// Captions. No kind maps to Appearance or Camera.
InspectorTab tabForTrackType(TrackType type);

}  // namespace vorlane
