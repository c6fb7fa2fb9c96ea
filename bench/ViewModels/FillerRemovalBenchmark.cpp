// "Remove filler sounds" on fifteen minutes of narration (espeak-ng speech with a long pause every
// half minute), run the way the program runs it: the editor's filler-removal controller, the
// model's background work, the plan applied on the main thread. Compared with the engines called
// one after the other on the same file (recognition, energy profile, held sounds); and the longest
// gap between 1 ms main-thread timer ticks while the action runs, beside the longest single event the
// main thread handled and the longest gap the same ticker shows with nothing running.
// Targets: wall time <= 1.1 x the engines alone; longest main-thread stall <= 16 ms.

#include "Render/Audio/EnergyProfile.h"
#include "Render/Audio/HeldSounds.h"
#include "Render/Audio/WordRecognizer.h"
#include "ViewModels/Editor/FillerRemovalController.h"
#include "ViewModels/EditorFakes.h"
#include "ViewModels/EditorViewModel.h"
#include "support/EditorModelAccess.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace vorlane;

namespace {

constexpr double kNarrationSeconds = 15 * 60;

const std::filesystem::path& narration() {
    static TemporaryFolder folder;
    static const std::filesystem::path file = [] {
        // One 28 s block of speech and 2 s of silence, repeated to 15 minutes.
        const auto text = folder.path() / "speech.txt";
        {
            std::ofstream out(text);
            for (int i = 0; i < 5; ++i)
                out << "today we record a short demonstration of the editor and show how the timeline works. ";
        }
        const auto block = folder.path() / "block.wav";
        const auto wav = folder.path() / "narration.wav";
        const std::string make = "espeak-ng -v en-us -s 150 -w '" + block.string() + "' -f '" + text.string() +
                                 "' && sox '" + block.string() + "' -r 48000 '" + (folder.path() / "padded.wav").string() +
                                 "' trim 0 28 pad 0 2 && sox '" + (folder.path() / "padded.wav").string() + "' '" +
                                 wav.string() + "' repeat " + std::to_string(static_cast<int>(kNarrationSeconds / 30) - 1);
        if (std::system(make.c_str()) != 0) throw std::runtime_error("espeak-ng or sox failed");
        return wav;
    }();
    return file;
}

// Times every event the main thread handles: a stall of our own shows as one long event, while a gap
// between ticks with no long event is the machine not running the thread.
class EventTimingApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        QElapsedTimer timer;
        timer.start();
        const bool handled = QCoreApplication::notify(receiver, event);
        longestEventNs = std::max(longestEventNs, timer.nsecsElapsed());
        return handled;
    }
    qint64 longestEventNs = 0;
};

// The main thread's gaps while `begin` starts work that quits the loop when it ends (begin returns
// false when the work already ended): the longest gap between 1 ms timer ticks, how much of it the
// thread spent runnable but waiting for a CPU (its run delay, from /proc/thread-self/schedstat), and
// the longest event.
struct TickGaps {
    qint64 longestGapNs = 0;
    qint64 longestGapWaitNs = 0;
    qint64 longestEventNs = 0;
};

// The calling thread's time (ns) spent runnable but not running; 0 when the kernel does not say.
class RunDelay {
public:
    RunDelay() : m_fd(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~RunDelay() {
        if (m_fd >= 0) ::close(m_fd);
    }
    RunDelay(const RunDelay&) = delete;
    RunDelay& operator=(const RunDelay&) = delete;
    qint64 now() const {
        char text[96] = {};
        if (m_fd < 0 || ::pread(m_fd, text, sizeof text - 1, 0) <= 0) return 0;
        unsigned long long running = 0, waiting = 0;
        return std::sscanf(text, "%llu %llu", &running, &waiting) == 2 ? static_cast<qint64>(waiting) : 0;
    }

private:
    int m_fd;
};

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "bench_viewmodels";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? QCoreApplication::instance() : new EventTimingApplication(argc, argv);
    return *app;
}

