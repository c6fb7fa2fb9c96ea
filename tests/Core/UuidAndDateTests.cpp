#include "Core/Json.h"
#include "Core/Timestamp.h"
#include "Core/Uuid.h"

#include <gtest/gtest.h>

#include <set>

using namespace vorlane;

TEST(Uuid, RandomIdentifiersAreVersionFourAndUpperCase) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string text = Uuid::random().toString();
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
        for (char c : text) EXPECT_FALSE(c >= 'a' && c <= 'z') << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(Uuid, ParsesEitherCaseAndRefusesAnythingElse) {
    auto lower = Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->toString(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    for (const char* bad : {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5bxd9cb-469f-a165-70867728950e",
                            "0f8fad5b-d9cb-469f-a165-70867728950g", "{0f8fad5b-d9cb-469f-a165-70867728950e}"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
}

TEST(Uuid, SequentialSourceIsDeterministic) {
    auto a = sequentialUuidSource(), b = sequentialUuidSource();
    EXPECT_EQ(a(), b());
    EXPECT_EQ(a().toString(), "00000000-0000-4000-8000-000000000002");
}

TEST(IsoDate, WritesAndReadsWholeSecondsInUtc) {
    const auto t = parseIsoDate("2026-12-16T04:33:17Z");
    ASSERT_TRUE(t);
    EXPECT_EQ(formatIsoDate(*t), "2026-12-16T04:33:17Z");
    // The extremes of the form read and write back as they were.
    for (const char* edge : {"0000-01-01T00:00:00Z", "9999-12-31T23:59:59Z"}) {
        const auto time = parseIsoDate(edge);
        ASSERT_TRUE(time) << edge;
        EXPECT_EQ(formatIsoDate(*time), edge);
    }
}

TEST(IsoDate, RefusesFractionsAndMalformedDates) {
    for (const char* bad : {"2026-12-16T04:33:17.5Z", "2026-12-16 04:33:17Z", "2026-02-30T00:00:00Z",
                            "2026-12-16T24:00:00Z", "2026-12-16T04:33:17", "yesterday",
                            // UTC with "Z" only: an offset could move a date out of the years it can
                            // be written back in ("0000-01-01T00:00:59+00:01" would be year -1).
                            "2026-12-16T05:33:17+01:00", "0000-01-01T00:00:59+00:01", "9999-12-31T23:59:00-00:01",
                            "2026-12-16T04:33:17z", "+12026-12-16T04:33:17Z", "-001-12-31T23:59:00Z"})
        EXPECT_FALSE(parseIsoDate(bad)) << bad;
    const Json value = "2026-12-16T04:33:17.250Z";
    EXPECT_THROW(readTimestamp(JsonReader(value, "createdAt")), JsonError);
}
