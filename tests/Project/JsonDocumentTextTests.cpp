#include "Project/JsonDocumentText.h"

#include "Core/Json.h"
#include "Project/SampleProject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace vorlane;
using testing::HasSubstr;
using testing::ThrowsMessage;

TEST(JsonDocumentText, WritesExactlyWhatTheJsonKitWrites) {
    const Json project = toJson(fixtures::sampleProject());
    EXPECT_EQ(jsonText::writePretty(project), json::dumpPretty(project));
    EXPECT_EQ(jsonText::writeCompact(project), json::dumpCompact(project));

    const Json awkward = Json::parse(R"({
        "escapes": "quote \" backslash \\ slash / tab \t newline \n bell \u0007 del \u007f",
        "unicode": "Caf\u00e9 \u2318 \ud83d\udc4d",
        "numbers": [0, -0.0, 1.0, 0.1, 1e-05, 1e16, 123456789012345678, -42, 18446744073709551615, 2.5e-300],
        "empty": {"object": {}, "array": []},
        "literals": [true, false, null]
    })");
    EXPECT_EQ(jsonText::writePretty(awkward), json::dumpPretty(awkward));
    EXPECT_EQ(jsonText::parse(jsonText::writePretty(awkward)), awkward);
}

TEST(JsonDocumentText, ReplacesInvalidUtf8AndRefusesNumbersThatAreNotFinite) {
    EXPECT_EQ(jsonText::writeCompact(Json("a\xFF" "b\xE2\x82")), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\"");
    Json doc = Json::parse(R"({"a":{"b":[1,2]}})");
    doc["a"]["b"][1] = std::nan("");
    EXPECT_THAT([&] { jsonText::writePretty(doc); }, ThrowsMessage<JsonError>(HasSubstr("a.b[1]")));
}

TEST(JsonDocumentText, ReadsWhatOtherJsonWritersProduce) {
    const char* texts[] = {
        R"({"b" : 1, "a" : [ 1.5, -2, 3e2, 0.0 ], "c" : "\/path\/\u00e9\ud83d\udc4d"})",
        "  [ ]  ",
        R"({"dup":1,"dup":2})",
        "18446744073709551616",   // too large for an integer: a double
        "-9223372036854775809",
        R"("tab\tnew\nline\r\b\f")",
        "\n{\r\n\t\"x\": null\n}\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const Json expected = Json::parse(text);
        const Json actual = jsonText::parse(text);
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(actual.dump(), expected.dump());   // the same number kinds, too
    }
    EXPECT_EQ(jsonText::parse(R"({"dup":1,"dup":2})")["dup"], 2);
}

TEST(JsonDocumentText, RefusesWhatIsNotJson) {
    const char* texts[] = {
        "",          "{",           "[1,]",           R"({"a":1,})",   "01",           "1.",      ".5",
        "+1",        "1e",          "1e400",          "nul",           "[1] x",        "{1:2}",   R"({"a" 1})",
        "\"a\nb\"",  "\"\\x\"",     "\"\\ud800\"",    "\"\\udc00x\"",  "\"\xC3\x28\"", "'a'",     "NaN",
        "\"open",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_THAT([&] { jsonText::parse(text); }, ThrowsMessage<JsonError>(HasSubstr("not valid JSON")));
    }
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    EXPECT_THAT([&] { jsonText::parse(deep); }, ThrowsMessage<JsonError>(HasSubstr("nesting too deep")));
    const std::string fine = std::string(500, '[') + std::string(500, ']');
    EXPECT_NO_THROW(jsonText::parse(fine));
}

TEST(JsonDocumentText, DiscardLeavesAnEmptyContainer) {
    Json doc = toJson(fixtures::sampleProject());
    jsonText::discard(doc);
    EXPECT_TRUE(doc.is_object());
    EXPECT_TRUE(doc.empty());
}
