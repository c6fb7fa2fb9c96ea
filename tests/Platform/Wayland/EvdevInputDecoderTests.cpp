#include "Platform/Wayland/EvdevInputDecoder.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <vector>

namespace vorlane {
namespace {

using T = InputEventType;
namespace M = ModifierFlag;

// One kernel event and what it must give: nothing, or an event of that type with these fields.
struct Step {
    int64_t ms;
    uint16_t type, code;
    int32_t value;
    std::optional<T> gives = std::nullopt;
    uint16_t keyCode = 0;
    std::optional<std::string> characters = std::nullopt;
    uint32_t modifiers = 0;
};

void play(EvdevInputDecoder& decoder, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "at " << step.ms << " ms: type " << step.type << " code " << step.code << " value " << step.value);
        const auto event = decoder.decode({step.ms * 1'000'000, step.type, step.code, step.value});
        ASSERT_EQ(event.has_value(), step.gives.has_value());
        if (!event) continue;
        EXPECT_EQ(event->type, *step.gives);
        EXPECT_EQ(event->hostTimeNs, step.ms * 1'000'000);
        EXPECT_EQ(event->keyCode, step.keyCode);
        EXPECT_EQ(event->characters, step.characters);
        EXPECT_EQ(event->modifierFlags, step.modifiers);
    }
}

TEST(EvdevInputDecoder, KeysCarryTheirCodeCharactersModifiersRepeatsAndTimes) {
    EvdevInputDecoder decoder("us");
    play(decoder, {
        {0, EV_KEY, KEY_LEFTSHIFT, 1},                                   // a modifier alone records nothing
        {10, EV_KEY, KEY_A, 1, T::keyDown, 0, "A", M::shift},
        {500, EV_KEY, KEY_A, 2, T::keyDown, 0, "A", M::shift},           // auto-repeat: typed again
        {530, EV_KEY, KEY_A, 0, T::keyUp, 0, "A", M::shift},
        {535, EV_KEY, KEY_2, 1, T::keyDown, 19, "@", M::shift},
        {536, EV_KEY, KEY_2, 0, T::keyUp, 19, "@", M::shift},
        {540, EV_KEY, KEY_LEFTSHIFT, 0},
        {600, EV_KEY, KEY_A, 1, T::keyDown, 0, "a", 0},
        {610, EV_KEY, KEY_A, 0, T::keyUp, 0, "a", 0},
        {620, EV_KEY, KEY_A, 0},                                          // a release twice gives one key up
        {630, EV_KEY, KEY_B, 0},                                          // a release of a key held before we looked
        {700, EV_KEY, KEY_LEFTCTRL, 1},
        {710, EV_KEY, KEY_C, 1, T::keyDown, 8, "\x03", M::control},
        {720, EV_KEY, KEY_C, 0, T::keyUp, 8, "\x03", M::control},
        {730, EV_KEY, KEY_LEFTCTRL, 0},
        {800, EV_KEY, KEY_LEFTALT, 1},
        {801, EV_KEY, KEY_LEFTMETA, 1},
        {810, EV_KEY, KEY_TAB, 1, T::keyDown, 48, "\t", M::option | M::command},
        {811, EV_KEY, KEY_TAB, 0, T::keyUp, 48, "\t", M::option | M::command},
        {812, EV_KEY, KEY_LEFTMETA, 0},
        {813, EV_KEY, KEY_LEFTALT, 0},
        {900, EV_KEY, KEY_CAPSLOCK, 1},                                   // Caps Lock latches until pressed again
        {901, EV_KEY, KEY_CAPSLOCK, 0},
        {910, EV_KEY, KEY_S, 1, T::keyDown, 1, "S", M::capsLock},
        {911, EV_KEY, KEY_S, 0, T::keyUp, 1, "S", M::capsLock},
        {920, EV_KEY, KEY_CAPSLOCK, 1},
        {921, EV_KEY, KEY_CAPSLOCK, 0},
        {1000, EV_KEY, KEY_ENTER, 1, T::keyDown, 36, "\r", 0},
        {1001, EV_KEY, KEY_SPACE, 1, T::keyDown, 49, " ", 0},
        {1002, EV_KEY, KEY_ESC, 1, T::keyDown, 53, "\x1b", 0},
        {1003, EV_KEY, KEY_F5, 1, T::keyDown, 96, std::nullopt, 0},
        {1004, EV_KEY, KEY_LEFT, 1, T::keyDown, 123, std::nullopt, 0},
        {1005, EV_SYN, SYN_REPORT, 0},
        {1006, EV_MSC, MSC_SCAN, 458756},
    });
}

