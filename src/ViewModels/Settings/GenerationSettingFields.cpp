#include "ViewModels/Settings/GenerationSettingFields.h"

#include "Core/L10n.h"

#include <array>

namespace vorlane {

namespace {

using K = SettingRowKind;

#define FIELD(record, name) [](GenerationSettings& s) -> auto& { return s.record.name; }
#define KEY(key, english) "generation_settings." key, english

constexpr GenerationSettingRow slider(const char* key, const char* english, double& (*field)(GenerationSettings&),
                                      double lower, double upper, double reset, const char* unit = "") {
    GenerationSettingRow row;
    row.kind = K::slider;
    row.labelKey = key;
    row.labelEnglish = english;
    row.number = field;
    row.lower = lower;
    row.upper = upper;
    row.resetValue = reset;
    row.unit = unit;
    return row;
}

constexpr GenerationSettingRow range(const char* key, const char* english, double& (*min)(GenerationSettings&),
                                     double& (*max)(GenerationSettings&), double resetMin, double resetMax) {
    GenerationSettingRow row = slider(key, english, min, 1.0, 4.0, resetMin);
    row.kind = K::range;
    row.maximum = max;
    row.resetMaximum = resetMax;
    return row;
}

constexpr GenerationSettingRow heading(const char* key, const char* english) {
    GenerationSettingRow row;
    row.kind = K::heading;
    row.labelKey = key;
    row.labelEnglish = english;
    return row;
}

constexpr GenerationSettingRow divider() { return GenerationSettingRow{}; }

const GenerationSettingRow cameraMotionRows[] = {
    slider(KEY("camera_motion.position_damping", "Position Damping"), FIELD(cameraMotion, positionDampingRatio), 0.1, 1.0, 0.9),
    slider(KEY("camera_motion.position_response", "Position Response"), FIELD(cameraMotion, positionResponse), 0.05, 2.0, 0.35, "s"),
    slider(KEY("camera_motion.zoom_damping", "Zoom Damping"), FIELD(cameraMotion, zoomDampingRatio), 0.1, 1.0, 0.9),
    slider(KEY("camera_motion.zoom_response", "Zoom Response"), FIELD(cameraMotion, zoomResponse), 0.05, 2.0, 0.55, "s"),
    slider(KEY("camera_motion.boundary_stiffness", "Boundary Stiffness"), FIELD(cameraMotion, boundaryStiffness), 1.0, 30.0, 12.0),
    slider(KEY("camera_motion.zoom_settle_threshold", "Zoom Settle Threshold"), FIELD(cameraMotion, zoomSettleThreshold), 0.001, 0.1, 0.02),
    divider(),
    heading(KEY("subsection.urgency_multipliers", "Urgency Multipliers")),
    slider(KEY("camera_motion.immediate", "Immediate"), FIELD(cameraMotion, urgencyImmediateMultiplier), 0.01, 1.0, 0.05),
    slider(KEY("camera_motion.high", "High"), FIELD(cameraMotion, urgencyHighMultiplier), 0.1, 2.0, 0.5),
    slider(KEY("camera_motion.normal", "Normal"), FIELD(cameraMotion, urgencyNormalMultiplier), 0.5, 3.0, 1.0),
    slider(KEY("camera_motion.lazy", "Lazy"), FIELD(cameraMotion, urgencyLazyMultiplier), 1.0, 5.0, 2.0),
    slider(KEY("camera_motion.blend_duration", "Blend Duration"), FIELD(cameraMotion, urgencyBlendDuration), 0.1, 2.0, 0.5, "s"),
    divider(),
    heading(KEY("subsection.dead_zone", "Dead Zone")),
    slider(KEY("camera_motion.safe_zone_fraction", "Safe Zone Fraction"), FIELD(cameraMotion, safeZoneFraction), 0.3, 1.0, 0.75),
    slider(KEY("camera_motion.safe_zone_typing", "Safe Zone (Typing)"), FIELD(cameraMotion, safeZoneFractionTyping), 0.3, 1.0, 0.6),
    slider(KEY("camera_motion.gradient_band_width", "Gradient Band Width"), FIELD(cameraMotion, gradientBandWidth), 0.05, 0.5, 0.25),
    slider(KEY("camera_motion.correction_fraction", "Correction Fraction"), FIELD(cameraMotion, correctionFraction), 0.1, 1.0, 0.45),
    slider(KEY("camera_motion.hysteresis_margin", "Hysteresis Margin"), FIELD(cameraMotion, hysteresisMargin), 0.01, 0.5, 0.15),
    slider(KEY("camera_motion.correction_typing", "Correction (Typing)"), FIELD(cameraMotion, correctionFractionTyping), 0.1, 1.0, 0.8),
    slider(KEY("camera_motion.min_response", "Min Response"), FIELD(cameraMotion, deadZoneMinResponse), 0.05, 1.0, 0.2, "s"),
    slider(KEY("camera_motion.max_response", "Max Response"), FIELD(cameraMotion, deadZoneMaxResponse), 0.1, 2.0, 0.5, "s"),
    divider(),
    heading(KEY("subsection.micro_tracker", "Micro Tracker")),
    slider(KEY("camera_motion.idle_velocity_threshold", "Idle Velocity Threshold"), FIELD(cameraMotion, idleVelocityThreshold), 0.001, 0.1, 0.02),
    slider(KEY("camera_motion.damping_ratio", "Damping Ratio"), FIELD(cameraMotion, microTrackerDampingRatio), 0.1, 2.0, 1.0),
    slider(KEY("camera_motion.response", "Response"), FIELD(cameraMotion, microTrackerResponse), 0.5, 10.0, 3.0, "s"),
};

const GenerationSettingRow zoomRows[] = {
    heading(KEY("subsection.per_activity_zoom_ranges", "Per-Activity Zoom Ranges")),
    range(KEY("zoom.typing_code", "Typing (Code)"), FIELD(zoom, typingCodeZoomMin), FIELD(zoom, typingCodeZoomMax), 2.0, 2.5),
    range(KEY("zoom.typing_text_field", "Typing (Text Field)"), FIELD(zoom, typingTextFieldZoomMin), FIELD(zoom, typingTextFieldZoomMax), 2.2, 2.8),
    range(KEY("zoom.typing_terminal", "Typing (Terminal)"), FIELD(zoom, typingTerminalZoomMin), FIELD(zoom, typingTerminalZoomMax), 1.6, 2.0),
    range(KEY("zoom.typing_rich_text", "Typing (Rich Text)"), FIELD(zoom, typingRichTextZoomMin), FIELD(zoom, typingRichTextZoomMax), 1.8, 2.2),
    range(KEY("zoom.clicking", "Clicking"), FIELD(zoom, clickingZoomMin), FIELD(zoom, clickingZoomMax), 1.5, 2.5),
    range(KEY("zoom.navigating", "Navigating"), FIELD(zoom, navigatingZoomMin), FIELD(zoom, navigatingZoomMax), 1.5, 1.8),
    range(KEY("zoom.dragging", "Dragging"), FIELD(zoom, draggingZoomMin), FIELD(zoom, draggingZoomMax), 1.3, 1.6),
    range(KEY("zoom.scrolling", "Scrolling"), FIELD(zoom, scrollingZoomMin), FIELD(zoom, scrollingZoomMax), 1.3, 1.5),
    range(KEY("zoom.reading", "Reading"), FIELD(zoom, readingZoomMin), FIELD(zoom, readingZoomMax), 1.0, 1.3),
    divider(),
    heading(KEY("subsection.fixed_zoom_levels", "Fixed Zoom Levels")),
    slider(KEY("zoom.switching", "Switching"), FIELD(zoom, switchingZoom), 0.5, 3.0, 1.0),
    slider(KEY("zoom.idle", "Idle"), FIELD(zoom, idleZoom), 0.5, 3.0, 1.0),
    divider(),
    heading(KEY("subsection.global_limits", "Global Limits")),
    slider(KEY("zoom.target_area_coverage", "Target Area Coverage"), FIELD(zoom, targetAreaCoverage), 0.3, 1.0, 0.7),
    slider(KEY("zoom.work_area_padding", "Work Area Padding"), FIELD(zoom, workAreaPadding), 0.0, 0.3, 0.08),
    slider(KEY("zoom.min_zoom", "Min Zoom"), FIELD(zoom, minZoom), 0.5, 2.0, 1.0),
    slider(KEY("zoom.max_zoom", "Max Zoom"), FIELD(zoom, maxZoom), 1.5, 5.0, 2.8),
    slider(KEY("zoom.idle_zoom_decay", "Idle Zoom Decay"), FIELD(zoom, idleZoomDecay), 0.0, 1.0, 0.5),
    slider(KEY("zoom.zoom_intensity", "Zoom Intensity"), FIELD(zoom, zoomIntensity), 0.0, 3.0, 1.0),
};

GenerationSettingRow stepper() {
    GenerationSettingRow row;
    row.kind = K::stepper;
    row.labelKey = "generation_settings.intent.nav_min_clicks";
    row.labelEnglish = "Nav Min Clicks";
    row.integer = FIELD(intentClassification, navigatingMinClicks);
    row.lower = 1;
    row.upper = 10;
    row.resetValue = 2;
    return row;
}

const GenerationSettingRow intentRows[] = {
    slider(KEY("intent.typing_session_timeout", "Typing Session Timeout"), FIELD(intentClassification, typingSessionTimeout), 0.5, 5.0, 1.5, "s"),
    slider(KEY("intent.navigating_click_window", "Navigating Click Window"), FIELD(intentClassification, navigatingClickWindow), 0.5, 5.0, 2.0, "s"),
    slider(KEY("intent.nav_click_distance", "Nav Click Distance"), FIELD(intentClassification, navigatingClickDistance), 0.1, 1.0, 0.5),
    stepper(),
    slider(KEY("intent.idle_threshold", "Idle Threshold"), FIELD(intentClassification, idleThreshold), 1.0, 15.0, 5.0, "s"),
    slider(KEY("intent.continuation_gap", "Continuation Gap"), FIELD(intentClassification, continuationGapThreshold), 0.5, 5.0, 1.5, "s"),
    slider(KEY("intent.continuation_max_distance", "Continuation Max Distance"), FIELD(intentClassification, continuationMaxDistance), 0.05, 0.5, 0.2),
    slider(KEY("intent.scroll_merge_gap", "Scroll Merge Gap"), FIELD(intentClassification, scrollMergeGap), 0.2, 3.0, 1.0, "s"),
    slider(KEY("intent.point_span_duration", "Point Span Duration"), FIELD(intentClassification, pointSpanDuration), 0.1, 2.0, 0.5, "s"),
    slider(KEY("intent.context_change_window", "Context Change Window"), FIELD(intentClassification, contextChangeWindow), 0.2, 3.0, 0.8, "s"),
    slider(KEY("intent.typing_anticipation", "Typing Anticipation"), FIELD(intentClassification, typingAnticipation), 0.0, 1.5, 0.4, "s"),
};

const GenerationSettingRow timingRows[] = {
    heading(KEY("subsection.lead_times", "Lead Times")),
    // The urgency labels of the camera motion section, here for the lead times.
    slider(KEY("camera_motion.immediate", "Immediate"), FIELD(timing, leadTimeImmediate), 0.0, 1.0, 0.24, "s"),
    slider(KEY("camera_motion.high", "High"), FIELD(timing, leadTimeHigh), 0.0, 1.0, 0.16, "s"),
    slider(KEY("camera_motion.normal", "Normal"), FIELD(timing, leadTimeNormal), 0.0, 1.0, 0.08, "s"),
    slider(KEY("camera_motion.lazy", "Lazy"), FIELD(timing, leadTimeLazy), 0.0, 1.0, 0.0, "s"),
    divider(),
    heading(KEY("subsection.simulation", "Simulation")),
    slider(KEY("timing.tick_rate", "Tick Rate"), FIELD(timing, tickRate), 24.0, 120.0, 60.0, "Hz"),
    slider(KEY("timing.typing_detail_min_interval", "Typing Detail Min Interval"), FIELD(timing, typingDetailMinInterval), 0.05, 1.0, 0.2, "s"),
    slider(KEY("timing.typing_detail_min_distance", "Typing Detail Min Distance"), FIELD(timing, typingDetailMinDistance), 0.005, 0.1, 0.025),
    divider(),
    heading(KEY("subsection.response_thresholds", "Response Thresholds")),
    slider(KEY("timing.fast_threshold", "Fast Threshold"), FIELD(timing, responseFastThreshold), 0.1, 2.0, 0.5, "s"),
    slider(KEY("timing.slow_threshold", "Slow Threshold"), FIELD(timing, responseSlowThreshold), 1.0, 5.0, 2.0, "s"),
};

GenerationSettingRow toggle(const char* key, const char* english, bool& (*field)(GenerationSettings&)) {
    GenerationSettingRow row;
    row.kind = K::toggle;
    row.labelKey = key;
    row.labelEnglish = english;
    row.flag = field;
    return row;
}

const GenerationSettingRow cursorKeystrokeRows[] = {
    slider(KEY("cursor_keystroke.cursor_scale", "Cursor Scale"), FIELD(cursorKeystroke, cursorScale), 0.5, 5.0, 2.0, "x"),
    divider(),
    heading(KEY("subsection.keystroke_overlay", "Keystroke Overlay")),
    toggle(KEY("cursor_keystroke.enabled", "Enabled"), FIELD(cursorKeystroke, keystrokeEnabled)),
    toggle(KEY("cursor_keystroke.shortcuts_only", "Shortcuts Only"), FIELD(cursorKeystroke, shortcutsOnly)),
    slider(KEY("cursor_keystroke.display_duration", "Display Duration"), FIELD(cursorKeystroke, displayDuration), 0.5, 5.0, 1.5, "s"),
    slider(KEY("cursor_keystroke.fade_in", "Fade In"), FIELD(cursorKeystroke, fadeInDuration), 0.0, 1.0, 0.15, "s"),
    slider(KEY("cursor_keystroke.fade_out", "Fade Out"), FIELD(cursorKeystroke, fadeOutDuration), 0.0, 1.0, 0.3, "s"),
    slider(KEY("cursor_keystroke.min_interval", "Min Interval"), FIELD(cursorKeystroke, minInterval), 0.01, 0.5, 0.05, "s"),
};

#undef FIELD
#undef KEY

const std::array sections{
    GenerationSettingSection{"generation_settings.section.camera_motion", "Camera Motion", cameraMotionRows},
    GenerationSettingSection{"generation_settings.section.zoom_levels", "Zoom Levels", zoomRows},
    GenerationSettingSection{"generation_settings.section.intent_classification", "Intent Classification", intentRows},
    GenerationSettingSection{"generation_settings.section.timing", "Timing", timingRows},
    GenerationSettingSection{"generation_settings.section.cursor_keystroke", "Cursor & Keystroke", cursorKeystrokeRows},
};

}  // namespace

std::string GenerationSettingRow::label() const { return L10n::string(labelKey, labelEnglish); }

std::string GenerationSettingSection::title() const { return L10n::string(titleKey, titleEnglish); }

std::span<const GenerationSettingSection> generationSettingSections() { return sections; }

}  // namespace vorlane
