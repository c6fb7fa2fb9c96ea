#include "Core/JsonText.h"
#include "Core/JsonWriter.h"

#include "support/PeakMemory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace vorlane;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(JsonText, WritesTheStandardLayout) {
    const Json awkward = Json::parse(R"({
        "escapes": "quote \" backslash \\ slash / tab \t newline \n bell \u0007 del \u007f",
        "unicode": "Caf\u00e9 \u2318 \ud83d\udc4d",
        "numbers": [0, -0.0, 1.0, 0.1, 1e-05, 1e16, 123456789012345678, -42, 18446744073709551615, 2.5e-300],
        "empty": {"object": {}, "array": []},
        "literals": [true, false, null]
    })");
    EXPECT_EQ(json::dumpPretty(awkward), awkward.dump(2) + "\n");
    EXPECT_EQ(json::dumpCompact(awkward), awkward.dump());
    EXPECT_EQ(JsonReader::parseText(json::dumpPretty(awkward)), awkward);
    EXPECT_EQ(json::dumpCompact(Json("a\xFF" "b\xE2\x82")), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

// Values written one call at a time come out as the document of the same values does, and a splice
// writes in place of its empty list only.
TEST(JsonText, WritingByHandMatchesTheDocumentsText) {
    const Json document = Json::parse(R"({"a": [], "b": {"c": [1, 2.5, {}], "d": "x\ny"}, "e": [[], {"f": null}], "g": true})");
    const auto byHand = [](json::TextWriter& out) {
        out.beginObject();
        out.key("a");
        out.beginArray();
        out.endArray();
        out.key("b");
        out.beginObject();
        out.key("c");
        out.beginArray();
        out.integer(1);
        out.number(2.5);
        out.beginObject();
        out.endObject();
        out.endArray();
        out.key("d");
        out.string("x\ny");
        out.endObject();
        out.key("e");
        out.beginArray();
        out.beginArray();
        out.endArray();
        out.beginObject();
        out.key("f");
        out.null();
        out.endObject();
        out.endArray();
        out.key("g");
        out.boolean(true);
        out.endObject();
    };
    for (const bool pretty : {false, true}) {
        json::TextWriter out(pretty);
        byHand(out);
        EXPECT_EQ(out.take() + (pretty ? "\n" : ""), pretty ? json::dumpPretty(document) : json::dumpCompact(document));
    }

    // "a" is spliced; the other empty list (e[0]) is not listed and stays as it is.
    json::TextWriter spliced;
    spliced.value(document, {{&document["a"], [](json::TextWriter& out) {
                                  out.beginArray();
                                  out.number(1e300);
                                  out.rawValue(R"({"k":[0.5]})");
                                  out.endArray();
                              }}});
    EXPECT_EQ(spliced.take(), R"({"a":[1e+300,{"k":[0.5]}],"b":{"c":[1,2.5,{}],"d":"x\ny"},"e":[[],{"f":null}],"g":true})");

    json::TextWriter nonFinite;
    nonFinite.beginArray();
    nonFinite.number(NAN);
    nonFinite.endArray();
    EXPECT_TRUE(nonFinite.sawNonFinite());
    EXPECT_EQ(nonFinite.take(), "[null]");
}

TEST(JsonText, ReadsWhatOtherJsonWritersProduce) {
    const char* texts[] = {
        R"({"b" : 1, "a" : [ 1.5, -2, 3e2, 0.0 ], "c" : "\/path\/\u00e9\ud83d\udc4d"})",
        "  [ ]  ",
        "18446744073709551616",   // too large for an integer: a double
        "-9223372036854775809",
        R"("tab\tnew\nline\r\b\f")",
        "\n{\r\n\t\"x\": null\n}\n",
        "\xEF\xBB\xBF{\"bom\":true}",
        "[1e-400, -1e-400, 4.9e-324, 2.2250738585072011e-308]",   // too small: the nearest double
        "0.10000000000000000000000000000000000000000000000000000000000000000000001",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const Json expected = Json::parse(text);
        const Json actual = JsonReader::parseText(text);
        EXPECT_EQ(actual, expected);
        EXPECT_EQ(actual.dump(), expected.dump());   // the same number kinds, too
    }
    EXPECT_THROW(JsonReader::parseText(R"({"dup":1,"dup":2})"), JsonError);   // refused, see the readers' tests
    EXPECT_TRUE(std::signbit(JsonReader::parseText("-1e-400").get<double>()));
}

TEST(JsonText, RefusesWhatIsNotOneJsonDocument) {
    using namespace std::string_literals;
    const std::string texts[] = {
        "",          "{",           "[1,]",           R"({"a":1,})",   "01",           "1.",      ".5",
        "+1",        "1e",          "1e400",          "-1e400",        "nul",          "[1] x",   "{1:2}",
        R"({"a" 1})", "\"a\nb\"",   "\"\\x\"",        "\"\\ud800\"",   "\"\\udc00x\"", "\"\xC3\x28\"",
        "'a'",       "NaN",         "\"open",         "{\"a\":1}\0{garbage"s, "[1]\0"s, "\0"s,
        "\xEF\xBB\xBF",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_THAT([&] { JsonReader::parseText(text); }, ThrowsMessage<JsonError>(HasSubstr("not valid JSON")));
    }
    EXPECT_THAT([] { JsonReader::parseText("{\"a\":1}\0{garbage"s); },
                ThrowsMessage<JsonError>(HasSubstr("after the document at byte 7")));
}

TEST(JsonText, RefusesDeepNestingBeforeItCostsMemory) {
    EXPECT_THAT([] { JsonReader::parseText(std::string(600, '[') + std::string(600, ']')); },
                ThrowsMessage<JsonError>(HasSubstr("nesting too deep")));
    EXPECT_THAT([] { JsonReader::parseText(std::string(600, '{')); },
                ThrowsMessage<JsonError>(HasSubstr("expected a key")));
    std::string objects;
    for (int i = 0; i < 513; ++i) objects += "{\"a\":";
    EXPECT_THAT([&] { JsonReader::parseText(objects); }, ThrowsMessage<JsonError>(HasSubstr("nesting too deep")));
    EXPECT_NO_THROW(JsonReader::parseText(std::string(512, '[') + std::string(512, ']')));

    const std::string unclosed(10'000'000, '[');
    const auto peak = fixtures::measurePeakMemory(
        [&] {
            try {
                JsonReader::parseText(unclosed);
            } catch (const JsonError& error) {
                return std::string_view(error.what()).find("nesting too deep") != std::string_view::npos;
            }
            return false;
        },
        uint64_t{512} << 20);
    EXPECT_TRUE(peak.succeeded);
    EXPECT_LT(peak.growthBytes, uint64_t{16} << 20);
}

TEST(JsonText, EventsFollowTheDocument) {
    struct Recorder {
        std::string seen;
        bool null() { return seen += "n ", true; }
        bool boolean(bool v) { return seen += v ? "t " : "f ", true; }
        bool integer(int64_t v) { return seen += "i" + std::to_string(v) + " ", true; }
        bool unsignedInteger(uint64_t v) { return seen += "u" + std::to_string(v) + " ", true; }
        bool floating(double, std::string_view written) { return seen += "d" + std::string(written) + " ", true; }
        bool string(std::string& text) { return seen += "s" + text + " ", true; }
        bool key(std::string& name) { return seen += "k" + name + " ", true; }
        bool beginObject() { return seen += "{ ", true; }
        bool endObject() { return seen += "} ", true; }
        bool beginArray() { return seen += "[ ", true; }
        bool endArray() { return seen += "] ", true; }
    } recorder;
    EXPECT_TRUE(json::parseEvents(R"({"a":[1,-2,2.50,null,true,"x"],"b":{}})", recorder));
    EXPECT_EQ(recorder.seen, "{ ka [ u1 i-2 d2.50 n t sx ] kb { } } ");

    struct StopAtKey : Recorder {
        bool key(std::string&) { return false; }
    } stopping;
    EXPECT_FALSE(json::parseEvents(R"({"a":1})", stopping));
}
