#include "ViewModels/Inspector/InspectorTab.h"

namespace vorlane {

namespace {
struct TabTexts {
    const char* raw;
    const char* title;
    const char* shortTitle;
    const char* icon;
};
constexpr TabTexts kTexts[] = {
    {"appearance", "Appearance", "Style", "paintpalette"},
    {"zoom", "Zoom", "Zoom", "plus.magnifyingglass"},
    {"cursor", "Cursor", "Cursor", "cursorarrow"},
    {"camera", "Camera", "Camera", "video"},
    {"audio", "Audio", "Audio", "waveform"},
    {"captions", "Captions", "Text", "captions.bubble"},
    {"privacy", "Privacy", "Mask", "eye.slash"},
};
const TabTexts& textsOf(InspectorTab tab) { return kTexts[static_cast<int>(tab)]; }
}  // namespace

const char* rawValue(InspectorTab tab) { return textsOf(tab).raw; }
const char* title(InspectorTab tab) { return textsOf(tab).title; }
const char* shortTitle(InspectorTab tab) { return textsOf(tab).shortTitle; }
const char* iconName(InspectorTab tab) { return textsOf(tab).icon; }

std::optional<InspectorTab> inspectorTabFromRawValue(std::string_view raw) {
    for (InspectorTab tab : kAllInspectorTabs)
        if (raw == rawValue(tab)) return tab;
    return std::nullopt;
}

InspectorTab tabForTrackType(TrackType type) {
    switch (type) {
    case TrackType::transform: return InspectorTab::zoom;
    case TrackType::cursor:
    case TrackType::keystroke: return InspectorTab::cursor;
    case TrackType::audio:
    case TrackType::cuts: return InspectorTab::audio;
    case TrackType::mask:
    case TrackType::highlight: return InspectorTab::privacy;
    case TrackType::captions: return InspectorTab::captions;
    }
    return InspectorTab::appearance;
}

}  // namespace vorlane
