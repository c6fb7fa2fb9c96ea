#pragma once

// Hands work from the preview's threads (render queue, display thread) to the main thread, in the
// order it was posted. The work waits in a queue of its own under a std::mutex, and a single queued
// call wakes the main thread to run all of it, so the hand-off is visible to ThreadSanitizer
// without leaning on Qt's internal locking. The owner stops every posting thread before it
// destroys the queue; work still queued then is dropped.

#include <QObject>

#ifndef Q_MOC_RUN
#include <deque>
#include <functional>
#include <mutex>
#endif

namespace vorlane {

class MainThreadQueue : public QObject {
    Q_OBJECT

public:
    explicit MainThreadQueue(QObject* parent = nullptr) : QObject(parent) {}

    // Any thread.
    void post(std::function<void()> work);

private slots:
    void runQueued();

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
    bool m_wakeQueued = false;
};

}  // namespace vorlane
