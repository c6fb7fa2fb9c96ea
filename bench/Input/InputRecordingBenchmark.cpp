// Figures of the input recorder on a real desktop. They need an X server and the accessibility bus,
// so run them under the test services (each prints its figure beside its target):
//
//   dbus-run-session -- bash scripts/test-services.sh build/<yours>/bench/Input/bench_input
//
// - PointerSamplingJitter: a take sampled at 120 Hz for three seconds while the pointer moves; the
//   spread of the intervals between the recorded samples around 1/120 s. target: p99 < 3 ms.
// - AccessibilityQueryLatency: the element under a point of a Qt window (the test fixture) and the
//   caret of its focused text field, asked over AT-SPI. target: p95 < 30 ms.
// - PasswordFocusNoticeDelay: the keyboard focus moved by the window manager between two GTK dialogs
//   (zenity's entry and its password prompt); the time from the focus change to the recorder hearing of
//   the password field. Keys of that time are withdrawn by the recorder's look-back, so
//   target: p99 below the look-back (250 ms).
#include "Take/Recording/MouseDataRecorder.h"
#include "Platform/Accessibility/AtspiAccessibility.h"
#include "Take/Recording/RecordingClock.h"
#include "Take/Tracking/AccessibilityInspector.h"
#include "Platform/Accessibility/FixtureWindow.h"
#include "Platform/Accessibility/ThirdPartyApp.h"
#include "Platform/X11/X11InputMonitor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace vorlane;
using namespace std::chrono_literals;

namespace {

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, std::size_t(std::ceil(p * double(values.size()))) - 1);
    return values[index];
}

bool haveServices(benchmark::State& state, bool accessibility) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X server: run under scripts/test-services.sh");
        return false;
    }
    if (accessibility && !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        state.SkipWithError("needs the accessibility bus: run under dbus-run-session and scripts/test-services.sh");
        return false;
    }
    return true;
}

void PointerSamplingJitter(benchmark::State& state) {
    if (!haveServices(state, false)) return;
    auto input = std::make_shared<X11InputMonitor>();
    std::vector<double> jitterMs;
    for (auto _ : state) {
        MouseDataRecorder recorder(MouseDataRecorder::Services{input, nullptr});
        auto clock = std::make_shared<RecordingClock>();
        clock->start(HostTime::now());
        recorder.startRecording(input->displays().front().frame, 1, 120, clock);
        // The pointer keeps moving (one xdotool process, a move every 10 ms), so the input thread is
        // busy while the samples are taken.
        std::string script = "xdotool";
        for (int i = 0; i < 280; ++i)
            script += " mousemove " + std::to_string(200 + (i * 37) % 800) + " " + std::to_string(200 + (i * 53) % 600) +
                      " sleep 0.01";
        std::thread mover([&] {
            if (std::system(script.c_str()) != 0) state.SkipWithError("xdotool failed");
        });
        std::this_thread::sleep_for(3s);
        const MouseRecording recording = recorder.stopRecording();
        mover.join();
        for (std::size_t i = 1; i < recording.positions.size(); ++i) {
            const double interval = recording.positions[i].timestamp - recording.positions[i - 1].timestamp;
            jitterMs.push_back(std::abs(interval - 1.0 / 120) * 1000);
        }
    }
    state.counters["samples"] = double(jitterMs.size());
    state.counters["jitter_p50_ms"] = percentile(jitterMs, 0.50);
    state.counters["jitter_p99_ms"] = percentile(jitterMs, 0.99);
    state.SetLabel("target: jitter_p99_ms < 3");
}
BENCHMARK(PointerSamplingJitter)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void AccessibilityQueryLatency(benchmark::State& state) {
    if (!haveServices(state, true)) return;
    scripted::FixtureWindow window(VORLANE_ACCESSIBILITY_FIXTURE, "text");
    if (!window.ok()) {
        state.SkipWithError("the fixture window did not start");
        return;
    }
    AccessibilityInspector inspector(AtspiAccessibility::shared());
    if (!inspector.isAvailable(5s)) {
        state.SkipWithError("the accessibility bus did not answer");
        return;
    }
    const X11CoordinateSpace space = X11ScreenInventory().coordinateSpace();
    const Point button = space.accessibilityPointFromPixels(window.centreOf(scripted::FixtureWindow::kButton));
    for (int i = 0; i < 50 && !inspector.elementAt(button, 500ms); ++i) std::this_thread::sleep_for(100ms);

    std::vector<double> elementMs;
    std::vector<double> caretMs;
    int missing = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        const auto element = inspector.elementAt(button, 1s);
        elementMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        started = std::chrono::steady_clock::now();
        const auto caret = inspector.focusedElementCaretBounds(1s);
        caretMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        if (!element || !caret) ++missing;
    }
    state.counters["element_p50_ms"] = percentile(elementMs, 0.50);
    state.counters["element_p95_ms"] = percentile(elementMs, 0.95);
    state.counters["caret_p50_ms"] = percentile(caretMs, 0.50);
    state.counters["caret_p95_ms"] = percentile(caretMs, 0.95);
    state.counters["unanswered"] = missing;
    state.SetLabel("target: element_p95_ms and caret_p95_ms < 30");
}
BENCHMARK(AccessibilityQueryLatency)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void PasswordFocusNoticeDelay(benchmark::State& state) {
    if (!haveServices(state, true)) return;
    scripted::ThirdPartyApp entry({"zenity", "--entry", "--title=Vorlane entry"});
    scripted::ThirdPartyApp password({"zenity", "--password", "--title=Vorlane password"});
    const auto entryWindow = entry.waitForWindow();
    const auto passwordWindow = password.waitForWindow();
    if (!entryWindow || !passwordWindow) {
        state.SkipWithError("zenity showed no window");
        return;
    }
    AccessibilityInspector inspector(AtspiAccessibility::shared());
    if (!inspector.isAvailable(5s)) {
        state.SkipWithError("the accessibility bus did not answer");
        return;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<int64_t> noticedAt;
    const auto observation = inspector.observePasswordFocus([&](bool focused, int64_t noticedAtNs) {
        if (!focused) return;
        std::lock_guard lock(mutex);
        noticedAt = noticedAtNs;
        changed.notify_all();
    });
    const auto activate = [](const WindowInfo& w) {
        return "xdotool windowactivate --sync " + std::to_string(w.windowId) + " >/dev/null 2>&1";
    };
    std::vector<double> delayMs;
    int missed = 0;
    for (auto _ : state) {
        if (std::system(activate(*entryWindow).c_str()) != 0) break;
        std::this_thread::sleep_for(400ms);   // the notice of leaving the password field has come
        {
            std::lock_guard lock(mutex);
            noticedAt.reset();
        }
        // The focus moves when the command returns (--sync): timing from before it started
        // overstates the delay by the command's own start-up, never understates it.
        const int64_t started = HostTime::now().nanoseconds;
        if (std::system(activate(*passwordWindow).c_str()) != 0) break;
        std::unique_lock lock(mutex);
        if (changed.wait_for(lock, 2s, [&] { return noticedAt.has_value(); }))
            delayMs.push_back(double(*noticedAt - started) / 1e6);
        else
            ++missed;
    }
    state.counters["notice_p50_ms"] = percentile(delayMs, 0.50);
    state.counters["notice_p99_ms"] = percentile(delayMs, 0.99);
    state.counters["unnoticed"] = missed;
    state.SetLabel("target: notice_p99_ms < 250 (the recorder's look-back)");
}
BENCHMARK(PasswordFocusNoticeDelay)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
