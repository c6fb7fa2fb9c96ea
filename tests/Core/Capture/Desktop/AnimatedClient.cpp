// A small X client for the capture tests: a window that draws a frame counter as 12 black or white
// blocks (least significant bit first) along its top, a new number `fps` times a second, counted
// from its own clock so that the number says when it was drawn. Prints its window id, then runs
// until it is killed.
//   vorlane_animated_client <x> <y> <width> <height> <fps> [managed]
// Without "managed" the window is override-redirect: the window manager leaves it where it is.

#include <xcb/xcb.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s x y width height fps\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]), fps = std::atoi(argv[5]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {0x404040, argc == 7 ? 0u : 1u};   // background grey, override-redirect
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    const xcb_gcontext_t white = xcb_generate_id(c), black = xcb_generate_id(c);
    const uint32_t whiteValue = 0xffffff, blackValue = 0;
    xcb_create_gc(c, white, window, XCB_GC_FOREGROUND, &whiteValue);
    xcb_create_gc(c, black, window, XCB_GC_FOREGROUND, &blackValue);
    xcb_flush(c);
    std::printf("%u\n", window);
    std::fflush(stdout);

    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const long long startNs = start.tv_sec * 1000000000LL + start.tv_nsec;
    const int block = width / 12;
    for (long long n = 0;; ++n) {
        const long long due = startNs + n * 1000000000LL / fps;
        timespec until{static_cast<time_t>(due / 1000000000LL), static_cast<long>(due % 1000000000LL)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
        for (int bit = 0; bit < 12; ++bit) {
            const xcb_rectangle_t r{static_cast<int16_t>(bit * block), 0, static_cast<uint16_t>(block),
                                    static_cast<uint16_t>(block)};
            xcb_poly_fill_rectangle(c, window, ((n >> bit) & 1) ? white : black, 1, &r);
        }
        xcb_flush(c);
        if (xcb_connection_has_error(c)) return 0;
    }
}
