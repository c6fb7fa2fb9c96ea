#pragma once

#include "Core/JsonFwd.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorlane {

// Which camera path smart generation takes.
enum class GenerationMode { continuous, segmentBased };

inline constexpr std::array<GenerationMode, 2> allGenerationModes{GenerationMode::continuous,
                                                                   GenerationMode::segmentBased};
const char* rawValue(GenerationMode mode);
// Exact, case-sensitive: "continuous" or "segmentBased"; anything else gives nothing.
std::optional<GenerationMode> generationModeFromRawValue(std::string_view raw);

// Every parameter of smart generation. Plain values: no field is clamped or checked against another
// (a tickRate of 0 or a minZoom above maxZoom is kept as given); the generators decide what to do
// with odd values. Units: s seconds, Hz hertz, × zoom or scale factor, distance in frame units.

// The spring-damped virtual camera.
struct CameraMotionSettings {
    double positionDampingRatio = 0.9;
    double positionResponse = 0.35;   // s
    double zoomDampingRatio = 0.9;
    double zoomResponse = 0.55;       // s
    double boundaryStiffness = 12.0;
    double zoomSettleThreshold = 0.02;
    // Urgency multipliers of the spring responses.
    double urgencyImmediateMultiplier = 0.05;
    double urgencyHighMultiplier = 0.5;
    double urgencyNormalMultiplier = 1.0;
    double urgencyLazyMultiplier = 2.0;
    double urgencyBlendDuration = 0.5;   // s
    // Dead zone in which the cursor moves without moving the camera.
    double safeZoneFraction = 0.75;
    double safeZoneFractionTyping = 0.6;
    double gradientBandWidth = 0.25;
    double correctionFraction = 0.45;
    double hysteresisMargin = 0.15;
    double correctionFractionTyping = 0.8;
    double deadZoneMinResponse = 0.2;   // s
    double deadZoneMaxResponse = 0.5;   // s
    // Slow micro tracker.
    double idleVelocityThreshold = 0.02;
    double microTrackerDampingRatio = 1.0;
    double microTrackerResponse = 3.0;   // s
    bool operator==(const CameraMotionSettings&) const = default;
};

// Zoom factors (×) per kind of activity, two fixed levels and the global limits.
struct ZoomSettings {
    double typingCodeZoomMin = 2.0;
    double typingCodeZoomMax = 2.5;
    double typingTextFieldZoomMin = 2.2;
    double typingTextFieldZoomMax = 2.8;
    double typingTerminalZoomMin = 1.6;
    double typingTerminalZoomMax = 2.0;
    double typingRichTextZoomMin = 1.8;
    double typingRichTextZoomMax = 2.2;
    double clickingZoomMin = 1.5;
    double clickingZoomMax = 2.5;
    double navigatingZoomMin = 1.5;
    double navigatingZoomMax = 1.8;
    double draggingZoomMin = 1.3;
    double draggingZoomMax = 1.6;
    double scrollingZoomMin = 1.3;
    double scrollingZoomMax = 1.5;
    double readingZoomMin = 1.0;
    double readingZoomMax = 1.3;
    double switchingZoom = 1.0;
    double idleZoom = 1.0;
    double targetAreaCoverage = 0.7;
    double workAreaPadding = 0.08;
    double minZoom = 1.0;
    double maxZoom = 2.8;
    double idleZoomDecay = 0.5;
    double zoomIntensity = 1.0;
    bool operator==(const ZoomSettings&) const = default;
};

// How recorded events are grouped into intents and how early each intent is anticipated.
struct IntentClassificationSettings {
    double typingSessionTimeout = 1.5;      // s
    double navigatingClickWindow = 2.0;     // s
    double navigatingClickDistance = 0.5;   // distance
    int64_t navigatingMinClicks = 2;
    double idleThreshold = 5.0;               // s
    double continuationGapThreshold = 1.5;    // s
    double continuationMaxDistance = 0.2;     // distance
    double scrollMergeGap = 1.0;              // s
    double pointSpanDuration = 0.5;           // s
    double contextChangeWindow = 0.8;         // s
    double typingAnticipation = 0.4;          // s
    double clickAnticipation = 0.15;          // s
    double dragAnticipation = 0.25;           // s
    double scrollAnticipation = 0.25;         // s
    double switchAnticipation = 0.25;         // s
    bool operator==(const IntentClassificationSettings&) const = default;
};

// Lead times of camera moves per urgency, the simulation's tick rate and the response thresholds.
struct TimingSettings {
    double leadTimeImmediate = 0.24;   // s
    double leadTimeHigh = 0.16;        // s
    double leadTimeNormal = 0.08;      // s
    double leadTimeLazy = 0.0;         // s
    double tickRate = 60.0;            // Hz
    double typingDetailMinInterval = 0.2;     // s
    double typingDetailMinDistance = 0.025;   // distance
    double responseFastThreshold = 0.5;       // s
    double responseSlowThreshold = 2.0;       // s
    bool operator==(const TimingSettings&) const = default;
};

// The cursor scale written into generated cursor tracks and the keystroke-overlay rules.
struct CursorKeystrokeSettings {
    double cursorScale = 2.0;   // ×
    bool keystrokeEnabled = true;
    bool shortcutsOnly = true;
    double displayDuration = 1.5;    // s
    double fadeInDuration = 0.15;    // s
    double fadeOutDuration = 0.3;    // s
    double minInterval = 0.05;       // s
    bool operator==(const CursorKeystrokeSettings&) const = default;
};

struct GenerationSettings {
    GenerationMode mode = GenerationMode::continuous;
    CameraMotionSettings cameraMotion;
    ZoomSettings zoom;
    IntentClassificationSettings intentClassification;
    TimingSettings timing;
    CursorKeystrokeSettings cursorKeystroke;

    // The built-in value (every default above). Made once on first use; thread-safe.
    static const GenerationSettings& defaults();

    // Floating-point fields compare as IEEE numbers: 0 equals -0, a NaN equals nothing.
    bool operator==(const GenerationSettings&) const = default;
};

// JSON form: {"mode": "continuous" | "segmentBased", "cameraMotion": {...}, "zoom": {...},
// "intentClassification": {...}, "timing": {...}, "cursorKeystroke": {...}}, one key per field at
// every level. Every key is written and every key is required on reading (missing or null fails,
// naming its path); "navigatingMinClicks" must be an integer; unknown keys are ignored.
Json toJson(const GenerationSettings& settings);
GenerationSettings readGenerationSettings(const JsonReader& in);   // throws JsonError

}  // namespace vorlane
