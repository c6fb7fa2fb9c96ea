#include "Platform/X11/X11Keyboard.h"

#include "Platform/X11/XcbHandles.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>

namespace vorlane::x11 {

KeyboardFacts readKeyboard(xcb_connection_t* c, const char* keyName, uint8_t fallbackKeycode) {
    KeyboardFacts facts;
    facts.keycode = fallbackKeycode;
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return facts;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(c);
    if (device < 0) return facts;
    XkbContextPtr context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context) return facts;
    XkbKeymapPtr keymap(xkb_x11_keymap_new_from_device(context.get(), c, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return facts;
    const xkb_keycode_t keycode = xkb_keymap_key_by_name(keymap.get(), keyName);
    if (keycode != XKB_KEYCODE_INVALID && keycode <= 255) facts.keycode = uint8_t(keycode);

    // The core modifier row that holds a Num Lock key.
    xkb_keycode_t numLock = XKB_KEYCODE_INVALID;
    for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap.get()); k <= xkb_keymap_max_keycode(keymap.get()); ++k) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap.get(), k, 0, 0, &syms);
        if (count > 0 && syms[0] == XKB_KEY_Num_Lock) {
            numLock = k;
            break;
        }
    }
    if (numLock == XKB_KEYCODE_INVALID) return facts;
    XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!mapping) return facts;
    const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            if (keys[modifier * perModifier + i] == numLock) {
                facts.numLockMask = uint16_t(1u << modifier);
                return facts;
            }
    return facts;
}

}  // namespace vorlane::x11
