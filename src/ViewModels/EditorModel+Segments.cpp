#include "ViewModels/EditorModel.h"

#include "Core/L10n.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlane {

namespace {

constexpr double kShortestSegment = 0.001;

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

std::optional<std::size_t> firstAudioTrackIndex(const Timeline& timeline) { return timeline.indexOfFirstTrack(TrackType::audio); }

}  // namespace

std::optional<std::pair<double, double>> EditorModel::segmentTimeRange(const Uuid& id) const {
    for (const AnySegmentTrack& track : m_project.timeline.tracks()) {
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

// ---- adding ----------------------------------------------------------------------------------------

void EditorModel::addSegment(TrackType kind, double seconds) {
    if (editsBlocked()) return;
    const double duration = m_project.media.duration;
    if (!std::isfinite(seconds) || !std::isfinite(duration)) return;
    const double t = std::max(seconds, 0.0);
    if (!(duration > t)) return;
    bool added = false;
    switch (kind) {
    case TrackType::transform: added = addTransformSegment(t); break;
    case TrackType::cursor: added = addCursorSegment(t); break;
    case TrackType::keystroke: added = addKeystrokeSegment(t); break;
    case TrackType::audio: added = addAudioSegment(t); break;
    case TrackType::mask:
    case TrackType::highlight: added = addRegionSegment(kind, t); break;
    case TrackType::cuts: added = addCutSegment(t); break;
    case TrackType::captions: return;
    }
    if (!added) return;
    markUnsaved();
    if (const auto single = m_selection.single()) {
        if (const auto range = segmentTimeRange(single->id)) {
            invalidatePreviewCache(range->first, range->second);
            refillSpringCacheIfCameraChanged();
            return;
        }
    }
    refreshPreviewForTimeline();
    refillSpringCacheIfCameraChanged();
}

bool EditorModel::addTransformSegment(double t) {
    const auto index = m_project.timeline.indexOfFirstTrack(TrackType::transform);
    if (!index) return false;
    CameraTrack track = *m_project.timeline.track(*index).camera();
    const double duration = m_project.media.duration;
    for (const CameraSegment& segment : track.segments) {
        if (segment.kind.isManual() && segment.startTime <= t && t < segment.endTime) {
            setSelection(SegmentSelection::just(segment.id, TrackType::transform));
            return false;
        }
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
    if (!addWithoutOverlap(pieces, added)) return false;
    track.segments = std::move(pieces);

    saveUndoSnapshot();
    changeProject([&](VorlaneProject& p) { p.timeline.replaceTrack(*index, AnySegmentTrack::camera(std::move(track))); });
    setSelection(SegmentSelection::just(added.id, TrackType::transform));
    return true;
}

bool EditorModel::addCursorSegment(double t) {
    const auto index = m_project.timeline.indexOfFirstTrack(TrackType::cursor);
    if (!index) return false;
    CursorTrackV2 track = *m_project.timeline.track(*index).cursor();
    CursorSegment segment;
    segment.id = Uuid::random();
    segment.startTime = t;
    segment.endTime = std::min(t + 1.0, m_project.media.duration);
    segment.style = CursorStyle::arrow;
    segment.visible = true;
    segment.scale = 2.5;
    segment.clickFeedback = ClickFeedbackConfig{0.75, 0.1, 0.25, EasingCurve::spring(0.92, 0.25)};
    const Uuid id = segment.id;
    if (!addWithoutOverlap(track.segments, std::move(segment))) return false;
    saveUndoSnapshot();
    changeProject([&](VorlaneProject& p) { p.timeline.replaceTrack(*index, AnySegmentTrack::cursor(std::move(track))); });
    setSelection(SegmentSelection::just(id, TrackType::cursor));
    return true;
}

bool EditorModel::addKeystrokeSegment(double t) {
    const auto index = m_project.timeline.indexOfFirstTrack(TrackType::keystroke);
    if (!index) return false;
    KeystrokeTrackV2 track = *m_project.timeline.track(*index).keystroke();
    KeystrokeSegment segment{Uuid::random(), t, std::min(t + 1.5, m_project.media.duration), "\u2318",
                             NormalizedPoint{0.5, 0.95}, 0.15, 0.3};
    const Uuid id = segment.id;
    track.segments.push_back(std::move(segment));
    sortByStart(track.segments);
    saveUndoSnapshot();
    changeProject([&](VorlaneProject& p) { p.timeline.replaceTrack(*index, AnySegmentTrack::keystroke(std::move(track))); });
    setSelection(SegmentSelection::just(id, TrackType::keystroke));
    return true;
}

bool EditorModel::addAudioSegment(double t) {
    const auto index = firstAudioTrackIndex(m_project.timeline);
    if (!index) return false;
    AudioTrack track = *m_project.timeline.track(*index).audio();
    AudioSegment segment{Uuid::random(), t, std::min(t + 5.0, m_project.media.duration), 1.0f, false};
    const Uuid id = segment.id;
    if (!addWithoutOverlap(track.segments, std::move(segment))) return false;
    saveUndoSnapshot();
    changeProject([&](VorlaneProject& p) { p.timeline.replaceTrack(*index, AnySegmentTrack::audio(std::move(track))); });
    setSelection(SegmentSelection::just(id, TrackType::audio));
    return true;
}

bool EditorModel::addRegionSegment(TrackType kind, double t) {
    const RegionTrack* existing =
        kind == TrackType::highlight ? m_project.timeline.highlightTrack() : m_project.timeline.maskTrack();
    RegionTrack track = existing ? *existing
                                 : RegionTrack::make(Uuid::random(), kind,
                                                     kind == TrackType::highlight
                                                         ? L10n::string("track.name.highlight", "Highlights")
                                                         : L10n::string("track.name.mask", "Masks"));
    for (const RegionSegment& segment : track.segments)
        if (segment.startTime <= t && t < segment.endTime) return false;
    double limit = m_project.media.duration;
    for (const RegionSegment& segment : track.segments)
        if (segment.startTime > t) limit = std::min(limit, segment.startTime);
    const double end = std::min({t + 5.0, m_project.media.duration, limit});
    if (!(end > t)) return false;
    RegionSegment segment;
    segment.id = Uuid::random();
    segment.startTime = t;
    segment.endTime = end;
    segment.boxes = {RegionSegment::clampedBox(Rect{{0.3, 0.44}, {0.4, 0.12}})};
    segment.style = kind == TrackType::highlight ? RegionStyle::dim : RegionStyle::blend;
    segment.strength = 0.7;
    const Uuid id = segment.id;
    if (!track.addSegment(segment)) return false;
    saveUndoSnapshot();
    changeProject([&](VorlaneProject& p) { p.timeline.setRegionTrack(std::move(track), kind); });
    setSelection(SegmentSelection::just(id, kind));
    return true;
}

bool EditorModel::addCutSegment(double seconds) {
    if (!std::isfinite(seconds)) return false;
    const double end = std::min(seconds + 2.0, m_project.media.duration);
    if (!(end - seconds >= CutTrack::kMinimumCutLength)) return false;
    const CutTrack* existing = m_project.timeline.cuts();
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
    saveUndoSnapshot();
    changeProject([&](VorlaneProject& p) { p.timeline.setCutTrack(std::move(track)); });
    for (const CutSegment& merged : m_project.timeline.cuts()->segments) {
        if (merged.startTime <= seconds && seconds < merged.endTime) {
            setSelection(SegmentSelection::just(merged.id, TrackType::cuts));
            break;
        }
    }
    return true;
}

void EditorModel::deleteCutSegment(const Uuid& id) {
    const CutTrack* existing = m_project.timeline.cuts();
    if (!existing) return;
    CutTrack track = *existing;
    track.remove(id);
    changeProject([&](VorlaneProject& p) { p.timeline.setCutTrack(std::move(track)); });
}

// ---- deleting --------------------------------------------------------------------------------------

void EditorModel::deleteSegment(const Uuid& id, TrackType kind) {
    if (editsBlocked()) return;
    saveUndoSnapshot();
    const auto range = segmentTimeRange(id);
    Timeline& timeline = m_project.timeline;
    auto removeFromFirst = [&](TrackType type) {
        if (const auto index = timeline.indexOfFirstTrack(type)) {
            changeProject([&](VorlaneProject& p) {
                p.timeline.editTrack(*index, [&](AnySegmentTrack& track) {
                    track.visit([&](auto& record) {
                        if constexpr (requires { record.removeSegment(id); }) record.removeSegment(id);
                    });
                });
            });
        }
    };
    switch (kind) {
    case TrackType::transform:
    case TrackType::cursor:
    case TrackType::keystroke: removeFromFirst(kind); break;
    case TrackType::audio:
        for (std::size_t i = 0; i < timeline.trackCount(); ++i) {
            const AudioTrack* audio = timeline.track(i).audio();
            if (audio && std::ranges::any_of(audio->segments, [&](const AudioSegment& s) { return s.id == id; })) {
                changeProject([&](VorlaneProject& p) {
                    p.timeline.editTrack(i, [&](AnySegmentTrack& track) { track.audio()->removeSegment(id); });
                });
                break;
            }
        }
        break;
    case TrackType::mask:
    case TrackType::highlight:
        for (std::size_t i = 0; i < timeline.trackCount(); ++i) {
            const RegionTrack* region = timeline.track(i).region();
            if (region && region->kind == kind) {
                RegionTrack edited = *region;
                edited.removeSegment(id);
                changeProject([&](VorlaneProject& p) { p.timeline.setRegionTrack(std::move(edited), kind); });
                break;
            }
        }
        break;
    case TrackType::cuts: deleteCutSegment(id); break;
    case TrackType::captions:
        if (const CaptionTrack* captions = timeline.captionTrack()) {
            CaptionTrack edited = *captions;
            edited.remove(id);
            changeProject([&](VorlaneProject& p) { p.timeline.setCaptionTrack(std::move(edited)); });
        }
        break;
    }
    SegmentSelection selection = m_selection;
    selection.remove(id);
    setSelection(std::move(selection));
    markUnsaved();
    if (range) {
        invalidatePreviewCache(range->first, range->second);
    } else {
        refreshPreviewForTimeline();
    }
    refillSpringCacheIfCameraChanged();
}

void EditorModel::deleteAllSegments() {
    if (editsBlocked()) return;
    saveUndoSnapshot();
    for (std::size_t i = 0; i < m_project.timeline.trackCount(); ++i) {
        const TrackType type = m_project.timeline.track(i).type();
        if (type == TrackType::cuts || type == TrackType::captions) continue;
        changeProject([&](VorlaneProject& p) {
            p.timeline.editTrack(i, [](AnySegmentTrack& track) {
                track.visit([](auto& record) { record.segments.clear(); });
            });
        });
    }
    setSelection({});
    markUnsaved();
    refreshPreviewForTimeline();
    refillSpringCacheIfCameraChanged();
}

// ---- moving and resizing ----------------------------------------------------------------------------

bool EditorModel::updateSegmentTimeRangeNoUndo(const Uuid& id, double startTime, double endTime) {
    const double duration = m_project.media.duration;
    const double start = std::max(std::min(startTime, duration), 0.0);
    const double end = std::min(std::max(endTime, start + kShortestSegment), duration);
    for (std::size_t i = 0; i < m_project.timeline.trackCount(); ++i) {
        const AnySegmentTrack& stored = m_project.timeline.track(i);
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
        changeProject([&](VorlaneProject& p) { p.timeline.replaceTrack(i, std::move(track)); });
        return true;
    }
    return false;
}

bool EditorModel::updateSegmentTimeRange(const Uuid& id, double startTime, double endTime) {
    if (editsBlocked()) return false;
    // Times from drag maths that are not numbers would make the project unsaveable: refused whole.
    if (!std::isfinite(startTime) || !std::isfinite(endTime)) return false;
    saveUndoSnapshot();
    const auto old = segmentTimeRange(id);
    if (!updateSegmentTimeRangeNoUndo(id, startTime, endTime)) return false;
    markUnsaved();
    const double from = old ? std::min(startTime, old->first) : startTime;
    const double to = old ? std::max(endTime, old->second) : endTime;
    invalidatePreviewCache(from, to);
    refillSpringCacheIfCameraChanged();
    return true;
}

void EditorModel::batchUpdateSegmentTimeRanges(const std::vector<std::tuple<Uuid, double, double>>& items) {
    if (editsBlocked()) return;
    for (const auto& [id, start, end] : items)
        if (!std::isfinite(start) || !std::isfinite(end)) return;
    saveUndoSnapshot();
    double low = std::numeric_limits<double>::max(), high = 0;
    bool moved = false;
    for (const auto& [id, start, end] : items) {
        const auto old = segmentTimeRange(id);
        if (!updateSegmentTimeRangeNoUndo(id, start, end)) continue;
        low = std::min(low, old ? std::min(start, old->first) : start);
        high = std::max(high, old ? std::max(end, old->second) : end);
        moved = true;
    }
    if (!moved) return;
    markUnsaved();
    invalidatePreviewCache(low, high);
    refillSpringCacheIfCameraChanged();
}

// ---- speed ------------------------------------------------------------------------------------------

void EditorModel::setSpeed(double speed) {
    if (editsBlocked()) return;
    if (!std::isfinite(speed)) return;
    if (speed == m_project.timeline.effectiveSpeed()) return;
    saveUndoSnapshot();
    changeProject([&](VorlaneProject& p) { p.timeline.setSpeed(speed == 1.0 ? std::nullopt : std::optional(speed)); });
    markUnsaved();
    m_ports.preview.followPlayback(m_project.timeline);
}

}  // namespace vorlane
