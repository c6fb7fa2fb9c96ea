#pragma once

// Scripted input for the tests that drive the real X server: xdotool commands and a collector that
// waits for what they produce. Header-only, shared by the input tests of several folders.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorlane::scripted {

inline bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

#define VORLANE_REQUIRE_DISPLAY()                                                              \
    do {                                                                                       \
        if (!::vorlane::scripted::haveDisplay())                                                \
            GTEST_SKIP() << "needs an X server (run under scripts/test-services.sh)";          \
    } while (0)

inline int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// Runs `xdotool <arguments>` and waits for it; the arguments are the test's own constants.
inline void xdotool(const std::string& arguments) {
    const std::string command = "xdotool " + arguments;
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

inline void pause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

// Collects items from another thread and lets the test wait until enough have come.
template <class T> class Collector {
public:
    void add(const T& item) {
        {
            std::lock_guard lock(m_mutex);
            m_items.push_back(item);
        }
        m_changed.notify_all();
    }
    // Waits until `done(items)` holds, at most `timeout`; returns the items then.
    std::vector<T> waitUntil(const std::function<bool(const std::vector<T>&)>& done,
                             std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, timeout, [&] { return done(m_items); });
        return m_items;
    }
    std::vector<T> items() {
        std::lock_guard lock(m_mutex);
        return m_items;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_items.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<T> m_items;
};

}  // namespace vorlane::scripted
