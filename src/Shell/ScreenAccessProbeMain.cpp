// The small probe program installed beside `vorlane` ("vorlane-screen-access"): it answers the
// screen-access question exactly as `vorlane --screen-access-status` does, but loads only libxcb,
// so that asking costs a few milliseconds instead of loading the whole program's libraries.

#include "Platform/X11/X11Capabilities.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    bool probing = false;
    for (int i = 1; i < argc; ++i) probing = probing || std::strcmp(argv[i], "--screen-access-status") == 0;
    if (!probing) {
        std::fputs("usage: vorlane-screen-access --screen-access-status\n", stderr);
        return 2;
    }
    std::puts(vorlane::x11::canReadScreenImage() ? "granted" : "denied");
    return 0;
}
