#include "Platform/X11/X11Capabilities.h"

#include "Platform/X11/XcbHandles.h"

#include <xcb/record.h>
#include <xcb/xinput.h>

#include <cstring>

namespace vorlane::x11 {

namespace {

XcbConnectionPtr tryConnect(xcb_screen_t** screen) {
    try {
        return connectToDisplay(nullptr, screen);
    } catch (...) {
        return nullptr;
    }
}

bool hasExtension(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_query_extension(c, static_cast<uint16_t>(std::strlen(name)), name);
    XcbReply<xcb_query_extension_reply_t> reply(xcb_query_extension_reply(c, cookie, nullptr));
    return reply && reply->present;
}

}  // namespace

bool canCaptureScreen() {
    xcb_screen_t* screen = nullptr;
    auto c = tryConnect(&screen);
    return c && screen && hasExtension(c.get(), "MIT-SHM");
}

bool canSelectRawInput() {
    xcb_screen_t* screen = nullptr;
    auto c = tryConnect(&screen);
    if (!c || !screen || !hasExtension(c.get(), "XInputExtension")) return false;
    XcbReply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c.get(), xcb_input_xi_query_version(c.get(), 2, 0), nullptr));
    if (!version || version->major_version < 2) return false;
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    auto cookie = xcb_input_xi_select_events_checked(c.get(), screen->root, 1, &mask.head);
    XcbReply<xcb_generic_error_t> error(xcb_request_check(c.get(), cookie));
    return !error;
}

bool canRecordInput() {
    xcb_screen_t* screen = nullptr;
    auto c = tryConnect(&screen);
    if (!c || !hasExtension(c.get(), "RECORD")) return false;
    XcbReply<xcb_record_query_version_reply_t> version(
        xcb_record_query_version_reply(c.get(), xcb_record_query_version(c.get(), 1, 13), nullptr));
    if (!version) return false;
    const xcb_record_context_t context = xcb_generate_id(c.get());
    xcb_record_range_t range{};
    range.device_events.first = XCB_KEY_PRESS;
    range.device_events.last = XCB_MOTION_NOTIFY;
    const xcb_record_client_spec_t clients = XCB_RECORD_CS_ALL_CLIENTS;
    auto cookie = xcb_record_create_context_checked(c.get(), context, 0, 1, 1, &clients, &range);
    XcbReply<xcb_generic_error_t> error(xcb_request_check(c.get(), cookie));
    if (error) return false;
    xcb_record_free_context(c.get(), context);
    xcb_flush(c.get());
    return true;
}

}  // namespace vorlane::x11
