// The indexes a drag prepares at its start against the rules as plain scans, on random timelines whose
// times lie on a coarse grid, so that equal distances (the tie rules) come up all the time.

#include "EditingFixtures.h"
#include "Timeline/Editing/SegmentInteractionController.h"
#include "Timeline/Editing/SegmentSnapIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace vorlane;
using namespace vorlane::testsupport;

namespace {

class RandomTimelines {
public:
    explicit RandomTimelines(unsigned seed) : m_random(seed) {}

    int integer(int low, int high) { return std::uniform_int_distribution(low, high)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    template <class T> const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(integer(0, static_cast<int>(items.size()) - 1))];
    }
    // A time on the 1/8-s grid, now and then a little off it.
    double time(double low, double high) {
        double t = integer(static_cast<int>(low * 8), static_cast<int>(high * 8)) / 8.0;
        if (chance(0.2)) t += integer(-9, 9) * 0.01;
        return t;
    }

    // Segments in start order; overlapping ones only where `overlaps`.
    template <class Make> auto segments(double duration, bool overlaps, Make make) {
        std::vector<decltype(make(Uuid{}, 0.0, 0.0))> out;
        double t = time(0, 2);
        while (t < duration - 0.5 && out.size() < 30) {
            const double length = chance(0.15) ? 0.05 : time(0.125, 3);
            out.push_back(make(Uuid::random(), t, std::min(t + length, duration)));
            t += overlaps && chance(0.4) ? time(0, length) : length + (chance(0.3) ? 0 : time(0, 2.5));
        }
        return out;
    }

    Timeline timeline() {
        const double duration = time(8, 40);
        std::vector<AnySegmentTrack> tracks;
        auto camera = [&] {
            CameraTrack track{Uuid::random(), "Zoom", true, {}};
            track.segments = segments(duration, false, [](Uuid id, double s, double e) {
                return CameraSegment{id, s, e, CameraSegmentKind::manual({2, {0.5, 0.5}}, {1, {0.5, 0.5}})};
            });
            return AnySegmentTrack::camera(track);
        };
        auto cursor = [&] {
            CursorTrackV2 track = CursorTrackV2::makeDefault();
            track.segments = segments(duration, false, [](Uuid id, double s, double e) { return CursorSegment{id, s, e}; });
            return AnySegmentTrack::cursor(track);
        };
        auto keys = [&] {
            KeystrokeTrackV2 track{Uuid::random(), "Keys", true, {}};
            track.segments = segments(duration, true, [](Uuid id, double s, double e) {
                return KeystrokeSegment{id, s, e, "⌘S", {0.5, 0.1}, 0.1, 0.1};
            });
            return AnySegmentTrack::keystroke(track);
        };
        auto audio = [&](AudioSource source) {
            return AnySegmentTrack::audio(AudioTrack::make(
                Uuid::random(), "Audio", true, source,
                segments(duration, false, [](Uuid id, double s, double e) { return AudioSegment{id, s, e, 1.0f, false}; })));
        };
        auto region = [&](TrackType kind) {
            RegionTrack track = RegionTrack::make(Uuid::random(), kind);
            track.segments = segments(duration, false, [](Uuid id, double s, double e) {
                return RegionSegment{id, s, e, {}, RegionStyle::blur, 0.5};
            });
            return kind == TrackType::mask ? AnySegmentTrack::mask(track) : AnySegmentTrack::highlight(track);
        };
        auto cuts = [&] {
            CutTrack track{Uuid::random(), "Cuts", true, {}};
            track.segments = segments(duration, false, [](Uuid id, double s, double e) {
                return CutSegment{id, s, e, CutReason::pause};
            });
            return AnySegmentTrack::cuts(track);
        };
        auto captions = [&] {
            CaptionTrack track{Uuid::random(), "Captions", true, CaptionLanguage::english, {}};
            track.segments = segments(duration, false, [](Uuid id, double s, double e) {
                return CaptionSegment{id, s, e, "dekho", "look"};
            });
            return AnySegmentTrack::captions(track);
        };
        if (chance(0.9)) tracks.push_back(camera());
        if (chance(0.8)) tracks.push_back(cursor());
        if (chance(0.7)) tracks.push_back(keys());
        if (chance(0.8)) tracks.push_back(audio(AudioSource::microphone));
        if (chance(0.5)) tracks.push_back(audio(AudioSource::system));
        if (chance(0.5)) tracks.push_back(region(TrackType::mask));
        if (chance(0.5)) tracks.push_back(region(TrackType::highlight));
        if (chance(0.6)) tracks.push_back(cuts());
        if (chance(0.5)) tracks.push_back(captions());
        if (chance(0.2)) tracks.push_back(camera());   // a second track of a type
        std::shuffle(tracks.begin(), tracks.end(), m_random);
        return Timeline(std::move(tracks), duration);
    }

