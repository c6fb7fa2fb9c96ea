#pragma once

#include "Core/Geometry.h"
#include "Platform/Media/ExportEncoders.h"
#include "Project/RenderSettings.h"

#include <cstdint>

namespace vorlane {

// What a video export asks of its encoder, from the project's render settings.
struct VideoOutputSettings {
    // Bits per second of H.264 and HEVC: width × height × 2, 4, 8 or 12 for low, medium, high and
    // original, whatever the frame rate. ProRes has its own.
    static int64_t bitRate(Size size, ExportQuality quality);
    // The export's frame rate: the fixed rate of the settings, else the source's.
    static double frameRate(const RenderSettings& settings, double sourceFrameRate);
    // The colour tags of the output colour space (none for automatic).
    static ExportVideoFormat::ColorTags colorTags(OutputColorSpace colorSpace);
    static ExportVideoFormat::Codec codec(VideoCodec codec);
    // MPEG-4 for H.264 and HEVC, QuickTime for ProRes.
    static bool isQuickTime(VideoCodec codec);
    // Everything the encoder needs for frames of `size` at `frameRate`.
    static ExportVideoFormat format(const RenderSettings& settings, Size size, double frameRate);
};

// Frames an export of `duration` seconds at `frameRate` writes, by the one time rule; throws
// ExportEngineError(noFrames) for a duration or rate that is not finite and positive, or fewer
// than one frame.
int64_t requiredFrameCount(double duration, double frameRate);

}  // namespace vorlane
