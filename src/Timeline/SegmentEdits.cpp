#include "Timeline/SegmentEdits.h"

#include "Core/L10n.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace vorlane {

namespace {

template <class Segment> bool overlapsAnother(const std::vector<Segment>& segments, const Uuid& id, double start, double end) {
    return std::ranges::any_of(segments, [&](const Segment& other) {
        return other.id != id && other.startTime < end && other.endTime > start;
    });
}

template <class Segment> void sortByStart(std::vector<Segment>& segments) {
    std::ranges::stable_sort(segments, {}, &Segment::startTime);
}

// Appends when no other segment overlaps (half-open); the list stays sorted by start.
template <class Segment> bool addWithoutOverlap(std::vector<Segment>& segments, Segment segment) {
    if (overlapsAnother(segments, segment.id, segment.startTime, segment.endTime)) return false;
    segments.push_back(std::move(segment));
    sortByStart(segments);
    return true;
}

SegmentAddResult addCamera(Timeline& timeline, double t, double duration) {
    const auto index = timeline.indexOfFirstTrack(TrackType::transform);
    if (!index) return {};
    CameraTrack track = *timeline.track(*index).camera();
    for (const CameraSegment& segment : track.segments) {
        if (segment.kind.isManual() && segment.startTime <= t && t < segment.endTime) return {segment.id, false};
    }
    double limit = duration;
    for (const CameraSegment& segment : track.segments) {
        if (segment.kind.isManual() && segment.startTime > t) {
            limit = segment.startTime;
            break;
        }
    }
    const double end = std::min({t + 2.0, duration, limit});
    const TransformValue identity{1.0, NormalizedPoint{0.5, 0.5}};
    CameraSegment added{Uuid::random(), t, end, CameraSegmentKind::manual(identity, identity)};

    // Continuous paths under the new zoom are cut around it; their samples keep absolute times.
    std::vector<CameraSegment> pieces;
    pieces.reserve(track.segments.size() + 1);
    for (CameraSegment& segment : track.segments) {
        const bool overlaps = !segment.kind.isManual() && segment.endTime > t && end > segment.startTime;
        if (!overlaps) {
            pieces.push_back(std::move(segment));
            continue;
        }
        const bool before = segment.startTime < t;
        const bool after = segment.endTime > end;
        if (before) {
            CameraSegment first = segment;
            first.endTime = t;
            pieces.push_back(std::move(first));
        }
        if (after) {
            CameraSegment second = std::move(segment);
            if (before) second.id = Uuid::random();
            second.startTime = end;
            pieces.push_back(std::move(second));
        }
    }
    const Uuid id = added.id;
    if (!addWithoutOverlap(pieces, std::move(added))) return {};
    track.segments = std::move(pieces);
    timeline.replaceTrack(*index, AnySegmentTrack::camera(std::move(track)));
    return {id, true};
}

SegmentAddResult addCursor(Timeline& timeline, double t, double duration) {
    const auto index = timeline.indexOfFirstTrack(TrackType::cursor);
    if (!index) return {};
    CursorTrackV2 track = *timeline.track(*index).cursor();
    CursorSegment segment;
    segment.id = Uuid::random();
    segment.startTime = t;
    segment.endTime = std::min(t + 1.0, duration);
    segment.style = CursorStyle::arrow;
    segment.visible = true;
    segment.scale = 2.5;
    segment.clickFeedback = ClickFeedbackConfig{0.75, 0.1, 0.25, EasingCurve::spring(0.92, 0.25)};
    const Uuid id = segment.id;
    if (!addWithoutOverlap(track.segments, std::move(segment))) return {};
    timeline.replaceTrack(*index, AnySegmentTrack::cursor(std::move(track)));
    return {id, true};
}

SegmentAddResult addKeystroke(Timeline& timeline, double t, double duration) {
    const auto index = timeline.indexOfFirstTrack(TrackType::keystroke);
    if (!index) return {};
    KeystrokeTrackV2 track = *timeline.track(*index).keystroke();
    KeystrokeSegment segment{Uuid::random(), t, std::min(t + 1.5, duration), "\u2318", NormalizedPoint{0.5, 0.95}, 0.15, 0.3};
    const Uuid id = segment.id;
    track.segments.push_back(std::move(segment));
    sortByStart(track.segments);
    timeline.replaceTrack(*index, AnySegmentTrack::keystroke(std::move(track)));
    return {id, true};
}

SegmentAddResult addAudio(Timeline& timeline, double t, double duration) {
    const auto index = timeline.indexOfFirstTrack(TrackType::audio);
    if (!index) return {};
    AudioTrack track = *timeline.track(*index).audio();
    AudioSegment segment{Uuid::random(), t, std::min(t + 5.0, duration), 1.0f, false};
    const Uuid id = segment.id;
    if (!addWithoutOverlap(track.segments, std::move(segment))) return {};
    timeline.replaceTrack(*index, AnySegmentTrack::audio(std::move(track)));
    return {id, true};
}

SegmentAddResult addRegion(Timeline& timeline, TrackType kind, double t, double duration) {
    const RegionTrack* existing = kind == TrackType::highlight ? timeline.highlightTrack() : timeline.maskTrack();
    RegionTrack track = existing ? *existing
                                 : RegionTrack::make(Uuid::random(), kind,
                                                     kind == TrackType::highlight
                                                         ? L10n::string("track.name.highlight", "Highlights")
                                                         : L10n::string("track.name.mask", "Masks"));
    for (const RegionSegment& segment : track.segments)
        if (segment.startTime <= t && t < segment.endTime) return {};
    double limit = duration;
    for (const RegionSegment& segment : track.segments)
        if (segment.startTime > t) limit = std::min(limit, segment.startTime);
    const double end = std::min({t + 5.0, duration, limit});
    if (!(end > t)) return {};
    RegionSegment segment;
    segment.id = Uuid::random();
    segment.startTime = t;
    segment.endTime = end;
    segment.boxes = {RegionSegment::clampedBox(Rect{{0.3, 0.44}, {0.4, 0.12}})};
    segment.style = kind == TrackType::highlight ? RegionStyle::dim : RegionStyle::blend;
    segment.strength = 0.7;
    const Uuid id = segment.id;
    if (!track.addSegment(segment)) return {};
    timeline.setRegionTrack(std::move(track), kind);
    return {id, true};
}

}  // namespace

