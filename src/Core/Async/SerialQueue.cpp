#include "Core/Async/SerialQueue.h"

#include <pthread.h>

namespace vorlane {

SerialQueue::SerialQueue(std::string label) : m_label(std::move(label)) {
    m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
    // Thread names are at most 15 characters: keep the role at the end of the label.
    const std::string name = m_label.size() > 15 ? m_label.substr(m_label.size() - 15) : m_label;
    pthread_setname_np(m_thread.native_handle(), name.c_str());
}

SerialQueue::~SerialQueue() {
    m_thread.request_stop();
    m_ready.notify_all();
    m_thread.join();
}

void SerialQueue::async(std::function<void()> work) {
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    m_ready.notify_one();
}

void SerialQueue::run(std::stop_token stop) {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, stop, [this] { return !m_work.empty(); });
            if (m_work.empty()) return;   // stopping, and nothing left to run
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        work();
    }
}

}  // namespace vorlane
