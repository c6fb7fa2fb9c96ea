#include "ViewModels/EditorClipboard.h"

#include "Core/L10n.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vorlane {

namespace {

template <class Segment> const Segment* findIn(const std::vector<Segment>& segments, const Uuid& id) {
    auto found = std::ranges::find(segments, id, &Segment::id);
    return found == segments.end() ? nullptr : &*found;
}

template <class Segment> bool overlapsAny(const std::vector<Segment>& segments, double start, double end) {
    return std::ranges::any_of(segments, [&](const Segment& s) { return s.startTime < end && s.endTime > start; });
}

double startOf(const CopiedSegment& copy) {
    return std::visit([](const auto& entry) {
        if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, CopiedRegion>) return entry.segment.startTime;
        else return entry.startTime;
    }, copy);
}

double endOf(const CopiedSegment& copy) {
    return std::visit([](const auto& entry) {
        if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, CopiedRegion>) return entry.segment.endTime;
        else return entry.endTime;
    }, copy);
}

TrackType kindOf(const CopiedSegment& copy) {
    switch (copy.index()) {
    case 0: return TrackType::transform;
    case 1: return TrackType::cursor;
    case 2: return TrackType::keystroke;
    case 3: return TrackType::audio;
    default: return std::get<CopiedRegion>(copy).kind;
    }
}

// The selection in a stable order: by the index of the track that holds each segment, then by its
// start time; segments no track holds come last, by identifier.
std::vector<SegmentIdentifier> inTrackOrder(const Timeline& timeline, const SegmentSelection& selection) {
    struct Keyed {
        std::size_t track;
        double start;
        SegmentIdentifier segment;
    };
    std::vector<Keyed> keyed;
    for (const SegmentIdentifier& segment : selection.segments) {
        Keyed entry{std::numeric_limits<std::size_t>::max(), 0, segment};
        for (std::size_t i = 0; i < timeline.trackCount() && entry.track == std::numeric_limits<std::size_t>::max(); ++i) {
            timeline.track(i).visit([&](const auto& record) {
                for (const auto& s : record.segments) {
                    if (s.id == segment.id) {
                        entry.track = i;
                        entry.start = s.startTime;
                        return;
                    }
                }
            });
        }
        keyed.push_back(entry);
    }
    std::ranges::sort(keyed, [](const Keyed& a, const Keyed& b) {
        if (a.track != b.track) return a.track < b.track;
        if (a.start != b.start) return a.start < b.start;
        return a.segment.id.toString() < b.segment.id.toString();
    });
    std::vector<SegmentIdentifier> out;
    for (const Keyed& entry : keyed) out.push_back(entry.segment);
    return out;
}

std::optional<CopiedSegment> findCopy(const Timeline& timeline, const SegmentIdentifier& segment) {
    switch (segment.trackType) {
    case TrackType::transform:
        if (const CameraTrack* track = timeline.cameraTrack())
            if (const auto* found = findIn(track->segments, segment.id)) return CopiedSegment(*found);
        return std::nullopt;
    case TrackType::cursor:
        if (const CursorTrackV2* track = timeline.cursorTrackV2())
            if (const auto* found = findIn(track->segments, segment.id)) return CopiedSegment(*found);
        return std::nullopt;
    case TrackType::keystroke:
        if (const KeystrokeTrackV2* track = timeline.keystrokeTrackV2())
            if (const auto* found = findIn(track->segments, segment.id)) return CopiedSegment(*found);
        return std::nullopt;
    case TrackType::audio:
        for (const AnySegmentTrack& track : timeline.tracks())
            if (const AudioTrack* audio = track.audio())
                if (const auto* found = findIn(audio->segments, segment.id)) return CopiedSegment(*found);
        return std::nullopt;
    case TrackType::mask:
    case TrackType::highlight: {
        const RegionTrack* track = segment.trackType == TrackType::highlight ? timeline.highlightTrack() : timeline.maskTrack();
        if (track)
            if (const auto* found = findIn(track->segments, segment.id))
                return CopiedSegment(CopiedRegion{*found, segment.trackType});
        return std::nullopt;
    }
    case TrackType::cuts:
    case TrackType::captions: return std::nullopt;
    }
    return std::nullopt;
}

