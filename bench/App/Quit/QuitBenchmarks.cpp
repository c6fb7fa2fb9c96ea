// Quitting as the user quits: the built program open on a saved project on the test desktop's X
// server, its window active and the program at rest, then Ctrl+Q pressed as a keyboard presses it
// (XTest); timed from the press to the process's exit. Each round is a fresh process with a private
// home on a fresh copy of the sample project.

#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace vorlane;

namespace {

constexpr double kTargetSeconds = 0.5;

// The process's used CPU time in clock ticks (user + system), from /proc.
long long cpuTicks(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long long user = 0, system = 0;
    for (int index = 3; fields >> field; ++index) {   // the state is field 3
        if (index == 14) user = std::stoll(field);
        if (index == 15) {
            system = std::stoll(field);
            break;
        }
    }
    return user + system;
}

bool run(const QString& program, const QStringList& arguments, int milliseconds = 30'000) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(milliseconds) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Seconds from Ctrl+Q to the program's exit; negative when it failed or did not end.
double quitOnce(Display* keyboard) {
    TemporaryFolder home;
    const QString root = QString::fromStdString(home.path().string());
    QProcess sample;
    sample.start(QStringLiteral(VORLANE_EDITOR_WINDOW), {QStringLiteral("--make-sample"), root + QStringLiteral("/projects")});
    if (!sample.waitForFinished(60'000) || sample.exitCode() != 0) return -1;
    const QString package = QString::fromLocal8Bit(sample.readAllStandardOutput()).trimmed();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));   // each launch its own instance
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(QStringLiteral(VORLANE_PROGRAM), {package});
    if (!program.waitForStarted(10'000)) return -1;
    const QString pid = QString::number(program.processId());
    // The window in front; then at rest: the editor has opened its project when the program has
    // used no CPU for a second.
    if (!run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--pid"), pid,
                                         QStringLiteral("--name"), QStringLiteral("^Tessary$"), QStringLiteral("windowactivate"),
                                         QStringLiteral("--sync")},
             60'000))
        return -1;
    long long before = cpuTicks(program.processId());
    for (int quiet = 0, waited = 0; quiet < 4 && waited < 240; ++waited) {
        QThread::msleep(250);
        const long long now = cpuTicks(program.processId());
        quiet = now - before <= 1 ? quiet + 1 : 0;
        before = now;
    }

    const KeyCode control = XKeysymToKeycode(keyboard, XK_Control_L);
    const KeyCode q = XKeysymToKeycode(keyboard, XK_q);
    QElapsedTimer clock;
    clock.start();
    XTestFakeKeyEvent(keyboard, control, True, CurrentTime);
    XTestFakeKeyEvent(keyboard, q, True, CurrentTime);
    XTestFakeKeyEvent(keyboard, q, False, CurrentTime);
    XTestFakeKeyEvent(keyboard, control, False, CurrentTime);
    XFlush(keyboard);
    const bool ended = program.waitForFinished(10'000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!ended) {
        program.kill();
        program.waitForFinished(2000);
        return -1;
    }
    return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 ? seconds : -1;
}

void BM_CtrlQToExit(benchmark::State& state) {
    Display* keyboard = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!keyboard) {
        state.SkipWithError("needs the test desktop's X server (scripts/test-services.sh)");
        return;
    }
    double worst = 0, total = 0;
    int rounds = 0;
    for (auto _ : state) {
        const double seconds = quitOnce(keyboard);
        if (seconds < 0) {
            state.SkipWithError("the program did not open its project or did not end with status 0 on Ctrl+Q");
            break;
        }
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        total += seconds;
        ++rounds;
    }
    XCloseDisplay(keyboard);
    if (!rounds) return;
    state.counters["worst_s"] = worst;
    state.counters["target_s"] = kTargetSeconds;
    std::printf("Ctrl+Q to exit with a saved project open: mean %.3f s, worst %.3f s (target <= %.1f s)\n", total / rounds,
                worst, kTargetSeconds);
}
BENCHMARK(BM_CtrlQToExit)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