TEST(EvdevInputDecoder, TheLayoutDecidesTheKeyAndItsCharacters) {
    struct Case {
        const char* layout;
        uint16_t code;
        bool shifted;
        uint16_t keyCode;
        const char* characters;
    };
    // The key code names the key by its unshifted symbol (German Y and Z swap); a letter without a
    // code of its own (Cyrillic) keeps the code of the US key at its place.
    const Case cases[] = {
        {"us", KEY_Y, false, 16, "y"}, {"de", KEY_Y, false, 6, "z"},  {"de", KEY_Z, false, 16, "y"},
        {"us", KEY_2, true, 19, "@"},  {"de", KEY_2, true, 19, "\""}, {"fr", KEY_Q, false, 0, "a"},
        {"ru", KEY_A, false, 0, "ф"},  {"ru", KEY_A, true, 0, "Ф"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " key " << c.code << (c.shifted ? " with Shift" : ""));
        EvdevInputDecoder decoder(c.layout);
        if (c.shifted) {
            EXPECT_FALSE(decoder.decode({0, EV_KEY, KEY_RIGHTSHIFT, 1}));
        }
        const auto event = decoder.decode({5, EV_KEY, c.code, 1});
        ASSERT_TRUE(event);
        EXPECT_EQ(event->keyCode, c.keyCode);
        EXPECT_EQ(event->characters, std::optional<std::string>(c.characters));
        EXPECT_EQ(event->modifierFlags, c.shifted ? M::shift : 0u);
    }
    EXPECT_THROW(EvdevInputDecoder("no-such-layout-xx"), std::runtime_error);
}

TEST(EvdevInputDecoder, ButtonsAndWheelAreClicksAndScrollsWhereThePointerIs) {
    EvdevInputDecoder decoder("us");
    decoder.setPointerLocation({120, 340});
    struct Case {
        uint16_t type, code;
        int32_t value;
        std::optional<T> gives;
        uint8_t button = 0;
        double dx = 0, dy = 0;
    };
    const Case cases[] = {
        {EV_KEY, BTN_LEFT, 1, T::leftMouseDown, 1},
        {EV_KEY, BTN_LEFT, 1, std::nullopt},   // a press of a button already down
        {EV_KEY, BTN_LEFT, 0, T::leftMouseUp, 1},
        {EV_KEY, BTN_LEFT, 0, std::nullopt},   // released twice
        {EV_KEY, BTN_RIGHT, 1, T::rightMouseDown, 3},
        {EV_KEY, BTN_RIGHT, 0, T::rightMouseUp, 3},
        {EV_KEY, BTN_MIDDLE, 1, T::otherMouseDown, 2},
        {EV_KEY, BTN_MIDDLE, 0, T::otherMouseUp, 2},
        {EV_KEY, BTN_SIDE, 1, T::otherMouseDown, 8},
        {EV_KEY, BTN_EXTRA, 1, T::otherMouseDown, 9},
        {EV_KEY, BTN_TOUCH, 1, std::nullopt},   // tablets and touch screens are not mice
        {EV_REL, REL_WHEEL, 1, T::scrollWheel, 0, 0, 1},
        {EV_REL, REL_WHEEL, -2, T::scrollWheel, 0, 0, -2},
        {EV_REL, REL_HWHEEL, 1, T::scrollWheel, 0, -1, 0},   // tilted right scrolls right: negative
        {EV_REL, REL_X, 5, std::nullopt},
        {EV_REL, REL_WHEEL, 0, std::nullopt},
    };
    int64_t time = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " code " << c.code << " value " << c.value);
        time += 7'000'000;
        const auto event = decoder.decode({time, c.type, c.code, c.value});
        ASSERT_EQ(event.has_value(), c.gives.has_value());
        if (!event) continue;
        EXPECT_EQ(event->type, *c.gives);
        EXPECT_EQ(event->button, c.button);
        EXPECT_EQ(event->scrollDeltaX, c.dx);
        EXPECT_EQ(event->scrollDeltaY, c.dy);
        EXPECT_EQ(event->hostTimeNs, time);
        EXPECT_EQ(event->location, Point(120, 340));
    }
    // Keys are placed where the pointer was last said to be too.
    decoder.setPointerLocation({5, 6});
    EXPECT_EQ(decoder.decode({time + 1, EV_KEY, KEY_A, 1})->location, Point(5, 6));
}

}  // namespace
}  // namespace vorlane