TickGaps tickGaps(const std::function<bool(QEventLoop&)>& begin) {
    auto* app = dynamic_cast<EventTimingApplication*>(&application());
    QEventLoop loop;
    QElapsedTimer sinceTick;
    const RunDelay runDelay;
    qint64 longest = 0, longestWait = 0, delayAtTick = runDelay.now();
    const auto tick = [&] {
        const qint64 gap = sinceTick.nsecsElapsed(), delay = runDelay.now();
        if (gap > longest) {
            longest = gap;
            longestWait = delay - delayAtTick;
        }
        delayAtTick = delay;
        sinceTick.restart();
    };
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, tick);
    if (app) app->longestEventNs = 0;
    sinceTick.start();
    ticks.start();
    if (begin(loop)) loop.exec();
    tick();
    ticks.stop();
    return {longest, longestWait, app ? app->longestEventNs : -1};
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FillerRemoval_15min(benchmark::State& state) {
    application();
    const auto& file = narration();
    double engines = 0, action = 0, stall = 0, stallWait = 0, idleGap = 0, longestEvent = 0;
    std::size_t cuts = 0;
    for (auto _ : state) {
        engines += secondsOf([&] {
            benchmark::DoNotOptimize(SpeechWordRecognizer(QLocale::system().name().toStdString()).words(file));
            benchmark::DoNotOptimize(EnergyProfile::measure(file, 0.02).voicedRuns());
            benchmark::DoNotOptimize(HeldSounds::measure(file));
        });

        testsupport::RecordingPreview preview;
        testsupport::FakeProjectStore projects;
        testsupport::FakeDraftStore drafts;
        VorlaneProject project = testsupport::sampleProject(Timeline({}, kNarrationSeconds));
        project.media.duration = kNarrationSeconds;
        project.media.micAudioURL = file;
        EditorViewModel editor(OpenProject::withoutRecordedInput(project, std::nullopt), std::nullopt,
                               EditorViewModel::Services{preview, projects, drafts, nullptr, {}});
        FillerRemovalController& filler = *editor.fillerRemoval();

        // The same ticker with nothing to do first: what the machine alone costs the main thread.
        const TickGaps idle = tickGaps([](QEventLoop& loop) {
            QTimer::singleShot(std::chrono::seconds(10), &loop, &QEventLoop::quit);
            return true;
        });
        idleGap = std::max(idleGap, static_cast<double>(idle.longestGapNs) / 1e6);

        TickGaps during;
        action += secondsOf([&] {
            during = tickGaps([&](QEventLoop& loop) {
                QObject::connect(&filler, &FillerRemovalController::stateChanged, &loop, [&] {
                    if (filler.state().phase == FillerRemovalController::Phase::finished) loop.quit();
                });
                filler.run();
                return filler.state().phase != FillerRemovalController::Phase::finished;
            });
        });
        if (static_cast<double>(during.longestGapNs) / 1e6 > stall) {
            stall = static_cast<double>(during.longestGapNs) / 1e6;
            stallWait = static_cast<double>(during.longestGapWaitNs) / 1e6;
        }
        longestEvent = std::max(longestEvent, static_cast<double>(during.longestEventNs) / 1e6);
        const CutTrack* track = testsupport::editorModel(editor).project().timeline.cuts();
        cuts = track ? track->segments.size() : 0;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["engines_s"] = engines / runs;
    state.counters["action_s"] = action / runs;
    state.counters["ratio"] = action / engines;
    state.counters["ratio_target"] = 1.1;
    state.counters["longest_stall_ms"] = stall;
    state.counters["stall_target_ms"] = 16;
    state.counters["stall_cpu_wait_ms"] = stallWait;
    state.counters["longest_event_ms"] = longestEvent;
    state.counters["idle_gap_ms"] = idleGap;
    state.counters["cuts"] = static_cast<double>(cuts);
    state.SetLabel("targets: ratio <= 1.1, longest_stall_ms <= 16 (stall_cpu_wait_ms: how much of that stall the main "
                   "thread waited for a CPU; longest_event_ms: the longest the main thread worked at once; idle_gap_ms: the longest gap of the same ticker with nothing running)");
}

}  // namespace

BENCHMARK(BM_FillerRemoval_15min)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
