#include "ViewModels/Inspector/SegmentBindings.h"

#include "Core/L10n.h"

#include <algorithm>

namespace vorlane {

namespace {

// The track record of kind `Track` held by `track`, or null.
template <class Track> Track* recordOf(AnySegmentTrack& track, TrackType type) {
    if (track.type() != type) return nullptr;
    Track* found = nullptr;
    track.visit([&](auto& record) {
        if constexpr (std::is_same_v<std::decay_t<decltype(record)>, Track>) found = &record;
    });
    return found;
}
template <class Track> const Track* recordOf(const AnySegmentTrack& track, TrackType type) {
    return recordOf<Track>(const_cast<AnySegmentTrack&>(track), type);
}

template <class Segment> const Segment* findSegment(const std::vector<Segment>& segments, const Uuid& id) {
    const auto found = std::ranges::find(segments, id, &Segment::id);
    return found == segments.end() ? nullptr : &*found;
}

// A binding to the segment `id` in the track at `index`, which is of `type` and holds records of
// `Track`.
template <class Track, class Segment>
ValueBinding<Segment> bindingAt(const SegmentBindingSource& source, std::size_t index, TrackType type, Uuid id,
                                Segment (*placeholder)()) {
    ValueBinding<Segment> binding;
    binding.get = [timeline = source.timeline, index, type, id, placeholder] {
        const Timeline current = timeline.get();
        if (index < current.trackCount())
            if (const Track* track = recordOf<Track>(current.track(index), type))
                if (const Segment* segment = findSegment(track->segments, id)) return *segment;
        return placeholder();
    };
    binding.set = [source, index, type](const Segment& changed) {
        Timeline current = source.timeline.get();
        if (index >= current.trackCount() || current.track(index).type() != type) return;
        const bool accepted = current.editTrack(index, [&](AnySegmentTrack& track) {
            Track* record = recordOf<Track>(track, type);
            return record && record->updateSegment(changed);
        });
        if (!accepted) return;
        source.timeline.set(std::move(current));
        if (source.onSegmentChange) source.onSegmentChange();
    };
    return binding;
}

template <class Track, class Segment>
std::optional<ValueBinding<Segment>> firstTrackBinding(const SegmentBindingSource& source, const Uuid& id,
                                                       TrackType type, Segment (*placeholder)()) {
    const Timeline current = source.timeline.get();
    const auto index = current.indexOfFirstTrack(type);
    if (!index) return std::nullopt;
    const Track* track = recordOf<Track>(current.track(*index), type);
    if (!track || !findSegment(track->segments, id)) return std::nullopt;
    return bindingAt<Track, Segment>(source, *index, type, id, placeholder);
}

}  // namespace

CameraSegment placeholderCameraSegment() {
    return CameraSegment{Uuid::random(), 0, 1.0, CameraSegmentKind::manual(TransformValue{}, TransformValue{})};
}

CursorSegment placeholderCursorSegment() {
    CursorSegment segment;
    segment.id = Uuid::random();
    segment.startTime = 0;
    segment.endTime = 1.0;
    segment.style = CursorStyle::arrow;
    segment.visible = true;
    segment.scale = 2.5;
    segment.clickFeedback = ClickFeedbackConfig{0.75, 0.1, 0.25, EasingCurve::spring(0.92, 0.25)};
    return segment;
}

KeystrokeSegment placeholderKeystrokeSegment() {
    return KeystrokeSegment{Uuid::random(), 0, 1.0, "", NormalizedPoint{0.5, 0.95}, 0.15, 0.3};
}

AudioSegment placeholderAudioSegment() { return AudioSegment{Uuid::random(), 0, 1.0, 1.0f, false}; }

std::optional<ValueBinding<CameraSegment>> cameraSegmentBinding(const SegmentBindingSource& source, const Uuid& id) {
    return firstTrackBinding<CameraTrack>(source, id, TrackType::transform, &placeholderCameraSegment);
}

std::optional<ValueBinding<CursorSegment>> cursorSegmentBinding(const SegmentBindingSource& source, const Uuid& id) {
    return firstTrackBinding<CursorTrackV2>(source, id, TrackType::cursor, &placeholderCursorSegment);
}

std::optional<ValueBinding<KeystrokeSegment>> keystrokeSegmentBinding(const SegmentBindingSource& source,
                                                                      const Uuid& id) {
    return firstTrackBinding<KeystrokeTrackV2>(source, id, TrackType::keystroke, &placeholderKeystrokeSegment);
}

std::optional<ValueBinding<AudioSegment>> audioSegmentBinding(const SegmentBindingSource& source, const Uuid& id) {
    const Timeline current = source.timeline.get();
    for (std::size_t index = 0; index < current.trackCount(); ++index) {
        const AudioTrack* track = current.track(index).audio();
        if (track && findSegment(track->segments, id))
            return bindingAt<AudioTrack, AudioSegment>(source, index, TrackType::audio, id, &placeholderAudioSegment);
    }
    return std::nullopt;
}

std::optional<ValueBinding<RegionSegment>> regionSegmentBinding(const SegmentBindingSource& source, const Uuid& id,
                                                                TrackType kind) {
    const TrackType type = kind == TrackType::highlight ? TrackType::highlight : TrackType::mask;
    auto firstTrack = [type](const Timeline& timeline) {
        return type == TrackType::highlight ? timeline.highlightTrack() : timeline.maskTrack();
    };
    const Timeline current = source.timeline.get();
    const RegionTrack* track = firstTrack(current);
    const RegionSegment* found = track ? findSegment(track->segments, id) : nullptr;
    if (!found) return std::nullopt;

    ValueBinding<RegionSegment> binding;
    binding.get = [timeline = source.timeline, firstTrack, id, fallback = *found] {
        const Timeline now = timeline.get();
        if (const RegionTrack* held = firstTrack(now))
            if (const RegionSegment* segment = findSegment(held->segments, id)) return *segment;
        return fallback;
    };
    binding.set = [source, firstTrack, type](const RegionSegment& changed) {
        Timeline now = source.timeline.get();
        const RegionTrack* held = firstTrack(now);
        if (!held) return;
        RegionTrack updated = *held;
        if (!updated.updateSegment(changed)) return;
        now.setRegionTrack(std::move(updated), type);
        source.timeline.set(std::move(now));
        if (source.onSegmentChange) source.onSegmentChange();
    };
    return binding;
}

std::string trackName(TrackType type) {
    switch (type) {
    case TrackType::transform: return L10n::string("inspector.track.zoom", "Zoom");
    case TrackType::cursor: return L10n::string("inspector.track.cursor", "Cursor");
    case TrackType::keystroke: return L10n::string("inspector.track.keystroke", "Keystroke");
    case TrackType::audio: return L10n::string("inspector.track.audio", "Audio");
    case TrackType::mask: return L10n::string("inspector.track.mask", "Mask");
    case TrackType::highlight: return L10n::string("inspector.track.highlight", "Highlight");
    case TrackType::cuts: return L10n::string("inspector.track.cuts", "Cut");
    case TrackType::captions: return "Caption";
    }
    return {};
}

}  // namespace vorlane
