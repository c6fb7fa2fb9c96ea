#include "Voice/CaptionScript.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace vorlane {
namespace {

using CaptionScript::Line;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

}  // namespace
}  // namespace vorlane

namespace vorlane::CaptionScript {
void PrintTo(const Line& line, std::ostream* out) { *out << "{" << line.start << ", " << line.end << ", \"" << line.text << "\"}"; }
}  // namespace vorlane::CaptionScript

namespace vorlane {
namespace {

ScribeWord token(std::string text, double start, double end, std::string type = "word") {
    return ScribeWord{std::move(text), start, end, std::move(type)};
}

std::string repeated(const std::string& unit, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += unit;
    return out;
}

TEST(CaptionScript, NothingSpokenGivesNoLines) {
    EXPECT_THAT(CaptionScript::lines({}), IsEmpty());
    EXPECT_THAT(CaptionScript::lines({token(" ", 0, 1, "spacing"), token("(laughs)", 1, 2, "audio_event"),
                                      token("Word", 2, 3, "Word")}),
                IsEmpty());
    EXPECT_THAT(CaptionScript::lines({token("  ", 0, 1), token("\n\t", 1, 2), token("\u00A0\u2003", 2, 3)}), IsEmpty());
}

TEST(CaptionScript, GroupsWordsAtPausesSentenceEndsLengthAndDuration) {
    const std::string twenty(20, 'a'), twentyOne(21, 'b');
    const struct {
        const char* name;
        std::vector<ScribeWord> words;
        std::vector<Line> expected;
    } cases[] = {
        {"a lone word lasts a second", {token("Hello", 2.0, 2.3)}, {{2.0, 3.0, "Hello"}}},
        {"a gap of exactly 0.5 s splits",
         {token("one", 0, 1), token("two", 1.5, 2.5)},
         {{0, 1, "one"}, {1.5, 2.5, "two"}}},
        {"a gap of 0.49 s keeps together", {token("one", 0, 1), token("two", 1.49, 2.5)}, {{0, 2.5, "one two"}}},
        {"20 and 21 characters make 42 and stay",
         {token(twenty, 0, 0.5), token(twentyOne, 0.5, 1.5)},
         {{0, 1.5, twenty + " " + twentyOne}}},
        {"a third word after 42 characters starts a line",
         {token(twenty, 0, 0.5), token(twentyOne, 0.5, 1.5), token("c", 1.5, 1.6)},
         {{0, 1.5, twenty + " " + twentyOne}, {1.5, 2.5, "c"}}},
        {"a word longer than a line stays whole",
         {token("x", 0, 0.2), token(std::string(50, 'w'), 0.2, 1.8), token("y", 1.8, 2.0)},
         {{0, 0.2, "x"}, {0.2, 1.8, std::string(50, 'w')}, {1.8, 2.8, "y"}}},
        {"a word ending exactly 5 s after the line's start joins",
         {token("a", 10.0, 10.4), token("b", 10.4, 12), token("c", 12.2, 15.0)},
         {{10.0, 15.0, "a b c"}}},
        {"a word ending 5.01 s after the line's start begins a line",
         {token("a", 10.0, 10.4), token("b", 10.4, 12), token("c", 12.2, 15.01)},
         {{10.0, 12, "a b"}, {12.2, 15.01, "c"}}},
        {"a question mark and a danda end lines",
         {token("kaise?", 0, 0.4), token("theek", 0.4, 0.8), token("hai\u0964", 0.8, 1.2), token("haan", 1.2, 1.6)},
         {{0, 0.4, "kaise?"}, {0.4, 1.2, "theek hai\u0964"}, {1.2, 2.2, "haan"}}},
        {"a full stop inside a word does not",
         {token("v1.2", 0, 0.4), token("ready!", 0.4, 0.8), token("next", 0.8, 1.2)},
         {{0, 0.8, "v1.2 ready!"}, {0.8, 1.8, "next"}}},
        {"white space around words never reaches the text",
         {token("  Hello\n", 0, 0.3), token("\u00A0there\t", 0.3, 0.6), token(" ", 0.6, 0.7, "spacing"), token("you", 0.7, 0.9)},
         {{0, 1.0, "Hello there you"}}},
        {"a short line ends where the next begins",
         {token("Hi.", 0, 0.2), token("Next", 0.6, 0.9)},
         {{0, 0.6, "Hi."}, {0.6, 1.6, "Next"}}},
        {"tokens out of order never end a line before it starts",
         {token("later.", 5.0, 5.5), token("earlier", 2.0, 2.4)},
         {{5.0, 5.0, "later."}, {2.0, 3.0, "earlier"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CaptionScript::lines(c.words), c.expected);
    }
}

TEST(CaptionScript, CountsUserPerceivedCharactersNotBytes) {
    // "é" as e + U+0301 (3 bytes, one character); a family emoji (25 bytes, one character).
    const std::string accented = repeated("e\u0301", 20);                             // 20 characters, 60 bytes
    const std::string emoji = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    const std::string mixed = repeated("a", 19) + emoji + "\U0001F44D\U0001F3FD";      // 21 characters
    const auto together = CaptionScript::lines({token(accented, 0, 0.5), token(mixed, 0.5, 1.0)});
    ASSERT_EQ(together.size(), 1u);
    EXPECT_EQ(together[0].text, accented + " " + mixed);

    const auto apart = CaptionScript::lines({token(accented, 0, 0.5), token(mixed + "z", 0.5, 1.0)});
    EXPECT_EQ(apart.size(), 2u);
}

// Times from the service are kept only where they can be shown: inside the narration, finite,
// of some length, and in order.
TEST(CaptionScript, KeepsOnlyLinesWithinTheNarrationInOrder) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<Line> lines;
        std::vector<Line> kept;
    } cases[] = {
        {"all fit", {{0, 1, "a"}, {1, 2.5, "b"}}, {{0, 1, "a"}, {1, 2.5, "b"}}},
        {"before the start", {{-50, -49, "a"}, {1, 2, "b"}}, {{1, 2, "b"}}},
        {"past the end", {{1, 2, "a"}, {1e308, 1.7e308, "b"}, {10, 11, "c"}}, {{1, 2, "a"}}},
        {"an end past the end is cut", {{9, 12, "a"}}, {{9, 10, "a"}}},
        {"not finite", {{nan, 1, "a"}, {0, inf, "b"}, {-inf, 1, "c"}, {2, 3, "d"}}, {{2, 3, "d"}}},
        {"no length", {{1, 1, "a"}, {3, 2, "b"}}, {}},
        {"out of order", {{4, 5, "a"}, {1, 2, "b"}, {4.5, 6, "c"}, {5, 6, "d"}}, {{4, 5, "a"}, {5, 6, "d"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t dropped = 99;
        EXPECT_EQ(CaptionScript::within(c.lines, 10, dropped), c.kept);
        EXPECT_EQ(dropped, c.lines.size() - c.kept.size());
    }
}

}  // namespace
}  // namespace vorlane
