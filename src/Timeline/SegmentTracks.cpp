#include "Timeline/SegmentTracks.h"

#include "Core/Json.h"
#include "Core/JsonBuilding.h"

#include "Core/L10n.h"

#include <algorithm>

namespace vorlane {

namespace {

template <class Segment> void sortByStart(std::vector<Segment>& segments) {
    std::stable_sort(segments.begin(), segments.end(),
                     [](const Segment& a, const Segment& b) { return a.startTime < b.startTime; });
}

template <class Segment> bool overlaps(const Segment& a, const Segment& b) {
    return a.startTime < b.endTime && b.startTime < a.endTime;
}

// True when a segment with another id than `excluding` overlaps `segment`.
template <class Segment>
bool hasOverlap(const std::vector<Segment>& segments, const Segment& segment, const std::optional<Uuid>& excluding) {
    return std::any_of(segments.begin(), segments.end(), [&](const Segment& other) {
        return (!excluding || other.id != *excluding) && overlaps(other, segment);
    });
}

template <class Segment> void removeById(std::vector<Segment>& segments, const Uuid& segmentId) {
    std::erase_if(segments, [&](const Segment& s) { return s.id == segmentId; });
}

// Replaces the first segment with the same id when `placeable` allows the new range, then re-sorts.
template <class Segment, class Placeable>
bool replaceById(std::vector<Segment>& segments, const Segment& segment, Placeable placeable) {
    auto it = std::find_if(segments.begin(), segments.end(), [&](const Segment& s) { return s.id == segment.id; });
    if (it == segments.end() || !placeable(segment)) return false;
    *it = segment;
    sortByStart(segments);
    return true;
}

template <class Segment> const Segment* activeIn(const std::vector<Segment>& segments, double t) {
    for (const auto& segment : segments)
        if (segment.startTime <= t && t < segment.endTime) return &segment;
    return nullptr;
}

using json::ObjectBuilder;

template <class Segment> Json segmentArray(const std::vector<Segment>& segments) {
    return json::arrayOf(segments, [](const Segment& segment) { return toJson(segment); });
}

ObjectBuilder commonTrackKeys(const Uuid& id, const std::string& name, bool isEnabled) {
    ObjectBuilder out;
    out.put("id", id.toString()).put("name", name).put("isEnabled", isEnabled);
    return out;
}

bool isPlaceable(const std::vector<RegionSegment>& segments, const RegionSegment& segment) {
    if (!(segment.endTime > segment.startTime)) return false;
    return !hasOverlap(segments, segment, std::optional<Uuid>(segment.id));
}

std::size_t hashDouble(double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); }

}  // namespace

// ---- camera ------------------------------------------------------------------------------------

void CameraTrack::removeSegment(const Uuid& segmentId) { removeById(segments, segmentId); }

bool CameraTrack::updateSegment(const CameraSegment& segment) {
    return replaceById(segments, segment, [&](const CameraSegment& s) {
        return !hasOverlap(segments, s, std::optional<Uuid>(s.id));
    });
}

const CameraSegment* CameraTrack::activeSegment(double t) const { return activeIn(segments, t); }

const CameraSegment* CameraTrack::previousManualSegment(const Uuid& segmentId) const {
    auto it = std::find_if(segments.begin(), segments.end(), [&](const CameraSegment& s) { return s.id == segmentId; });
    if (it == segments.end()) return nullptr;
    while (it != segments.begin()) {
        --it;
        if (it->kind.isManual()) return &*it;
    }
    return nullptr;
}

const CameraSegment* CameraTrack::nextManualSegment(const Uuid& segmentId) const {
    auto it = std::find_if(segments.begin(), segments.end(), [&](const CameraSegment& s) { return s.id == segmentId; });
    if (it == segments.end()) return nullptr;
    for (++it; it != segments.end(); ++it)
        if (it->kind.isManual()) return &*it;
    return nullptr;
}

// ---- cursor ------------------------------------------------------------------------------------

