// A small X client for the capture tests: a window that draws a frame counter as 12 black or white
// blocks (least significant bit first) along its top, a new number `fps` times a second, counted
// from its own clock so that the number says when it was drawn. Prints its window id, then runs
// until it is killed.
//   vorlane_animated_client <x> <y> <width> <height> <fps> [managed|tone|tones]
// Without "managed" the window is override-redirect: the window manager leaves it where it is.
// With "tone" it also plays into the default PulseAudio sink: silence, then from about 1.5 s a
// 1 kHz tone of 0.3 s, and it turns the block below the counter white at the moment the sink plays
// the tone's first sample (from the stream's latency), so a recording can check both line up.
// With "tones" the tone comes again every 3 s, and the block is white only while a tone plays.
// The second line printed is the host time (CLOCK_MONOTONIC ns) at which number 0 was due.

#include <pulse/error.h>
#include <pulse/simple.h>
#include <xcb/xcb.h>

#include <time.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

std::atomic<long long> toneAtNs{0};
constexpr long long kToneNs = 300'000'000;
constexpr long long kTonePeriodNs = 3'000'000'000;

void playTone(long long startNs, bool repeat) {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr);
    attr.tlength = 48000 * 2 * 4 * 40 / 1000;   // 40 ms
    int error = 0;
    pa_simple* s = pa_simple_new(nullptr, "vorlane-animated-client", PA_STREAM_PLAYBACK, nullptr, "tone", &spec, nullptr,
                                 &attr, &error);
    if (!s) {
        std::fprintf(stderr, "no PulseAudio: %s\n", pa_strerror(error));
        return;
    }
    std::vector<float> chunk(480 * 2);
    long long toneFrame = -1;
    long long nextToneNs = startNs + 1'500'000'000LL;
    for (long long written = 0;; written += 480) {
        const bool toneDue = nextToneNs > 0 && nowNs() > nextToneNs;
        if (toneDue) {
            nextToneNs = repeat ? nextToneNs + kTonePeriodNs : 0;
            const pa_usec_t latency = pa_simple_get_latency(s, &error);
            toneFrame = written;
            toneAtNs = nowNs() + static_cast<long long>(latency) * 1000;
        }
        for (int i = 0; i < 480; ++i) {
            const long long f = written + i - toneFrame;
            const float v = toneFrame >= 0 && f >= 0 && f < 48000 * kToneNs / 1'000'000'000
                                ? 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000 * static_cast<double>(f) / 48000))
                                : 0.f;
            chunk[2 * i] = chunk[2 * i + 1] = v;
        }
        if (pa_simple_write(s, chunk.data(), chunk.size() * sizeof(float), &error) < 0) break;
    }
    pa_simple_free(s);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s x y width height fps [managed|tone|tones]\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]), fps = std::atoi(argv[5]);
    const bool managed = argc == 7 && std::strcmp(argv[6], "managed") == 0;
    const bool tones = argc == 7 && std::strcmp(argv[6], "tones") == 0;
    const bool tone = tones || (argc == 7 && std::strcmp(argv[6], "tone") == 0);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {0x404040, managed ? 0u : 1u};   // background grey, override-redirect
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    const xcb_gcontext_t white = xcb_generate_id(c), black = xcb_generate_id(c);
    const uint32_t whiteValue = 0xffffff, blackValue = 0;
    xcb_create_gc(c, white, window, XCB_GC_FOREGROUND, &whiteValue);
    xcb_create_gc(c, black, window, XCB_GC_FOREGROUND, &blackValue);
    xcb_flush(c);
    const long long startNs = nowNs();
    std::printf("%u\n%lld\n", window, startNs);
    std::fflush(stdout);

    if (tone) std::thread(playTone, startNs, tones).detach();
    const int block = width / 12;
    long long flashed = 0;     // the tone time last shown
    long long unflashAt = 0;   // when the block turns dark again ("tones")
    for (long long n = 0;;) {
        long long due = startNs + n * 1000000000LL / fps;
        const long long flashAt = toneAtNs.load();
        const bool flashNext = tone && flashAt != flashed && flashAt > 0 && flashAt < due;
        const bool unflashNext = !flashNext && unflashAt > 0 && unflashAt < due;
        if (flashNext) due = flashAt;
        if (unflashNext) due = unflashAt;
        timespec until{static_cast<time_t>(due / 1000000000LL), static_cast<long>(due % 1000000000LL)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
        if (flashNext || unflashNext) {
            const xcb_rectangle_t r{0, static_cast<int16_t>(block), static_cast<uint16_t>(block), static_cast<uint16_t>(block)};
            xcb_poly_fill_rectangle(c, window, flashNext ? white : black, 1, &r);
            xcb_flush(c);
            if (flashNext) flashed = flashAt;
            unflashAt = flashNext && tones ? flashAt + kToneNs : 0;
            continue;
        }
        for (int bit = 0; bit < 12; ++bit) {
            const xcb_rectangle_t r{static_cast<int16_t>(bit * block), 0, static_cast<uint16_t>(block),
                                    static_cast<uint16_t>(block)};
            xcb_poly_fill_rectangle(c, window, ((n >> bit) & 1) ? white : black, 1, &r);
        }
        xcb_flush(c);
        ++n;
        if (xcb_connection_has_error(c)) return 0;
    }
}
