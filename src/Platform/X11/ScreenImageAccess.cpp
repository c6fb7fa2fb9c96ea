// The screen-access check on plain XCB: the small probe program (src/Shell) builds this file alone,
// so that a probe child loads libxcb and nothing of the rest of the program.

#include "Platform/X11/X11Capabilities.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace vorlane::x11 {

bool canReadScreenImage() {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    bool readable = false;
    if (c && xcb_connection_has_error(c) == 0) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
        if (it.rem) {
            xcb_get_image_reply_t* image = xcb_get_image_reply(
                c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, it.data->root, 0, 0, 1, 1, ~0u), nullptr);
            readable = image && xcb_get_image_data_length(image) > 0;
            std::free(image);
        }
    }
    if (c) xcb_disconnect(c);   // also a connection that failed: xcb_connect allocated it
    return readable;
}

}  // namespace vorlane::x11
