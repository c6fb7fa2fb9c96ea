#include "Generators/ContinuousCamera/ContinuousCameraSettings.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {

// A pair entered in the wrong order still spans the same zooms. std::min/std::max would let a NaN
// through depending on its position, so a NaN bound is replaced by the other one.
ZoomRange rangeOf(double first, double second, ZoomRange fallback) {
    if (std::isnan(first) && std::isnan(second)) return fallback;
    if (std::isnan(first)) first = second;
    if (std::isnan(second)) second = first;
    return {std::min(first, second), std::max(first, second)};
}

}  // namespace

ShotSettings ShotSettings::from(const GenerationSettings& settings) {
    const ZoomSettings& z = settings.zoom;
    const ShotSettings defaults;
    ShotSettings shot;
    shot.typingCodeZoomRange = rangeOf(z.typingCodeZoomMin, z.typingCodeZoomMax, defaults.typingCodeZoomRange);
    shot.typingTextFieldZoomRange =
        rangeOf(z.typingTextFieldZoomMin, z.typingTextFieldZoomMax, defaults.typingTextFieldZoomRange);
    shot.typingTerminalZoomRange =
        rangeOf(z.typingTerminalZoomMin, z.typingTerminalZoomMax, defaults.typingTerminalZoomRange);
    shot.typingRichTextZoomRange =
        rangeOf(z.typingRichTextZoomMin, z.typingRichTextZoomMax, defaults.typingRichTextZoomRange);
    shot.clickingZoomRange = rangeOf(z.clickingZoomMin, z.clickingZoomMax, defaults.clickingZoomRange);
    shot.navigatingZoomRange = rangeOf(z.navigatingZoomMin, z.navigatingZoomMax, defaults.navigatingZoomRange);
    shot.draggingZoomRange = rangeOf(z.draggingZoomMin, z.draggingZoomMax, defaults.draggingZoomRange);
    shot.scrollingZoomRange = rangeOf(z.scrollingZoomMin, z.scrollingZoomMax, defaults.scrollingZoomRange);
    shot.readingZoomRange = rangeOf(z.readingZoomMin, z.readingZoomMax, defaults.readingZoomRange);
    shot.switchingZoom = z.switchingZoom;
    shot.idleZoom = z.idleZoom;
    shot.targetAreaCoverage = z.targetAreaCoverage;
    shot.workAreaPadding = z.workAreaPadding;
    shot.minZoom = z.minZoom;
    shot.maxZoom = z.maxZoom;
    shot.idleZoomDecay = z.idleZoomDecay;
    return shot;
}

ContinuousCameraSettings ContinuousCameraSettings::from(const GenerationSettings& settings) {
    const CameraMotionSettings& motion = settings.cameraMotion;
    const TimingSettings& timing = settings.timing;
    const CursorKeystrokeSettings& cursorKeys = settings.cursorKeystroke;

    ContinuousCameraSettings out;
    out.positionDampingRatio = motion.positionDampingRatio;
    out.positionResponse = motion.positionResponse;
    out.zoomDampingRatio = motion.zoomDampingRatio;
    out.zoomResponse = motion.zoomResponse;
    out.urgencyBlendDuration = motion.urgencyBlendDuration;
    out.urgencyMultipliers = {{WaypointUrgency::immediate, motion.urgencyImmediateMultiplier},
                              {WaypointUrgency::high, motion.urgencyHighMultiplier},
                              {WaypointUrgency::normal, motion.urgencyNormalMultiplier},
                              {WaypointUrgency::lazy, motion.urgencyLazyMultiplier}};
    out.tickRate = timing.tickRate;
    out.typingDetailMinInterval = timing.typingDetailMinInterval;
    out.typingDetailMinDistance = timing.typingDetailMinDistance;
    out.minZoom = settings.zoom.minZoom;
    out.maxZoom = settings.zoom.maxZoom;
    out.zoomIntensity = settings.zoom.zoomIntensity;
    out.boundaryStiffness = motion.boundaryStiffness;
    out.shot = ShotSettings::from(settings);
    out.cursor = CursorEmissionSettings{.cursorScale = cursorKeys.cursorScale};
    out.keystroke = KeystrokeEmissionSettings{.enabled = cursorKeys.keystrokeEnabled,
                                              .shortcutsOnly = cursorKeys.shortcutsOnly,
                                              .displayDuration = cursorKeys.displayDuration,
                                              .fadeInDuration = cursorKeys.fadeInDuration,
                                              .fadeOutDuration = cursorKeys.fadeOutDuration,
                                              .minInterval = cursorKeys.minInterval};
    out.micro = MicroTrackerSettings{.idleVelocityThreshold = motion.idleVelocityThreshold,
                                     .dampingRatio = motion.microTrackerDampingRatio,
                                     .response = motion.microTrackerResponse};
    out.deadZone = DeadZoneSettings{.safeZoneFraction = motion.safeZoneFraction,
                                    .safeZoneFractionTyping = motion.safeZoneFractionTyping,
                                    .gradientBandWidth = motion.gradientBandWidth,
                                    .correctionFraction = motion.correctionFraction,
                                    .hysteresisMargin = motion.hysteresisMargin,
                                    .correctionFractionTyping = motion.correctionFractionTyping,
                                    .minResponse = motion.deadZoneMinResponse,
                                    .maxResponse = motion.deadZoneMaxResponse,
                                    .responseFastThreshold = timing.responseFastThreshold,
                                    .responseSlowThreshold = timing.responseSlowThreshold};
    out.intentClassification = settings.intentClassification;
    out.leadTimeImmediate = timing.leadTimeImmediate;
    out.leadTimeHigh = timing.leadTimeHigh;
    out.leadTimeNormal = timing.leadTimeNormal;
    out.leadTimeLazy = timing.leadTimeLazy;
    out.zoomSettleThreshold = motion.zoomSettleThreshold;
    return out;
}

}  // namespace vorlane
