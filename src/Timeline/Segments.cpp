#include "Timeline/Segments.h"

#include "Core/Json.h"
#include "Core/JsonBuilding.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {

constexpr EnumName<AudioSource> kAudioSourceNames[] = {
    {AudioSource::system, "system"},
    {AudioSource::microphone, "microphone"},
};
constexpr EnumName<RegionStyle> kRegionStyleNames[] = {
    {RegionStyle::blend, "blend"}, {RegionStyle::blur, "blur"},         {RegionStyle::pixelate, "pixelate"},
    {RegionStyle::dim, "dim"},     {RegionStyle::blurOutside, "blurOutside"},
};
constexpr EnumName<CutReason> kCutReasonNames[] = {
    {CutReason::filler, "filler"},
    {CutReason::pause, "pause"},
    {CutReason::manual, "manual"},
};

enum class KindType { continuous, manual };
constexpr EnumName<KindType> kKindTypeNames[] = {{KindType::continuous, "continuous"}, {KindType::manual, "manual"}};

using json::ObjectBuilder;

template <class Segment> ObjectBuilder commonKeys(const Segment& segment) {
    ObjectBuilder out;
    out.put("id", segment.id.toString()).put("startTime", segment.startTime).put("endTime", segment.endTime);
    return out;
}

template <class Segment> Segment readCommonKeys(const JsonReader& in) {
    Segment segment;
    segment.id = json::readUuidMember(in, "id");
    segment.startTime = in.number("startTime");
    segment.endTime = in.number("endTime");
    return segment;
}

// A legacy key is checked when present (a malformed one fails the file) and its value dropped.
void skipLegacyTransition(const JsonReader& in) {
    if (auto transition = in.optional("transitionToNext")) readLegacySegmentTransition(*transition);
}

std::size_t hashDouble(double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); }

}  // namespace

// ---- enumerations ------------------------------------------------------------------------------

const char* rawValue(AudioSource source) { return enumName(source, kAudioSourceNames); }
const char* rawValue(RegionStyle style) { return enumName(style, kRegionStyleNames); }
const char* rawValue(CutReason reason) { return enumName(reason, kCutReasonNames); }
std::optional<AudioSource> audioSourceFromRawValue(std::string_view raw) { return enumFromName(raw, kAudioSourceNames); }
std::optional<RegionStyle> regionStyleFromRawValue(std::string_view raw) { return enumFromName(raw, kRegionStyleNames); }
std::optional<CutReason> cutReasonFromRawValue(std::string_view raw) { return enumFromName(raw, kCutReasonNames); }

Json toJson(AudioSource source) { return rawValue(source); }
Json toJson(RegionStyle style) { return rawValue(style); }
Json toJson(CutReason reason) { return rawValue(reason); }
AudioSource readAudioSource(const JsonReader& in) { return readEnum(in, kAudioSourceNames); }
RegionStyle readRegionStyle(const JsonReader& in) { return readEnum(in, kRegionStyleNames); }
CutReason readCutReason(const JsonReader& in) { return readEnum(in, kCutReasonNames); }

// ---- region box --------------------------------------------------------------------------------

Rect RegionSegment::clampedBox(Rect box) {
    constexpr double kMinimumSide = 0.01;
    if (box.size.width < 0) {
        box.origin.x += box.size.width;
        box.size.width = -box.size.width;
    }
    if (box.size.height < 0) {
        box.origin.y += box.size.height;
        box.size.height = -box.size.height;
    }
    const auto lowEdge = [](double v) { return std::isfinite(v) ? v : 0.0; };
    const auto highEdge = [](double v) { return std::isfinite(v) ? std::min(v, 1.0) : 1.0; };
    const double minX = lowEdge(box.minX());
    const double minY = lowEdge(box.minY());
    const double maxX = highEdge(box.maxX());
    const double maxY = highEdge(box.maxY());
    const double x = std::max(std::min(minX, 1 - kMinimumSide), 0.0);
    const double y = std::max(std::min(minY, 1 - kMinimumSide), 0.0);
    const double right = x + kMinimumSide <= maxX ? maxX : x + kMinimumSide;
    const double top = y + kMinimumSide <= maxY ? maxY : y + kMinimumSide;
    // A side that needed no correction keeps its stored length: (x + w) − x is not always w, and a box
    // must not drift by a rounding step each time a project is opened.
    const bool widthKept = x == box.minX() && right == box.maxX();
    const bool heightKept = y == box.minY() && top == box.maxY();
    return Rect{{x, y}, {widthKept ? box.size.width : right - x, heightKept ? box.size.height : top - y}};
}

// ---- writing -----------------------------------------------------------------------------------

Json toJson(const CameraSegmentKind& kind) {
    ObjectBuilder out;
    if (const auto* manual = kind.asManual()) {
        out.put("type", enumName(KindType::manual, kKindTypeNames))
            .put("startTransform", toJson(manual->startTransform))
            .put("endTransform", toJson(manual->endTransform));
    } else {
        out.put("type", enumName(KindType::continuous, kKindTypeNames))
            .put("transforms", json::arrayOf(kind.asContinuous()->transforms,
                                                      [](const TimedTransform& t) { return toJson(t); }));
    }
    return out.take();
}

