#include "Project/VoiceOver.h"

#include "Core/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorlane;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;

namespace {

ScribeWord word(std::string text, double start, double end, std::string type = "word") {
    return {std::move(text), start, end, std::move(type)};
}

std::vector<std::string> texts(const std::vector<VoiceLine>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines) out.push_back(line.text);
    return out;
}

}  // namespace

TEST(VoiceScript, GroupsWordsIntoLinesByPausesLengthAndSentenceEnds) {
    const struct {
        const char* name;
        std::vector<ScribeWord> words;
        std::vector<std::string> lines;
    } cases[] = {
        {"no tokens", {}, {}},
        {"no words", {word(" ", 0, 1, "spacing"), word("(laughs)", 1, 2, "audio_event")}, {}},
        {"a full stop ends a line", {word("Hello.", 0, 0.5), word("World", 0.6, 1)}, {"Hello.", "World"}},
        {"a gap of exactly 0.6 s stays", {word("a", 0, 0.4), word("b", 1.0, 1.2)}, {"a b"}},
        {"a longer gap splits", {word("a", 0, 0.4), word("b", 1.01, 1.2)}, {"a", "b"}},
        {"a line spanning exactly 15 s stays", {word("a", 0, 14.5), word("b", 14.6, 15.0)}, {"a b"}},
        {"a line past 15 s splits", {word("a", 0, 14.5), word("b", 14.6, 15.1)}, {"a", "b"}},
        {"an overlapping word never splits by the gap", {word("a", 0, 2), word("b", 1, 2.5)}, {"a b"}},
        {"an empty word joins as an empty piece", {word("a", 0, 1), word("", 1, 1.1), word("b", 1.1, 2)}, {"a  b"}},
        {"the danda ends a line", {word("\u0928\u092E\u0938\u094D\u0924\u0947\u0964", 0, 1), word("b", 1, 2)},
         {"\u0928\u092E\u0938\u094D\u0924\u0947\u0964", "b"}},
        {"questions and exclamations", {word("Why?", 0, 1), word("Now!", 1, 2), word("ok", 2, 3)},
         {"Why?", "Now!", "ok"}},
        {"a single long word is its own line", {word("a", 0, 20), word("b", 20.1, 20.5)}, {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(VoiceScript::lines(c.words)), c.lines);
    }

    const auto lines = VoiceScript::lines({word("one", 0.25, 0.5), word("two.", 0.55, 1.75), word("x", 2, 3)},
                                          sequentialUuidSource());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].start, 0.25);
    EXPECT_EQ(lines[0].end, 1.75);
    EXPECT_EQ(lines[0].original, "one two.");
    EXPECT_NE(lines[0].id, lines[1].id);
}

TEST(VoiceOverJson, RoundTripsAndRequiresEveryKey) {
    VoiceOver voice;
    voice.mode = VoiceMode::hindiToEnglish;
    voice.voiceName = "My voice";
    voice.lines = VoiceScript::lines({word("Namaste.", 0, 1), word("Hello", 1.2, 2)});
    voice.lines[0].text = "Hello there.";
    voice.audioRelativePath = "recording/voice/new_voice.m4a";
    voice.createdAt = *parseIsoDate("2025-03-04T10:20:30Z");
    const Json written = toJson(voice);
    EXPECT_EQ(written["createdAt"], "2025-03-04T10:20:30Z");
    EXPECT_EQ(written["mode"], "hindiToEnglish");
    EXPECT_EQ(readVoiceOver(JsonReader(written)), voice);

    for (const char* key : {"mode", "voiceName", "lines", "audioRelativePath", "createdAt", "isActive"}) {
        SCOPED_TRACE(key);
        Json missing = written;
        missing.erase(key);
        EXPECT_THAT([&] { readVoiceOver(JsonReader(missing)); }, ThrowsMessage<JsonError>(HasSubstr(key)));
    }
    Json badMode = written;
    badMode["mode"] = "translate";
    EXPECT_THAT([&] { readVoiceOver(JsonReader(badMode)); }, ThrowsMessage<JsonError>(HasSubstr("mode: unknown value")));
    Json badLine = written;
    badLine["lines"][1].erase("original");
    EXPECT_THAT([&] { readVoiceOver(JsonReader(badLine)); },
                ThrowsMessage<JsonError>(HasSubstr("lines[1].original: missing")));
}

TEST(VoiceChoice, StockVoicesCompareByIdentifierAndName) {
    EXPECT_EQ(VoiceChoice::stock("a", "Anna"), VoiceChoice::stock("a", "Anna"));
    EXPECT_NE(VoiceChoice::stock("a", "Anna"), VoiceChoice::stock("a", "Ann"));
    EXPECT_NE(VoiceChoice::stock("a", "Anna"), VoiceChoice::myVoice());
    EXPECT_EQ(std::hash<VoiceChoice>{}(VoiceChoice::myVoice()), std::hash<VoiceChoice>{}(VoiceChoice{}));
}

TEST(ScribeWordJson, AcceptsAnyTokenKindButRequiresEveryKey) {
    const Json token = Json::parse(R"({"text":" ","start":1,"end":1.5,"type":"spacing"})");
    EXPECT_EQ(readScribeWord(JsonReader(token)), (ScribeWord{" ", 1, 1.5, "spacing"}));
    EXPECT_THROW(readScribeWord(JsonReader(Json::parse(R"({"text":"a","start":1,"end":2})"))), JsonError);
}
