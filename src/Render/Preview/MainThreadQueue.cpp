#include "Render/Preview/MainThreadQueue.h"

#include <QMetaObject>

#include <utility>

namespace vorlane {

void MainThreadQueue::post(std::function<void()> work) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
        wake = !std::exchange(m_wakeQueued, true);
    }
    if (wake) QMetaObject::invokeMethod(this, "runQueued", Qt::QueuedConnection);
}

void MainThreadQueue::runQueued() {
    std::deque<std::function<void()>> now;
    {
        std::lock_guard lock(m_mutex);
        now.swap(m_work);
        m_wakeQueued = false;
    }
    for (auto& work : now) work();
}

}  // namespace vorlane
