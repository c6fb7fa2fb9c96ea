#include "Core/Async/MainThread.h"

#include "Core/Async/BackgroundWork.h"
#include "Core/Async/HandOff.h"

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace vorlane {

void postTo(QObject* context, std::function<void()> work) {
    // The work itself is the token: everything it captured was made before the release.
    auto held = std::make_unique<std::function<void()>>(std::move(work));
    handoff::release(held.get());
    QMetaObject::invokeMethod(
        context,
        [held = std::shared_ptr<std::function<void()>>(std::move(held))] {
            handoff::acquire(held.get());
            if (*held) (*held)();
        },
        Qt::QueuedConnection);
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
