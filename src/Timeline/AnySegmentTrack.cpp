#include "Timeline/AnySegmentTrack.h"

#include "Core/Json.h"

namespace vorlane {

const Uuid& AnySegmentTrack::id() const {
    return std::visit([](const auto& track) -> const Uuid& { return track.id; }, m_storage);
}

const std::string& AnySegmentTrack::name() const {
    return std::visit([](const auto& track) -> const std::string& { return track.name; }, m_storage);
}

bool AnySegmentTrack::isEnabled() const {
    return std::visit([](const auto& track) { return track.isEnabled; }, m_storage);
}

void AnySegmentTrack::setEnabled(bool enabled) {
    std::visit([enabled](auto& track) { track.isEnabled = enabled; }, m_storage);
}

std::size_t AnySegmentTrack::segmentCount() const {
    return std::visit([](const auto& track) { return track.segments.size(); }, m_storage);
}

const RegionTrack* AnySegmentTrack::region() const {
    if (auto* mask = std::get_if<4>(&m_storage)) return mask;
    return std::get_if<5>(&m_storage);
}

RegionTrack* AnySegmentTrack::region() {
    if (auto* mask = std::get_if<4>(&m_storage)) return mask;
    return std::get_if<5>(&m_storage);
}

Json toJson(const AnySegmentTrack& track) {
    return Json{{"type", toJson(track.type())},
                {"data", track.visit([](const auto& held) { return toJson(held); })}};
}

AnySegmentTrack readAnySegmentTrack(const JsonReader& in) {
    const TrackType type = readTrackType(in["type"]);
    const JsonReader data = in["data"];
    switch (type) {
    case TrackType::transform: return AnySegmentTrack::camera(readCameraTrack(data));
    case TrackType::cursor: return AnySegmentTrack::cursor(readCursorTrackV2(data));
    case TrackType::keystroke: return AnySegmentTrack::keystroke(readKeystrokeTrackV2(data));
    case TrackType::audio: return AnySegmentTrack::audio(readAudioTrack(data));
    case TrackType::mask: return AnySegmentTrack::mask(readRegionTrack(data));
    case TrackType::highlight: return AnySegmentTrack::highlight(readRegionTrack(data));
    case TrackType::cuts: return AnySegmentTrack::cuts(readCutTrack(data));
    case TrackType::captions: return AnySegmentTrack::captions(readCaptionTrack(data));
    }
    in["type"].fail("unknown track type");
}

}  // namespace vorlane
