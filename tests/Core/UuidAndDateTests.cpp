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

TEST(IsoDate, WritesWholeSecondsInUtcAndReadsOffsets) {
    const auto t = parseIsoDate("2026-12-16T04:33:17Z");
    ASSERT_TRUE(t);
    EXPECT_EQ(formatIsoDate(*t), "2026-12-16T04:33:17Z");
    EXPECT_EQ(parseIsoDate("2026-12-16T05:33:17+01:00"), t);
    EXPECT_EQ(parseIsoDate("2026-12-15T23:33:17-05:00"), t);
}

TEST(IsoDate, RefusesFractionsAndMalformedDates) {
    for (const char* bad : {"2026-12-16T04:33:17.5Z", "2026-12-16 04:33:17Z", "2026-02-30T00:00:00Z",
                            "2026-12-16T24:00:00Z", "2026-12-16T04:33:17", "yesterday"})
        EXPECT_FALSE(parseIsoDate(bad)) << bad;
    const Json value = "2026-12-16T04:33:17.250Z";
    EXPECT_THROW(readTimestamp(JsonReader(value, "createdAt")), JsonError);
}
