#pragma once

// Runs the accessibility fixture window (FixtureWindow/main.cpp) as a child process and tells where
// its widgets are on the screen. Header-only, shared by the accessibility and recorder tests.

#include "Platform/X11/X11ScreenInventory.h"
#include "support/ChildProcess.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vorlane::scripted {

class FixtureWindow {
public:
    static constexpr const char* kTitle = "Vorlane Accessibility Fixture";
    // Widget places inside the window, in pixels (the fixture sets them).
    static constexpr Rect kButton{{20, 20}, {160, 40}};
    static constexpr Rect kTextField{{20, 80}, {300, 30}};
    static constexpr Rect kPasswordField{{20, 130}, {300, 30}};

    // Starts the window and waits until it is shown and placed; `focus` is "button", "text" or
    // "password". ok() tells whether that worked.
    explicit FixtureWindow(const char* program, const char* focus = "button")
        : m_process({program, "--focus", focus},
                    {.environment = {"QT_QPA_PLATFORM=xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"}, .keepOutput = true}) {
        m_ready = waitForLine("ready", std::chrono::seconds(10));
        if (m_ready) locate();
    }
    FixtureWindow(const FixtureWindow&) = delete;
    FixtureWindow& operator=(const FixtureWindow&) = delete;

    bool ok() const { return m_ready && m_window.size.width > 0; }
    int processId() const { return m_process.processId(); }
    // The window and a widget in root-window pixels.
    const Rect& windowPixels() const { return m_window; }
    Rect widgetPixels(const Rect& widget) const {
        return {{m_window.origin.x + widget.origin.x, m_window.origin.y + widget.origin.y}, widget.size};
    }
    Point centreOf(const Rect& widget) const {
        const Rect r = widgetPixels(widget);
        return {r.midX(), r.midY()};
    }

private:
    bool waitForLine(const std::string& line, std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            const auto read = m_process.readLine(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
            if (!read) return false;
            if (read->find(line) != std::string::npos) return true;
        }
        return false;
    }
    void locate() {
        X11ScreenInventory inventory;
        for (const auto& w : inventory.windows())
            if (w.title == kTitle) m_window = w.pixelFrame;
    }

    testsupport::ChildProcess m_process;
    bool m_ready = false;
    Rect m_window;
};

}  // namespace vorlane::scripted
