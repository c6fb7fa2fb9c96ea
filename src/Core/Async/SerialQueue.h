#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

namespace vorlane {

// One thread that runs queued work in the order it was queued. The destructor runs what is still
// queued, then joins.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return m_label; }
    void async(std::function<void()> work);
    // Runs `work` on the queue after everything queued before it and returns its result (or throws
    // its exception). Must not be called from the queue itself.
    template <class F> auto sync(F work) -> std::invoke_result_t<F> {
        using R = std::invoke_result_t<F>;
        std::packaged_task<R()> task(std::move(work));
        auto future = task.get_future();
        async([&task] { task(); });
        return future.get();
    }
    // Waits until everything queued so far has run.
    void drain() { sync([] {}); }
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run(std::stop_token stop);

    std::string m_label;
    std::mutex m_mutex;
    std::condition_variable_any m_ready;
    std::deque<std::function<void()>> m_work;
    std::jthread m_thread;
};

}  // namespace vorlane
