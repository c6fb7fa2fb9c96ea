// The capture's own X server connection, on X servers of the tests' own: losing the server ends the
// take with an error and keeps the file; a private server that loses the race for a display number
// starts again elsewhere. No real time is measured here, so these run beside the other tests.

#include "Take/Capture/ScreenCaptureManager.h"
#include "Platform/X11/X11ScreenInventory.h"
#include "support/DesktopSession.h"
#include "support/PrivateXServer.h"
#include "support/TemporaryFolder.h"
#include "StopDelegate.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace vorlane {
namespace {

using namespace std::chrono_literals;
using endtoend::frameTimes;
using Delegate = testsupport::StopDelegate;

TEST(DesktopTakeServer, LosingTheXServerEndsTheTakeWithTheStreamsErrorAndKeepsTheFile) {
    TemporaryFolder folder;
    testsupport::PrivateXServer server(folder.path());
    ASSERT_TRUE(server.running()) << "no X server of the test's own could be started";
    const std::string& name = server.name();
    {
        const auto display = X11ScreenInventory(name.c_str()).displays().front();
        const auto target = CaptureTarget::display({display.displayId, display.frame.size.width, display.frame.size.height});
        auto c = CaptureConfiguration::forTarget(target, 1, 30, {});
        c.capturesAudio = false;
        RecordingClock clock;
        ScreenCaptureManager capture(name);
        Delegate delegate;
        capture.delegate = &delegate;
        const auto file = folder.path() / "lost.mov";
        capture.startRecording(target, c, file, clock);
        std::this_thread::sleep_for(700ms);
        server.kill();
        ASSERT_TRUE(delegate.waitForStop(10s));
        ASSERT_TRUE(delegate.stopError);
        try {
            std::rethrow_exception(delegate.stopError);
        } catch (const VorlaneError& e) {
            EXPECT_EQ(e.userDescription(), "The screen can no longer be captured.");
        }
        EXPECT_FALSE(capture.isCapturing());
        const auto result = capture.stopRecording();
        ASSERT_TRUE(result && result->videoURL);
        EXPECT_GE(frameTimes(*result->videoURL).size(), 1u);
    }
}

// Tests on one machine start X servers at the same moment: a private server that loses the race for
// its display must start again elsewhere, and count as started only once the display is its own.
TEST(DesktopTakeServer, APrivateServerStartsWhileOtherServersKeepTakingDisplays) {
    TemporaryFolder folder;
    std::atomic<bool> racing{true};
    std::thread racer([&] {
        for (int round = 0; racing; ++round) {
            const auto file = folder.path() / ("racer" + std::to_string(round));
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::dup2(fd, 3);
                ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "320x240x24", "-nolisten", "tcp", nullptr);
                ::_exit(127);
            }
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    });
    for (int i = 0; i < 6; ++i) {
        const auto own = folder.path() / ("own" + std::to_string(i));
        std::filesystem::create_directory(own);
        testsupport::PrivateXServer server(own);
        ASSERT_TRUE(server.running()) << "attempt " << i;
        // The racers live 150 ms each: a display still answering after that is the server's own.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        xcb_connection_t* connection = xcb_connect(server.name().c_str(), nullptr);
        EXPECT_EQ(xcb_connection_has_error(connection), 0) << server.name();
        xcb_disconnect(connection);
    }
    racing = false;
    racer.join();
}

}  // namespace
}  // namespace vorlane
