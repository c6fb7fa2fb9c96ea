#include "Generators/CameraGeneration.h"

#include "Generators/SmartGeneration/Analysis/ClassifiedTake.h"
#include "Generators/SmartGeneration/Emission/CursorTrackEmitter.h"
#include "Generators/SmartGeneration/Emission/KeystrokeTrackEmitter.h"

namespace vorlane::CameraGeneration {

namespace {

GeneratedTimeline finish(const ClassifiedTake& take, const ContinuousCameraSettings& settings,
                         const UuidSource& newId, const CameraStep& camera) {
    GeneratedTimeline result = camera(take);
    const double duration = take.smoothed.duration();
    result.cursorTrack = CursorTrackEmitter::makeTrack(duration, settings.cursor, newId);
    result.keystrokeTrack = KeystrokeTrackEmitter::makeTrack(take.timeline, duration, settings.keystroke, newId);
    requireFiniteValues(result);
    return result;
}

}  // namespace

GeneratedTimeline generate(const MouseDataSource& source, const std::vector<UIStateSample>& uiStateSamples,
                           const ContinuousCameraSettings& settings, const UuidSource& newId, const CameraStep& camera) {
    const ClassifiedTake take(source, uiStateSamples, settings.intentClassification);
    return finish(take, settings, newId, camera);
}

GeneratedTimeline generate(const RecordedTake& recorded, const ContinuousCameraSettings& settings,
                           const UuidSource& newId, const CameraStep& camera) {
    if (!recorded.hasRecordedInput()) {
        const EventStreamAdapter nothing(std::vector<EventStreamMovePoint>{}, {}, {}, StrandRecordingMetadata{}, 0,
                                         recorded.smoothedFrameRate);
        return generate(nothing, {}, settings, newId, camera);
    }
    const ClassifiedTake take(recorded, settings.intentClassification);
    return finish(take, settings, newId, camera);
}

}  // namespace vorlane::CameraGeneration
