// The capture flow on the test desktop (scripts/test-services.sh: Xvfb and jwm), with xcompmgr and
// windows of programs nobody here wrote (gtk3-demo, zenity, xmessage), run the way the program runs
// it: the application state opens the flow, the coordinator makes the real toolbar, set-up panel and
// overlays, and the overlay controller follows the real pointer.
//  - open: the hot key's action (screen mode) or a reel's (window mode) to every overlay mapped and
//    exposed, 30 windows on the desktop; target <= 300 ms;
//  - lookup and repaint: from the pointer tick that reads a moved pointer to the end of the repaint it
//    caused, pointer moves made with XTest between 50 windows; target p95 <= 16 ms (beside it, the
//    move to the finished repaint, which adds the wait for the next 16 ms tick);
//  - idle: the process's CPU time while the flow sits in Picking with a still pointer; target <= 2 %.

#include "App/State/AppState.h"
#include "App/CaptureFlow/CaptureToolbarCoordinator.h"
#include "Shell/X11CaptureDesktop.h"
#include "Platform/Process/ProcessIdentity.h"
#include "Platform/UserDefaults.h"
#include "Platform/X11/WindowPicking.h"
#include "Platform/X11/X11CoordinateSpace.h"
#include "Platform/X11/X11ScreenInventory.h"
#include "Platform/X11/X11WindowList.h"
#include "ViewModels/EditorSession.h"
#include "Views/Recording/CaptureFlowViews.h"
#include "support/ChildProcess.h"
#include "support/FfmpegProgram.h"
#include "support/TemporaryFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

// Notes, as the main thread handles them, the pointer tick that first reads a moved pointer and the
// end of the outermost event whose handling painted a picker overlay.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (moveArmed && event->type() == QEvent::Timer)
            if (auto* timer = qobject_cast<QTimer*>(receiver); timer && timer->interval() == kTrackingIntervalMs) {
                moveArmed = false;
                tickNs = clock.nsecsElapsed();
            }
        if (event->type() == QEvent::Paint && receiver->objectName() == QLatin1String("windowPicker")) paintedNow = true;
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        if (--m_depth == 0 && paintedNow) {
            paintedNow = false;
            ++paints;
            paintEndNs = clock.nsecsElapsed();
        }
        return handled;
    }

    static constexpr int kTrackingIntervalMs = 16;   // the overlay controller's pointer tick
    QElapsedTimer clock;
    bool moveArmed = false;
    qint64 tickNs = 0;
    qint64 paintEndNs = 0;
    int paints = 0;
    bool paintedNow = false;

private:
    int m_depth = 0;
};

TimedApplication* application() {
    static TimedApplication* app = [] {
        if (!std::getenv("DISPLAY")) return static_cast<TimedApplication*>(nullptr);
        static int argc = 1;
        static char name[] = "bench_app_capture_flow";
        static char* argv[] = {name, nullptr};
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        auto* made = new TimedApplication(argc, argv);
        made->clock.start();
        return made;
    }();
    return app;
}

