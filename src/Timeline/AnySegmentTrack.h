#pragma once

#include "Core/JsonFwd.h"
#include "Core/Uuid.h"
#include "Timeline/CaptionTrack.h"
#include "Timeline/CutTrack.h"
#include "Timeline/SegmentTracks.h"
#include "Timeline/TrackType.h"

#include <cstddef>
#include <string>
#include <utility>
#include <variant>

namespace vorlane {

static_assert(SegmentTrack<CameraTrack> && SegmentTrack<CursorTrackV2> && SegmentTrack<KeystrokeTrackV2> &&
              SegmentTrack<AudioTrack> && SegmentTrack<RegionTrack> && SegmentTrack<CutTrack> &&
              SegmentTrack<CaptionTrack>);

// One timeline track of any kind. The case is the TrackType: mask and highlight both hold a
// RegionTrack but are different cases, so a mask track never equals a highlight track.
class AnySegmentTrack {
public:
    // Alternatives in TrackType order: the variant index is the TrackType's value.
    using Storage = std::variant<CameraTrack, CursorTrackV2, KeystrokeTrackV2, AudioTrack, RegionTrack, RegionTrack,
                                 CutTrack, CaptionTrack>;

    static AnySegmentTrack camera(CameraTrack track) { return make<TrackType::transform>(std::move(track)); }
    static AnySegmentTrack cursor(CursorTrackV2 track) { return make<TrackType::cursor>(std::move(track)); }
    static AnySegmentTrack keystroke(KeystrokeTrackV2 track) { return make<TrackType::keystroke>(std::move(track)); }
    static AnySegmentTrack audio(AudioTrack track) { return make<TrackType::audio>(std::move(track)); }
    static AnySegmentTrack mask(RegionTrack track) { return make<TrackType::mask>(std::move(track)); }
    static AnySegmentTrack highlight(RegionTrack track) { return make<TrackType::highlight>(std::move(track)); }
    static AnySegmentTrack cuts(CutTrack track) { return make<TrackType::cuts>(std::move(track)); }
    static AnySegmentTrack captions(CaptionTrack track) { return make<TrackType::captions>(std::move(track)); }

    TrackType type() const { return static_cast<TrackType>(m_storage.index()); }
    const Uuid& id() const;
    const std::string& name() const;
    bool isEnabled() const;
    void setEnabled(bool enabled);   // keeps the case
    std::size_t segmentCount() const;

    // The held track when the case matches, else null. `region` answers both mask and highlight.
    const CameraTrack* camera() const { return std::get_if<0>(&m_storage); }
    const CursorTrackV2* cursor() const { return std::get_if<1>(&m_storage); }
    const KeystrokeTrackV2* keystroke() const { return std::get_if<2>(&m_storage); }
    const AudioTrack* audio() const { return std::get_if<3>(&m_storage); }
    const RegionTrack* region() const;
    const CutTrack* cuts() const { return std::get_if<6>(&m_storage); }
    const CaptionTrack* captions() const { return std::get_if<7>(&m_storage); }
    CameraTrack* camera() { return std::get_if<0>(&m_storage); }
    CursorTrackV2* cursor() { return std::get_if<1>(&m_storage); }
    KeystrokeTrackV2* keystroke() { return std::get_if<2>(&m_storage); }
    AudioTrack* audio() { return std::get_if<3>(&m_storage); }
    RegionTrack* region();
    CutTrack* cuts() { return std::get_if<6>(&m_storage); }
    CaptionTrack* captions() { return std::get_if<7>(&m_storage); }

    // Calls `visitor` with the held track record (a RegionTrack for both region cases).
    template <class Visitor> decltype(auto) visit(Visitor&& visitor) const {
        return std::visit(std::forward<Visitor>(visitor), m_storage);
    }
    template <class Visitor> decltype(auto) visit(Visitor&& visitor) {
        return std::visit(std::forward<Visitor>(visitor), m_storage);
    }

    const Storage& storage() const { return m_storage; }

    bool operator==(const AnySegmentTrack&) const = default;

private:
    template <TrackType T, class Track> static AnySegmentTrack make(Track&& track) {
        AnySegmentTrack out;
        out.m_storage.template emplace<static_cast<std::size_t>(T)>(std::forward<Track>(track));
        return out;
    }
    AnySegmentTrack() = default;

    Storage m_storage;
};

// JSON form: {"type": TrackType raw value, "data": the held track's object}; "type" chooses the record
// "data" is read as, and any other type fails. A region track's own "kind" is not compared with "type".
Json toJson(const AnySegmentTrack& track);
AnySegmentTrack readAnySegmentTrack(const JsonReader& in);

}  // namespace vorlane
