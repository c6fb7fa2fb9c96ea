// The reader of the kernel's input devices on this machine. Where no device exists (these kernels
// have no uinput, so no virtual device can be made either) it says so and is skipped (status 77);
// where devices exist it opens those it may read and starts and stops cleanly. Typing into a
// device cannot be scripted without uinput: the decoding step it hands events to is tested by tables.

#include "Platform/Wayland/EvdevInputReader.h"

#include <cstdio>

int main() {
    using vorlane::EvdevInputReader;
    const EvdevInputReader::Access access = EvdevInputReader::access();
    if (access == EvdevInputReader::Access::noDevices) {
        std::puts("SKIPPED: /dev/input has no event devices on this machine, and without uinput in the kernel no "
                  "virtual device can be made; the decoding of device events is covered by EvdevInputDecoder's tables.");
        return 77;
    }
    EvdevInputReader reader;
    const bool readable = reader.deviceCount() > 0;
    if (readable != (access == EvdevInputReader::Access::granted)) {
        std::printf("FAILED: access says %s but the reader opened %zu devices\n",
                    access == EvdevInputReader::Access::granted ? "granted" : "denied", reader.deviceCount());
        return 1;
    }
    reader.start([](const vorlane::InputEvent&) {});
    reader.stop();
    reader.stop();
    std::printf("Opened %zu keyboards and mice; started and stopped cleanly.\n", reader.deviceCount());
    return 0;
}
