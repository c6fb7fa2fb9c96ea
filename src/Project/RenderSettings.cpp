#include "Project/RenderSettings.h"

#include "Core/Json.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorlane {

namespace {

// Landscape size of a preset choice; none for original and custom.
std::optional<Size> presetSize(OutputResolution::Kind kind) {
    switch (kind) {
    case OutputResolution::Kind::uhd4k: return Size{3840, 2160};
    case OutputResolution::Kind::qhd1440: return Size{2560, 1440};
    case OutputResolution::Kind::fhd1080: return Size{1920, 1080};
    case OutputResolution::Kind::hd720: return Size{1280, 720};
    case OutputResolution::Kind::original:
    case OutputResolution::Kind::custom: break;
    }
    return std::nullopt;
}

// A size component as decimal text, truncated towards zero; values an integer cannot hold are
// written as 0 rather than converted with undefined behaviour.
std::string integerText(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return "0";
    return std::to_string(static_cast<int64_t>(value));
}

// Reads `key` with `read` when present and not null; leaves `field` at its default otherwise.
template <class T, class Read> void readIfPresent(const JsonReader& in, std::string_view key, T& field, Read read) {
    if (auto member = in.optional(key)) field = read(*member);
}

}  // namespace

RenderSettings RenderSettings::newProject() {
    RenderSettings s;
    s.canvasAspect = CanvasAspect::landscape;
    s.webcam.shape = WebcamShape::roundedRectangle;
    s.webcam.size = 0.32;
    s.outputResolution = OutputResolution::fhd1080();
    s.outputFrameRate = OutputFrameRate::fixed(30);
    s.codec = VideoCodec::h264;
    s.backgroundEnabled = true;
    s.padding = 48.0;
    s.microphoneProcessing = MicrophoneProcessing::noiseReduction;
    return s;
}

RenderSettings RenderSettings::forNewRecording(ProjectVideoFormat format, bool fullScreen) {
    RenderSettings s = newProject();
    switch (format) {
    case ProjectVideoFormat::studio:
        if (fullScreen) {
            s.cornerRadius = 8.0;
            s.windowInset = 0.0;
        } else {
            s.canvasAspect = CanvasAspect::source;   // the canvas keeps the window's shape
            s.padding = 24.0;
        }
        break;
    case ProjectVideoFormat::reel:
        s.canvasAspect = CanvasAspect::portrait;
        s.canvasContentMode = CanvasContentMode::fill;
        s.outputResolution = OutputResolution::fhd1080();
        s.outputFrameRate = OutputFrameRate::fixed(30);
        s.codec = VideoCodec::h264;
        s.exportFormat = ExportFormat::video;
        s.backgroundEnabled = false;
        s.padding = 0;
        s.cornerRadius = 0;
        s.shadowRadius = 0;
        s.shadowOpacity = 0;
        break;
    }
    return s;
}

std::optional<CanvasAspect> RenderSettings::canvasFormat() const {
    if (canvasAspect == CanvasAspect::landscape || canvasAspect == CanvasAspect::portrait) return canvasAspect;
    return std::nullopt;
}

void RenderSettings::setCanvasFormat(std::optional<CanvasAspect> format) {
    if (!format) return;
    canvasAspect = *format;
    if (*format == CanvasAspect::portrait) {
        outputResolution = OutputResolution::fhd1080();
        outputFrameRate = OutputFrameRate::fixed(30);
        codec = VideoCodec::h264;
        exportFormat = ExportFormat::video;
    }
}

Size RenderSettings::outputSize(Size sourceSize) const {
    if (outputResolution.kind == OutputResolution::Kind::custom)
        return {static_cast<double>(outputResolution.width), static_cast<double>(outputResolution.height)};
    const double w = sourceSize.width;
    const double h = sourceSize.height;
    const std::optional<Size> preset = presetSize(outputResolution.kind);
    const Size base = preset.value_or(sourceSize);
    const double e = preset ? preset->height : std::min(w, h);
    const double longSide = std::round(16 * e / 9);   // std::round rounds half away from zero
    switch (canvasAspect) {
    case CanvasAspect::landscape: return {longSide, e};
    case CanvasAspect::portrait: return {e, longSide};
    case CanvasAspect::square: return {e, e};
    case CanvasAspect::source: {
        if (!preset) return sourceSize;
        const double shorter = std::min(w, h);
        if (!(shorter > 0)) return base;
        const double k = e / shorter;
        return {std::round(w * k / 2) * 2, std::round(h * k / 2) * 2};
    }
    }
    return base;
}

