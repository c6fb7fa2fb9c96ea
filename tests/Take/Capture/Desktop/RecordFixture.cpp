// Records the primary display into a file until SIGTERM (a clean stop) or until it is killed:
// the capture tests use it to see what a dying recorder leaves behind.
//   vorlane_record_fixture <output.mov> <fps>

#include "Take/Capture/ScreenCaptureManager.h"
#include "Platform/X11/X11ScreenInventory.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
}

int main(int argc, char** argv) {
    using namespace vorlane;
    if (argc != 3) return 2;
    std::signal(SIGTERM, [](int) { stopRequested = 1; });
    const auto display = X11ScreenInventory().displays().front();
    RecordingClock clock;
    CaptureConfiguration configuration = CaptureConfiguration::forTarget(
        CaptureTarget::display({display.displayId, display.frame.size.width, display.frame.size.height}), 1,
        std::atoi(argv[2]), {});
    configuration.capturesAudio = false;
    ScreenCaptureManager capture;
    capture.startRecording(CaptureTarget::display({display.displayId, display.frame.size.width, display.frame.size.height}),
                           configuration, argv[1], clock);
    std::printf("recording\n");
    std::fflush(stdout);
    while (!stopRequested) ::usleep(10000);
    clock.stop(HostTime::now());
    const auto result = capture.stopRecording();
    return result && result->videoURL ? 0 : 1;
}