std::optional<std::pair<double, double>> SegmentEdits::timeRange(const Timeline& timeline, const Uuid& id) {
    for (const AnySegmentTrack& track : timeline.tracks()) {
        std::optional<std::pair<double, double>> found;
        track.visit([&](const auto& record) {
            for (const auto& segment : record.segments) {
                if (segment.id == id) {
                    found = std::pair{segment.startTime, segment.endTime};
                    return;
                }
            }
        });
        if (found) return found;
    }
    return std::nullopt;
}

SegmentAddResult SegmentEdits::add(Timeline& timeline, TrackType kind, double seconds, double recordingLength) {
    if (!std::isfinite(seconds) || !std::isfinite(recordingLength)) return {};
    const double t = std::max(seconds, 0.0);
    if (!(recordingLength > t)) return {};
    switch (kind) {
    case TrackType::transform: return addCamera(timeline, t, recordingLength);
    case TrackType::cursor: return addCursor(timeline, t, recordingLength);
    case TrackType::keystroke: return addKeystroke(timeline, t, recordingLength);
    case TrackType::audio: return addAudio(timeline, t, recordingLength);
    case TrackType::mask:
    case TrackType::highlight: return addRegion(timeline, kind, t, recordingLength);
    case TrackType::cuts: return addCut(timeline, t, recordingLength);
    case TrackType::captions: return {};
    }
    return {};
}

SegmentAddResult SegmentEdits::addCut(Timeline& timeline, double seconds, double recordingLength) {
    if (!std::isfinite(seconds)) return {};
    const double end = std::min(seconds + 2.0, recordingLength);
    if (!(end - seconds >= CutTrack::kMinimumCutLength)) return {};
    const CutTrack* existing = timeline.cuts();
    CutTrack track = existing ? *existing : CutTrack::make();
    CutSegment cut;
    cut.id = Uuid::random();
    cut.startTime = seconds;
    cut.endTime = end;
    cut.reason = CutReason::manual;
    // The new cut goes first, so that a cut starting where it starts is fused into it (its id and
    // selection are the new cut's).
    std::vector<CutSegment> cuts{cut};
    cuts.insert(cuts.end(), track.segments.begin(), track.segments.end());
    track.segments = CutTrack::merged(std::move(cuts));
    timeline.setCutTrack(std::move(track));
    SegmentAddResult result{std::nullopt, true};
    for (const CutSegment& merged : timeline.cuts()->segments) {
        if (merged.startTime <= seconds && seconds < merged.endTime) {
            result.selected = merged.id;
            break;
        }
    }
    return result;
}

