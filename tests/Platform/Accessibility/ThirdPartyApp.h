#pragma once

// Runs a program nobody here wrote (a GTK dialog, a demo application) as a child process on the test
// desktop and finds its window. Header-only, shared by the accessibility and recorder tests.

#include "Platform/X11/X11ScreenInventory.h"
#include "support/ChildProcess.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorlane::scripted {

class ThirdPartyApp {
public:
    // Starts `arguments` (the program first, looked up on PATH) with its standard output kept for
    // waitForExit(). ok() tells whether it started.
    explicit ThirdPartyApp(std::vector<std::string> arguments)
        : m_process(std::move(arguments), {.environment = {"GDK_BACKEND=x11", "NO_AT_BRIDGE"},
                                           .keepOutput = true,
                                           .stopSignal = SIGKILL}) {}

    bool ok() const { return m_process.ok(); }
    int processId() const { return m_process.processId(); }

    // Waits until the program shows a window (one that names its process) and returns it.
    std::optional<WindowInfo> waitForWindow(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        X11ScreenInventory inventory;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            for (const auto& w : inventory.windows())
                if (w.processId == processId() && w.pixelFrame.size.width > 1) return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    void stop() const { m_process.signal(SIGSTOP); }
    void resume() const { m_process.signal(SIGCONT); }

    // Waits for the program to end; what it wrote to its standard output, or nullopt when it is
    // still running after `timeout`.
    std::optional<std::string> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return m_process.waitForExit(timeout);
    }

private:
    testsupport::ChildProcess m_process;
};

}  // namespace vorlane::scripted
