#include "Models/GenerationSettings.h"

#include "Core/Json.h"

namespace vorlane {

namespace {

const EnumName<GenerationMode> kModeNames[] = {
    {GenerationMode::continuous, "continuous"},
    {GenerationMode::segmentBased, "segmentBased"},
};

// One list of (key, member) per record, so that writing and reading can never disagree.
template <class Record, class Value> struct Field {
    const char* key;
    Value Record::*member;
};

#define VORLANE_FIELD(Record, name) Field<Record, double>{#name, &Record::name}

const Field<CameraMotionSettings, double> kCameraMotionFields[] = {
    VORLANE_FIELD(CameraMotionSettings, positionDampingRatio),
    VORLANE_FIELD(CameraMotionSettings, positionResponse),
    VORLANE_FIELD(CameraMotionSettings, zoomDampingRatio),
    VORLANE_FIELD(CameraMotionSettings, zoomResponse),
    VORLANE_FIELD(CameraMotionSettings, boundaryStiffness),
    VORLANE_FIELD(CameraMotionSettings, zoomSettleThreshold),
    VORLANE_FIELD(CameraMotionSettings, urgencyImmediateMultiplier),
    VORLANE_FIELD(CameraMotionSettings, urgencyHighMultiplier),
    VORLANE_FIELD(CameraMotionSettings, urgencyNormalMultiplier),
    VORLANE_FIELD(CameraMotionSettings, urgencyLazyMultiplier),
    VORLANE_FIELD(CameraMotionSettings, urgencyBlendDuration),
    VORLANE_FIELD(CameraMotionSettings, safeZoneFraction),
    VORLANE_FIELD(CameraMotionSettings, safeZoneFractionTyping),
    VORLANE_FIELD(CameraMotionSettings, gradientBandWidth),
    VORLANE_FIELD(CameraMotionSettings, correctionFraction),
    VORLANE_FIELD(CameraMotionSettings, hysteresisMargin),
    VORLANE_FIELD(CameraMotionSettings, correctionFractionTyping),
    VORLANE_FIELD(CameraMotionSettings, deadZoneMinResponse),
    VORLANE_FIELD(CameraMotionSettings, deadZoneMaxResponse),
    VORLANE_FIELD(CameraMotionSettings, idleVelocityThreshold),
    VORLANE_FIELD(CameraMotionSettings, microTrackerDampingRatio),
    VORLANE_FIELD(CameraMotionSettings, microTrackerResponse),
};

const Field<ZoomSettings, double> kZoomFields[] = {
    VORLANE_FIELD(ZoomSettings, typingCodeZoomMin),
    VORLANE_FIELD(ZoomSettings, typingCodeZoomMax),
    VORLANE_FIELD(ZoomSettings, typingTextFieldZoomMin),
    VORLANE_FIELD(ZoomSettings, typingTextFieldZoomMax),
    VORLANE_FIELD(ZoomSettings, typingTerminalZoomMin),
    VORLANE_FIELD(ZoomSettings, typingTerminalZoomMax),
    VORLANE_FIELD(ZoomSettings, typingRichTextZoomMin),
    VORLANE_FIELD(ZoomSettings, typingRichTextZoomMax),
    VORLANE_FIELD(ZoomSettings, clickingZoomMin),
    VORLANE_FIELD(ZoomSettings, clickingZoomMax),
    VORLANE_FIELD(ZoomSettings, navigatingZoomMin),
    VORLANE_FIELD(ZoomSettings, navigatingZoomMax),
    VORLANE_FIELD(ZoomSettings, draggingZoomMin),
    VORLANE_FIELD(ZoomSettings, draggingZoomMax),
    VORLANE_FIELD(ZoomSettings, scrollingZoomMin),
    VORLANE_FIELD(ZoomSettings, scrollingZoomMax),
    VORLANE_FIELD(ZoomSettings, readingZoomMin),
    VORLANE_FIELD(ZoomSettings, readingZoomMax),
    VORLANE_FIELD(ZoomSettings, switchingZoom),
    VORLANE_FIELD(ZoomSettings, idleZoom),
    VORLANE_FIELD(ZoomSettings, targetAreaCoverage),
    VORLANE_FIELD(ZoomSettings, workAreaPadding),
    VORLANE_FIELD(ZoomSettings, minZoom),
    VORLANE_FIELD(ZoomSettings, maxZoom),
    VORLANE_FIELD(ZoomSettings, idleZoomDecay),
    VORLANE_FIELD(ZoomSettings, zoomIntensity),
};

// "navigatingMinClicks", the one integer, sits between navigatingClickDistance and idleThreshold.
const Field<IntentClassificationSettings, double> kIntentFieldsBeforeCount[] = {
    VORLANE_FIELD(IntentClassificationSettings, typingSessionTimeout),
    VORLANE_FIELD(IntentClassificationSettings, navigatingClickWindow),
    VORLANE_FIELD(IntentClassificationSettings, navigatingClickDistance),
};
const Field<IntentClassificationSettings, double> kIntentFieldsAfterCount[] = {
    VORLANE_FIELD(IntentClassificationSettings, idleThreshold),
    VORLANE_FIELD(IntentClassificationSettings, continuationGapThreshold),
    VORLANE_FIELD(IntentClassificationSettings, continuationMaxDistance),
    VORLANE_FIELD(IntentClassificationSettings, scrollMergeGap),
    VORLANE_FIELD(IntentClassificationSettings, pointSpanDuration),
    VORLANE_FIELD(IntentClassificationSettings, contextChangeWindow),
    VORLANE_FIELD(IntentClassificationSettings, typingAnticipation),
    VORLANE_FIELD(IntentClassificationSettings, clickAnticipation),
    VORLANE_FIELD(IntentClassificationSettings, dragAnticipation),
    VORLANE_FIELD(IntentClassificationSettings, scrollAnticipation),
    VORLANE_FIELD(IntentClassificationSettings, switchAnticipation),
};

const Field<TimingSettings, double> kTimingFields[] = {
    VORLANE_FIELD(TimingSettings, leadTimeImmediate),
    VORLANE_FIELD(TimingSettings, leadTimeHigh),
    VORLANE_FIELD(TimingSettings, leadTimeNormal),
    VORLANE_FIELD(TimingSettings, leadTimeLazy),
    VORLANE_FIELD(TimingSettings, tickRate),
    VORLANE_FIELD(TimingSettings, typingDetailMinInterval),
    VORLANE_FIELD(TimingSettings, typingDetailMinDistance),
    VORLANE_FIELD(TimingSettings, responseFastThreshold),
    VORLANE_FIELD(TimingSettings, responseSlowThreshold),
};

// cursorScale comes first, then the two flags, then these.
const Field<CursorKeystrokeSettings, double> kCursorKeystrokeTimes[] = {
    VORLANE_FIELD(CursorKeystrokeSettings, displayDuration),
    VORLANE_FIELD(CursorKeystrokeSettings, fadeInDuration),
    VORLANE_FIELD(CursorKeystrokeSettings, fadeOutDuration),
    VORLANE_FIELD(CursorKeystrokeSettings, minInterval),
};
const Field<CursorKeystrokeSettings, bool> kCursorKeystrokeFlags[] = {
    {"keystrokeEnabled", &CursorKeystrokeSettings::keystrokeEnabled},
    {"shortcutsOnly", &CursorKeystrokeSettings::shortcutsOnly},
};

#undef VORLANE_FIELD

template <class Record, std::size_t N>
void writeFields(Json& out, const Record& record, const Field<Record, double> (&fields)[N]) {
    for (const auto& f : fields) out[f.key] = record.*f.member;
}

template <class Record, std::size_t N>
void readFields(const JsonReader& in, Record& record, const Field<Record, double> (&fields)[N]) {
    for (const auto& f : fields) record.*f.member = in.number(f.key);
}

}  // namespace

const char* rawValue(GenerationMode mode) { return enumName(mode, kModeNames); }

std::optional<GenerationMode> generationModeFromRawValue(std::string_view raw) {
    return enumFromName(raw, kModeNames);
}

const GenerationSettings& GenerationSettings::defaults() {
    static const GenerationSettings value{};   // C++ guarantees one thread-safe initialisation
    return value;
}

Json toJson(const GenerationSettings& settings) {
    Json cameraMotion = Json::object();
    writeFields(cameraMotion, settings.cameraMotion, kCameraMotionFields);

    Json zoom = Json::object();
    writeFields(zoom, settings.zoom, kZoomFields);

    Json intent = Json::object();
    writeFields(intent, settings.intentClassification, kIntentFieldsBeforeCount);
    intent["navigatingMinClicks"] = settings.intentClassification.navigatingMinClicks;
    writeFields(intent, settings.intentClassification, kIntentFieldsAfterCount);

    Json timing = Json::object();
    writeFields(timing, settings.timing, kTimingFields);

    Json cursorKeystroke = Json::object();
    cursorKeystroke["cursorScale"] = settings.cursorKeystroke.cursorScale;
    for (const auto& f : kCursorKeystrokeFlags) cursorKeystroke[f.key] = settings.cursorKeystroke.*f.member;
    writeFields(cursorKeystroke, settings.cursorKeystroke, kCursorKeystrokeTimes);

    return Json{
        {"mode", rawValue(settings.mode)},
        {"cameraMotion", std::move(cameraMotion)},
        {"zoom", std::move(zoom)},
        {"intentClassification", std::move(intent)},
        {"timing", std::move(timing)},
        {"cursorKeystroke", std::move(cursorKeystroke)},
    };
}

GenerationSettings readGenerationSettings(const JsonReader& in) {
    if (!in.isObject()) in.fail("expected an object");
    GenerationSettings out;
    out.mode = readEnum(in["mode"], kModeNames);

    const JsonReader cameraMotion = in["cameraMotion"];
    readFields(cameraMotion, out.cameraMotion, kCameraMotionFields);

    const JsonReader zoom = in["zoom"];
    readFields(zoom, out.zoom, kZoomFields);

    const JsonReader intent = in["intentClassification"];
    readFields(intent, out.intentClassification, kIntentFieldsBeforeCount);
    out.intentClassification.navigatingMinClicks = intent.integer<int64_t>("navigatingMinClicks");
    readFields(intent, out.intentClassification, kIntentFieldsAfterCount);

    const JsonReader timing = in["timing"];
    readFields(timing, out.timing, kTimingFields);

    const JsonReader cursorKeystroke = in["cursorKeystroke"];
    out.cursorKeystroke.cursorScale = cursorKeystroke.number("cursorScale");
    for (const auto& f : kCursorKeystrokeFlags) out.cursorKeystroke.*f.member = cursorKeystroke.boolean(f.key);
    readFields(cursorKeystroke, out.cursorKeystroke, kCursorKeystrokeTimes);
    return out;
}

}  // namespace vorlane