CursorTrackV2 CursorTrackV2::make(Uuid id, std::string name, bool isEnabled, bool useSmoothCursor,
                                  SpringCursorConfig springConfig, double scale, std::vector<CursorSegment> segments) {
    sortByStart(segments);
    return CursorTrackV2{id, std::move(name), isEnabled, useSmoothCursor, springConfig, scale, std::move(segments)};
}

CursorTrackV2 CursorTrackV2::makeDefault() {
    return make(Uuid::random(), L10n::string("track.name.cursor", "Cursor"), true, true, SpringCursorConfig{},
                kDefaultScale, {});
}

void CursorTrackV2::removeSegment(const Uuid& segmentId) { removeById(segments, segmentId); }

bool CursorTrackV2::updateSegment(const CursorSegment& segment) {
    return replaceById(segments, segment, [&](const CursorSegment& s) {
        return !hasOverlap(segments, s, std::optional<Uuid>(s.id));
    });
}

const CursorSegment* CursorTrackV2::activeSegment(double t) const { return activeIn(segments, t); }

// ---- keystrokes --------------------------------------------------------------------------------

void KeystrokeTrackV2::removeSegment(const Uuid& segmentId) { removeById(segments, segmentId); }

bool KeystrokeTrackV2::updateSegment(const KeystrokeSegment& segment) {
    return replaceById(segments, segment, [](const KeystrokeSegment&) { return true; });
}

std::vector<const KeystrokeSegment*> KeystrokeTrackV2::activeSegments(double t) const {
    std::vector<const KeystrokeSegment*> active;
    for (const auto& segment : segments)
        if (segment.startTime <= t && t < segment.endTime) active.push_back(&segment);
    return active;
}

// ---- audio -------------------------------------------------------------------------------------

AudioTrack AudioTrack::make(Uuid id, std::string name, bool isEnabled, AudioSource audioSource,
                            std::vector<AudioSegment> segments) {
    sortByStart(segments);
    return AudioTrack{id, std::move(name), isEnabled, audioSource, std::move(segments)};
}

AudioTrack AudioTrack::fullLength(AudioSource source, double durationSeconds) {
    std::string name = source == AudioSource::microphone ? L10n::string("track.name.mic_audio", "Mic Audio")
                                                         : L10n::string("track.name.system_audio", "System Audio");
    return make(Uuid::random(), std::move(name), true, source,
                {AudioSegment{Uuid::random(), 0, durationSeconds, 1.0f, false}});
}

void AudioTrack::removeSegment(const Uuid& segmentId) { removeById(segments, segmentId); }

bool AudioTrack::updateSegment(const AudioSegment& segment) {
    return replaceById(segments, segment, [&](const AudioSegment& s) {
        return !hasOverlap(segments, s, std::optional<Uuid>(s.id));
    });
}

// ---- regions -----------------------------------------------------------------------------------

RegionTrack RegionTrack::make(Uuid id, TrackType kind, std::optional<std::string> name, bool isEnabled,
                              std::vector<RegionSegment> segments) {
    if (!name) {
        name = kind == TrackType::highlight ? L10n::string("track.name.highlight", "Highlights")
                                            : L10n::string("track.name.mask", "Masks");
    }
    sortByStart(segments);
    return RegionTrack{id, std::move(*name), isEnabled, std::move(segments), kind};
}

void RegionTrack::removeSegment(const Uuid& segmentId) { removeById(segments, segmentId); }

bool RegionTrack::updateSegment(const RegionSegment& segment) {
    return replaceById(segments, segment, [&](const RegionSegment& s) { return isPlaceable(segments, s); });
}

bool RegionTrack::addSegment(const RegionSegment& segment) {
    if (!isPlaceable(segments, segment)) return false;
    segments.push_back(segment);
    sortByStart(segments);
    return true;
}

// ---- JSON --------------------------------------------------------------------------------------

Json toJson(const SpringCursorConfig& config) {
    return Json{{"dampingRatio", config.dampingRatio},
                {"response", config.response},
                {"adaptiveResponse", config.adaptiveResponse},
                {"adaptiveMaxVelocity", config.adaptiveMaxVelocity},
                {"adaptiveMinScale", config.adaptiveMinScale}};
}

