#include "Project/OutputOptions.h"

#include "Core/Json.h"
#include "Core/L10n.h"

#include <cmath>
#include <optional>

namespace vorlane {

namespace {

constexpr EnumName<VideoCodec> kVideoCodecNames[] = {
    {VideoCodec::h264, "h264"},
    {VideoCodec::hevc, "hevc"},
    {VideoCodec::proRes422, "prores422"},
    {VideoCodec::proRes4444, "prores4444"},
};
constexpr EnumName<ExportQuality> kExportQualityNames[] = {
    {ExportQuality::low, "low"},
    {ExportQuality::medium, "medium"},
    {ExportQuality::high, "high"},
    {ExportQuality::original, "original"},
};
constexpr EnumName<ExportFormat> kExportFormatNames[] = {
    {ExportFormat::video, "video"},
    {ExportFormat::gif, "gif"},
};
constexpr EnumName<OutputColorSpace> kOutputColorSpaceNames[] = {
    {OutputColorSpace::automatic, "auto"},
    {OutputColorSpace::sRGB, "srgb"},
    {OutputColorSpace::displayP3, "displayP3"},
    {OutputColorSpace::bt709, "bt709"},
    {OutputColorSpace::bt2020, "bt2020"},
};
constexpr EnumName<MicrophoneProcessing> kMicrophoneProcessingNames[] = {
    {MicrophoneProcessing::standard, "standard"},
    {MicrophoneProcessing::noiseReduction, "noiseReduction"},
    {MicrophoneProcessing::podcast, "podcast"},
};
constexpr EnumName<OutputResolution::Kind> kResolutionCaseNames[] = {
    {OutputResolution::Kind::original, "original"},
    {OutputResolution::Kind::uhd4k, "uhd4k"},
    {OutputResolution::Kind::qhd1440, "qhd1440"},
    {OutputResolution::Kind::fhd1080, "fhd1080"},
    {OutputResolution::Kind::hd720, "hd720"},
    {OutputResolution::Kind::custom, "custom"},
};
constexpr EnumName<OutputFrameRate::Kind> kFrameRateCaseNames[] = {
    {OutputFrameRate::Kind::original, "original"},
    {OutputFrameRate::Kind::fixed, "fixed"},
};

// The one case key of a payload enumeration and its payload object. Keys that name no case do not
// count; zero or several case keys fail.
template <class Kind, std::size_t N>
std::pair<Kind, JsonReader> readSingleCase(const JsonReader& in, const EnumName<Kind> (&names)[N]) {
    if (!in.isObject()) in.fail("expected an object with one case key");
    std::optional<Kind> found;
    const char* foundName = nullptr;
    int count = 0;
    for (const auto& entry : names) {
        if (in.value().contains(entry.name)) {
            ++count;
            found = entry.value;
            foundName = entry.name;
        }
    }
    if (count != 1) in.fail("Invalid number of keys found, expected one.");
    JsonReader payload = in[foundName];
    if (!payload.isObject()) payload.fail("expected an object");
    return {*found, payload};
}

int readIntegerInRange(const JsonReader& in, std::string_view key, int min, int max) {
    const JsonReader value = in[key];
    const int64_t number = value.asInt<int64_t>();
    if (number < min || number > max) value.failOutsideRange(min, max);
    return static_cast<int>(number);
}


}  // namespace

const char* rawValue(VideoCodec value) { return enumName(value, kVideoCodecNames); }
const char* rawValue(ExportQuality value) { return enumName(value, kExportQualityNames); }
const char* rawValue(ExportFormat value) { return enumName(value, kExportFormatNames); }
const char* rawValue(OutputColorSpace value) { return enumName(value, kOutputColorSpaceNames); }
const char* rawValue(MicrophoneProcessing value) { return enumName(value, kMicrophoneProcessingNames); }

Json toJson(VideoCodec value) { return rawValue(value); }
Json toJson(ExportQuality value) { return rawValue(value); }
Json toJson(ExportFormat value) { return rawValue(value); }
Json toJson(OutputColorSpace value) { return rawValue(value); }
Json toJson(MicrophoneProcessing value) { return rawValue(value); }

VideoCodec readVideoCodec(const JsonReader& in) { return readEnum(in, kVideoCodecNames); }
ExportQuality readExportQuality(const JsonReader& in) { return readEnum(in, kExportQualityNames); }
ExportFormat readExportFormat(const JsonReader& in) { return readEnum(in, kExportFormatNames); }
OutputColorSpace readOutputColorSpace(const JsonReader& in) { return readEnum(in, kOutputColorSpaceNames); }
MicrophoneProcessing readMicrophoneProcessing(const JsonReader& in) {
    return readEnum(in, kMicrophoneProcessingNames);
}

std::string displayName(VideoCodec value) {
    switch (value) {
    case VideoCodec::h264: return L10n::string("export.settings.codec.h264", "H.264");
    case VideoCodec::hevc: return L10n::string("export.settings.codec.hevc", "H.265 (HEVC)");
    case VideoCodec::proRes422: return L10n::string("export.settings.codec.prores_422", "ProRes 422");
    case VideoCodec::proRes4444: return L10n::string("export.settings.codec.prores_4444", "ProRes 4444");
    }
    return {};
}

std::string displayName(ExportQuality value) {
    switch (value) {
    case ExportQuality::low: return L10n::string("export.settings.quality.low", "Low");
    case ExportQuality::medium: return L10n::string("export.settings.quality.medium", "Medium");
    case ExportQuality::high: return L10n::string("export.settings.quality.high", "High");
    case ExportQuality::original: return L10n::string("export.settings.common.original", "Original");
    }
    return {};
}

std::string displayName(ExportFormat value) {
    switch (value) {
    case ExportFormat::video: return L10n::string("export.settings.format.video", "Video");
    case ExportFormat::gif: return L10n::string("export.settings.format.gif", "GIF");
    }
    return {};
}

std::string displayName(OutputColorSpace value) {
    switch (value) {
    case OutputColorSpace::automatic: return L10n::string("export.settings.color_space.auto_srgb", "Auto (sRGB)");
    case OutputColorSpace::sRGB: return L10n::string("export.settings.color_space.srgb", "sRGB");
    case OutputColorSpace::displayP3: return L10n::string("export.settings.color_space.display_p3", "Display P3");
    case OutputColorSpace::bt709: return L10n::string("export.settings.color_space.bt709", "BT.709");
    case OutputColorSpace::bt2020: return L10n::string("export.settings.color_space.bt2020", "BT.2020");
    }
    return {};
}

std::string title(MicrophoneProcessing value) {
    switch (value) {
    case MicrophoneProcessing::standard: return L10n::string("audio.voice.standard", "Standard");
    case MicrophoneProcessing::noiseReduction: return L10n::string("audio.voice.noise_reduction", "Noise reduction");
    case MicrophoneProcessing::podcast: return L10n::string("audio.voice.podcast", "Podcast");
    }
    return {};
}

// ---- OutputResolution / OutputFrameRate ---------------------------------------------------------

Json toJson(const OutputResolution& value) {
    Json payload = Json::object();
    if (value.kind == OutputResolution::Kind::custom) {
        payload["width"] = value.width;
        payload["height"] = value.height;
    }
    Json out = Json::object();
    out[enumName(value.kind, kResolutionCaseNames)] = std::move(payload);
    return out;
}

OutputResolution readOutputResolution(const JsonReader& in) {
    const auto [kind, payload] = readSingleCase(in, kResolutionCaseNames);
    if (kind != OutputResolution::Kind::custom) return {kind};
    return OutputResolution::custom(readIntegerInRange(payload, "width", kMinCustomOutputSide, kMaxCustomOutputWidth),
                                    readIntegerInRange(payload, "height", kMinCustomOutputSide, kMaxCustomOutputHeight));
}

Json toJson(const OutputFrameRate& value) {
    Json payload = Json::object();
    if (value.kind == OutputFrameRate::Kind::fixed) payload["_0"] = value.framesPerSecond;
    Json out = Json::object();
    out[enumName(value.kind, kFrameRateCaseNames)] = std::move(payload);
    return out;
}

OutputFrameRate readOutputFrameRate(const JsonReader& in) {
    const auto [kind, payload] = readSingleCase(in, kFrameRateCaseNames);
    if (kind != OutputFrameRate::Kind::fixed) return {kind};
    return OutputFrameRate::fixed(readIntegerInRange(payload, "_0", kMinOutputFrameRate, kMaxOutputFrameRate));
}

std::string displayName(const OutputResolution& value) {
    switch (value.kind) {
    case OutputResolution::Kind::original: return L10n::string("export.settings.common.original", "Original");
    case OutputResolution::Kind::uhd4k: return L10n::string("export.settings.resolution.4k_uhd", "4K UHD (3840x2160)");
    case OutputResolution::Kind::qhd1440: return L10n::string("export.settings.resolution.qhd", "QHD (2560x1440)");
    case OutputResolution::Kind::fhd1080:
        return L10n::string("export.settings.resolution.full_hd", "Full HD (1920x1080)");
    case OutputResolution::Kind::hd720: return L10n::string("export.settings.resolution.hd", "HD (1280x720)");
    case OutputResolution::Kind::custom: return L10n::renderSettingsCustomResolution(value.width, value.height);
    }
    return {};
}

std::string displayName(const OutputFrameRate& value) {
    if (value.kind == OutputFrameRate::Kind::fixed) return L10n::renderSettingsFPS(value.framesPerSecond);
    return L10n::string("export.settings.common.original", "Original");
}

// ---- GIFSettings ---------------------------------------------------------------------------------

Size GIFSettings::effectiveSize(Size sourceSize) const {
    const double m = maxWidth;
    if (sourceSize.width > m) {
        double height = std::floor(sourceSize.height * (m / sourceSize.width));
        if (std::fmod(height, 2.0) != 0) height += 1;
        return {m, height};
    }
    return sourceSize;
}

Json toJson(const GIFSettings& value) {
    return Json{{"frameRate", value.frameRate}, {"loopCount", value.loopCount}, {"maxWidth", value.maxWidth}};
}

GIFSettings readGIFSettings(const JsonReader& in) {
    GIFSettings out;
    out.frameRate = readIntegerInRange(in, "frameRate", kMinGifFrameRate, kMaxGifFrameRate);
    out.loopCount = readIntegerInRange(in, "loopCount", 0, kMaxGifLoopCount);
    out.maxWidth = readIntegerInRange(in, "maxWidth", kMinGifWidth, kMaxGifWidth);
    return out;
}

}  // namespace vorlane
