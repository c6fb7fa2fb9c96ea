#include "Generators/SmartGeneration/Emission/CursorTrackEmitter.h"

namespace vorlane::CursorTrackEmitter {

namespace {
constexpr double kSegmentScale = 2.5;
}

CursorTrackV2 makeTrack(double durationSeconds, const CursorEmissionSettings& settings, const UuidSource& newId) {
    const SpringCursorConfig spring{.dampingRatio = 0.9,
                                    .response = 0.06,
                                    .adaptiveResponse = true,
                                    .adaptiveMaxVelocity = 4.0,
                                    .adaptiveMinScale = 0.4};
    const Uuid trackId = newId();
    const bool hasLength = durationSeconds > 0;
    std::vector<CursorSegment> segments;
    if (hasLength) {
        segments.push_back(CursorSegment{
            .id = newId(),
            .startTime = 0,
            .endTime = durationSeconds,
            .style = CursorStyle::arrow,
            .visible = true,
            .scale = kSegmentScale,
            .clickFeedback = ClickFeedbackConfig{.mouseDownScale = 0.75,
                                                 .mouseDownDuration = 0.1,
                                                 .mouseUpDuration = 0.25,
                                                 .mouseUpSpring = EasingCurve::spring(0.92, 0.25)},
        });
    }
    return CursorTrackV2::make(trackId, "Cursor (Smart V2)", true, true, spring,
                               hasLength ? settings.cursorScale : kSegmentScale, std::move(segments));
}

}  // namespace vorlane::CursorTrackEmitter
