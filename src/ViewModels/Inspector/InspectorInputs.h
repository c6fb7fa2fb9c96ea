#pragma once

// Everything the inspector panel is built from, as the editor screen hands it over: bindings to the
// edit, the selection, the render settings and the chosen category; plain values about the take;
// the feature controllers; and the callbacks through which the panel asks for changes. Every
// callback and controller is optional: an absent one removes its control or makes it do nothing.

#include "Core/Geometry.h"
#include "Core/Uuid.h"
#include "Project/RenderSettings.h"
#include "Project/VoiceOver.h"
#include "Timeline/ZoomMode.h"
#include "ViewModels/Inspector/InspectorTab.h"
#include "ViewModels/Inspector/SegmentBindings.h"
#include "ViewModels/SegmentSelection.h"

#include <cstddef>
#include <functional>
#include <optional>

namespace vorlane {

class CaptionsController;
class PresetManager;
// The audio feature controllers the project settings host (voice clean-up, filler removal, new
// voice); the panel only hands them on.
class VoiceProcessingController;
class FillerRemovalController;
class NewVoiceController;

struct InspectorInputs {
    TimelineBinding timeline;
    std::function<SegmentSelection()> selection;
    ValueBinding<RenderSettings> renderSettings;   // handed to the project settings
    bool isWindowMode = false;                     // accepted; no view of the panel reads it
    bool hasWebcam = false;
    Size sourceSize;                               // pixels of the recorded screen video
    bool hasSystemAudio = false;
    bool hasMicrophoneAudio = false;
    bool pointerPathRecorded = true;               // false: the take has no pointer path to edit
    VoiceProcessingController* voiceProcessing = nullptr;
    FillerRemovalController* fillerRemoval = nullptr;
    NewVoiceController* newVoice = nullptr;
    std::optional<VoiceOver> voiceOver;
    std::function<void()> onSegmentChange;
    std::function<void(const Uuid&, TrackType)> onDeleteSegment;
    std::function<void()> onAddZoom;
    std::function<void(ZoomMode)> onZoomModeChange;
    CaptionsController* captions = nullptr;
    // The render presets the appearance settings offer; none: no presets row.
    PresetManager* presets = nullptr;
    std::function<std::optional<std::size_t>()> selectedRegionBoxIndex;
    std::function<void()> onRemoveRegionBox;
    std::function<void(TrackType)> onAddRegion;
    // The category shown. Without a binding the panel keeps the category itself.
    std::optional<ValueBinding<InspectorTab>> selectedTab;

    SegmentBindingSource bindingSource() const { return {timeline, onSegmentChange}; }
};

}  // namespace vorlane
