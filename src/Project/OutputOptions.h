#pragma once

// How a project leaves the program: size, frame rate, codec, quality, format, colour space, GIF
// settings and the microphone clean-up mode. Each type has its stored form, a localized display
// name and the list of its values in picker order.

#include "Core/Geometry.h"
#include "Core/JsonFwd.h"

#include <array>
#include <cstdint>
#include <string>

namespace vorlane {

// ---- string enumerations -----------------------------------------------------------------------

enum class VideoCodec { h264, hevc, proRes422, proRes4444 };
enum class ExportQuality { low, medium, high, original };   // bit-rate level; original is the highest
enum class ExportFormat { video, gif };
// `automatic` is stored as "auto": the export asks for no colour space and renders in sRGB.
enum class OutputColorSpace { automatic, sRGB, displayP3, bt709, bt2020 };
// standard keeps the microphone as recorded; podcast also evens out the loudness. The stored
// strings are part of the voice clean-up cache's file names too.
enum class MicrophoneProcessing { standard, noiseReduction, podcast };

inline constexpr std::array kAllVideoCodecs{VideoCodec::h264, VideoCodec::hevc, VideoCodec::proRes422,
                                            VideoCodec::proRes4444};
inline constexpr std::array kAllExportQualities{ExportQuality::low, ExportQuality::medium, ExportQuality::high,
                                                ExportQuality::original};
inline constexpr std::array kAllExportFormats{ExportFormat::video, ExportFormat::gif};
inline constexpr std::array kAllOutputColorSpaces{OutputColorSpace::automatic, OutputColorSpace::sRGB,
                                                  OutputColorSpace::displayP3, OutputColorSpace::bt709,
                                                  OutputColorSpace::bt2020};
inline constexpr std::array kAllMicrophoneProcessings{MicrophoneProcessing::standard,
                                                      MicrophoneProcessing::noiseReduction,
                                                      MicrophoneProcessing::podcast};

const char* rawValue(VideoCodec value);
const char* rawValue(ExportQuality value);
const char* rawValue(ExportFormat value);
const char* rawValue(OutputColorSpace value);
const char* rawValue(MicrophoneProcessing value);

Json toJson(VideoCodec value);
Json toJson(ExportQuality value);
Json toJson(ExportFormat value);
Json toJson(OutputColorSpace value);
Json toJson(MicrophoneProcessing value);
VideoCodec readVideoCodec(const JsonReader& in);
ExportQuality readExportQuality(const JsonReader& in);
ExportFormat readExportFormat(const JsonReader& in);
OutputColorSpace readOutputColorSpace(const JsonReader& in);
MicrophoneProcessing readMicrophoneProcessing(const JsonReader& in);

// Localized at every call in the in-app language.
std::string displayName(VideoCodec value);
std::string displayName(ExportQuality value);
std::string displayName(ExportFormat value);
std::string displayName(OutputColorSpace value);
std::string title(MicrophoneProcessing value);

// ---- choices with a payload --------------------------------------------------------------------

// Stored as an object with exactly one key naming the case: {"fhd1080":{}},
// {"custom":{"width":1280,"height":800}}.
struct OutputResolution {
    enum class Kind { original, uhd4k, qhd1440, fhd1080, hd720, custom };
    Kind kind = Kind::original;
    int width = 0;    // pixels; custom only
    int height = 0;   // pixels; custom only

    static OutputResolution original() { return {Kind::original}; }
    static OutputResolution uhd4k() { return {Kind::uhd4k}; }
    static OutputResolution qhd1440() { return {Kind::qhd1440}; }
    static OutputResolution fhd1080() { return {Kind::fhd1080}; }
    static OutputResolution hd720() { return {Kind::hd720}; }
    static OutputResolution custom(int width, int height) { return {Kind::custom, width, height}; }

    // The custom size takes part only for `custom`.
    bool operator==(const OutputResolution& other) const {
        return kind == other.kind && (kind != Kind::custom || (width == other.width && height == other.height));
    }
};

// The picker's cases (a custom size is entered separately).
inline constexpr std::array kOutputResolutionPresets{
    OutputResolution::Kind::original, OutputResolution::Kind::uhd4k, OutputResolution::Kind::qhd1440,
    OutputResolution::Kind::fhd1080, OutputResolution::Kind::hd720};

// Stored as {"original":{}} or {"fixed":{"_0":30}}.
struct OutputFrameRate {
    enum class Kind { original, fixed };
    Kind kind = Kind::original;
    int framesPerSecond = 0;   // fixed only

    static OutputFrameRate original() { return {Kind::original}; }
    static OutputFrameRate fixed(int framesPerSecond) { return {Kind::fixed, framesPerSecond}; }

    bool operator==(const OutputFrameRate& other) const {
        return kind == other.kind && (kind != Kind::fixed || framesPerSecond == other.framesPerSecond);
    }
};

// Limits checked when a stored size or rate is read, before anything allocates or loops with it:
// what the export sheet lets the user enter.
inline constexpr int kMinCustomOutputSide = 2;      // pixels, either side
inline constexpr int kMaxCustomOutputWidth = 7680;
inline constexpr int kMaxCustomOutputHeight = 4320;
inline constexpr int kMinOutputFrameRate = 1;       // frames per second
inline constexpr int kMaxOutputFrameRate = 240;

Json toJson(const OutputResolution& value);
Json toJson(const OutputFrameRate& value);
// Keys that name no case are ignored; exactly one case key must remain. Extra keys inside the
// payload are ignored. A custom size must be even and within 16…8192, a fixed rate within 1…240.
OutputResolution readOutputResolution(const JsonReader& in);
OutputFrameRate readOutputFrameRate(const JsonReader& in);

std::string displayName(const OutputResolution& value);
std::string displayName(const OutputFrameRate& value);

// ---- animated GIF --------------------------------------------------------------------------------

struct GIFSettings {
    int frameRate = 15;   // frames per second, 1…50
    int loopCount = 0;    // 0 repeats without end; 0…65535 (the GIF field is 16 bits)
    int maxWidth = 640;   // pixels, 16…4096

    // Frame size of a GIF made from frames of `sourceSize`: narrowed to maxWidth keeping the shape,
    // with an even height; a frame that already fits is left as it is.
    Size effectiveSize(Size sourceSize) const;

    bool operator==(const GIFSettings&) const = default;
};

inline constexpr int kMinGifFrameRate = 1;
inline constexpr int kMaxGifFrameRate = 50;
inline constexpr int kMinGifWidth = 16;
inline constexpr int kMaxGifWidth = 4096;
inline constexpr int kMaxGifLoopCount = 65535;

// {"frameRate":15,"loopCount":0,"maxWidth":640}; all three keys required, integers in range.
Json toJson(const GIFSettings& value);
GIFSettings readGIFSettings(const JsonReader& in);

}  // namespace vorlane