// Inserts a copy of `copy` over [startTime, endTime) into the track of its kind; none when there
// is no such track or the range is taken (keystroke overlays may overlap).
std::optional<Uuid> insertCopy(Timeline& timeline, const CopiedSegment& copy, double startTime, double endTime) {
    const Uuid id = Uuid::random();
    auto place = [&](auto segment, auto& segments, bool checkOverlap) {
        if (checkOverlap && overlapsAny(segments, startTime, endTime)) return false;
        segment.id = id;
        segment.startTime = startTime;
        segment.endTime = endTime;
        segments.push_back(std::move(segment));
        std::ranges::stable_sort(segments, {}, [](const auto& s) { return s.startTime; });
        return true;
    };
    switch (copy.index()) {
    case 0: {
        const auto index = timeline.indexOfFirstTrack(TrackType::transform);
        if (!index) return std::nullopt;
        CameraTrack track = *timeline.track(*index).camera();
        if (!place(std::get<CameraSegment>(copy), track.segments, true)) return std::nullopt;
        timeline.replaceTrack(*index, AnySegmentTrack::camera(std::move(track)));
        return id;
    }
    case 1: {
        const auto index = timeline.indexOfFirstTrack(TrackType::cursor);
        if (!index) return std::nullopt;
        CursorTrackV2 track = *timeline.track(*index).cursor();
        if (!place(std::get<CursorSegment>(copy), track.segments, true)) return std::nullopt;
        timeline.replaceTrack(*index, AnySegmentTrack::cursor(std::move(track)));
        return id;
    }
    case 2: {
        const auto index = timeline.indexOfFirstTrack(TrackType::keystroke);
        if (!index) return std::nullopt;
        KeystrokeTrackV2 track = *timeline.track(*index).keystroke();
        place(std::get<KeystrokeSegment>(copy), track.segments, false);
        timeline.replaceTrack(*index, AnySegmentTrack::keystroke(std::move(track)));
        return id;
    }
    case 3: {
        const AudioSegment& source = std::get<AudioSegment>(copy);
        std::optional<std::size_t> index;
        for (std::size_t i = 0; i < timeline.trackCount() && !index; ++i)
            if (const AudioTrack* audio = timeline.track(i).audio(); audio && findIn(audio->segments, source.id)) index = i;
        if (!index) index = timeline.indexOfFirstTrack(TrackType::audio);
        if (!index) return std::nullopt;
        AudioTrack track = *timeline.track(*index).audio();
        if (!place(source, track.segments, true)) return std::nullopt;
        timeline.replaceTrack(*index, AnySegmentTrack::audio(std::move(track)));
        return id;
    }
    default: {
        const CopiedRegion& region = std::get<CopiedRegion>(copy);
        if (!(endTime > startTime)) return std::nullopt;
        const RegionTrack* existing = region.kind == TrackType::highlight ? timeline.highlightTrack() : timeline.maskTrack();
        RegionTrack track = existing ? *existing
                                     : RegionTrack::make(Uuid::random(), region.kind,
                                                         region.kind == TrackType::highlight
                                                             ? L10n::string("track.name.highlight", "Highlights")
                                                             : L10n::string("track.name.mask", "Masks"));
        RegionSegment segment = region.segment;
        segment.id = id;
        segment.startTime = startTime;
        segment.endTime = endTime;
        for (Rect& box : segment.boxes) box = RegionSegment::clampedBox(box);
        segment.strength = std::clamp(segment.strength, 0.0, 1.0);
        if (!track.addSegment(segment)) return std::nullopt;
        timeline.setRegionTrack(std::move(track), region.kind);
        return id;
    }
    }
}

}  // namespace

void EditorClipboard::copy(const Timeline& timeline, const SegmentSelection& selection) {
    if (selection.segments.empty()) return;
    std::vector<CopiedSegment> copies;
    for (const SegmentIdentifier& segment : inTrackOrder(timeline, selection))
        if (auto found = findCopy(timeline, segment)) copies.push_back(std::move(*found));
    m_entries = std::move(copies);
}

SegmentSelection EditorClipboard::pasteInto(Timeline& timeline, double playhead, double recordingLength) const {
    SegmentSelection inserted;
    if (m_entries.empty() || !std::isfinite(playhead)) return inserted;
    double earliest = std::numeric_limits<double>::infinity();
    for (const CopiedSegment& copy : m_entries) earliest = std::min(earliest, startOf(copy));
    const double offset = playhead - earliest;
    for (const CopiedSegment& copy : m_entries) {
        const double start = startOf(copy) + offset;
        const double end = std::min(endOf(copy) + offset, recordingLength);
        if (!(end > start)) continue;
        if (auto id = insertCopy(timeline, copy, start, end)) inserted.segments.insert({*id, kindOf(copy)});
    }
    return inserted;
}

SegmentSelection EditorClipboard::duplicate(Timeline& timeline, const SegmentSelection& selection, double recordingLength) {
    SegmentSelection inserted;
    for (const SegmentIdentifier& segment : inTrackOrder(timeline, selection)) {
        auto copy = findCopy(timeline, segment);
        if (!copy) continue;
        const double start = endOf(*copy);
        const double end = std::min(start + (endOf(*copy) - startOf(*copy)), recordingLength);
        if (!(end > start)) continue;
        if (auto id = insertCopy(timeline, *copy, start, end)) inserted.segments.insert({*id, segment.trackType});
    }
    return inserted;
}

}  // namespace vorlane
