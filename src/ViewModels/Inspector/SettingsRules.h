#pragma once

// The rules behind the project settings of the inspector (canvas, background, shadow, cursor,
// camera window, audio, presets): what a control shows for a stored value and what a control's
// value stores. Plain functions over the records, so each rule is tested without a widget.

#include "Core/Geometry.h"
#include "Project/RenderSettings.h"
#include "Timeline/Timeline.h"
#include "ViewModels/Inspector/SegmentBindings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// ---- number fields of the settings --------------------------------------------------------------

// A value a settings slider or its number field reports, clamped to the control's range: typing 500
// in a 0…100 field stores 100. None for a value that is not a number (the stored value stays).
std::optional<double> clampedToControl(double value, double lower, double upper);

// ---- canvas ------------------------------------------------------------------------------------------

// "Source", "Landscape", "Square", "Portrait": the raw value with its first letter capitalised.
std::string canvasAspectTitle(CanvasAspect aspect);
// The aspect picker's items: every case, Source only while it is the current aspect.
std::vector<CanvasAspect> canvasAspectItems(CanvasAspect current);
// The resolution picker's items: the five presets, then the current value when it is custom.
std::vector<OutputResolution> outputResolutionItems(const OutputResolution& current);
// "Original", "4K · 2160p", "1440p", "1080p", "720p"; a custom size by its display name.
std::string outputResolutionTitle(const OutputResolution& resolution);

// "1920 × 1080 pixels" (the fractions dropped); none unless both source sides are above 0.
std::optional<std::string> outputSizeText(const RenderSettings& settings, Size sourceSize);
// Whether the recording would be drawn wider than it was recorded: in the screen's part of the
// output (its half in a split, with the split's own content mode), after padding.
bool enlargesRecording(const RenderSettings& settings, Size sourceSize);
// The same for frames of `output` pixels (the export sheet's GIF frame after its width limit).
bool enlargesRecording(const RenderSettings& settings, Size sourceSize, Size output);

// ---- percentages -----------------------------------------------------------------------------------

// A volume as the slider's percentage (multiplied in single precision: 0.85 reads 85) and back
// (35 stores 0.35).
double volumePercent(float volume);
float volumeFromPercent(double percent);
// The shadow opacity as a whole percentage, halves away from zero (0.125 reads 13), and back.
double shadowOpacityPercent(float opacity);
float shadowOpacityFromPercent(double percent);

// ---- background ----------------------------------------------------------------------------------------

struct SolidSwatch {
    const char* name;
    RgbaColor color;
    bool darkCheckMark;   // the check mark over it is black (light swatches), else white
};
// Black, White, Deep navy, Soft gray.
const std::vector<SolidSwatch>& solidColorPresets();
// Violet, Sunset, Ocean, Forest, Midnight; "Gradient N" past them.
std::string gradientName(std::size_t index);
// The name shown beside the background switch: the swatch of the same colour (opacity ignored) or
// "Custom color", "<name> gradient" or "Custom gradient", "Image".
std::string backgroundName(const BackgroundStyle& style);
bool isSolidSwatchSelected(const BackgroundStyle& style, std::size_t swatch);
bool isGradientSwatchSelected(const BackgroundStyle& style, std::size_t preset);

// ---- cursor ----------------------------------------------------------------------------------------------

struct SmoothingPreset {
    const char* key;
    const char* english;
    double response;   // seconds
};
// Subtle 0.04, Default 0.08, Smooth 0.12, Heavy 0.18.
const std::vector<SmoothingPreset>& smoothingPresets();
// The first cursor track's values as the section shows them (the defaults without a cursor track).
struct CursorSettingsValues {
    double scale = CursorTrackV2::kDefaultScale;
    bool useSmoothCursor = true;
    double response = 0.08;
    bool adaptiveResponse = true;
    bool operator==(const CursorSettingsValues&) const = default;
};
CursorSettingsValues cursorSettingsValues(const Timeline& timeline);
// "80ms": the response in whole milliseconds.
std::string smoothingIntensityLabel(double response);
// Changes the first cursor track through `timeline` and writes the whole edit back; false (nothing
// written) without a cursor track.
bool writeFirstCursorTrack(const TimelineBinding& timeline, const std::function<void(CursorTrackV2&)>& change);

// ---- camera window ---------------------------------------------------------------------------------------

// What the split slider stores: 0.5 for a value that is not finite, clamped to 0.3…0.7, and 0.5
// within 0.02 of it.
double splitRatioFromSlider(double value);
// The split as "50%" (halves away from zero).
std::string splitPercentText(double ratio);

// ---- audio -------------------------------------------------------------------------------------------------

// The rows of the audio category for the take's media and the features present.
struct AudioSectionRows {
    bool introduction = false;
    bool systemBlock = false;
    bool divider = false;
    bool microphoneBlock = false;
    bool fillerHint = false;         // "Record with a microphone to find filler sounds."
    bool noAudioNote = false;
    bool operator==(const AudioSectionRows&) const = default;
};
AudioSectionRows audioSectionRows(bool hasSystemAudio, bool hasMicrophoneAudio, bool hasFillerRemoval);
// The timeline's first cut track holds at least one cut.
bool timelineHasCuts(const Timeline& timeline);

// ---- presets ------------------------------------------------------------------------------------------------

// A preset's settings as applied to this project: without a camera recording the camera window is
// drawn as the overlay.
RenderSettings effectivePresetSettings(RenderSettings preset, bool hasWebcam);
// Spaces and tabs removed at both ends (line breaks kept).
std::string trimmedPresetName(std::string_view name);

}  // namespace vorlane
