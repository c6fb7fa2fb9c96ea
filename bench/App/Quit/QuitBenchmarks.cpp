// Quitting as the user quits: the built program open on a saved project (a screen take with its
// microphone) on the test desktop's X server, its window active and the program at rest, then the
// project renamed by typing into its name field and Ctrl+Q pressed at once, as a keyboard presses
// it (XTest). So the quit takes the program's whole road: the terminate guard saves the edit
// (written atomically, the recovery draft dealt with), the windows close, the editor's engines and
// the shared state's stores go, and the process exits. Timed from the press to the process's exit;
// a round counts only when the process ended with status 0 and the typed name is in the saved
// project file. Each round is a fresh process with a private home on a fresh copy of the sample
// project. Two desktops: accessibility off (the usual one) and on (as with a screen reader), since
// the accessibility bridge has its own part in closing windows.

#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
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
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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

// Runs a helper program; its standard output when it ended with status 0.
std::optional<QString> run(const QString& program, const QStringList& arguments, int milliseconds = 30'000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(milliseconds) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The project's name as its package's project file holds it.
QString savedName(const QString& package) {
    QFile file(package + QStringLiteral("/project.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("name")).toString();
}

struct Round {
    double seconds = -1;
    std::string failure;
};

Round failed(std::string why) { return Round{-1, std::move(why)}; }

// The program started on a fresh sample project, its window in front and at rest.
struct Session {
    TemporaryFolder home;
    QString package;
    QProcess program;
    QString window;

    std::string open(bool accessibility) {
        const QString root = QString::fromStdString(home.path().string());
        QProcess sample;
        sample.start(QStringLiteral(VORLANE_EDITOR_WINDOW),
                     {QStringLiteral("--make-sample"), root + QStringLiteral("/projects"), QStringLiteral("--microphone")});
        if (!sample.waitForFinished(60'000) || sample.exitCode() != 0) return "no sample project";
        package = QString::fromLocal8Bit(sample.readAllStandardOutput()).trimmed();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), root);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));   // each launch its own instance
        environment.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
        if (accessibility) environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start(QStringLiteral(VORLANE_PROGRAM), {package});
        if (!program.waitForStarted(10'000)) return "the program did not start";
        const QString pid = QString::number(program.processId());
        const auto found = run(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--pid"), pid,
                                QStringLiteral("--name"), QStringLiteral("^Tessary$")},
                               60'000);
        if (!found || found->isEmpty()) return "no window Tessary";
        window = found->split(QLatin1Char('\n')).front();
        run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QStringLiteral("--sync"), window, QStringLiteral("1280"),
                                        QStringLiteral("820")});
        if (!run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}))
            return "the window could not be activated";
        // At rest: the editor has opened its project when the program has used no CPU for a second.
        long long before = cpuTicks(program.processId());
        for (int quiet = 0, waited = 0; quiet < 4 && waited < 240; ++waited) {
            QThread::msleep(250);
            const long long now = cpuTicks(program.processId());
            quiet = now - before <= 1 ? quiet + 1 : 0;
            before = now;
        }
        return {};
    }

    ~Session() {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(2000);
        }
    }
};

// Where the project's name field sits in the studio window (window-relative), found over AT-SPI
// once, in a program of its own, so that the timed rounds need no accessibility.
std::optional<std::pair<int, int>> nameFieldInWindow() {
    Session probe;
    if (!probe.open(true).empty()) return std::nullopt;
    const auto at = run(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(VORLANE_DESKTOP_ATSPI), QStringLiteral("find"), QStringLiteral("Project name")});
    // The client area's origin from xwininfo: xdotool's geometry counts jwm's frame twice.
    const auto info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), probe.window});
    if (!at || !info) return std::nullopt;
    const QStringList point = at->split(QLatin1Char(' '));
    int x = 0, y = 0;
    for (const QString& line : info->split(QLatin1Char('\n'))) {
        const QString field = line.section(QLatin1Char(':'), 0, 0).trimmed();
        const int value = line.section(QLatin1Char(':'), 1).trimmed().toInt();
        if (field == QStringLiteral("Absolute upper-left X")) x = value;
        if (field == QStringLiteral("Absolute upper-left Y")) y = value;
    }
    if (point.size() != 2) return std::nullopt;
    return std::pair{point[0].toInt() - x, point[1].toInt() - y};
}

// Seconds from Ctrl+Q to the program's exit, the project renamed just before.
Round quitOnce(Display* keyboard, bool accessibility, std::pair<int, int> nameField, int round) {
    Session session;
    if (std::string problem = session.open(accessibility); !problem.empty()) return failed(problem);
    const QString name = QStringLiteral("Quit round %1").arg(round);
    // The edit: the name field clicked, its text replaced; each typed key renames the project.
    if (!run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), session.window,
                                         QStringLiteral("--sync"), QString::number(nameField.first),
                                         QString::number(nameField.second), QStringLiteral("click"), QStringLiteral("1")}) ||
        !run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")}) ||
        !run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), name}))
        return failed("the project's name could not be typed");

    const KeyCode control = XKeysymToKeycode(keyboard, XK_Control_L);
    const KeyCode q = XKeysymToKeycode(keyboard, XK_q);
    QElapsedTimer clock;
    clock.start();
    XTestFakeKeyEvent(keyboard, control, True, CurrentTime);
    XTestFakeKeyEvent(keyboard, q, True, CurrentTime);
    XTestFakeKeyEvent(keyboard, q, False, CurrentTime);
    XTestFakeKeyEvent(keyboard, control, False, CurrentTime);
    XFlush(keyboard);
    const bool ended = session.program.waitForFinished(10'000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!ended) return failed("the program did not end within 10 s of Ctrl+Q");
    if (session.program.exitStatus() != QProcess::NormalExit || session.program.exitCode() != 0)
        return failed("the program ended with status " + std::to_string(session.program.exitCode()));
    if (savedName(session.package) != name)
        return failed("the typed name was not saved: the project file holds \"" + savedName(session.package).toStdString() + "\"");
    return Round{seconds, {}};
}

void BM_CtrlQToExitWithAnEditedProject(benchmark::State& state) {
    const bool accessibility = state.range(0) != 0;
    Display* keyboard = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!keyboard) {
        state.SkipWithError("needs the test desktop's X server (scripts/test-services.sh)");
        return;
    }
    static const std::optional<std::pair<int, int>> nameField = nameFieldInWindow();
    if (!nameField) {
        XCloseDisplay(keyboard);
        state.SkipWithError("the project's name field was not found over AT-SPI");
        return;
    }
    std::vector<double> rounds;
    for (auto _ : state) {
        const Round round = quitOnce(keyboard, accessibility, *nameField, int(rounds.size()) + 1);
        if (round.seconds < 0) {
            state.SkipWithError(round.failure.c_str());
            break;
        }
        state.SetIterationTime(round.seconds);
        rounds.push_back(round.seconds);
    }
    XCloseDisplay(keyboard);
    if (rounds.empty()) return;
    std::sort(rounds.begin(), rounds.end());
    const double median = rounds[rounds.size() / 2];
    state.counters["median_s"] = median;
    state.counters["worst_s"] = rounds.back();
    state.counters["target_s"] = kTargetSeconds;
    std::printf("Ctrl+Q to exit, an edited project saved, accessibility %s: median %.3f s of %zu runs "
                "(best %.3f s, worst %.3f s); target <= %.1f s\n",
                accessibility ? "on" : "off", median, rounds.size(), rounds.front(), rounds.back(), kTargetSeconds);
}
BENCHMARK(BM_CtrlQToExitWithAnEditedProject)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
