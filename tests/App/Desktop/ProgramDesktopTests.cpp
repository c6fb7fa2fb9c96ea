#include "ChordGrabber.h"
#include "App/CaptureFlow/ScreenAccessProbe.h"
#include "support/TemporaryFolder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using namespace vorlane;
using namespace vorlane::apptest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The built program, run as a user would, with a home and user folders of its own.
struct RunningProgram {
    TemporaryFolder home;
    QProcess process;

    QProcessEnvironment environment(bool withDisplay = true) const {
        QProcessEnvironment env;
        const QProcessEnvironment ours = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"PATH", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "PULSE_RUNTIME_PATH"})
            if (ours.contains(name)) env.insert(name, ours.value(name));
        if (withDisplay && ours.contains("DISPLAY")) env.insert("DISPLAY", ours.value("DISPLAY"));
        const QString base = QString::fromStdString(home.path().string());
        env.insert("HOME", base);
        env.insert("XDG_DATA_HOME", base + "/data");
        env.insert("XDG_CONFIG_HOME", base + "/config");
        env.insert("XDG_CACHE_HOME", base + "/cache");
        env.insert("XDG_VIDEOS_DIR", base + "/videos");
        env.insert("QT_QPA_PLATFORM", "xcb");
        return env;
    }

    // Starts the program and waits until its studio window is mapped.
    bool start() {
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(VORLANE_PROGRAM, {});
        if (!process.waitForStarted(5000)) return false;
        return windowShown();
    }
    bool windowShown() const {
        QProcess search;
        search.start("xdotool", {"search", "--sync", "--onlyvisible", "--pid", QString::number(process.processId()),
                                 "--name", "^Tessary$"});
        return search.waitForFinished(15000) && search.exitCode() == 0 && !search.readAllStandardOutput().isEmpty();
    }
    ~RunningProgram() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // Every line of this launch's session log.
    std::vector<std::string> sessionLog() const {
        std::vector<std::string> lines;
        const fs::path folder = home.path() / "data" / "Vorlane" / "Logs";
        std::error_code error;
        for (const auto& item : fs::directory_iterator(folder, error)) {
            std::ifstream in(item.path());
            for (std::string line; std::getline(in, line);) lines.push_back(line);
        }
        return lines;
    }
};

bool haveDisplay() { return std::getenv("DISPLAY") != nullptr; }

int visibleTessaryWindows() {
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--name", "^Tessary$"});
    search.waitForFinished(5000);
    return int(search.readAllStandardOutput().count('\n'));
}

}  // namespace

// Both answer alike: the program itself and the small probe program the asking side runs.
TEST(Program, TheScreenAccessProbeAnswersAndStartsNothing) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    EXPECT_EQ(ScreenAccessProbe::probeExecutable(VORLANE_PROGRAM), fs::path(VORLANE_PROBE_PROGRAM));
    for (const char* executable : {VORLANE_PROGRAM, VORLANE_PROBE_PROGRAM}) {
        for (bool withDisplay : {true, false}) {
            SCOPED_TRACE(std::string(executable) + (withDisplay ? " with DISPLAY" : " without DISPLAY"));
            RunningProgram program;
            const int windowsBefore = visibleTessaryWindows();
            program.process.setProcessEnvironment(program.environment(withDisplay));
            program.process.start(executable, {"--screen-access-status"});
            ASSERT_TRUE(program.process.waitForFinished(10000));
            EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.process.exitCode(), 0);
            EXPECT_EQ(program.process.readAllStandardOutput().toStdString(), withDisplay ? "granted\n" : "denied\n");
            EXPECT_EQ(visibleTessaryWindows(), windowsBefore);
            // Nothing of the program ran: no log file, no settings.
            EXPECT_FALSE(fs::exists(program.home.path() / "data" / "Vorlane" / "Logs"));
            EXPECT_FALSE(fs::exists(program.home.path() / "config"));
        }
    }
}

TEST(Program, HoldsTheHotKeyWhileItRunsAndExitsZeroOnSigtermLeavingNoGrab) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    RunningProgram program;
    ASSERT_TRUE(program.start());
    {
        ChordGrabber other;
        ASSERT_TRUE(other.isConnected());
        EXPECT_EQ(other.grab(), 10) << "BadAccess: the program holds the chord";
    }
    ::kill(pid_t(program.process.processId()), SIGTERM);
    ASSERT_TRUE(program.process.waitForFinished(10000));
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
    ChordGrabber after;
    EXPECT_EQ(after.grab(), 0);
}

TEST(Program, StartedWhileTheChordIsHeldElsewhereLogsOneLineAndStaysUp) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    ChordGrabber other;
    ASSERT_TRUE(other.isConnected());
    ASSERT_EQ(other.grab(), 0);
    RunningProgram program;
    ASSERT_TRUE(program.start());
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(program.process.state(), QProcess::Running);
    EXPECT_TRUE(program.windowShown());
    int lines = 0;
    for (const std::string& line : program.sessionLog())
        if (line.find("Failed to register hotkey: 10") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
    ::kill(pid_t(program.process.processId()), SIGTERM);
    ASSERT_TRUE(program.process.waitForFinished(10000));
    EXPECT_EQ(program.process.exitCode(), 0);
}
