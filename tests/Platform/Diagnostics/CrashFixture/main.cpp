// A small program that carries the crash reporter and then crashes as it is told:
//   vorlane_crash_fixture <report folder> abort|null|overflow|fpe
// The report should name the function that crashed, so the functions are kept out of line and
// exported (the program is linked with -rdynamic).

#include "Platform/Diagnostics/CrashReporter.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {

// Called through a pointer the compiler cannot see into, so that the call is not the function's last
// instruction: a return address just past a function's end is named after the next one.
void (*volatile g_abort)() = std::abort;
__attribute__((noinline, visibility("default"))) int crashFixtureAbort() {
    g_abort();
    return 0;
}

__attribute__((noinline, visibility("default"))) void crashFixtureNullWrite() {
    volatile int* volatile nowhere = nullptr;   // the compiler can neither see it null nor drop the store
    *nowhere = 1;
}

// Runs off the main thread's stack (8 MB by default) long before the limit ends it.
__attribute__((noinline, visibility("default"))) int crashFixtureOverflow(int depth, int limit) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == limit) return frame[0];
    return crashFixtureOverflow(depth + 1, limit) + frame[0];
}

__attribute__((noinline, visibility("default"))) int crashFixtureDivide(int divisor) {
    volatile int zero = divisor;
    volatile int one = 1;   // 1 / x is 0 or ±1 without a division: make the compiler divide
    return one / zero;
}
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <report folder> abort|null|overflow|fpe\n", argv[0]);
        return 2;
    }
    // No core file from a crash that is meant to happen.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (!vorlane::CrashReporter::install(argv[1], "9.8.7 (build 42)")) {
        std::fprintf(stderr, "the crash reporter could not be installed\n");
        return 3;
    }
    const char* mode = argv[2];
    if (std::strcmp(mode, "abort") == 0) return crashFixtureAbort();
    if (std::strcmp(mode, "null") == 0) crashFixtureNullWrite();
    if (std::strcmp(mode, "overflow") == 0) return crashFixtureOverflow(0, 1 << 30);
    if (std::strcmp(mode, "fpe") == 0) return crashFixtureDivide(0);
    return 4;
}
