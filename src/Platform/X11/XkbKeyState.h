#pragma once

// What a key event carries, read from an XKB keymap and state: shared by the X11 input monitor and
// the decoding of the kernel's key events on Wayland. Pure functions of the state they are given.

#include <cstdint>
#include <optional>
#include <string>

struct xkb_keymap;
struct xkb_state;

namespace vorlane::xkb {

// The keysym of `keycode` at the first level of the layout the state has for it (what the key
// shows unshifted); 0 (NoSymbol) when it has none.
uint32_t baseKeysym(xkb_keymap* keymap, xkb_state* state, uint32_t keycode);
// The ModifierFlag bits of the modifiers in effect (Shift, Control, Alt, Super, Caps Lock).
uint32_t modifierFlags(xkb_state* state);
// The text `keycode` types in this state, cut to at most 4 UTF-16 units; none when it types nothing.
std::optional<std::string> typedCharacters(xkb_state* state, uint32_t keycode);

}  // namespace vorlane::xkb