std::string RenderSettings::resolutionTitle(const OutputResolution& choice, std::optional<Size> sourceSize) const {
    std::string name = canvasAspect == CanvasAspect::square && choice.kind == OutputResolution::Kind::uhd4k
                           ? std::string("2160 square")
                           : displayName(choice);
    if (!sourceSize || !(sourceSize->width > 0) || !(sourceSize->height > 0)) return name;
    RenderSettings copy = *this;
    copy.outputResolution = choice;
    const Size size = copy.outputSize(*sourceSize);
    return name + " \u00B7 " + integerText(size.width) + " \u00D7 " + integerText(size.height);
}

Json toJson(const RenderSettings& s) {
    return Json{
        {"canvasAspect", toJson(s.canvasAspect)},
        {"canvasContentMode", toJson(s.canvasContentMode)},
        {"webcam", toJson(s.webcam)},
        {"outputResolution", toJson(s.outputResolution)},
        {"outputFrameRate", toJson(s.outputFrameRate)},
        {"codec", toJson(s.codec)},
        {"quality", toJson(s.quality)},
        {"exportFormat", toJson(s.exportFormat)},
        {"gifSettings", toJson(s.gifSettings)},
        {"outputColorSpace", toJson(s.outputColorSpace)},
        {"backgroundEnabled", s.backgroundEnabled},
        {"backgroundStyle", toJson(s.backgroundStyle)},
        {"cornerRadius", s.cornerRadius},
        {"shadowRadius", s.shadowRadius},
        {"shadowOpacity", json::fromFloat(s.shadowOpacity)},
        {"padding", s.padding},
        {"windowInset", s.windowInset},
        {"motionBlur", toJson(s.motionBlur)},
        {"systemAudioVolume", json::fromFloat(s.systemAudioVolume)},
        {"microphoneAudioVolume", json::fromFloat(s.microphoneAudioVolume)},
        {"includeSystemAudio", s.includeSystemAudio},
        {"includeMicrophoneAudio", s.includeMicrophoneAudio},
        {"microphoneProcessing", toJson(s.microphoneProcessing)},
    };
}

RenderSettings readRenderSettings(const JsonReader& in) {
    if (!in.isObject()) in.fail("expected an object");
    const auto number = [](const JsonReader& r) { return r.asDouble(); };
    const auto single = [](const JsonReader& r) { return r.asFloat(); };
    const auto boolean = [](const JsonReader& r) { return r.asBool(); };

    RenderSettings s;
    readIfPresent(in, "canvasAspect", s.canvasAspect, readCanvasAspect);
    readIfPresent(in, "canvasContentMode", s.canvasContentMode, readCanvasContentMode);
    readIfPresent(in, "webcam", s.webcam, readWebcamSettings);
    readIfPresent(in, "outputResolution", s.outputResolution, readOutputResolution);
    readIfPresent(in, "outputFrameRate", s.outputFrameRate, readOutputFrameRate);
    readIfPresent(in, "codec", s.codec, readVideoCodec);
    readIfPresent(in, "quality", s.quality, readExportQuality);
    readIfPresent(in, "exportFormat", s.exportFormat, readExportFormat);
    readIfPresent(in, "gifSettings", s.gifSettings, readGIFSettings);
    readIfPresent(in, "outputColorSpace", s.outputColorSpace, readOutputColorSpace);
    readIfPresent(in, "backgroundEnabled", s.backgroundEnabled, boolean);
    readIfPresent(in, "backgroundStyle", s.backgroundStyle, readBackgroundStyle);
    readIfPresent(in, "cornerRadius", s.cornerRadius, number);
    readIfPresent(in, "shadowRadius", s.shadowRadius, number);
    readIfPresent(in, "shadowOpacity", s.shadowOpacity, single);
    readIfPresent(in, "padding", s.padding, number);
    readIfPresent(in, "windowInset", s.windowInset, number);
    readIfPresent(in, "motionBlur", s.motionBlur, readMotionBlurSettings);
    readIfPresent(in, "systemAudioVolume", s.systemAudioVolume, single);
    readIfPresent(in, "microphoneAudioVolume", s.microphoneAudioVolume, single);
    readIfPresent(in, "includeSystemAudio", s.includeSystemAudio, boolean);
    readIfPresent(in, "includeMicrophoneAudio", s.includeMicrophoneAudio, boolean);
    readIfPresent(in, "microphoneProcessing", s.microphoneProcessing, readMicrophoneProcessing);
    return s;
}

}  // namespace vorlane
