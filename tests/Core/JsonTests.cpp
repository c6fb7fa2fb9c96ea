#include "Core/Geometry.h"
#include "Core/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vorlane;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(JsonReader, RefusesValuesThatWouldChangeSilently) {
    const struct {
        const char* json;
        std::function<void(const JsonReader&)> read;
        const char* complaint;
    } cases[] = {
        {R"({"a":true})", [](const JsonReader& r) { r.number("a"); }, "a: expected a number, found boolean"},
        {R"({"a":12.5})", [](const JsonReader& r) { r.integer<int>("a"); }, "a: expected an integer"},
        {R"({"a":4294967296})", [](const JsonReader& r) { r.integer<int32_t>("a"); }, "a: integer out of range"},
        {R"({"a":-1})", [](const JsonReader& r) { r.integer<uint32_t>("a"); }, "a: integer out of range"},
        {R"({"a":1e300})", [](const JsonReader& r) { r.floatNumber("a"); }, "a: number out of range"},
        {R"({"a":"1"})", [](const JsonReader& r) { r.number("a"); }, "a: expected a number, found string"},
        {R"({"a":1})", [](const JsonReader& r) { r.boolean("a"); }, "a: expected a boolean, found number"},
        {R"({"b":1})", [](const JsonReader& r) { r.number("a"); }, "a: missing"},
        {R"({"a":null})", [](const JsonReader& r) { r.string("a"); }, "a: missing"},
        {R"({"a":{"b":[1,{"c":"x"}]}})", [](const JsonReader& r) { r["a"]["b"][1].number("c"); },
         "a.b[1].c: expected a number"},
        {R"({"a":[1]})", [](const JsonReader& r) { r["a"][1].asDouble(); }, "a[1]: missing"},
        {R"([1])", [](const JsonReader& r) { r.number("a"); }, "expected an object, found array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const Json document = JsonReader::parseText(c.json);
        EXPECT_THAT([&] { c.read(JsonReader(document)); }, ThrowsMessage<JsonError>(HasSubstr(c.complaint)));
    }
}

TEST(JsonReader, AcceptsIntegralNumbersInAnyForm) {
    const Json document = JsonReader::parseText(R"({"a":12.0,"b":-7,"c":18446744073709551615,"d":3})");
    const JsonReader in(document);
    EXPECT_EQ(in.integer<int>("a"), 12);
    EXPECT_EQ(in.integer<int64_t>("b"), -7);
    EXPECT_EQ(in.integer<uint64_t>("c"), std::numeric_limits<uint64_t>::max());
    EXPECT_DOUBLE_EQ(in.number("d"), 3.0);
}

TEST(JsonReader, OptionalMembersTreatNullAsAbsentButStillCheckTypes) {
    const Json document = JsonReader::parseText(R"({"n":null,"s":"x","bad":true})");
    const JsonReader in(document);
    EXPECT_EQ(in.optionalNumber("n"), std::nullopt);
    EXPECT_EQ(in.optionalNumber("missing"), std::nullopt);
    EXPECT_EQ(in.optionalString("s"), "x");
    EXPECT_THROW(in.optionalNumber("bad"), JsonError);
    EXPECT_FALSE(in.contains("n"));
    EXPECT_TRUE(in.contains("s"));
}

TEST(JsonReader, ReadsOtherEncodersStyle) {
    // Escaped slashes, " : " separators and integral numbers without ".0".
    const Json document = JsonReader::parseText("{\n  \"path\" : \"recording\\/a.mp4\",\n  \"rate\" : 60\n}");
    const JsonReader in(document);
    EXPECT_EQ(in.string("path"), "recording/a.mp4");
    EXPECT_DOUBLE_EQ(in.number("rate"), 60.0);
}

TEST(JsonReader, SyntaxErrorsAreJsonErrors) {
    EXPECT_THAT([] { JsonReader::parseText("{\"a\":"); }, ThrowsMessage<JsonError>(HasSubstr("not valid JSON")));
}

TEST(JsonWriter, RefusesNonFiniteNumbersNamingThePath) {
    Json value = {{"outer", {{"list", {1.0, std::nan("")}}}}};
    EXPECT_THAT([&] { json::dumpPretty(value); }, ThrowsMessage<JsonError>(HasSubstr("outer.list[1]")));
    value["outer"]["list"][1] = std::numeric_limits<double>::infinity();
    EXPECT_THROW(json::dumpCompact(value), JsonError);
}

TEST(JsonWriter, SortsKeysAndWritesFloatsThroughTheirShortestText) {
    Json value;
    value["zeta"] = json::fromFloat(0.1f);
    value["alpha"] = 1;
    EXPECT_EQ(json::dumpCompact(value), R"({"alpha":1,"zeta":0.1})");
    EXPECT_EQ(json::dumpPretty(value), "{\n  \"alpha\": 1,\n  \"zeta\": 0.1\n}\n");
}

TEST(JsonWriter, CleansInvalidUtf8) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"bad\xFFtail", "bad\xEF\xBF\xBDtail"},
        {"cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(json::cleanUtf8(c.in), c.out);
    EXPECT_NO_THROW(json::dumpCompact(Json(json::cleanUtf8("bad\xFF"))));
}

TEST(JsonEnum, ReadsOnlyKnownRawValues) {
    enum class Fruit { apple, pear };
    static constexpr EnumName<Fruit> names[] = {{Fruit::apple, "apple"}, {Fruit::pear, "pear"}};
    const Json good = "pear", bad = "Pear";
    EXPECT_EQ(readEnum(JsonReader(good, "kind"), names), Fruit::pear);
    EXPECT_THAT([&] { readEnum(JsonReader(bad, "kind"), names); },
                ThrowsMessage<JsonError>(HasSubstr("kind: unknown value \"Pear\"")));
    EXPECT_STREQ(enumName(Fruit::apple, names), "apple");
}

TEST(Geometry, RectanglesRoundTripAsNestedPairs) {
    const Rect r{{1.5, -2}, {300, 200}};
    EXPECT_EQ(toJson(r).dump(), "[[1.5,-2.0],[300.0,200.0]]");
    const Json back = toJson(r);
    EXPECT_EQ(readRect(JsonReader(back)), r);
    const Json wrong = JsonReader::parseText("[[1,2],[3]]");
    EXPECT_THAT([&] { readRect(JsonReader(wrong, "frame")); },
                ThrowsMessage<JsonError>(HasSubstr("frame[1]: expected two elements")));
}
