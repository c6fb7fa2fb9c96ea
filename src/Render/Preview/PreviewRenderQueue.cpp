#include "Render/Preview/PreviewRenderQueue.h"

#include <future>
#include <pthread.h>

namespace vorlane {

PreviewRenderQueue::PreviewRenderQueue() : m_thread([this](std::stop_token stop) { run(std::move(stop)); }) {
    pthread_setname_np(m_thread.native_handle(), "vorlane-render");
}

PreviewRenderQueue::~PreviewRenderQueue() {
    m_thread.request_stop();
    m_thread.join();
}

void PreviewRenderQueue::post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_ready.notify_one();
}

void PreviewRenderQueue::drain() {
    std::promise<void> done;
    auto future = done.get_future();
    post([&done] { done.set_value(); });
    future.wait();
}

void PreviewRenderQueue::run(std::stop_token stop) {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, stop, [this] { return !m_jobs.empty(); });
            if (m_jobs.empty()) return;   // stopped with nothing left
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

}  // namespace vorlane
