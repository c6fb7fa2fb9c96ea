#pragma once

// A PulseAudio microphone of the test's own: a pipe source (s16le, 48000 Hz, mono) whose content a
// thread writes at the pace of real time, so that each written frame's host time is known.

#include "Take/Recording/RecordingClock.h"
#include "support/TemporaryFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vorlane::testsupport {

inline std::string runCommand(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

inline bool pulseAudioRunning() { return std::getenv("PULSE_RUNTIME_PATH") && std::system("pactl info >/dev/null 2>&1") == 0; }

class PipeMicrophone {
public:
    static constexpr int rate = 48000;

    PipeMicrophone() {
        static std::atomic<int> counter{0};
        signal(SIGPIPE, SIG_IGN);
        m_name = "vorlane_test_mic_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        m_fifo = (m_folder.path() / "mic.fifo").string();
        m_module = runCommand("pactl load-module module-pipe-source source_name=" + m_name + " file=" + m_fifo +
                              " format=s16le rate=48000 channels=1 2>/dev/null");
    }
    ~PipeMicrophone() {
        stopFeeding();
        unload();
    }
    PipeMicrophone(const PipeMicrophone&) = delete;
    PipeMicrophone& operator=(const PipeMicrophone&) = delete;

    bool ok() const { return !m_module.empty() && m_module.find_first_not_of("0123456789") == std::string::npos; }
    const std::string& name() const { return m_name; }

    void unload() {
        if (!ok() || m_unloaded) return;
        m_unloaded = true;
        runCommand("pactl unload-module " + m_module + " 2>/dev/null");
    }

    // Writes sample(frame) (−1…1) from now on, 10 ms at a time at real-time pace; returns the host
    // time (CLOCK_MONOTONIC ns) of frame 0.
    int64_t feed(std::function<float(int64_t)> sample) {
        stopFeeding();
        m_stop = false;
        const int fd = open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const int64_t start = HostTime::now().nanoseconds;
        m_thread = std::thread([this, fd, start, sample = std::move(sample)] {
            constexpr int chunk = rate / 100;
            std::vector<int16_t> pcm(chunk);
            for (int64_t frame = 0; !m_stop && fd >= 0; frame += chunk) {
                for (int i = 0; i < chunk; ++i) {
                    const float v = std::max(-1.0f, std::min(1.0f, sample(frame + i)));
                    pcm[static_cast<std::size_t>(i)] = static_cast<int16_t>(v * 32767.0f);
                }
                if (!writeAll(fd, pcm.data(), pcm.size() * sizeof(int16_t))) break;
                const int64_t due = start + (frame + chunk) * 1'000'000'000LL / rate;
                const int64_t wait = due - HostTime::now().nanoseconds;
                if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
            }
            if (fd >= 0) close(fd);
        });
        return start;
    }
    // Writes the whole chunk unless feeding stops first. The fifo is non-blocking: a source that
    // stops reading (suspended once nobody records) must not leave this thread stuck in write().
    bool writeAll(int fd, const int16_t* data, std::size_t bytes) {
        const char* at = reinterpret_cast<const char*>(data);
        while (bytes > 0 && !m_stop) {
            const ssize_t n = write(fd, at, bytes);
            if (n > 0) {
                at += n;
                bytes -= static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            } else {
                pollfd ready{fd, POLLOUT, 0};
                poll(&ready, 1, 20);
            }
        }
        return bytes == 0;
    }
    void stopFeeding() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }

private:
    TemporaryFolder m_folder;
    std::string m_name;
    std::string m_fifo;
    std::string m_module;
    bool m_unloaded = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace vorlane::testsupport
