#pragma once

// What a take's capture reports when it stops on its own, waited for by the desktop take tests.

#include "Take/Capture/ScreenCaptureManager.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace vorlane::testsupport {

struct StopDelegate final : ScreenCaptureDelegate {
    std::mutex mutex;
    std::condition_variable changed;
    std::exception_ptr stopError;
    bool stopped = false;
    void captureManagerDidStopWithError(ScreenCaptureManager&, std::exception_ptr error) override {
        std::lock_guard lock(mutex);
        stopError = error;
        stopped = true;
        changed.notify_all();
    }
    bool waitForStop(std::chrono::seconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return stopped; });
    }
};

}  // namespace vorlane::testsupport
