#pragma once

// Everything that styles the output frame and the export of one project. A plain value: the
// project, every render preset and every undo snapshot hold their own copy.

#include "Core/Geometry.h"
#include "Core/JsonFwd.h"
#include "Project/BackgroundStyle.h"
#include "Project/MotionBlurSettings.h"
#include "Project/OutputOptions.h"
#include "Project/WebcamSettings.h"

#include <optional>
#include <string>

namespace vorlane {

// The kind of project a new recording makes; chosen by the capture flow, never stored.
enum class ProjectVideoFormat {
    studio,   // a horizontal project of a display or window
    reel,     // a vertical 9:16 video
};

struct RenderSettings {
    CanvasAspect canvasAspect = CanvasAspect::source;
    CanvasContentMode canvasContentMode = CanvasContentMode::fit;
    WebcamSettings webcam;
    OutputResolution outputResolution = OutputResolution::original();
    OutputFrameRate outputFrameRate = OutputFrameRate::original();
    VideoCodec codec = VideoCodec::hevc;
    ExportQuality quality = ExportQuality::high;
    ExportFormat exportFormat = ExportFormat::video;
    GIFSettings gifSettings;
    OutputColorSpace outputColorSpace = OutputColorSpace::automatic;
    bool backgroundEnabled = false;
    BackgroundStyle backgroundStyle = BackgroundStyle::gradient(GradientStyle::defaultGradient());
    double cornerRadius = 22.0;   // pixels of the recording; the renderer scales it with the content
    double shadowRadius = 40.0;   // same unit
    float shadowOpacity = 0.7f;   // 0…1
    double padding = 40.0;        // output pixels between the canvas edge and the framed recording
    double windowInset = 0.0;     // pixels trimmed from every edge of the recorded frame
    MotionBlurSettings motionBlur;
    float systemAudioVolume = 1.0f;       // gain; 1 leaves the track as recorded
    float microphoneAudioVolume = 1.0f;
    bool includeSystemAudio = true;
    bool includeMicrophoneAudio = true;
    MicrophoneProcessing microphoneProcessing = MicrophoneProcessing::standard;

    // The starting look of a project made from an imported video (a fresh value on every call).
    static RenderSettings newProject();
    // The starting look of a project made from a take: `fullScreen` is true for a display or a region
    // of one, false for a single window or an unknown target; a reel ignores it.
    static RenderSettings forNewRecording(ProjectVideoFormat format, bool fullScreen);

    // The inspector's landscape/portrait switch: landscape or portrait when the canvas is one of
    // them, none otherwise. Setting portrait also picks 1080p, 30 fps, H.264 video; setting
    // landscape changes only the canvas; setting none changes nothing.
    std::optional<CanvasAspect> canvasFormat() const;
    void setCanvasFormat(std::optional<CanvasAspect> format);

    // The one rule for the pixel size of output frames made from a recording of `sourceSize` pixels.
    Size outputSize(Size sourceSize) const;
    // The export sheet's label of `choice` with these settings' canvas, with " · W × H" appended
    // when a source size with both sides above zero is given.
    std::string resolutionTitle(const OutputResolution& choice, std::optional<Size> sourceSize) const;

    // Field by field; numbers by numeric equality, so a NaN field never equals itself.
    bool operator==(const RenderSettings&) const = default;
};

// Writes all 23 keys. Reading is forgiving: a missing or null key takes the field's default, keys
// that name no field are ignored, and a present value must read as the field's type (sub-records
// strictly by their own rules) or the whole read fails.
Json toJson(const RenderSettings& settings);
RenderSettings readRenderSettings(const JsonReader& in);

}  // namespace vorlane