Json toJson(const CameraSegment& segment) { return commonKeys(segment).put("kind", toJson(segment.kind)).take(); }

Json toJson(const ClickFeedbackConfig& config) {
    return ObjectBuilder()
        .put("mouseDownScale", config.mouseDownScale)
        .put("mouseDownDuration", config.mouseDownDuration)
        .put("mouseUpDuration", config.mouseUpDuration)
        .put("mouseUpSpring", toJson(config.mouseUpSpring))
        .take();
}

Json toJson(const CursorSegment& segment) {
    return commonKeys(segment)
        .put("style", rawValue(segment.style))
        .put("visible", segment.visible)
        .put("scale", segment.scale)
        .put("clickFeedback", toJson(segment.clickFeedback))
        .take();
}

Json toJson(const KeystrokeSegment& segment) {
    return commonKeys(segment)
        .put("displayText", segment.displayText)
        .put("position", toJson(segment.position))
        .put("fadeInDuration", segment.fadeInDuration)
        .put("fadeOutDuration", segment.fadeOutDuration)
        .take();
}

Json toJson(const AudioSegment& segment) {
    return commonKeys(segment).put("volume", json::fromFloat(segment.volume)).put("isMuted", segment.isMuted).take();
}

Json toJson(const RegionSegment& segment) {
    return commonKeys(segment)
        .put("boxes", json::arrayOf(segment.boxes, [](const Rect& box) { return toJson(box); }))
        .put("style", rawValue(segment.style))
        .put("strength", segment.strength)
        .take();
}

Json toJson(const CutSegment& segment) { return commonKeys(segment).put("reason", rawValue(segment.reason)).take(); }

// ---- reading -----------------------------------------------------------------------------------

LegacySegmentTransition readLegacySegmentTransition(const JsonReader& in) {
    return {in.number("duration"), readEasingCurve(in["easing"])};
}

CameraSegmentKind readCameraSegmentKind(const JsonReader& in) {
    switch (readEnum(in["type"], kKindTypeNames)) {
    case KindType::manual: {
        auto kind = CameraSegmentKind::manual(readTransformValue(in["startTransform"]),
                                              readTransformValue(in["endTransform"]));
        if (auto interpolation = in.optional("interpolation")) readEasingCurve(*interpolation);
        return kind;
    }
    case KindType::continuous: break;
    }
    return CameraSegmentKind::continuous(json::readArray(in, "transforms", readTimedTransform));
}

CameraSegment readCameraSegment(const JsonReader& in) {
    auto segment = readCommonKeys<CameraSegment>(in);
    segment.kind = readCameraSegmentKind(in["kind"]);
    skipLegacyTransition(in);
    return segment;
}

ClickFeedbackConfig readClickFeedbackConfig(const JsonReader& in) {
    ClickFeedbackConfig config;
    config.mouseDownScale = in.number("mouseDownScale");
    config.mouseDownDuration = in.number("mouseDownDuration");
    config.mouseUpDuration = in.number("mouseUpDuration");
    config.mouseUpSpring = readEasingCurve(in["mouseUpSpring"]);
    return config;
}

CursorSegment readCursorSegment(const JsonReader& in) {
    auto segment = readCommonKeys<CursorSegment>(in);
    segment.style = readCursorStyle(in["style"]);
    segment.visible = in.boolean("visible");
    segment.scale = in.number("scale");
    segment.clickFeedback = readClickFeedbackConfig(in["clickFeedback"]);
    skipLegacyTransition(in);
    return segment;
}

KeystrokeSegment readKeystrokeSegment(const JsonReader& in) {
    auto segment = readCommonKeys<KeystrokeSegment>(in);
    segment.displayText = in.string("displayText");
    segment.position = readNormalizedPoint(in["position"]);
    segment.fadeInDuration = in.number("fadeInDuration");
    segment.fadeOutDuration = in.number("fadeOutDuration");
    return segment;
}

AudioSegment readAudioSegment(const JsonReader& in) {
    auto segment = readCommonKeys<AudioSegment>(in);
    segment.volume = in.floatNumber("volume");
    segment.isMuted = in.boolean("isMuted");
    return segment;
}

RegionSegment readRegionSegment(const JsonReader& in) {
    auto segment = readCommonKeys<RegionSegment>(in);
    segment.boxes = in.array("boxes", [](const JsonReader& box) { return RegionSegment::clampedBox(readRect(box)); });
    segment.style = readRegionStyle(in["style"]);
    segment.strength = std::max(std::min(in.number("strength"), 1.0), 0.0);
    return segment;
}

CutSegment readCutSegment(const JsonReader& in) {
    auto segment = readCommonKeys<CutSegment>(in);
    segment.reason = readCutReason(in["reason"]);
    return segment;
}

}  // namespace vorlane

std::size_t std::hash<vorlane::ClickFeedbackConfig>::operator()(const vorlane::ClickFeedbackConfig& config) const noexcept {
    std::size_t h = vorlane::hashDouble(config.mouseDownScale);
    h = h * 1000003u ^ vorlane::hashDouble(config.mouseDownDuration);
    h = h * 1000003u ^ vorlane::hashDouble(config.mouseUpDuration);
    return h * 1000003u ^ std::hash<vorlane::EasingCurve>{}(config.mouseUpSpring);
}
