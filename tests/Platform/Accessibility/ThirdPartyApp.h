#pragma once

// Runs a program nobody here wrote (a GTK dialog, a demo application) as a child process on the test
// desktop and finds its window. Header-only, shared by the accessibility and recorder tests.

#include "Platform/X11/X11ScreenInventory.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vorlane::scripted {

class ThirdPartyApp {
public:
    // Starts `arguments` (the program first, looked up on PATH) with its standard output kept for
    // output(). ok() tells whether it started.
    explicit ThirdPartyApp(std::vector<std::string> arguments) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            if (entry.rfind("GDK_BACKEND=", 0) != 0 && entry.rfind("NO_AT_BRIDGE=", 0) != 0) env.push_back(entry);
        }
        env.push_back("GDK_BACKEND=x11");
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0) {
            m_pid = -1;
            close(out[0]);
            return;
        }
        m_output = out[0];
    }
    ~ThirdPartyApp() {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGCONT);
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0) close(m_output);
    }
    ThirdPartyApp(const ThirdPartyApp&) = delete;
    ThirdPartyApp& operator=(const ThirdPartyApp&) = delete;

    bool ok() const { return m_pid > 0; }
    int processId() const { return m_pid; }

    // Waits until the program shows a window (one that names its process) and returns it.
    std::optional<WindowInfo> waitForWindow(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        X11ScreenInventory inventory;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            for (const auto& w : inventory.windows())
                if (w.processId == m_pid && w.pixelFrame.size.width > 1) return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    void stop() const { kill(m_pid, SIGSTOP); }
    void resume() const { kill(m_pid, SIGCONT); }

    // Waits for the program to end; what it wrote to its standard output, or nullopt when it is
    // still running after `timeout`.
    std::optional<std::string> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!m_exited && std::chrono::steady_clock::now() < end) {
            drain(20);
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) m_exited = true;
        }
        if (!m_exited) return std::nullopt;
        drain(0);
        return m_text;
    }

private:
    void drain(int waitMs) {
        pollfd p{m_output, POLLIN, 0};
        while (m_output >= 0 && poll(&p, 1, waitMs) > 0) {
            char buffer[256];
            const ssize_t n = read(m_output, buffer, sizeof buffer);
            if (n <= 0) break;
            m_text.append(buffer, std::size_t(n));
            waitMs = 0;
        }
    }

    pid_t m_pid = -1;
    int m_output = -1;
    bool m_exited = false;
    std::string m_text;
};

}  // namespace vorlane::scripted
