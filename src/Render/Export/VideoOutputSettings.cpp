#include "Render/Export/VideoOutputSettings.h"

#include "Core/MediaTime.h"
#include "Render/Export/ExportEngineError.h"

#include <cmath>

namespace vorlane {

int64_t VideoOutputSettings::bitRate(Size size, ExportQuality quality) {
    double factor = 8;
    switch (quality) {
    case ExportQuality::low: factor = 2; break;
    case ExportQuality::medium: factor = 4; break;
    case ExportQuality::high: factor = 8; break;
    case ExportQuality::original: factor = 12; break;
    }
    const double rate = size.width * size.height * factor;
    return std::isfinite(rate) && rate > 0 ? static_cast<int64_t>(rate) : 0;
}

double VideoOutputSettings::frameRate(const RenderSettings& settings, double sourceFrameRate) {
    if (settings.outputFrameRate.kind == OutputFrameRate::Kind::fixed && settings.outputFrameRate.framesPerSecond > 0)
        return settings.outputFrameRate.framesPerSecond;
    return sourceFrameRate;
}

ExportVideoFormat::ColorTags VideoOutputSettings::colorTags(OutputColorSpace colorSpace) {
    switch (colorSpace) {
    case OutputColorSpace::automatic: return ExportVideoFormat::ColorTags::none;
    case OutputColorSpace::sRGB:
    case OutputColorSpace::bt709: return ExportVideoFormat::ColorTags::bt709;
    case OutputColorSpace::displayP3: return ExportVideoFormat::ColorTags::displayP3;
    case OutputColorSpace::bt2020: return ExportVideoFormat::ColorTags::bt2020;
    }
    return ExportVideoFormat::ColorTags::none;
}

ExportVideoFormat::Codec VideoOutputSettings::codec(VideoCodec codec) {
    switch (codec) {
    case VideoCodec::h264: return ExportVideoFormat::Codec::h264;
    case VideoCodec::hevc: return ExportVideoFormat::Codec::hevc;
    case VideoCodec::proRes422: return ExportVideoFormat::Codec::proRes422;
    case VideoCodec::proRes4444: return ExportVideoFormat::Codec::proRes4444;
    }
    return ExportVideoFormat::Codec::h264;
}

bool VideoOutputSettings::isQuickTime(VideoCodec codec) {
    return codec == VideoCodec::proRes422 || codec == VideoCodec::proRes4444;
}

ExportVideoFormat VideoOutputSettings::format(const RenderSettings& settings, Size size, double frameRate) {
    ExportVideoFormat format;
    format.codec = codec(settings.codec);
    format.width = static_cast<int>(size.width);
    format.height = static_cast<int>(size.height);
    format.frameRate = frameRate;
    format.bitRate = bitRate(size, settings.quality);
    format.colorTags = colorTags(settings.outputColorSpace);
    format.preset = ExportVideoFormat::defaultPreset(format.codec);
    return format;
}

int64_t requiredFrameCount(double duration, double frameRate) {
    if (!std::isfinite(duration) || duration <= 0 || !std::isfinite(frameRate) || frameRate <= 0)
        throw ExportEngineError(ExportEngineError::Reason::noFrames);
    const double product = duration * frameRate;
    if (!(product < 9.2e18)) throw ExportEngineError(ExportEngineError::Reason::noFrames);
    const int64_t frames = frameIndexAt(duration, frameRate);
    if (frames < 1) throw ExportEngineError(ExportEngineError::Reason::noFrames);
    return frames;
}

}  // namespace vorlane
