#pragma once

// What a key grab needs to know of the server's keyboard. Only Platform/X11 sees it.

#include <xcb/xcb.h>

#include <cstdint>

namespace vorlane::x11 {

struct KeyboardFacts {
    uint8_t keycode = 0;
    uint16_t numLockMask = XCB_MOD_MASK_2;
};

// The keycode of the key with XKB name `keyName` ("AE02", "ESC") and the modifier bit Num Lock sets,
// read from the server's keymap; `fallbackKeycode` and Mod2 where the keymap cannot be read.
KeyboardFacts readKeyboard(xcb_connection_t* c, const char* keyName, uint8_t fallbackKeycode);

}  // namespace vorlane::x11
