#include "ViewModels/Inspector/SettingsRules.h"

#include "Core/L10n.h"
#include "Render/CanvasComposition.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace vorlane {

std::optional<double> clampedToControl(double value, double lower, double upper) {
    if (std::isnan(value)) return std::nullopt;
    return std::clamp(value, lower, upper);
}

// ---- canvas ------------------------------------------------------------------------------------------

std::string canvasAspectTitle(CanvasAspect aspect) {
    std::string title = rawValue(aspect);
    if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    return title;
}

std::vector<CanvasAspect> canvasAspectItems(CanvasAspect current) {
    std::vector<CanvasAspect> items;
    for (CanvasAspect aspect : kAllCanvasAspects)
        if (aspect != CanvasAspect::source || current == CanvasAspect::source) items.push_back(aspect);
    return items;
}

std::vector<OutputResolution> outputResolutionItems(const OutputResolution& current) {
    std::vector<OutputResolution> items;
    for (OutputResolution::Kind kind : kOutputResolutionPresets) items.push_back(OutputResolution{kind});
    if (current.kind == OutputResolution::Kind::custom) items.push_back(current);
    return items;
}

std::string outputResolutionTitle(const OutputResolution& resolution) {
    using K = OutputResolution::Kind;
    switch (resolution.kind) {
    case K::original: return "Original";
    case K::uhd4k: return "4K · 2160p";
    case K::qhd1440: return "1440p";
    case K::fhd1080: return "1080p";
    case K::hd720: return "720p";
    case K::custom: return displayName(resolution);
    }
    return {};
}

std::optional<std::string> outputSizeText(const RenderSettings& settings, Size sourceSize) {
    if (!(sourceSize.width > 0 && sourceSize.height > 0)) return std::nullopt;
    const Size output = settings.outputSize(sourceSize);
    auto whole = [](double value) -> int64_t {
        return std::isfinite(value) ? static_cast<int64_t>(std::trunc(value)) : 0;
    };
    return L10n::format("%lld × %lld pixels", "%lld × %lld pixels", whole(output.width), whole(output.height));
}

bool enlargesRecording(const RenderSettings& settings, Size sourceSize) {
    return enlargesRecording(settings, sourceSize, settings.outputSize(sourceSize));
}

bool enlargesRecording(const RenderSettings& settings, Size sourceSize, Size output) {
    if (!(sourceSize.width > 0 && sourceSize.height > 0)) return false;
    const Rect frame = WebcamGeometry::screenFrame(settings.webcam, output);
    const CanvasContentMode mode = WebcamGeometry::usesSplitLayout(settings.webcam, output)
                                       ? settings.webcam.screenContentMode
                                       : settings.canvasContentMode;
    const Rect content = CanvasComposition::contentRect(sourceSize, frame.size, settings.padding, mode);
    return content.size.width > sourceSize.width;
}

// ---- percentages -----------------------------------------------------------------------------------

double volumePercent(float volume) { return static_cast<double>(volume * 100.0f); }

float volumeFromPercent(double percent) { return static_cast<float>(percent / 100.0); }

double shadowOpacityPercent(float opacity) { return std::round(static_cast<double>(opacity) * 100.0); }

float shadowOpacityFromPercent(double percent) { return static_cast<float>(percent / 100.0); }

// ---- background ----------------------------------------------------------------------------------------

const std::vector<SolidSwatch>& solidColorPresets() {
    static const std::vector<SolidSwatch> swatches{
        {"Black", {0, 0, 0, 1}, false},
        {"White", {1, 1, 1, 1}, true},
        {"Deep navy", {0x1a / 255.0, 0x1a / 255.0, 0x2e / 255.0, 1}, false},
        {"Soft gray", {0xf5 / 255.0, 0xf5 / 255.0, 0xf5 / 255.0, 1}, true},
    };
    return swatches;
}

std::string gradientName(std::size_t index) {
    static const char* const names[] = {"Violet", "Sunset", "Ocean", "Forest", "Midnight"};
    if (index < std::size(names)) return names[index];
    return "Gradient " + std::to_string(index + 1);
}