bool SegmentEdits::remove(Timeline& timeline, const Uuid& id, TrackType kind) {
    switch (kind) {
    case TrackType::transform:
    case TrackType::cursor:
    case TrackType::keystroke: {
        const auto index = timeline.indexOfFirstTrack(kind);
        if (!index) return false;
        timeline.editTrack(*index, [&](AnySegmentTrack& track) {
            track.visit([&](auto& record) {
                if constexpr (requires { record.removeSegment(id); }) record.removeSegment(id);
            });
        });
        return true;
    }
    case TrackType::audio:
        for (std::size_t i = 0; i < timeline.trackCount(); ++i) {
            const AudioTrack* audio = timeline.track(i).audio();
            if (audio && std::ranges::any_of(audio->segments, [&](const AudioSegment& s) { return s.id == id; })) {
                timeline.editTrack(i, [&](AnySegmentTrack& track) { track.audio()->removeSegment(id); });
                return true;
            }
        }
        return false;
    case TrackType::mask:
    case TrackType::highlight:
        for (std::size_t i = 0; i < timeline.trackCount(); ++i) {
            const RegionTrack* region = timeline.track(i).region();
            if (region && region->kind == kind) {
                RegionTrack edited = *region;
                edited.removeSegment(id);
                timeline.setRegionTrack(std::move(edited), kind);
                return true;
            }
        }
        return false;
    case TrackType::cuts: {
        const CutTrack* existing = timeline.cuts();
        if (!existing) return false;
        CutTrack track = *existing;
        track.remove(id);
        timeline.setCutTrack(std::move(track));
        return true;
    }
    case TrackType::captions: {
        const CaptionTrack* captions = timeline.captionTrack();
        if (!captions) return false;
        CaptionTrack edited = *captions;
        edited.remove(id);
        timeline.setCaptionTrack(std::move(edited));
        return true;
    }
    }
    return false;
}

void SegmentEdits::removeAll(Timeline& timeline) {
    for (std::size_t i = 0; i < timeline.trackCount(); ++i) {
        const TrackType type = timeline.track(i).type();
        if (type == TrackType::cuts || type == TrackType::captions) continue;
        timeline.editTrack(i, [](AnySegmentTrack& track) { track.visit([](auto& record) { record.segments.clear(); }); });
    }
}

bool SegmentEdits::move(Timeline& timeline, const Uuid& id, double startTime, double endTime, double recordingLength) {
    const double start = std::max(std::min(startTime, recordingLength), 0.0);
    const double end = std::min(std::max(endTime, start + kShortestSegment), recordingLength);
    for (std::size_t i = 0; i < timeline.trackCount(); ++i) {
        const AnySegmentTrack& stored = timeline.track(i);
        bool holds = false;
        stored.visit([&](const auto& record) {
            holds = std::ranges::any_of(record.segments, [&](const auto& s) { return s.id == id; });
        });
        if (!holds) continue;

        AnySegmentTrack track = stored;
        bool accepted = false;
        track.visit([&](auto& record) {
            using Record = std::decay_t<decltype(record)>;
            auto found = std::ranges::find_if(record.segments, [&](const auto& s) { return s.id == id; });
            auto moved = *found;
            moved.startTime = start;
            moved.endTime = end;
            if constexpr (std::is_same_v<Record, CutTrack> || std::is_same_v<Record, CaptionTrack>) {
                accepted = record.update(moved);
            } else {
                accepted = record.updateSegment(moved);
            }
        });
        if (!accepted) return false;
        timeline.replaceTrack(i, std::move(track));
        return true;
    }
    return false;
}

}  // namespace vorlane