// Runs the event loop until `done` holds, checking it after every event and at least every 10 ms.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    QTimer wake;
    wake.start(10);
    while (!done() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

// Runs the event loop for a while, as the program's own loop runs: asleep until something happens.
void settle(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// The desktop's windows: clients of real programs in a 10 × 5 grid of cells (a few larger ones
// overlap their neighbours), and a compositing manager on request.
class BusyDesktop {
public:
    static constexpr int kColumns = 10;
    static constexpr int kRows = 5;
    static constexpr int kCellWidth = 1920 / kColumns;
    static constexpr int kCellHeight = 1040 / kRows;   // above jwm's tray

    // Starts clients until `count` of them are listed as pickable windows; false when they did not
    // appear within a minute.
    bool grow(int count) {
        while (int(m_clients.size()) < count) start(int(m_clients.size()));
        return runUntil([&] { return pickableWindows() >= m_baseline + count; }, 60s);
    }

    void setCompositing(bool on) {
        if (on && !m_compositor) m_compositor = std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{"xcompmgr"});
        if (!on) m_compositor.reset();
        X11WindowList list;
        runUntil([&] { return list.compositingManagerRunning() == on; }, 5s);
        settle(300ms);
    }

    static int pickableWindows() {
        int count = 0;
        for (const WindowInfo& window : X11ScreenInventory().windows())
            if (isPickableWindow(window, int(::getpid()))) ++count;
        return count;
    }

    static std::pair<int, int> cellOrigin(int index) {
        return {(index % kColumns) * kCellWidth, ((index / kColumns) % kRows) * kCellHeight};
    }

private:
    void start(int index) {
        const auto [x, y] = cellOrigin(index);
        const std::string title = "Note " + std::to_string(index + 1);
        std::vector<std::string> command;
        if (index < 2) command = {"gtk3-demo"};
        else if (index < 10) command = {"zenity", "--info", "--title=" + title, "--text=" + title, "--width=220", "--height=150"};
        else
            command = {"xmessage", "-geometry",
                       std::to_string(kCellWidth - 24) + "x" + std::to_string(kCellHeight - 50) + "+" +
                           std::to_string(x + 4) + "+" + std::to_string(y + 4),
                       "-title", title, title};
        auto& client = m_clients.emplace_back(std::make_unique<testsupport::ChildProcess>(command));
        if (index < 10) {
            // GTK places its windows itself: moved into their cells once they show.
            testsupport::commandOutput("timeout 20 xdotool search --sync --onlyvisible --pid " +
                                       std::to_string(client->processId()) +
                                       " | head -1 | xargs -r -I{} xdotool windowmove --sync {} " +
                                       std::to_string(x + 4) + " " + std::to_string(y + 4));
        }
    }

    int m_baseline = pickableWindows();
    std::vector<std::unique_ptr<testsupport::ChildProcess>> m_clients;
    std::unique_ptr<testsupport::ChildProcess> m_compositor;
};

BusyDesktop& desktop() {
    static BusyDesktop busy;
    return busy;
}

// The application state as the program makes it (its own user defaults aside), with the capture
// flow of the program's entry.
struct Program {
    TemporaryFolder folder;
    UserDefaults defaults{folder.path() / "defaults.conf"};
    EditorSession session;
    std::unique_ptr<AppState> state;

    Program() {
        AppState::Services services = AppState::Services::desktop(defaults, session);
        services.makeCaptureFlow = [](AppState& appState) -> std::shared_ptr<CaptureFlow> {
            CaptureToolbarCoordinator::Services flow;
            flow.desktop = makeX11CaptureDesktop(static_cast<int>(process::currentProcessId()));
            flow.panels = captureFlowViews(flow.desktop);
            return CaptureToolbarCoordinator::make(appState, std::move(flow));
        };
        state = std::make_unique<AppState>(std::move(services));
    }
    ~Program() {
        close();
        state.reset();
        settle(100ms);
    }

    // The hot key's action (a studio take: screen mode) or the reel's (window mode).
    void open(CaptureMode mode) {
        if (mode == CaptureMode::entireScreen) state->toggleRecording();
        else state->showCaptureToolbarFlow(ProjectVideoFormat::reel);
    }
    void close() {
        if (auto* flow = state->captureToolbarCoordinator()) flow->cancel();
        runUntil([&] { return !state->captureToolbarCoordinator() && overlays(std::nullopt).empty(); }, 5s);
    }

    // The flow's overlay windows now shown.
    static std::vector<QWidget*> overlays(std::optional<CaptureMode> mode) {
        std::vector<QWidget*> shown;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            const bool picker = window->objectName() == QLatin1String("windowPicker");
            const bool dimming = window->objectName() == QLatin1String("screenOverlay");
            if (!(picker || dimming) || !window->isVisible()) continue;
            if (!mode || (*mode == CaptureMode::window) == picker) shown.push_back(window);
        }
        return shown;
    }
    static bool overlaysExposed(CaptureMode mode, std::size_t displays) {
        const auto shown = overlays(mode);
        return shown.size() == displays && std::all_of(shown.begin(), shown.end(), [](QWidget* w) {
                   return w->windowHandle() && w->windowHandle()->isExposed();
               });
    }
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

double cpuSeconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool desktopReady(benchmark::State& state, int windows) {
    if (!application() || QGuiApplication::platformName() != "xcb") {
        state.SkipWithError("needs the test desktop (scripts/test-services.sh)");
        return false;
    }
    if (!desktop().grow(windows)) {
        state.SkipWithError("the test windows did not appear (gtk3-demo, zenity, xmessage)");
        return false;
    }
    desktop().setCompositing(true);
    return true;
}

const char* modeName(CaptureMode mode) { return mode == CaptureMode::window ? "window mode" : "screen mode"; }

void BM_CaptureFlowOpenToOverlays(benchmark::State& state) {
    constexpr int kWindows = 30;
    if (!desktopReady(state, kWindows)) return;
    const CaptureMode mode = state.range(0) ? CaptureMode::window : CaptureMode::entireScreen;
    const std::size_t displays = X11ScreenInventory().displays().size();
    Program program;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        program.open(mode);
        if (!runUntil([&] { return Program::overlaysExposed(mode, displays); }, 5s)) {
            state.SkipWithError("the overlays were not mapped");
            break;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
        program.close();
        settle(200ms);
    }
    state.counters["windows"] = double(BusyDesktop::pickableWindows());
    state.counters["worst_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    state.SetLabel(std::string(modeName(mode)) + ", with xcompmgr; target: <= 300 ms");
}
BENCHMARK(BM_CaptureFlowOpenToOverlays)->ArgName("window")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Points whose front pickable window differs from the previous point's, cycling through the grid,
// away from the flow's own panels.
std::vector<XPoint> pointerPath(int moves) {
    const std::vector<QWidget*> overlays = Program::overlays(std::nullopt);
    std::vector<QRect> panels;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && std::find(overlays.begin(), overlays.end(), window) == overlays.end())
            panels.push_back(window->frameGeometry().adjusted(-8, -8, 8, 8));
    X11WindowList list;
    const X11CoordinateSpace space = X11ScreenInventory().coordinateSpace();
    std::vector<XPoint> stops;
    uint32_t previous = 0;
    for (int cell = 0; int(stops.size()) < moves && cell < moves * 20; ++cell) {
        const int index = (cell * 7) % (BusyDesktop::kColumns * BusyDesktop::kRows);   // wanders across the grid
        auto [x, y] = BusyDesktop::cellOrigin(index);
        x += BusyDesktop::kCellWidth / 2;
        y += BusyDesktop::kCellHeight / 2;
        if (std::any_of(panels.begin(), panels.end(), [&](const QRect& r) { return r.contains(x, y); })) continue;
        const auto window = list.windowAt(space.globalPointFromPixels({double(x), double(y)}), int(::getpid()));
        if (!window || window->windowId == previous) continue;
        previous = window->windowId;
        stops.push_back({short(x), short(y)});
    }
    return stops;
}

void BM_PickerPointerLookupAndRepaint(benchmark::State& state) {
    constexpr int kWindows = 50;
    constexpr int kMoves = 120;
    if (!desktopReady(state, kWindows)) return;
    const bool composited = state.range(0) != 0;
    desktop().setCompositing(composited);
    Display* pointer = XOpenDisplay(nullptr);
    if (!pointer) {
        state.SkipWithError("no X display");
        return;
    }
    TimedApplication& app = *application();
    Program program;
    program.open(CaptureMode::window);
    runUntil([&] { return program.state->captureToolbarCoordinator() && program.state->captureToolbarCoordinator()->toolbarPhase() == ToolbarPhase::selecting; }, 5s);
    settle(500ms);
    const std::vector<XPoint> path = pointerPath(kMoves);
    std::vector<double> work, moveToRing;
    int missed = 0;
    for (auto _ : state) {
        for (const XPoint& stop : path) {
            const int paintsBefore = app.paints;
            XTestFakeMotionEvent(pointer, -1, stop.x, stop.y, CurrentTime);
            XSync(pointer, False);   // the server has moved the pointer before the next tick reads it
            const qint64 movedNs = app.clock.nsecsElapsed();
            app.tickNs = 0;
            app.moveArmed = true;
            if (!runUntil([&] { return app.paints > paintsBefore && app.tickNs; }, 1s)) {
                ++missed;
                app.moveArmed = false;
                continue;
            }
            work.push_back(double(app.paintEndNs - app.tickNs) / 1e6);
            moveToRing.push_back(double(app.paintEndNs - movedNs) / 1e6);
            settle(20ms);   // a hand moves from window to window, not every tick
        }
    }
    program.close();
    XCloseDisplay(pointer);
    state.counters["moves"] = double(work.size());
    state.counters["missed"] = missed;
    state.counters["p50_ms"] = percentile(work, 0.5);
    state.counters["p95_ms"] = percentile(work, 0.95);
    state.counters["worst_ms"] = work.empty() ? 0 : *std::max_element(work.begin(), work.end());
    state.counters["move_to_ring_p95_ms"] = percentile(moveToRing, 0.95);
    state.SetLabel(std::string(composited ? "with xcompmgr" : "no compositing manager (ring cut by a mask)") +
                   ", " + std::to_string(BusyDesktop::pickableWindows()) +
                   " windows; target: p95_ms <= 16 (tick reading the move to the end of its repaint)");
}
BENCHMARK(BM_PickerPointerLookupAndRepaint)->ArgName("xcompmgr")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PickingIdleCpu(benchmark::State& state) {
    constexpr int kWindows = 50;
    constexpr auto kIdle = 5s;
    if (!desktopReady(state, kWindows)) return;
    const CaptureMode mode = state.range(0) ? CaptureMode::window : CaptureMode::entireScreen;
    Display* pointer = XOpenDisplay(nullptr);
    if (!pointer) {
        state.SkipWithError("no X display");
        return;
    }
    // The pointer rests on a window: its ring is drawn, nothing changes.
    const auto [x, y] = BusyDesktop::cellOrigin(23);
    XTestFakeMotionEvent(pointer, -1, x + BusyDesktop::kCellWidth / 2, y + BusyDesktop::kCellHeight / 2, CurrentTime);
    XSync(pointer, False);
    Program program;
    program.open(mode);
    settle(1500ms);
    double percent = 0, mainThreadPercent = 0;
    for (auto _ : state) {
        const double cpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID), mainBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const auto wallBefore = std::chrono::steady_clock::now();
        settle(kIdle);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        percent = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore) / wall * 100;
        mainThreadPercent = (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainBefore) / wall * 100;
        state.SetIterationTime(wall);
    }
    const bool picking = program.state->captureToolbarCoordinator() &&
                         program.state->captureToolbarCoordinator()->toolbarPhase() == ToolbarPhase::selecting;
    program.close();
    XCloseDisplay(pointer);
    if (!picking) state.SkipWithError("the flow was not picking");
    state.counters["cpu_percent"] = percent;
    state.counters["main_thread_percent"] = mainThreadPercent;
    state.SetLabel(std::string(modeName(mode)) + ", with xcompmgr and the microphone meter; target: cpu_percent <= 2");
}
BENCHMARK(BM_PickingIdleCpu)->ArgName("window")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