    SelectedSegmentIds selection(const Timeline& timeline) {
        SelectedSegmentIds selected;
        const double share = std::array{0.0, 0.2, 0.6}[static_cast<std::size_t>(integer(0, 2))];
        for (const AnySegmentTrack& track : timeline.tracks())
            for (const SegmentRange& range : segmentRanges(track))
                if (chance(share)) selected.insert(range.id);
        return selected;
    }

    double zoom() { return std::array{8.0, 16.0, 50.0, 64.0, 100.0, 2000.0}[static_cast<std::size_t>(integer(0, 5))]; }

private:
    std::mt19937 m_random;
};

// ---- the drag as the rules state it, step by step -------------------------------------------------

struct Preview {
    double start = 0;
    double end = 0;
    std::vector<SegmentTimeRangeChange> companions;
};

Preview plainSingleMove(std::span<const SegmentRange> ranges, const SegmentRange& s, double translation,
                        const SegmentDragContext& c) {
    const double length = s.end - s.start;
    const double proposed = s.start + translation / c.pixelsPerSecond;
    const auto [lower, upper] = neighbourGap(ranges, s.id, proposed, length, c.duration);
    const double clamped = std::max(0.0, std::min(c.duration - length, std::max(lower, std::min(proposed, upper - length))));
    double start = clamped;
    const auto targets = snapTargets(ranges, s.id, c.currentTime);
    if (const auto offset = snapOffset(clamped, clamped + length, targets, snapThresholdSeconds(c.pixelsPerSecond)))
        start = std::max(lower, std::min(clamped + *offset, std::max(lower, upper - length)));
    return {start, start + length, {}};
}

Preview plainGroupMove(std::span<const SegmentRange> ranges, const SegmentRange& s, TrackType type,
                       const std::vector<CompanionSegment>& companions, double translation, const SegmentDragContext& c) {
    std::unordered_set<Uuid> selectedIDs{s.id};
    for (const CompanionSegment& m : companions) selectedIDs.insert(m.id);
    DeltaRange bounds = allowableDeltaRange(*c.timeline, c.duration, s.start, s.end, type, selectedIDs);
    for (const CompanionSegment& m : companions) {
        const DeltaRange own = allowableDeltaRange(*c.timeline, c.duration, m.initialStart, m.initialEnd, m.trackType, selectedIDs);
        bounds.min = std::max(bounds.min, own.min);
        bounds.max = std::min(bounds.max, own.max);
    }
    const double length = s.end - s.start;
    const double shift = std::max(bounds.min, std::min(translation / c.pixelsPerSecond, bounds.max));
    const double proposed = s.start + shift;
    double start = proposed;
    const auto targets = snapTargets(ranges, s.id, c.currentTime);
    if (const auto offset = snapOffset(proposed, s.end + shift, targets, snapThresholdSeconds(c.pixelsPerSecond))) {
        const double lowest = s.start + bounds.min;
        const double highestEnd = s.end + bounds.max;
        start = std::max(lowest, std::min(proposed + *offset, std::max(lowest, highestEnd - length)));
    }
    Preview preview{start, start + length, {}};
    const double applied = start - s.start;
    for (const CompanionSegment& m : companions)
        preview.companions.push_back({m.id, m.initialStart + applied, m.initialEnd + applied});
    return preview;
}

Preview plainResize(std::span<const SegmentRange> ranges, const SegmentRange& s, SegmentInteractionMode mode,
                    double translation, const SegmentDragContext& c) {
    const SegmentEditBounds bounds = editBounds(ranges, s.id, s.start, s.end, c.duration);
    const auto targets = snapTargets(ranges, s.id, c.currentTime);
    const double threshold = snapThresholdSeconds(c.pixelsPerSecond);
    const double delta = translation / c.pixelsPerSecond;
    if (mode == SegmentInteractionMode::resizeStart) {
        const double proposed = std::max(bounds.minStart, std::min(s.start + delta, s.end - 0.05));
        const double snapped = snapEdge(proposed, targets, threshold).value_or(proposed);
        return {std::max(bounds.minStart, std::min(snapped, s.end - 0.05)), s.end, {}};
    }
    const double proposed = std::min(bounds.maxEnd, std::max(s.start + 0.05, s.end + delta));
    const double snapped = snapEdge(proposed, targets, threshold).value_or(proposed);
    return {s.start, std::min(bounds.maxEnd, std::max(s.start + 0.05, snapped)), {}};
}

}  // namespace

