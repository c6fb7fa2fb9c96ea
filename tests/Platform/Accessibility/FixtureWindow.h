#pragma once

// Runs the accessibility fixture window (FixtureWindow/main.cpp) as a child process and tells where
// its widgets are on the screen. Header-only, shared by the accessibility and recorder tests.

#include "Platform/X11/X11ScreenInventory.h"


#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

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
    explicit FixtureWindow(const char* program, const char* focus = "button") {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0) env.push_back(entry);
        }
        env.push_back("QT_QPA_PLATFORM=xcb");
        env.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string focusArgument = focus;
        char flag[] = "--focus";
        char* argv[] = {const_cast<char*>(program), flag, focusArgument.data(), nullptr};
        const int spawned = posix_spawn(&m_pid, program, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0) {
            m_pid = -1;
            close(out[0]);
            return;
        }
        m_ready = waitForLine(out[0], "ready", std::chrono::seconds(10));
        close(out[0]);
        if (m_ready) locate();
    }
    ~FixtureWindow() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    FixtureWindow(const FixtureWindow&) = delete;
    FixtureWindow& operator=(const FixtureWindow&) = delete;

    bool ok() const { return m_ready && m_window.size.width > 0; }
    int processId() const { return m_pid; }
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
    static bool waitForLine(int fd, const std::string& line, std::chrono::milliseconds timeout) {
        std::string seen;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[256];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) return false;
            seen.append(buffer, std::size_t(n));
            if (seen.find(line) != std::string::npos) return true;
        }
        return false;
    }
    void locate() {
        X11ScreenInventory inventory;
        for (const auto& w : inventory.windows())
            if (w.title == kTitle) m_window = w.pixelFrame;
    }

    pid_t m_pid = -1;
    bool m_ready = false;
    Rect m_window;
};

}  // namespace vorlane::scripted
