#include "Core/Async/MainThread.h"

#include "Core/Async/BackgroundWork.h"
#include "Core/Async/HandOff.h"

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <utility>

namespace vorlane {

namespace {

// The call Qt carries to the context's thread. Qt builds its own copy inside the queued call, so the
// hand-off is named where that copy is finished (the end of the move) and where it is first touched
// on the other side (the call, or the destructor when the call is dropped): the queued call's own
// fields and everything the work captured are ordered by it.
class PostedWork {
public:
    explicit PostedWork(std::function<void()> work) : m_work(std::move(work)) {}
    PostedWork(PostedWork&& other) noexcept : m_work(std::move(other.m_work)) { handoff::release(this); }
    PostedWork(const PostedWork&) = delete;
    PostedWork& operator=(const PostedWork&) = delete;
    PostedWork& operator=(PostedWork&&) = delete;
    ~PostedWork() { handoff::acquire(this); }

    void operator()() {
        handoff::acquire(this);
        if (m_work) m_work();
        // Qt may drop the call on the posting thread once it has run here (the last reference to
        // its slot object), destroying what the work left behind in its captures.
        handoff::release(this);
    }

private:
    std::function<void()> m_work;
};

}  // namespace

void postTo(QObject* context, std::function<void()> work) {
    QMetaObject::invokeMethod(context, PostedWork(std::move(work)), Qt::QueuedConnection);
}

Poster posterTo(QObject* context) {
    return [context](std::function<void()> work) { postTo(context, std::move(work)); };
}

void detail::PoolThenResume::await_suspend(std::coroutine_handle<> awaiting) {
    // Made on the awaiting thread, so the resumption runs there; it lives until then.
    auto* resumer = new QObject;
    QThreadPool::globalInstance()->start([work = std::move(work), resumer, awaiting] {
        work();
        postTo(resumer, [resumer, awaiting] {
            resumer->deleteLater();
            awaiting.resume();
        });
    });
}

}  // namespace vorlane
