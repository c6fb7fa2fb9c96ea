#include "TimelineFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::testsupport;
using ::testing::IsEmpty;

namespace {

CaptionTrack captions(uint8_t id) {
    return CaptionTrack{testId(id), "Captions", true, CaptionLanguage::hinglish, {}};
}

std::vector<TrackType> typesOf(const Timeline& timeline) {
    std::vector<TrackType> types;
    for (const auto& track : timeline.tracks()) types.push_back(track.type());
    return types;
}

}  // namespace

TEST(TimelineTracks, EmptyTimelineHasNothingAndNeedsAutoZoom) {
    Timeline timeline({}, 10);
    EXPECT_EQ(timeline.cameraTrack(), nullptr);
    EXPECT_EQ(timeline.cursorTrackV2(), nullptr);
    EXPECT_EQ(timeline.keystrokeTrackV2(), nullptr);
    EXPECT_EQ(timeline.audioTrack(), nullptr);
    EXPECT_EQ(timeline.micAudioTrack(), nullptr);
    EXPECT_EQ(timeline.systemAudioTrack(), nullptr);
    EXPECT_EQ(timeline.maskTrack(), nullptr);
    EXPECT_EQ(timeline.highlightTrack(), nullptr);
    EXPECT_EQ(timeline.cuts(), nullptr);
    EXPECT_EQ(timeline.captionTrack(), nullptr);
    EXPECT_THAT(timeline.allCutRanges(), IsEmpty());
    EXPECT_EQ(timeline.keptRanges(), (std::vector<TimeRange>{{0, 10}}));
    EXPECT_EQ(timeline.totalSegmentCount(), 0u);
    EXPECT_TRUE(timeline.needsAutoZoom());
    EXPECT_EQ(timeline.effectiveZoomMode(), ZoomMode::off);
    timeline.setZoomMode(ZoomMode::pressAndHold);
    EXPECT_EQ(timeline.effectiveZoomMode(), ZoomMode::pressAndHold);
}

TEST(TimelineTracks, AccessorsFindTheFirstTrackOfTheirKind) {
    const AudioTrack system = AudioTrack::make(testId(1), "System", true, AudioSource::system, {});
    const AudioTrack mic = AudioTrack::make(testId(2), "Mic", true, AudioSource::microphone, {});
    const AudioTrack secondMic = AudioTrack::make(testId(3), "Mic 2", true, AudioSource::microphone, {});
    const Timeline timeline({AnySegmentTrack::audio(system), AnySegmentTrack::audio(mic),
                             AnySegmentTrack::audio(secondMic),
                             AnySegmentTrack::highlight(RegionTrack::make(testId(4), TrackType::highlight)),
                             AnySegmentTrack::mask(RegionTrack::make(testId(5), TrackType::highlight))},
                            10);
    EXPECT_EQ(timeline.audioTrack()->id, testId(1));
    EXPECT_EQ(timeline.micAudioTrack()->id, testId(2));
    EXPECT_EQ(timeline.systemAudioTrack()->id, testId(1));
    // The case decides, not the region track's own kind field.
    EXPECT_EQ(timeline.maskTrack()->id, testId(5));
    EXPECT_EQ(timeline.highlightTrack()->id, testId(4));
}

TEST(TimelineTracks, SettersReplaceInPlaceOrAppendAndIgnoreNothing) {
    Timeline timeline({AnySegmentTrack::captions(captions(1)), AnySegmentTrack::cuts(CutTrack::make()),
                       AnySegmentTrack::captions(captions(2))},
                      10);
    const Timeline before = timeline;
    timeline.setCursorTrackV2(std::nullopt);
    timeline.setMicAudioTrack(std::nullopt);
    timeline.setSystemAudioTrack(std::nullopt);
    timeline.setRegionTrack(std::nullopt, TrackType::mask);
    EXPECT_EQ(timeline, before);

    // Replacing reaches only the first caption track, in its position.
    timeline.setCaptionTrack(captions(3));
    EXPECT_EQ(timeline.track(0).id(), testId(3));
    EXPECT_EQ(timeline.track(2).id(), testId(2));
    // Nothing given removes only the first; the others close the gap in order.
    timeline.setCaptionTrack(std::nullopt);
    EXPECT_EQ(typesOf(timeline), (std::vector{TrackType::cuts, TrackType::captions}));
    EXPECT_EQ(timeline.captionTrack()->id, testId(2));

    timeline.setMicAudioTrack(AudioTrack::fullLength(AudioSource::microphone, 10));
    timeline.setCursorTrackV2(CursorTrackV2::makeDefault());
    EXPECT_EQ(typesOf(timeline), (std::vector{TrackType::cuts, TrackType::captions, TrackType::audio,
                                              TrackType::cursor}));
    EXPECT_EQ(timeline.micAudioTrack()->name, "Mic Audio");
    EXPECT_EQ(timeline.cursorTrackV2()->name, "Cursor");
}

