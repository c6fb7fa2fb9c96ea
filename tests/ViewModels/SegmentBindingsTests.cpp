#include "ViewModels/Inspector/SegmentBindings.h"
#include "ViewModels/InspectorFixtures.h"

#include "Core/L10n.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

using namespace testsupport::inspector;
using testsupport::HeldTimeline;

TEST(SegmentBindings, SearchOnlyTheFirstTrackOfAKindExceptForAudio) {
    HeldTimeline held;
    EXPECT_TRUE(cursorSegmentBinding(held.source(), cursorFirst));
    EXPECT_FALSE(cursorSegmentBinding(held.source(), cursorInSecondTrack)) << "second cursor track";
    EXPECT_FALSE(cursorSegmentBinding(held.source(), zoomA)) << "an id of another kind";
    EXPECT_TRUE(cameraSegmentBinding(held.source(), zoomPath));
    EXPECT_TRUE(keystrokeSegmentBinding(held.source(), keystrokeNext));
    ASSERT_TRUE(audioSegmentBinding(held.source(), systemAudio)) << "found in the second audio track";
    EXPECT_EQ(audioSegmentBinding(held.source(), systemAudio)->get().volume, 1.0f);
    EXPECT_TRUE(regionSegmentBinding(held.source(), highlight, TrackType::highlight));
    EXPECT_FALSE(regionSegmentBinding(held.source(), highlight, TrackType::mask));
    EXPECT_TRUE(regionSegmentBinding(held.source(), mask, TrackType::cuts)) << "any other kind means the masks";

    HeldTimeline empty;
    empty.timeline = Timeline({}, 10);
    EXPECT_FALSE(cameraSegmentBinding(empty.source(), zoomA));
    EXPECT_FALSE(regionSegmentBinding(empty.source(), mask, TrackType::mask));
}

TEST(SegmentBindings, AnAcceptedWriteStoresTheTimelineThenCallsBack) {
    HeldTimeline held;
    auto binding = *audioSegmentBinding(held.source(), systemAudio);
    AudioSegment changed = binding.get();
    changed.isMuted = true;
    binding.set(changed);
    EXPECT_EQ(held.writes, 1);
    EXPECT_EQ(held.changes, 1);
    EXPECT_TRUE(binding.get().isMuted);
    EXPECT_TRUE(held.timeline.track(5).audio()->segments.front().isMuted) << "written into the system-audio track";
}

TEST(SegmentBindings, AnEditThatReordersTheTrackIsStillFoundById) {
    HeldTimeline held;
    auto binding = *keystrokeSegmentBinding(held.source(), keystrokeFirst);
    KeystrokeSegment moved = binding.get();
    moved.startTime = 5;
    moved.endTime = 6;
    binding.set(moved);
    EXPECT_EQ(held.timeline.keystrokeTrackV2()->segments.back().id, keystrokeFirst);
    EXPECT_EQ(binding.get().startTime, 5);
}

TEST(SegmentBindings, RefusedWritesLeaveNoTrace) {
    HeldTimeline held;
    const Timeline before = held.timeline;

    // A cursor start inside its neighbour is an overlap the cursor track refuses.
    auto cursor = *cursorSegmentBinding(held.source(), cursorNext);
    CursorSegment overlapping = cursor.get();
    overlapping.startTime = 3;
    cursor.set(overlapping);

    // A highlight whose end comes before its start is refused by region tracks.
    auto region = *regionSegmentBinding(held.source(), highlight, TrackType::highlight);
    RegionSegment backwards = region.get();
    backwards.endTime = 4;
    region.set(backwards);

    EXPECT_EQ(held.timeline, before);
    EXPECT_EQ(held.writes, 0);
    EXPECT_EQ(held.changes, 0);

    // Keystroke overlays may overlap.
    auto keystroke = *keystrokeSegmentBinding(held.source(), keystrokeNext);
    KeystrokeSegment overlappingKeys = keystroke.get();
    overlappingKeys.startTime = 1.5;
    keystroke.set(overlappingKeys);
    EXPECT_EQ(held.changes, 1);
}

TEST(SegmentBindings, AGoneSegmentReadsAsAPlaceholderWhoseWritesAreDropped) {
    HeldTimeline held;
    auto cursor = *cursorSegmentBinding(held.source(), cursorFirst);
    auto highlightBinding = *regionSegmentBinding(held.source(), highlight, TrackType::highlight);
    const RegionSegment highlightAsFound = highlightBinding.get();

    Timeline removed = held.timeline;
    removed.editTrack(1, [](AnySegmentTrack& track) { track.cursor()->removeSegment(cursorFirst); });
    removed.editTrack(7, [](AnySegmentTrack& track) { track.region()->removeSegment(highlight); });
    held.timeline = removed;

    const CursorSegment placeholder = cursor.get();
    EXPECT_NE(placeholder.id, cursorFirst);
    EXPECT_NE(cursor.get().id, placeholder.id) << "a new id at every read";
    EXPECT_EQ(placeholder.style, CursorStyle::arrow);
    EXPECT_TRUE(placeholder.visible);
    EXPECT_EQ(placeholder.scale, 2.5);
    EXPECT_EQ(placeholder.startTime, 0);
    EXPECT_EQ(placeholder.endTime, 1.0);
    EXPECT_EQ(placeholder.clickFeedback, ClickFeedbackConfig{});

    EXPECT_EQ(highlightBinding.get(), highlightAsFound) << "masks and highlights fall back to the copy";

    CursorSegment edited = placeholder;
    edited.visible = false;
    cursor.set(edited);
    RegionSegment editedRegion = highlightBinding.get();
    editedRegion.strength = 0.1;
    highlightBinding.set(editedRegion);
    EXPECT_EQ(held.timeline, removed);
    EXPECT_EQ(held.changes, 0);
}

TEST(SegmentBindings, AWriteIsDroppedWhenTheRememberedTrackHasGone) {
    HeldTimeline held;
    auto zoom = *cameraSegmentBinding(held.source(), zoomA);
    const CameraSegment segment = zoom.get();
    held.timeline.removeTrack(0);
    zoom.set(segment);
    EXPECT_EQ(held.writes, 0);
    EXPECT_NE(zoom.get().id, zoomA) << "the track at its place is no camera track";
}

TEST(SegmentBindings, TrackNamesAreLocalizedExceptCaptions) {
    auto catalog = std::make_shared<LanguageCatalog>();
    catalog->language = AppLanguage::german;
    catalog->strings = {{"inspector.track.cursor", "Zeiger"}};
    L10n::install(catalog);
    EXPECT_EQ(trackName(TrackType::cursor), "Zeiger");
    EXPECT_EQ(trackName(TrackType::captions), "Caption");
    EXPECT_EQ(trackName(TrackType::cuts), "Cut");
    L10n::install(nullptr);
    EXPECT_EQ(trackName(TrackType::cursor), "Cursor");
}

}  // namespace
}  // namespace vorlane
