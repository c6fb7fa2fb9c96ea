#include "Platform/X11/KeyTranslation.h"
#include "Platform/X11/ServerTime.h"
#include "Platform/X11/X11CoordinateSpace.h"
#include "Platform/X11/X11ScreenInventory.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

using namespace vorlane;

TEST(KeyTranslation, KeysymsGiveTheClassicVirtualKeyCodes) {
    const struct { uint32_t keysym; std::optional<uint16_t> code; } cases[] = {
        {XKB_KEY_a, 0},       {XKB_KEY_A, 0},       {XKB_KEY_s, 1},       {XKB_KEY_c, 8},
        {XKB_KEY_z, 6},       {XKB_KEY_q, 12},      {XKB_KEY_1, 18},      {XKB_KEY_2, 19},
        {XKB_KEY_5, 23},      {XKB_KEY_0, 29},      {XKB_KEY_Return, 36}, {XKB_KEY_Tab, 48},
        {XKB_KEY_space, 49},  {XKB_KEY_BackSpace, 51}, {XKB_KEY_Escape, 53}, {XKB_KEY_Delete, 117},
        {XKB_KEY_F1, 122},    {XKB_KEY_F5, 96},     {XKB_KEY_F12, 111},   {XKB_KEY_Home, 115},
        {XKB_KEY_Next, 121},  {XKB_KEY_Left, 123},  {XKB_KEY_Up, 126},    {XKB_KEY_KP_Enter, 76},
        {XKB_KEY_KP_5, 87},   {XKB_KEY_slash, 44},  {XKB_KEY_grave, 50},  {XKB_KEY_Cyrillic_ef, std::nullopt},
        {XKB_KEY_XF86AudioPlay, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keysym);
        EXPECT_EQ(virtualKeyCodeForKeysym(c.keysym), c.code);
    }
}

TEST(KeyTranslation, KeycodesFallBackToUsPositions) {
    // X keycode = evdev code + 8: 38 is the A key, 54 the C key, 65 the space bar.
    EXPECT_EQ(virtualKeyCodeForX11Keycode(38), 0);
    EXPECT_EQ(virtualKeyCodeForX11Keycode(54), 8);
    EXPECT_EQ(virtualKeyCodeForX11Keycode(65), 49);
    EXPECT_EQ(virtualKeyCodeForX11Keycode(11), 19);
    EXPECT_EQ(virtualKeyCodeForX11Keycode(3), std::nullopt);
    EXPECT_EQ(virtualKeyCodeForX11Keycode(200), std::nullopt);
}

TEST(KeyTranslation, ModifierKeysAreRecognised) {
    for (uint32_t keysym : {XKB_KEY_Shift_L, XKB_KEY_Control_R, XKB_KEY_Alt_L, XKB_KEY_Super_L, XKB_KEY_Caps_Lock,
                            XKB_KEY_ISO_Level3_Shift, XKB_KEY_Num_Lock, XKB_KEY_Mode_switch})
        EXPECT_TRUE(isModifierKeysym(keysym)) << keysym;
    for (uint32_t keysym : {XKB_KEY_a, XKB_KEY_Return, XKB_KEY_ISO_Left_Tab, XKB_KEY_F1, XKB_KEY_NoSymbol})
        EXPECT_FALSE(isModifierKeysym(keysym)) << keysym;
}

TEST(KeyTranslation, CharactersAreCutAtFourUtf16UnitsWithoutSplittingOne) {
    EXPECT_EQ(truncateToUtf16Units("a", 4), "a");
    EXPECT_EQ(truncateToUtf16Units("abcdef", 4), "abcd");
    EXPECT_EQ(truncateToUtf16Units("\xC3\xA9\xE2\x82\xAC", 4), "\xC3\xA9\xE2\x82\xAC");                  // é€
    EXPECT_EQ(truncateToUtf16Units("abc\xF0\x9F\x98\x80", 4), "abc");                                     // the emoji needs two units
    EXPECT_EQ(truncateToUtf16Units("\xF0\x9F\x98\x80\xF0\x9F\x98\x80x", 4), "\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    EXPECT_EQ(truncateToUtf16Units("", 4), std::nullopt);
}

TEST(ServerTime, MapsThirtyTwoBitMillisecondsOntoTheHostClock) {
    constexpr int64_t ms = 1'000'000;
    const int64_t now = (int64_t{5} << 32) * ms + 1000 * ms;   // a host clock past several wraps
    const uint32_t low = 1000;
    EXPECT_EQ(hostNanosecondsFromServerTime(low - 15, now), now - 15 * ms);
    EXPECT_EQ(hostNanosecondsFromServerTime(low + 3, now), now + 3 * ms);
    // Just before the wrap while the host clock is just after it.
    const int64_t afterWrap = (int64_t{6} << 32) * ms + 2 * ms;
    EXPECT_EQ(hostNanosecondsFromServerTime(0xFFFFFFFFu, afterWrap), afterWrap - 3 * ms);
    // A server on another clock.
    EXPECT_EQ(hostNanosecondsFromServerTime(low + 600'000, now), std::nullopt);
}

TEST(X11CoordinateSpace, ConvertsRootPixelsToBottomLeftAndTopLeftPoints) {
    // A primary display of 1920 x 1080 pixels right of another one, at scale 2.
    const X11CoordinateSpace space({{1280, 0}, {1920, 1080}}, 2);
    EXPECT_EQ(space.primaryHeightPoints(), 540);
    EXPECT_EQ(space.globalPointFromPixels({1280, 1080}), (Point{0, 0}));
    EXPECT_EQ(space.globalPointFromPixels({1380, 80}), (Point{50, 500}));
    EXPECT_EQ(space.globalPointFromPixels({0, 1080}), (Point{-640, 0}));
    EXPECT_EQ(space.accessibilityPointFromPixels({1380, 80}), (Point{50, 40}));
    EXPECT_EQ(space.pixelsFromAccessibilityPoint({50, 40}), (Point{1380, 80}));
    EXPECT_EQ(space.pixelsFromGlobalPoint({50, 500}), (Point{1380, 80}));
    EXPECT_EQ(space.globalRectFromPixels({{1280, 980}, {200, 100}}), (Rect{{0, 0}, {100, 50}}));
    EXPECT_EQ(space.accessibilityRectFromPixels({{1280, 980}, {200, 100}}), (Rect{{0, 490}, {100, 50}}));
    EXPECT_EQ(X11CoordinateSpace({{0, 0}, {10, 10}}, 0.5).scaleFactor(), 1);
}

TEST(X11ScreenInventory, ScaleComesFromTheResourceDatabase) {
    EXPECT_EQ(x11::scaleFactorFromResources(""), 1);
    EXPECT_EQ(x11::scaleFactorFromResources("Xft.antialias:\t1\nXft.dpi:\t192\n"), 2);
    EXPECT_EQ(x11::scaleFactorFromResources("Xft.dpi: 144"), 1.5);
    EXPECT_EQ(x11::scaleFactorFromResources("Xft.dpi: 72\n"), 1);
    EXPECT_EQ(x11::scaleFactorFromResources("MyXft.dpi: 192\n"), 1);
    EXPECT_EQ(x11::scaleFactorFromResources("Xft.dpi: lots\n"), 1);
}
