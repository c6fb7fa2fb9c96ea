#include "TimelineFixtures.h"

#include "Core/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

using namespace vorlane;
using namespace vorlane::testsupport;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

namespace {

struct Slice {
    double start, end;
    bool off;
    bool operator==(const Slice&) const = default;
};
void PrintTo(const Slice& p, std::ostream* os) { *os << p.start << "…" << p.end << (p.off ? " off" : ""); }

std::vector<Slice> slicesOf(const AudioTrack& track) {
    std::vector<Slice> out;
    for (const auto& s : track.segments) out.push_back({s.startTime, s.endTime, s.isMuted});
    return out;
}

std::vector<Slice> slicesOf(const CursorTrackV2& track) {
    std::vector<Slice> out;
    for (const auto& s : track.segments) out.push_back({s.startTime, s.endTime, !s.visible});
    return out;
}

Timeline withMicrophone(std::vector<AudioSegment> segments) {
    return Timeline({AnySegmentTrack::audio(AudioTrack::make(testId(100), "Mic", true, AudioSource::microphone,
                                                             std::move(segments)))},
                    10);
}

}  // namespace

TEST(RecordingSpans, SplitMutesExactlyTheSlicesASpanCovers) {
    const struct {
        const char* name;
        std::vector<AudioSegment> segments;
        std::vector<RecordingSpan> spans;
        std::vector<Slice> expected;
    } cases[] = {
        {"one span inside", {audio(0, 10)}, {{2, 4}}, {{0, 2, false}, {2, 4, true}, {4, 10, false}}},
        {"span across a joint", {audio(0, 3), audio(3, 10)}, {{2, 4}},
         {{0, 2, false}, {2, 3, true}, {3, 4, true}, {4, 10, false}}},
        {"span covering a segment", {audio(5, 6)}, {{4, 8}}, {{5, 6, true}}},
        {"span touching an edge", {audio(0, 2)}, {{2, 3}}, {{0, 2, false}}},
        {"overlapping spans", {audio(0, 10)}, {{1, 3}, {2, 5}},
         {{0, 1, false}, {1, 2, true}, {2, 3, true}, {3, 5, true}, {5, 10, false}}},
        {"span in a gap", {audio(0, 2), audio(5, 6)}, {{3, 4}}, {{0, 2, false}, {5, 6, false}}},
        {"already muted stays muted", {audio(0, 10, true)}, {{2, 4}}, {{0, 2, true}, {2, 4, true}, {4, 10, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Timeline timeline = withMicrophone(c.segments);
        timeline.applyRecordingSpans({{RecordingToggle::microphone, c.spans}});
        EXPECT_EQ(slicesOf(*timeline.micAudioTrack()), c.expected);
        EXPECT_EQ(timeline.trackCount(), 1u);
    }
}

TEST(RecordingSpans, TheFirstSliceKeepsTheIdAndLaterSlicesGetFreshOnes) {
    Timeline timeline = withMicrophone({audio(0, 10, false, 1)});
    timeline.applyRecordingSpans({{RecordingToggle::microphone, {{2, 4}}}});
    const auto& segments = timeline.micAudioTrack()->segments;
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].id, testId(1));
    const std::set<Uuid> ids{segments[0].id, segments[1].id, segments[2].id};
    EXPECT_EQ(ids.size(), 3u);
    // The track itself is untouched apart from its segments.
    EXPECT_EQ(timeline.micAudioTrack()->id, testId(100));
    EXPECT_EQ(timeline.micAudioTrack()->name, "Mic");
}

TEST(RecordingSpans, EmptySpansChangeNothingAndCreateNoTrack) {
    const Timeline original = withMicrophone({audio(0, 10)});
    for (const RecordingSpansByToggle& spans :
         {RecordingSpansByToggle{}, RecordingSpansByToggle{{RecordingToggle::microphone, {}}},
          RecordingSpansByToggle{{RecordingToggle::cursor, {}}, {RecordingToggle::systemAudio, {}}}}) {
        Timeline timeline = original;
        timeline.applyRecordingSpans(spans);
        EXPECT_EQ(timeline, original);
    }
}

TEST(RecordingSpans, MissingTracksAreCreatedAtFullLengthAndSplit) {
    Timeline timeline({AnySegmentTrack::cuts(CutTrack::make())}, 10);
    timeline.applyRecordingSpans({{RecordingToggle::microphone, {{1, 2}}},
                                  {RecordingToggle::systemAudio, {{3, 4}}},
                                  {RecordingToggle::cursor, {{5, 6}}}});
    ASSERT_EQ(timeline.trackCount(), 4u);
    EXPECT_EQ(timeline.micAudioTrack()->name, "Mic Audio");
    EXPECT_EQ(slicesOf(*timeline.micAudioTrack()), (std::vector<Slice>{{0, 1, false}, {1, 2, true}, {2, 10, false}}));
    EXPECT_EQ(timeline.systemAudioTrack()->name, "System Audio");
    EXPECT_EQ(slicesOf(*timeline.systemAudioTrack()), (std::vector<Slice>{{0, 3, false}, {3, 4, true}, {4, 10, false}}));

    const CursorTrackV2& cursorTrack = *timeline.cursorTrackV2();
    EXPECT_EQ(cursorTrack.name, "Cursor");
    EXPECT_TRUE(cursorTrack.useSmoothCursor);
    EXPECT_EQ(cursorTrack.springConfig, SpringCursorConfig{});
    EXPECT_EQ(cursorTrack.scale, 2.5);
    EXPECT_EQ(slicesOf(cursorTrack), (std::vector<Slice>{{0, 5, false}, {5, 6, true}, {6, 10, false}}));
    EXPECT_EQ(cursorTrack.segments[0].style, CursorStyle::arrow);
    EXPECT_EQ(cursorTrack.segments[0].scale, 2.5);
    EXPECT_EQ(cursorTrack.segments[0].clickFeedback, ClickFeedbackConfig{});
}

TEST(RecordingSpans, ZeroLengthCursorSegmentDisappears) {
    CursorTrackV2 track = CursorTrackV2::makeDefault();
    track.segments = {cursor(0, 5, true, 1), cursor(5, 5, true, 2), cursor(5, 10, true, 3)};
    Timeline timeline({AnySegmentTrack::cursor(track)}, 10);
    timeline.applyRecordingSpans({{RecordingToggle::cursor, {{7, 8}}}});
    EXPECT_EQ(slicesOf(*timeline.cursorTrackV2()),
              (std::vector<Slice>{{0, 5, false}, {5, 7, false}, {7, 8, true}, {8, 10, false}}));
}

TEST(RecordingSpans, ReplacingTheCursorTrackCarriesItsHiddenPartsOver) {
    CursorTrackV2 old = CursorTrackV2::makeDefault();
    old.segments = {cursor(0, 3, true), cursor(3, 5, false), cursor(5, 10, true)};
    Timeline timeline({AnySegmentTrack::cursor(old)}, 10);

    CursorTrackV2 generated = CursorTrackV2::makeDefault();
    generated.segments = {cursor(0, 10, true, 1)};
    timeline.replaceCursorTrack(generated);
    EXPECT_EQ(timeline.cursorTrackV2()->id, generated.id);
    EXPECT_EQ(slicesOf(*timeline.cursorTrackV2()), (std::vector<Slice>{{0, 3, false}, {3, 5, true}, {5, 10, false}}));

    // Nothing hidden: the new track is installed unchanged.
    Timeline visible({AnySegmentTrack::cursor(generated)}, 10);
    CursorTrackV2 next = CursorTrackV2::makeDefault();
    next.segments = {cursor(1, 2, true, 5)};
    visible.replaceCursorTrack(next);
    EXPECT_EQ(*visible.cursorTrackV2(), next);
}

TEST(RecordingSpans, MutedMicrophoneRanges) {
    Timeline timeline = withMicrophone({audio(0, 1, true), audio(1, 1, true), audio(1, 3, false), audio(3, 4, true)});
    timeline.appendTrack(AnySegmentTrack::audio(
        AudioTrack::make(testId(101), "System", true, AudioSource::system, {audio(5, 6, true)})));
    EXPECT_EQ(timeline.mutedMicrophoneRanges(), (std::vector<TimeRange>{{0, 1}, {3, 4}}));
    EXPECT_THAT(Timeline({}, 10).mutedMicrophoneRanges(), IsEmpty());
}

TEST(RecordingSpans, SpanLogKeepsOnlySpansOfATenthOfASecondOrMore) {
    SpanLog log;
    log.switchOff(1.00);
    EXPECT_TRUE(log.isOff());
    log.switchOn(1.05);
    EXPECT_FALSE(log.isOff());
    EXPECT_THAT(log.spans, IsEmpty());

    log.switchOff(1.0);
    log.switchOff(1.05);   // already off: the first start is kept
    log.switchOn(1.1);
    log.switchOn(3.0);     // already on: nothing
    EXPECT_EQ(log.spans, (std::vector<RecordingSpan>{{1.0, 1.1}}));

    log.switchOff(11);
    log.close(12);
    EXPECT_EQ(log.spans.back(), (RecordingSpan{11, 12}));
    EXPECT_FALSE(log.isOff());
}

TEST(RecordingSpans, JsonFormRequiresBothEnds) {
    EXPECT_EQ(toJson(RecordingSpan{1.5, 2}), Json::parse(R"({"start":1.5,"end":2.0})"));
    EXPECT_EQ(readFromText(R"({"start":1.5,"end":2})", readRecordingSpan), (RecordingSpan{1.5, 2}));
    EXPECT_THAT([] { readFromText(R"({"start":1.5})", readRecordingSpan); },
                ThrowsMessage<JsonError>(HasSubstr("end: missing")));
}
