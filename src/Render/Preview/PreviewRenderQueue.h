#pragma once

// The preview's serial render queue: one worker thread that runs queued jobs in the order they
// were queued, one at a time. Every use of the preview's frame source (the forward reader, the
// compositor) happens in its jobs, so no two renders ever share the renderer.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vorlane {

class PreviewRenderQueue {
public:
    PreviewRenderQueue();
    // Runs what is still queued, then joins.
    ~PreviewRenderQueue();
    PreviewRenderQueue(const PreviewRenderQueue&) = delete;
    PreviewRenderQueue& operator=(const PreviewRenderQueue&) = delete;

    // Thread-safe, also from a job.
    void post(std::function<void()> job);
    // Waits until every job queued before the call has run. Never from a job.
    void drain();
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run(std::stop_token stop);

    std::mutex m_mutex;
    std::condition_variable_any m_ready;
    std::deque<std::function<void()>> m_jobs;
    std::jthread m_thread;   // last: started once the members above exist
};

}  // namespace vorlane
