// The entry's services as the desktop meets them: a hot-key press (an XTest key event, as a
// keyboard's) to the callback on the main thread; the screen-access probe's round trip through the
// probe program beside the built program; and a relaunch's gap between the old process's exit and
// the new instance's start.

#include "App/CaptureFlow/ScreenAccessProbe.h"
#include "Platform/Process/Relauncher.h"
#include "Platform/X11/GlobalHotkeyManager.h"
#include "Project/CoroutineTestSupport.h"
#include "support/TemporaryFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

using namespace vorlane;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

QApplication* widgetsApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    if (!std::getenv("DISPLAY")) return nullptr;
    static int argc = 1;
    static char name[] = "bench_app_entry";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

void BM_HotkeyPressToCallback(benchmark::State& state) {
    QApplication* app = widgetsApplication();
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* keyboard = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!x11 || !keyboard) {
        state.SkipWithError("no X display");
        return;
    }
    GlobalHotkeyManager manager;
    bool called = false;
    manager.onHotkeyPressed = [&] { called = true; };
    if (!manager.registerHotkey(x11->connection())) {
        state.SkipWithError("the hot key could not be registered");
        XCloseDisplay(keyboard);
        return;
    }
    const KeyCode control = XKeysymToKeycode(keyboard, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(keyboard, XK_Shift_L);
    const KeyCode two = XKeysymToKeycode(keyboard, XK_2);
    double worstMs = 0;
    for (auto _ : state) {
        called = false;
        QElapsedTimer clock;
        clock.start();
        XTestFakeKeyEvent(keyboard, control, True, CurrentTime);
        XTestFakeKeyEvent(keyboard, shift, True, CurrentTime);
        XTestFakeKeyEvent(keyboard, two, True, CurrentTime);
        XFlush(keyboard);
        while (!called && clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(ms / 1000);
        XTestFakeKeyEvent(keyboard, two, False, CurrentTime);
        XTestFakeKeyEvent(keyboard, shift, False, CurrentTime);
        XTestFakeKeyEvent(keyboard, control, False, CurrentTime);
        XSync(keyboard, False);
        QCoreApplication::processEvents();
        if (!called) state.SkipWithError("the press did not arrive");
    }
    XCloseDisplay(keyboard);
    state.counters["worst_ms"] = worstMs;
    state.SetLabel("target: <= 50 ms");
}
BENCHMARK(BM_HotkeyPressToCallback)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

// The child the program runs (the probe program beside the built program), as isGranted runs it.
void BM_ScreenAccessProbeRoundTrip(benchmark::State& state) {
    testsupport::ensureCoreApplication();
    const fs::path child = ScreenAccessProbe::probeExecutable(VORLANE_PROGRAM);
    for (auto _ : state) {
        const auto result = testsupport::runTask(
            ScreenAccessProbe::read(child, {std::string(ScreenAccessProbe::kArgument)}, ScreenAccessProbe::kTimeout));
        if (result.error || !result.value || *result.value != "granted") state.SkipWithError("the probe did not answer granted");
    }
    state.SetLabel(child.filename().string() + ", with DISPLAY; target: <= 100 ms");
}
BENCHMARK(BM_ScreenAccessProbeRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// From the old process's exit (it is reaped) to the new instance's first instruction: the poll
// interval of the relauncher's script bounds it.
void BM_RelaunchGap(benchmark::State& state) {
    testsupport::ensureCoreApplication();
    TemporaryFolder folder;
    const fs::path program = folder.path() / "new-instance";
    const fs::path record = folder.path() / "started";
    std::ofstream(program) << "#!/bin/sh\n/bin/date +%s%N > '" << record.string() << ".part'\nmv '" << record.string()
                           << ".part' '" << record.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    double worstMs = 0;
    for (auto _ : state) {
        fs::remove(record);
        QProcess old;
        old.start("/bin/sleep", {"30"});
        old.waitForStarted();
        relauncher::start(program, {}, old.processId());
        std::this_thread::sleep_for(std::chrono::milliseconds(std::rand() % 200 + 50));   // any phase of the poll
        old.kill();
        old.waitForFinished();
        const auto exited = std::chrono::system_clock::now();
        const auto end = exited + 3s;
        while (!fs::exists(record) && std::chrono::system_clock::now() < end) std::this_thread::sleep_for(1ms);
        long long startedNs = 0;
        std::ifstream(record) >> startedNs;
        if (!startedNs) {
            state.SkipWithError("no new instance");
            break;
        }
        const double ms =
            double(startedNs - std::chrono::duration_cast<std::chrono::nanoseconds>(exited.time_since_epoch()).count()) / 1e6;
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(std::max(ms, 0.0) / 1000);
    }
    state.counters["worst_ms"] = worstMs;
    state.SetLabel("target: <= 250 ms");
}
BENCHMARK(BM_RelaunchGap)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);

}  // namespace

BENCHMARK_MAIN();
