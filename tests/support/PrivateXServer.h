#pragma once

// An X server of a test's own (Xvfb), for tests that kill their server or need a desktop set up
// differently from the shared one. Header-only.

#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace vorlane::testsupport {

// An X server of the test's own, started with -displayfd so that it picks a free display. Another
// server starting at the same moment on the machine can take the display this one picked ("server
// already running", then nothing answers there): then it starts again, on another display. It counts
// as started only once it answers and is still running. It never resets when its last client leaves
// (-noreset): the check's own connection would otherwise make the next one fail during the reset.
class PrivateXServer {
public:
    // `folder`: where the server writes its display number (a private temporary folder).
    explicit PrivateXServer(const std::filesystem::path& folder, const std::string& screen = "640x480x24") {
        for (int attempt = 0; attempt < 8 && m_pid <= 0; ++attempt)
            start(folder / ("display" + std::to_string(attempt)), screen);
    }
    // The server goes on every way out of the test: a server left running keeps ctest's output pipe
    // open, and ctest waits for it.
    ~PrivateXServer() { kill(); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool running() const { return m_pid > 0; }
    const std::string& name() const { return m_name; }   // ":N"
    void kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    void start(const std::filesystem::path& displayFile, const std::string& screen) {
        const int fd = ::open(displayFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fd, 3);   // dup2 clears close-on-exec on the copy
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset", nullptr);
            ::_exit(127);
        }
        ::close(fd);
        if (m_pid < 0) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {   // lost the race for its display
                m_pid = -1;
                return;
            }
            std::string number;
            std::getline(std::ifstream(displayFile), number);
            if (!number.empty()) {
                m_name = ":" + number;
                xcb_connection_t* connection = xcb_connect(m_name.c_str(), nullptr);
                const bool answers = xcb_connection_has_error(connection) == 0;
                xcb_disconnect(connection);
                if (answers && ::waitpid(m_pid, nullptr, WNOHANG) == 0) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill();
    }

    pid_t m_pid = -1;
    std::string m_name;
};

}  // namespace vorlane::testsupport