SpringCursorConfig readSpringCursorConfig(const JsonReader& in) {
    return SpringCursorConfig{in.number("dampingRatio"), in.number("response"), in.boolean("adaptiveResponse"),
                              in.number("adaptiveMaxVelocity"), in.number("adaptiveMinScale")};
}

Json toJson(const CameraTrack& track) {
    return commonTrackKeys(track.id, track.name, track.isEnabled).put("segments", segmentArray(track.segments)).take();
}

Json toJson(const CursorTrackV2& track) {
    return commonTrackKeys(track.id, track.name, track.isEnabled)
        .put("useSmoothCursor", track.useSmoothCursor)
        .put("springConfig", toJson(track.springConfig))
        .put("scale", track.scale)
        .put("segments", segmentArray(track.segments))
        .take();
}

Json toJson(const KeystrokeTrackV2& track) {
    return commonTrackKeys(track.id, track.name, track.isEnabled).put("segments", segmentArray(track.segments)).take();
}

Json toJson(const AudioTrack& track) {
    return commonTrackKeys(track.id, track.name, track.isEnabled)
        .put("audioSource", rawValue(track.audioSource))
        .put("segments", segmentArray(track.segments))
        .take();
}

Json toJson(const RegionTrack& track) {
    return commonTrackKeys(track.id, track.name, track.isEnabled)
        .put("segments", segmentArray(track.segments))
        .put("kind", rawValue(track.kind))
        .take();
}

CameraTrack readCameraTrack(const JsonReader& in) {
    return CameraTrack{json::readUuidMember(in, "id"), in.string("name"), in.boolean("isEnabled"),
                       json::readArray(in, "segments", readCameraSegment)};
}

CursorTrackV2 readCursorTrackV2(const JsonReader& in) {
    const Uuid id = json::readUuidMember(in, "id");
    std::string name = in.string("name");
    const bool isEnabled = in.boolean("isEnabled");
    const bool useSmoothCursor = in.boolean("useSmoothCursor");
    const auto spring = in.optional("springConfig");
    const SpringCursorConfig springConfig = spring ? readSpringCursorConfig(*spring) : SpringCursorConfig{};
    const double scale = in.optionalNumber("scale").value_or(CursorTrackV2::kDefaultScale);
    return CursorTrackV2::make(id, std::move(name), isEnabled, useSmoothCursor, springConfig, scale,
                               json::readArray(in, "segments", readCursorSegment));
}

KeystrokeTrackV2 readKeystrokeTrackV2(const JsonReader& in) {
    return KeystrokeTrackV2{json::readUuidMember(in, "id"), in.string("name"), in.boolean("isEnabled"),
                            json::readArray(in, "segments", readKeystrokeSegment)};
}

AudioTrack readAudioTrack(const JsonReader& in) {
    // Built field by field: an audio track read from a file keeps its stored order.
    return AudioTrack{json::readUuidMember(in, "id"), in.string("name"), in.boolean("isEnabled"),
                      readAudioSource(in["audioSource"]), json::readArray(in, "segments", readAudioSegment)};
}

RegionTrack readRegionTrack(const JsonReader& in) {
    const Uuid id = json::readUuidMember(in, "id");
    std::string name = in.string("name");
    const bool isEnabled = in.boolean("isEnabled");
    auto segments = json::readArray(in, "segments", readRegionSegment);
    const TrackType kind = readTrackType(in["kind"]);
    return RegionTrack::make(id, kind, std::move(name), isEnabled, std::move(segments));
}

}  // namespace vorlane

std::size_t std::hash<vorlane::SpringCursorConfig>::operator()(const vorlane::SpringCursorConfig& config) const noexcept {
    std::size_t h = vorlane::hashDouble(config.dampingRatio);
    h = h * 1000003u ^ vorlane::hashDouble(config.response);
    h = h * 1000003u ^ std::hash<bool>{}(config.adaptiveResponse);
    h = h * 1000003u ^ vorlane::hashDouble(config.adaptiveMaxVelocity);
    return h * 1000003u ^ vorlane::hashDouble(config.adaptiveMinScale);
}
