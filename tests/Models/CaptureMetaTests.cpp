#include "Models/CaptureMeta.h"

#include "Core/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorlane;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {
CaptureMeta readMeta(const char* text) {
    const Json document = JsonReader::parseText(text);
    return readCaptureMeta(JsonReader(document));
}
}  // namespace

TEST(CaptureMeta, DisplayIsOptionalAndLeftOutWhenAbsent) {
    const CaptureMeta window = readMeta(R"({"boundsPt":[[100,50],[1280,720]],"scaleFactor":1})");
    EXPECT_EQ(window.displayID, std::nullopt);
    EXPECT_EQ(window.boundsPt, (Rect{{100, 50}, {1280, 720}}));
    EXPECT_FALSE(toJson(window).contains("displayID"));
    EXPECT_EQ(readMeta(R"({"displayID":null,"boundsPt":[[0,0],[1,1]],"scaleFactor":2})").displayID, std::nullopt);

    const CaptureMeta display{4294967295u, {{0, 0}, {1920, 1080}}, 1};
    const Json written = toJson(display);
    EXPECT_EQ(written, Json::parse(R"({"displayID":4294967295,"boundsPt":[[0.0,0.0],[1920.0,1080.0]],"scaleFactor":1.0})"));
    EXPECT_EQ(readCaptureMeta(JsonReader(written)), display);
}

TEST(CaptureMeta, RefusesMissingOrMalformedMembers) {
    const struct { const char* json; const char* complaint; } cases[] = {
        {R"({"boundsPt":[[0,0],[1,1]]})", "scaleFactor: missing"},
        {R"({"scaleFactor":2})", "boundsPt: missing"},
        {R"({"boundsPt":[0,0,1,1],"scaleFactor":2})", "boundsPt: expected two elements"},
        {R"({"displayID":-1,"boundsPt":[[0,0],[1,1]],"scaleFactor":2})", "displayID: integer out of range"},
        {R"({"displayID":4294967296,"boundsPt":[[0,0],[1,1]],"scaleFactor":2})", "displayID: integer out of range"},
        {R"({"displayID":1.5,"boundsPt":[[0,0],[1,1]],"scaleFactor":2})", "displayID: expected an integer"},
        {R"({"boundsPt":[[0,0],[1,1]],"scaleFactor":"2"})", "scaleFactor: expected a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_THAT([&] { readMeta(c.json); }, ThrowsMessage<JsonError>(HasSubstr(c.complaint)));
    }
}

TEST(CaptureMeta, ImportedVideoScaleFollowsItsPixelCount) {
    const struct { Size pixels; double scale; Rect bounds; } cases[] = {
        {{1280, 720}, 1.0, {{0, 0}, {1280, 720}}},
        {{1920, 1080}, 2.0, {{0, 0}, {960, 540}}},
        {{3840, 2160}, 2.0, {{0, 0}, {1920, 1080}}},
        {{1080, 1920}, 2.0, {{0, 0}, {540, 960}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixels.width);
        const CaptureMeta meta = CaptureMeta::forImportedVideo(c.pixels);
        EXPECT_EQ(meta.displayID, std::nullopt);
        EXPECT_EQ(meta.scaleFactor, c.scale);
        EXPECT_EQ(meta.boundsPt, c.bounds);
    }
}
