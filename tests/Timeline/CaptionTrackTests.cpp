#include "TimelineFixtures.h"

#include "Core/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorlane;
using namespace vorlane::testsupport;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

CaptionSegment line(uint8_t id, double start, double end, std::string text = "line") {
    return CaptionSegment{testId(id), start, end, text + " (hi)", text};
}

CaptionTrack trackOf(std::vector<CaptionSegment> segments) {
    return CaptionTrack{testId(100), "Captions", true, CaptionLanguage::hinglish, std::move(segments)};
}

// Start and end of every line, in order.
std::vector<std::pair<double, double>> times(const std::vector<CaptionSegment>& segments) {
    std::vector<std::pair<double, double>> out;
    for (const auto& s : segments) out.emplace_back(s.startTime, s.endTime);
    return out;
}

using Times = std::vector<std::pair<double, double>>;

}  // namespace

TEST(CaptionTrack, OrderingCutsTheEarlierOfTwoOverlappingLinesBack) {
    const struct {
        const char* name;
        std::vector<CaptionSegment> input;
        Times expected;
        std::vector<uint8_t> ids;
    } cases[] = {
        {"nested lines", {line(1, 0, 5), line(2, 1, 2), line(3, 3, 4)}, {{0, 1}, {1, 2}, {3, 4}}, {1, 2, 3}},
        {"any input order", {line(3, 3, 4), line(1, 0, 5), line(2, 1, 2)}, {{0, 1}, {1, 2}, {3, 4}}, {1, 2, 3}},
        {"equal starts, longer first", {line(1, 1, 3), line(2, 1, 2)}, {{1, 1}, {1, 2}}, {1, 2}},
        {"equal starts, shorter first", {line(2, 1, 2), line(1, 1, 3)}, {{1, 1}, {1, 3}}, {2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CaptionTrack track = CaptionTrack::make(testId(100), "Captions", true, CaptionLanguage::english, c.input);
        EXPECT_EQ(times(track.segments), c.expected);
        std::vector<uint8_t> ids;
        for (const auto& s : track.segments) ids.push_back(s.id.bytes[15]);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(CaptionTrack, UpdateReordersTheWholeList) {
    const auto a = line(1, 1, 3), b = line(2, 4, 6);
    CaptionTrack moved = trackOf({a, b});
    EXPECT_TRUE(moved.update(line(2, 2, 6)));
    EXPECT_EQ(times(moved.segments), (Times{{1, 2}, {2, 6}}));

    CaptionTrack grown = trackOf({a, b});
    EXPECT_TRUE(grown.update(line(1, 1, 5)));
    EXPECT_EQ(times(grown.segments), (Times{{1, 4}, {4, 6}}));

    CaptionTrack retexted = trackOf({a, b});
    EXPECT_TRUE(retexted.update(line(2, 4, 6, "new words")));
    EXPECT_EQ(times(retexted.segments), (Times{{1, 3}, {4, 6}}));
    EXPECT_EQ(retexted.segments[1].english, "new words");

    // A file's overlapping lines stay as stored until the first update sorts and clips them all.
    CaptionTrack stored = trackOf({line(3, 5, 9), line(1, 0, 6), line(2, 8, 10)});
    EXPECT_TRUE(stored.update(line(2, 8, 10, "x")));
    EXPECT_EQ(times(stored.segments), (Times{{0, 5}, {5, 8}, {8, 10}}));
}

TEST(CaptionTrack, RefusedUpdatesChangeNothing) {
    CaptionTrack track = trackOf({line(1, 1, 3), line(2, 4, 6)});
    const CaptionTrack before = track;
    EXPECT_FALSE(track.update(line(1, 2, 2)));     // zero length
    EXPECT_FALSE(track.update(line(1, 3, 2)));     // negative length
    EXPECT_FALSE(track.update(line(9, 7, 8)));     // not on the track: never added
    EXPECT_EQ(track, before);
}

TEST(CaptionTrack, RemoveKeepsTheOthersInOrder) {
    CaptionTrack track = trackOf({line(3, 5, 6), line(1, 0, 1), line(2, 2, 3)});
    const CaptionTrack before = track;
    track.remove(testId(9));
    EXPECT_EQ(track, before);
    track.remove(testId(1));
    EXPECT_EQ(times(track.segments), (Times{{5, 6}, {2, 3}}));
}

TEST(CaptionTrack, JsonKeepsOverlapsAndLanguageAndRequiresEveryKey) {
    CaptionTrack track = trackOf({line(1, 0, 6), line(2, 2, 3)});
    track.language = CaptionLanguage::english;
    const Json written = toJson(track);
    EXPECT_EQ(written["language"], "english");
    EXPECT_EQ(readFromText(written.dump(), readCaptionTrack), track);

    for (const char* key : {"id", "name", "isEnabled", "language", "segments"}) {
        SCOPED_TRACE(key);
        Json broken = written;
        broken.erase(key);
        EXPECT_THAT([&] { readCaptionTrack(JsonReader(broken)); },
                    ThrowsMessage<JsonError>(HasSubstr(std::string(key) + ": missing")));
    }
}
