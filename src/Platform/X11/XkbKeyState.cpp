#include "Platform/X11/XkbKeyState.h"

#include "Platform/X11/InputEvent.h"
#include "Platform/X11/KeyTranslation.h"

#include <xkbcommon/xkbcommon.h>

namespace vorlane::xkb {

uint32_t baseKeysym(xkb_keymap* keymap, xkb_state* state, uint32_t keycode) {
    xkb_layout_index_t layout = xkb_state_key_get_layout(state, keycode);
    if (layout == XKB_LAYOUT_INVALID) layout = 0;
    const xkb_keysym_t* syms = nullptr;
    return xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, 0, &syms) > 0 ? syms[0] : XKB_KEY_NoSymbol;
}

uint32_t modifierFlags(xkb_state* state) {
    auto active = [state](const char* name) { return xkb_state_mod_name_is_active(state, name, XKB_STATE_MODS_EFFECTIVE) > 0; };
    uint32_t flags = 0;
    if (active(XKB_MOD_NAME_SHIFT)) flags |= ModifierFlag::shift;
    if (active(XKB_MOD_NAME_CTRL)) flags |= ModifierFlag::control;
    if (active(XKB_MOD_NAME_ALT)) flags |= ModifierFlag::option;
    if (active(XKB_MOD_NAME_LOGO)) flags |= ModifierFlag::command;
    if (active(XKB_MOD_NAME_CAPS)) flags |= ModifierFlag::capsLock;
    return flags;
}

std::optional<std::string> typedCharacters(xkb_state* state, uint32_t keycode) {
    char text[64] = {};
    const int written = xkb_state_key_get_utf8(state, keycode, text, sizeof text);
    if (written > 0 && std::size_t(written) < sizeof text)
        return truncateToUtf16Units(std::string_view(text, std::size_t(written)), 4);
    return std::nullopt;
}

}  // namespace vorlane::xkb
