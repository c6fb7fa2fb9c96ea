#pragma once

// From X11 keys to what the key records store: the classic virtual key codes of the event files
// (A = 0, Return = 36, Space = 49, …), which name a key by what its unshifted symbol is, not by the
// text it types. Pure functions; thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane {

// The code stored for a key that has no classic virtual key code (media keys, Print, …).
inline constexpr uint16_t kUnknownVirtualKeyCode = 0xFFFF;

// The virtual key code of a key whose unshifted keysym is `keysym`, or nullopt when the keysym has
// none (a non-Latin letter, a media key).
std::optional<uint16_t> virtualKeyCodeForKeysym(uint32_t keysym);

// The virtual key code of the key at an X keycode (evdev code + 8) on a US keyboard: the fallback
// for keys whose symbol has no code of its own, such as the letters of a Cyrillic layout.
std::optional<uint16_t> virtualKeyCodeForX11Keycode(uint32_t keycode);

// Modifier and lock keys (Shift, Control, Alt, Super, Caps Lock, Num Lock, level shifts): pressing
// one alone records nothing.
bool isModifierKeysym(uint32_t keysym);

// The longest prefix of UTF-8 `text` that fits in `maxUnits` UTF-16 code units without splitting a
// character (a malformed byte ends it); nullopt for empty text.
std::optional<std::string> truncateToUtf16Units(std::string_view text, std::size_t maxUnits);

}  // namespace vorlane