TEST(TimelineTracks, RegionTrackIsStoredByItsOwnKindInTheSlotOfTheRequestedKind) {
    Timeline timeline({AnySegmentTrack::mask(RegionTrack::make(testId(1), TrackType::mask))}, 10);
    // A highlight-kind track set as the mask takes the mask's place as a highlight track.
    timeline.setRegionTrack(RegionTrack::make(testId(2), TrackType::highlight), TrackType::mask);
    EXPECT_EQ(typesOf(timeline), (std::vector{TrackType::highlight}));
    EXPECT_EQ(timeline.highlightTrack()->name, "Highlights");
    timeline.setRegionTrack(RegionTrack::make(testId(3), TrackType::mask), TrackType::mask);
    EXPECT_EQ(typesOf(timeline), (std::vector{TrackType::highlight, TrackType::mask}));
    EXPECT_EQ(timeline.maskTrack()->name, "Masks");
}

TEST(TimelineTracks, ZoomQueriesLookAtCameraAndKeystrokeSegments) {
    CameraTrack camera{testId(1), "Camera", true, {}};
    KeystrokeTrackV2 keystrokes{testId(2), "Keys", true, {}};

    Timeline emptyCamera({AnySegmentTrack::camera(camera), AnySegmentTrack::keystroke(keystrokes)}, 10);
    EXPECT_TRUE(emptyCamera.needsAutoZoom());
    emptyCamera.setZoomMode(ZoomMode::automatic);
    EXPECT_EQ(emptyCamera.effectiveZoomMode(), ZoomMode::automatic);

    keystrokes.segments.push_back(KeystrokeSegment{testId(3), 1, 2, "⌘C"});
    EXPECT_FALSE(Timeline({AnySegmentTrack::camera(camera), AnySegmentTrack::keystroke(keystrokes)}, 10)
                     .needsAutoZoom());

    camera.segments.push_back(manualCamera(1, 2, 4));
    const Timeline withSegment({AnySegmentTrack::camera(camera)}, 10);
    EXPECT_FALSE(withSegment.needsAutoZoom());
    EXPECT_EQ(withSegment.effectiveZoomMode(), ZoomMode::automatic);
    EXPECT_EQ(withSegment.totalSegmentCount(), 1u);
}

TEST(TimelineTracks, ZoomModeForNewRecordingsAcceptsOnlyExactRawValues) {
    EXPECT_EQ(zoomModeForNewRecordings(std::nullopt), ZoomMode::off);
    EXPECT_EQ(zoomModeForNewRecordings(""), ZoomMode::off);
    EXPECT_EQ(zoomModeForNewRecordings("Automatic"), ZoomMode::off);
    EXPECT_EQ(zoomModeForNewRecordings("pressAndHold"), ZoomMode::pressAndHold);
    EXPECT_EQ(zoomModeForNewRecordings("automatic"), ZoomMode::automatic);
    EXPECT_STREQ(kZoomModeForNewRecordingsKey, "zoomModeForNewRecordings");
}

// Undo snapshots share tracks: a change through one copy must never show in another.
TEST(TimelineCopies, ShareTracksUntilOneCopyChanges) {
    const Timeline original({AnySegmentTrack::cuts(CutTrack{testId(1), "Cuts", true, {cut(1, 2, CutReason::manual, 9)}}),
                             AnySegmentTrack::captions(captions(2))},
                            10);
    Timeline snapshot = original;
    EXPECT_EQ(&snapshot.track(0), &original.track(0));
    EXPECT_EQ(snapshot, original);

    snapshot.editTrack(0, [](AnySegmentTrack& track) { track.cuts()->remove(testId(9)); });
    EXPECT_EQ(original.cuts()->segments.size(), 1u);
    EXPECT_EQ(original.allCutRanges(), (std::vector<TimeRange>{{1, 2}}));
    EXPECT_THAT(snapshot.allCutRanges(), IsEmpty());
    EXPECT_NE(snapshot, original);
    // The untouched track is still shared.
    EXPECT_EQ(&snapshot.track(1), &original.track(1));

    // Equal values in separate storage compare equal.
    Timeline rebuilt({AnySegmentTrack::cuts(*original.cuts()), AnySegmentTrack::captions(captions(2))}, 10);
    EXPECT_EQ(rebuilt, original);
    rebuilt.setSpeed(1);
    EXPECT_NE(rebuilt, original);   // an absent and a present optional differ
}
