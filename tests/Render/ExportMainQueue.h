#pragma once

// The main thread of the export tests: what the engine posts waits here until the test pumps it.

#include "Render/Export/ExportEngine.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vorlane::testsupport {

struct MainQueue {
    std::mutex mutex;
    std::vector<std::function<void()>> actions;
    ExportEngine::Poster poster() {
        return [this](std::function<void()> action) {
            std::lock_guard lock(mutex);
            actions.push_back(std::move(action));
        };
    }
    void pump() {
        std::vector<std::function<void()>> now;
        {
            std::lock_guard lock(mutex);
            now.swap(actions);
        }
        for (auto& action : now) action();
    }
    template <class Done> bool pumpUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

}  // namespace vorlane::testsupport