std::string backgroundName(const BackgroundStyle& style) {
    if (const RgbaColor* color = style.solidColor()) {
        for (const SolidSwatch& swatch : solidColorPresets())
            if (swatch.color.hexString() == color->hexString()) return swatch.name;
        return "Custom color";
    }
    if (const GradientStyle* gradient = style.gradientStyle()) {
        const std::string raw = gradient->rawValue();
        const auto& presets = GradientStyle::presets();
        for (std::size_t i = 0; i < presets.size(); ++i)
            if (presets[i].rawValue() == raw) return gradientName(i) + " gradient";
        return "Custom gradient";
    }
    return "Image";
}

bool isSolidSwatchSelected(const BackgroundStyle& style, std::size_t swatch) {
    const RgbaColor* color = style.solidColor();
    return color && swatch < solidColorPresets().size() &&
           color->hexString() == solidColorPresets()[swatch].color.hexString();
}

bool isGradientSwatchSelected(const BackgroundStyle& style, std::size_t preset) {
    const GradientStyle* gradient = style.gradientStyle();
    return gradient && preset < GradientStyle::presets().size() &&
           gradient->rawValue() == GradientStyle::presets()[preset].rawValue();
}

// ---- cursor ----------------------------------------------------------------------------------------------

const std::vector<SmoothingPreset>& smoothingPresets() {
    static const std::vector<SmoothingPreset> presets{
        {"inspector.settings.cursor.preset.subtle", "Subtle", 0.04},
        {"inspector.settings.cursor.preset.default", "Default", 0.08},
        {"inspector.settings.cursor.preset.smooth", "Smooth", 0.12},
        {"inspector.settings.cursor.preset.heavy", "Heavy", 0.18},
    };
    return presets;
}

CursorSettingsValues cursorSettingsValues(const Timeline& timeline) {
    const CursorTrackV2* track = timeline.cursorTrackV2();
    if (!track) return {};
    return {track->scale, track->useSmoothCursor, track->springConfig.response, track->springConfig.adaptiveResponse};
}

std::string smoothingIntensityLabel(double response) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0fms", response * 1000);
    return text;
}

bool writeFirstCursorTrack(const TimelineBinding& timeline, const std::function<void(CursorTrackV2&)>& change) {
    Timeline edit = timeline.get();
    const auto index = edit.indexOfFirstTrack(TrackType::cursor);
    if (!index) return false;
    CursorTrackV2 track = *edit.track(*index).cursor();
    change(track);
    edit.replaceTrack(*index, AnySegmentTrack::cursor(std::move(track)));
    timeline.set(std::move(edit));
    return true;
}

// ---- camera window ---------------------------------------------------------------------------------------

double splitRatioFromSlider(double value) {
    if (!std::isfinite(value)) return 0.5;
    value = std::clamp(value, 0.3, 0.7);
    if (std::abs(value - 0.5) <= 0.02) return 0.5;
    return value;
}

std::string splitPercentText(double ratio) {
    const double percent = std::isfinite(ratio) ? std::round(ratio * 100) : 50;
    return L10n::format("%lld%%", "%lld%%", static_cast<int64_t>(percent));
}

// ---- audio -------------------------------------------------------------------------------------------------

AudioSectionRows audioSectionRows(bool hasSystemAudio, bool hasMicrophoneAudio, bool hasFillerRemoval) {
    AudioSectionRows rows;
    rows.introduction = hasSystemAudio || hasMicrophoneAudio;
    rows.systemBlock = hasSystemAudio;
    rows.divider = hasSystemAudio && hasMicrophoneAudio;
    rows.microphoneBlock = hasMicrophoneAudio;
    rows.fillerHint = !hasMicrophoneAudio && hasSystemAudio && hasFillerRemoval;
    rows.noAudioNote = !hasSystemAudio && !hasMicrophoneAudio;
    return rows;
}

bool timelineHasCuts(const Timeline& timeline) {
    const CutTrack* cuts = timeline.cuts();
    return cuts && !cuts->segments.empty();
}

// ---- presets ------------------------------------------------------------------------------------------------

RenderSettings effectivePresetSettings(RenderSettings preset, bool hasWebcam) {
    if (!hasWebcam) preset.webcam.layout = WebcamLayout::overlay;
    return preset;
}

std::string trimmedPresetName(std::string_view name) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!name.empty() && blank(name.front())) name.remove_prefix(1);
    while (!name.empty() && blank(name.back())) name.remove_suffix(1);
    return std::string(name);
}

}  // namespace vorlane