TEST(SnapIndexProperty, TheIndexesAnswerAsThePlainScansTiesIncluded) {
    RandomTimelines random(11);
    int snapped = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const Timeline timeline = random.timeline();
        for (const AnySegmentTrack& track : timeline.tracks()) {
            const std::vector<SegmentRange> ranges = segmentRanges(track);
            const Uuid excluded = ranges.empty() || random.chance(0.1) ? Uuid::random() : random.pick(ranges).id;
            const SnapTargetIndex snaps(ranges, excluded);
            const NeighbourGapIndex gaps(ranges, excluded);
            const RangeBoundsIndex bounds(ranges, {excluded});
            for (int question = 0; question < 40; ++question) {
                const double playhead = random.time(0, timeline.duration());
                const double threshold = random.chance(0.5) ? 0.125 : random.integer(1, 40) / 80.0;
                const double start = random.time(-1, timeline.duration() + 1);
                const double end = start + random.time(0.05, 4);
                const auto targets = snapTargets(ranges, excluded, playhead);
                const auto plainEdge = snapEdge(start, targets, threshold);
                const auto plainOffset = snapOffset(start, end, targets, threshold);
                ASSERT_EQ(snaps.snapEdge(start, playhead, threshold), plainEdge) << start;
                ASSERT_EQ(snaps.snapOffset(start, end, playhead, threshold), plainOffset) << start << "…" << end;
                snapped += plainOffset.has_value();
                ASSERT_EQ(gaps.gap(start, end - start, timeline.duration()),
                          neighbourGap(ranges, excluded, start, end - start, timeline.duration()));
                ASSERT_EQ(bounds.editBounds(start, end, timeline.duration()),
                          editBounds(ranges, excluded, start, end, timeline.duration()));
            }
        }
    }
    EXPECT_GT(snapped, 1000);   // the questions do reach the targets
}

TEST(SnapIndexProperty, DragsPreviewWhatThePlainRulesGive) {
    RandomTimelines random(23);
    int groups = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const Timeline timeline = random.timeline();
        const SelectedSegmentIds selection = random.selection(timeline);
        // A segment of any track, cuts and captions included.
        std::vector<std::pair<std::size_t, std::size_t>> segments;
        for (std::size_t t = 0; t < timeline.trackCount(); ++t)
            for (std::size_t i = 0; i < timeline.track(t).segmentCount(); ++i) segments.emplace_back(t, i);
        if (segments.empty()) continue;
        const auto [trackIndex, segmentIndex] = random.pick(segments);
        const AnySegmentTrack& track = timeline.track(trackIndex);
        const std::vector<SegmentRange> ranges = segmentRanges(track);
        const SegmentRange s = ranges[segmentIndex];
        const TrackType type = segmentTrackType(track);

        const SegmentDragContext context{timeline.duration(), random.zoom(), random.time(0, timeline.duration()),
                                         &timeline, &selection};
        const int mode = random.integer(0, 2);
        SegmentInteractionController drags;
        std::vector<CompanionSegment> companions;
        if (mode == 0 && selection.count >= 2 && selection.contains(s.id))
            companions = collectCompanions(timeline, selection, s.id);
        groups += !companions.empty();

        for (int change = 0; change < 12; ++change) {
            // Whole grid steps in seconds, and now and then any distance.
            double translation = random.integer(-80, 80) / 8.0 * context.pixelsPerSecond;
            if (random.chance(0.2)) translation += random.integer(-500, 500) * 0.37;
            Preview expected;
            if (mode == 0) {
                drags.moveChanged(s.id, type, s.start, s.end, ranges, translation, context);
                expected = companions.empty() ? plainSingleMove(ranges, s, translation, context)
                                              : plainGroupMove(ranges, s, type, companions, translation, context);
            } else {
                const auto which = mode == 1 ? SegmentInteractionMode::resizeStart : SegmentInteractionMode::resizeEnd;
                drags.resizeChanged(s.id, type, s.start, s.end, which, ranges, translation, context);
                expected = plainResize(ranges, s, which, translation, context);
            }
            ASSERT_TRUE(drags.activeInteraction());
            const SegmentInteraction& active = *drags.activeInteraction();
            ASSERT_EQ(active.previewStart, expected.start) << "translation " << translation;
            ASSERT_EQ(active.previewEnd, expected.end) << "translation " << translation;
            ASSERT_EQ(active.companions.size(), expected.companions.size());
            for (std::size_t i = 0; i < expected.companions.size(); ++i) {
                ASSERT_EQ(active.companions[i].id, expected.companions[i].id);
                ASSERT_EQ(active.companions[i].previewStart, expected.companions[i].start);
                ASSERT_EQ(active.companions[i].previewEnd, expected.companions[i].end);
            }
        }
    }
    EXPECT_GT(groups, 40);
}
