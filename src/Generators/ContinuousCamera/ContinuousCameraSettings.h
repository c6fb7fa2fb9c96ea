#pragma once

#include "Core/NormalizedPoint.h"
#include "Generators/ContinuousCamera/ShotSettings.h"
#include "Models/GenerationSettings.h"
#include "Generators/SmartGeneration/Emission/CursorTrackEmitter.h"
#include "Generators/SmartGeneration/Emission/KeystrokeTrackEmitter.h"
#include "Timeline/SegmentTracks.h"

#include <array>
#include <map>
#include <optional>

namespace vorlane {

// How quickly the camera should answer a waypoint; ordered by declaration (lazy < … < immediate).
enum class WaypointUrgency { lazy, normal, high, immediate };
inline constexpr std::array kAllWaypointUrgencies = {WaypointUrgency::lazy, WaypointUrgency::normal,
                                                     WaypointUrgency::high, WaypointUrgency::immediate};

// The camera holds still until the user first acts. Built-in; no generation setting changes it.
struct StartupCameraSettings {
    bool enabled = true;
    NormalizedPoint initialCenter{0.5, 0.5};   // where the camera looks while held
    double deliberateMotionDistance = 0.08;    // pointer travel that counts as deliberate
    double deliberateMotionWindow = 0.35;      // s after the first pointer sample
    double jitterDistance = 0.02;              // travel at or below which the pointer only jittered
    bool operator==(const StartupCameraSettings&) const = default;
};

// The dead zone of the follow camera. Fractions are of half the visible width.
struct DeadZoneSettings {
    double safeZoneFraction = 0.75;
    double safeZoneFractionTyping = 0.6;
    double gradientBandWidth = 0.25;
    double correctionFraction = 0.45;
    double hysteresisMargin = 0.15;
    double correctionFractionTyping = 0.8;
    double minResponse = 0.2;             // s, fastest follow response
    double maxResponse = 0.5;             // s, slowest follow response
    double responseFastThreshold = 0.5;   // s of next-action time at or below which minResponse applies
    double responseSlowThreshold = 2.0;   // s at or above which maxResponse applies
    bool operator==(const DeadZoneSettings&) const = default;
};

// Carried with the settings for a slow idle tracker.
struct MicroTrackerSettings {
    double idleVelocityThreshold = 0.02;
    double dampingRatio = 1.0;
    double response = 3.0;   // s
    bool operator==(const MicroTrackerSettings&) const = default;
};

// The parameters of one smart-generation run, regrouped from GenerationSettings for the stages that
// read them. Lives for one run; no JSON form.
struct ContinuousCameraSettings {
    double positionDampingRatio = 0.9;
    double positionResponse = 0.35;   // s
    double zoomDampingRatio = 0.9;
    double zoomResponse = 0.55;       // s
    double urgencyBlendDuration = 0.5;   // s
    // Always one entry per urgency.
    std::map<WaypointUrgency, double> urgencyMultipliers{{WaypointUrgency::immediate, 0.05},
                                                         {WaypointUrgency::high, 0.5},
                                                         {WaypointUrgency::normal, 1.0},
                                                         {WaypointUrgency::lazy, 2.0}};
    double tickRate = 60;                  // samples per second
    double typingDetailMinInterval = 0.2;  // s
    double typingDetailMinDistance = 0.025;
    double minZoom = 1.0;
    double maxZoom = 2.8;
    double zoomIntensity = 1.0;
    double boundaryStiffness = 12;
    ShotSettings shot;
    std::optional<SpringCursorConfig> springConfig = SpringCursorConfig{};   // never taken from settings
    CursorEmissionSettings cursor;
    KeystrokeEmissionSettings keystroke;
    MicroTrackerSettings micro;
    DeadZoneSettings deadZone;
    StartupCameraSettings startup;   // never taken from settings
    IntentClassificationSettings intentClassification;
    double leadTimeImmediate = 0.24;   // s
    double leadTimeHigh = 0.16;        // s
    double leadTimeNormal = 0.08;      // s
    double leadTimeLazy = 0.0;         // s
    double zoomSettleThreshold = 0.02;

    // Every field from the generation settings except springConfig and startup, which keep their
    // built-in values. Total.
    static ContinuousCameraSettings from(const GenerationSettings& settings);

    bool operator==(const ContinuousCameraSettings&) const = default;
};

}  // namespace vorlane
