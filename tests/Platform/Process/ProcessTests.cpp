#include "Platform/Process/Relauncher.h"
#include "Platform/Process/TerminationSignals.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace vorlane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

QCoreApplication& processApplication() {
    if (auto* existing = QCoreApplication::instance()) return *existing;
    static int argc = 1;
    static char name[] = "platform_process_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

std::string readWhole(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool waitForFile(const fs::path& file, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(file) && !readWhole(file).empty()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// A program in a folder whose name holds spaces, quotes, a command substitution and a semicolon.
// Started, it writes its own path and then each argument, one a line, into $VORLANE_RELAUNCH_RECORD.
struct RelaunchFixture {
    TemporaryFolder folder;
    fs::path injected = folder.path() / "INJECTED";
    fs::path programFolder = folder.path() / ("dir with spaces 'single' \"double\" $(touch " + injected.string() + "); `true`");
    fs::path program = programFolder / "vorlane";
    fs::path record = folder.path() / "record.txt";

    RelaunchFixture() {
        fs::create_directories(programFolder);
        std::ofstream(program) << "#!/bin/sh\n{ printf '%s\\n' \"$0\"; for a; do printf '%s\\n' \"$a\"; done; } "
                                  "> \"$VORLANE_RELAUNCH_RECORD.part\"\n"
                                  "mv \"$VORLANE_RELAUNCH_RECORD.part\" \"$VORLANE_RELAUNCH_RECORD\"\n";
        fs::permissions(program, fs::perms::owner_all);
        ::setenv("VORLANE_RELAUNCH_RECORD", record.c_str(), 1);
    }
};

TEST(Relauncher, StartsTheProgramAgainOnlyAfterTheOldProcessHasExitedWithItsArgumentsIntact) {
    processApplication();
    RelaunchFixture fixture;
    QProcess old;
    old.start("/bin/sleep", {"0.8"});
    ASSERT_TRUE(old.waitForStarted());

    const std::vector<std::string> arguments{"plain", "two words", "it's", "\"quoted\"",
                                             "$(touch " + fixture.injected.string() + ")", "; true", "*"};
    ASSERT_TRUE(relauncher::start(fixture.program, arguments, old.processId()));
    std::this_thread::sleep_for(400ms);
    EXPECT_FALSE(fs::exists(fixture.record)) << "started while the old process still ran";

    ASSERT_TRUE(old.waitForFinished(5000));   // reaps it: a zombie still answers kill -0
    ASSERT_TRUE(waitForFile(fixture.record, 3s));
    std::string expected = fixture.program.string() + "\n";
    for (const std::string& argument : arguments) expected += argument + "\n";
    EXPECT_EQ(readWhole(fixture.record), expected);
    EXPECT_FALSE(fs::exists(fixture.injected)) << "a path or argument was run as shell text";
}

TEST(Relauncher, GivesUpWithStatusZeroAfterThePollLimitAndStartsNothing) {
    processApplication();
    RelaunchFixture fixture;
    QProcess stays;
    stays.start("/bin/sleep", {"30"});
    ASSERT_TRUE(stays.waitForStarted());

    QProcess shell;
    QElapsedTimer clock;
    clock.start();
    shell.start("/bin/sh", {"-c", QString::fromStdString(relauncher::script(stays.processId(), 3)),
                            QString::fromStdString(fixture.program.string())});
    ASSERT_TRUE(shell.waitForFinished(5000));
    const qint64 elapsedMs = clock.elapsed();
    EXPECT_EQ(shell.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(shell.exitCode(), 0);
    EXPECT_GE(elapsedMs, 550) << "three pauses of 0.2 s";
    EXPECT_LT(elapsedMs, 4000);
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(fs::exists(fixture.record));
    stays.kill();
    stays.waitForFinished();
}

TEST(Relauncher, OnlyTheDecimalProcessIdIsWrittenIntoTheScript) {
    const std::string script = relauncher::script(4242, 150);
    EXPECT_NE(script.find("/bin/kill -0 4242 "), std::string::npos);
    EXPECT_NE(script.find("[ $i -gt 150 ] && exit 0"), std::string::npos);
    EXPECT_NE(script.find("exec \"$0\" \"$@\""), std::string::npos);
    EXPECT_FALSE(relauncher::start({}, {}, 4242)) << "no executable, nothing to start";
}

TEST(TerminationSignals, EachSignalReachesTheMainLoopAndTheDefaultsComeBackAfterwards) {
    processApplication();
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        {
            TerminationSignals terminationSignals;
            ASSERT_TRUE(terminationSignals.isInstalled());
            QSignalSpy received(&terminationSignals, &TerminationSignals::received);
            ASSERT_EQ(::raise(signalNumber), 0);   // the process survives: only a byte is written
            EXPECT_EQ(received.count(), 0) << "delivered inside the handler, not in a later turn";
            ASSERT_TRUE(received.wait(2000));
            EXPECT_EQ(received.takeFirst().at(0).toInt(), signalNumber);
        }
        struct sigaction current {};
        ASSERT_EQ(::sigaction(signalNumber, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_DFL);
    }
}

}  // namespace
}  // namespace vorlane
