#include "Generators/SmartGeneration/Emission/KeystrokeTrackEmitter.h"

#include "Generators/SmartGeneration/Types/EventTimeline.h"
#include "GeneratorFixtures.h"
#include "Models/VirtualKeyCode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace std::string_literals;

namespace vorlane {
namespace {

using namespace vorlane::testsupport;
using Flags = KeyboardEventData::ModifierFlags;
namespace Key = VirtualKeyCode;

KeystrokeTrackV2 overlays(std::vector<KeyboardEventData> keys, double duration, KeystrokeEmissionSettings settings = {}) {
    RecordedInput input;
    input.durationSeconds = duration;
    input.keyEvents = std::move(keys);
    return KeystrokeTrackEmitter::makeTrack(EventTimeline::build(input, {}), duration, settings, sequentialUuidSource());
}

std::vector<std::string> texts(const KeystrokeTrackV2& track) {
    std::vector<std::string> out;
    for (const KeystrokeSegment& segment : track.segments) out.push_back(segment.displayText);
    return out;
}

TEST(KeystrokeTrackEmitter, AShortcutBecomesOneOverlay) {
    const KeystrokeTrackV2 track = overlays({keyDown(3.0, Key::c, "c", {Flags::command}), keyUp(3.1, Key::c)}, 10);
    EXPECT_EQ(track.name, "Keystroke (Smart V2)");
    EXPECT_TRUE(track.isEnabled);
    ASSERT_EQ(track.segments.size(), 1u);
    const KeystrokeSegment& segment = track.segments[0];
    EXPECT_EQ(segment.displayText, "⌘C");
    EXPECT_EQ(segment.startTime, 3.0);
    EXPECT_EQ(segment.endTime, 4.5);
    EXPECT_EQ(segment.position, (NormalizedPoint{0.5, 0.95}));
    EXPECT_EQ(segment.fadeInDuration, 0.15);
    EXPECT_EQ(segment.fadeOutDuration, 0.3);
    EXPECT_NE(segment.id, track.id);
}

TEST(KeystrokeTrackEmitter, DisabledOrEmptyTakeGivesANamedEmptyTrack) {
    const std::vector<KeyboardEventData> keys{keyDown(1.0, Key::c, "c", {Flags::command})};
    const struct {
        const char* name;
        double duration;
        bool enabled;
    } cases[] = {{"disabled", 10, false}, {"duration 0", 0, true}, {"negative duration", -1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KeystrokeTrackV2 track = overlays(keys, c.duration, {.enabled = c.enabled});
        EXPECT_EQ(track.name, "Keystroke (Smart V2)");
        EXPECT_TRUE(track.segments.empty());
    }
}

TEST(KeystrokeTrackEmitter, DisplayNames) {
    const struct {
        uint16_t keyCode;
        std::optional<std::string> character;
        std::optional<std::string> expected;
    } cases[] = {
        {Key::returnKey, "\r", "Return"},
        {Key::escape, "\x1b", "Escape"},
        {Key::space, " ", "Space"},
        {Key::deleteKey, std::nullopt, "Delete"},
        {Key::keypadEnter, "\x03", "Enter"},
        {Key::f5, std::nullopt, "F5"},
        {Key::f12, std::nullopt, "F12"},
        {Key::forwardDelete, std::nullopt, "⌦"},
        {Key::upArrow, std::nullopt, "↑"},
        {Key::pageDown, std::nullopt, "Page Down"},
        {Key::command, std::nullopt, std::nullopt},   // modifier keys alone show nothing
        {Key::rightShift, std::nullopt, std::nullopt},
        {Key::function, std::nullopt, std::nullopt},
        {Key::capsLock, std::nullopt, std::nullopt},  // no text and no name of its own
        {Key::a, "", std::nullopt},
        {Key::a, "a", "A"},
        {Key::a, "\x01", "A"},                        // typed with Control held
        {Key::z, "\x1a", "Z"},
        {Key::digit2, "\x00"s, "@"},
        {Key::leftBracket, "\x1b", "["},
        {Key::e, "é", "É"},
        {Key::slash, "/", "/"},
        {Key::f13, "\xef\x9c\x90", "\xef\x9c\x90"},   // a private-use character is shown as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(KeystrokeTrackEmitter::displayName(c.keyCode, c.character), c.expected);
    }
}

TEST(KeystrokeTrackEmitter, ModifierSymbolsComeInOneOrder) {
    const struct {
        Flags modifiers;
        uint16_t keyCode;
        const char* character;
        const char* expected;
    } cases[] = {
        {{Flags::command, Flags::shift, Flags::option, Flags::control}, Key::k, "k", "⌃⌥⇧⌘K"},
        {{Flags::control}, Key::a, "\x01", "⌃A"},
        {{Flags::shift}, Key::a, "A", "⇧A"},   // Shift alone counts as a shortcut
        {{Flags::option, Flags::command}, Key::leftArrow, "", "⌥⌘←"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_THAT(texts(overlays({keyDown(1, c.keyCode, c.character, c.modifiers)}, 10)), ::testing::ElementsAre(c.expected));
    }
}

TEST(KeystrokeTrackEmitter, ShortcutsOnlyHidesPlainTyping) {
    const std::vector<KeyboardEventData> typing{keyDown(1.0, Key::h, "h"), keyDown(1.2, Key::i, "i"),
                                                keyDown(1.4, Key::returnKey, "\r"), keyDown(1.6, Key::escape, "\x1b")};
    EXPECT_TRUE(overlays(typing, 10).segments.empty());
    const KeystrokeTrackV2 all = overlays(typing, 10, {.shortcutsOnly = false});
    EXPECT_THAT(texts(all), ::testing::ElementsAre("H", "I", "Return", "Escape"));
    EXPECT_GT(all.segments[0].endTime, all.segments[1].startTime);   // overlays may overlap
}

TEST(KeystrokeTrackEmitter, RapidPressesAreThinnedFromTheLastShownOne) {
    const KeystrokeTrackV2 track = overlays({keyDown(1.00, Key::a, "a", {Flags::command}),
                                         keyDown(1.03, Key::s, "s", {Flags::command}),
                                         keyDown(1.06, Key::d, "d", {Flags::command})},
                                        10);
    EXPECT_THAT(texts(track), ::testing::ElementsAre("⌘A", "⌘D"));
}

TEST(KeystrokeTrackEmitter, TheStopHotKeyAtTheEndIsNotShown) {
    // Ctrl+Shift+2 is recorded with the control bit; the command bit is taken as the same key.
    const Flags ctrlShift{Flags::shift, Flags::control};
    const Flags commandShift{Flags::shift, Flags::command};
    const struct {
        const char* name;
        std::vector<KeyboardEventData> keys;
        std::vector<std::string> expected;
    } cases[] = {
        {"last press is the hot key",
         {keyDown(2, Key::c, "c", {Flags::control}), keyDown(5, Key::digit2, "@", ctrlShift)},
         {"⌃C"}},
        {"last press is the hot key with the command bit",
         {keyDown(2, Key::c, "c", {Flags::control}), keyDown(5, Key::digit2, "@", commandShift)},
         {"⌃C"}},
        {"the hot key earlier in the take",
         {keyDown(2, Key::digit2, "@", ctrlShift), keyDown(5, Key::c, "c", {Flags::control})},
         {"⌃⇧@", "⌃C"}},
        {"with Option held as well", {keyDown(5, Key::digit2, "@", {Flags::shift, Flags::control, Flags::option})}, {}},
        {"Shift alone is not the hot key", {keyDown(5, Key::digit2, "@", {Flags::shift})}, {"⇧@"}},
        {"Ctrl+Shift+A 0.4 s before the end", {keyDown(9.6, Key::a, "A", ctrlShift)}, {}},
        {"Ctrl+Shift+A 0.6 s before the end", {keyDown(9.4, Key::a, "A", ctrlShift)}, {"⌃⇧A"}},
        {"presses outside the take are ignored",
         {keyDown(-1, Key::c, "c", {Flags::control}), keyDown(3, Key::v, "v", {Flags::control}),
          keyDown(11, Key::digit2, "@", ctrlShift)},
         {"⌃V"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(overlays(c.keys, 10)), c.expected);
    }
}

}  // namespace
}  // namespace vorlane
